/*
 * Turns the text list into a checked Script and then works out the commands that belong to a given
 * task. Lines are read with a bounded length, stripped of comments, split at white space and
 * dispatched on their first word; what is no known item is taken as a command. Numbers, file sizes
 * and address ranges are checked as they are read, so the runner can copy loads and read output
 * without repeating the checks. Phases and steps are stored as written and applied later, when the
 * task number is known.
 */
#include "audio_script.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace brx::audio_runner {

namespace {

// Both the largest data file accepted and the size a shorter one is padded to.
constexpr uint32_t kDataImageSize = 0xF80;
// The 7 MiB between the start of RDRAM and the runner's area. This bounds the memory taken for a
// file; whether it fits at its address is checked afterwards.
constexpr uintmax_t kMaxLoadBytes = kRunnerArea - kRdramStart;

// Accepts decimal, or hex after 0x, and needs the whole text to be digits. A leading zero alone
// does not change the base, so 010 is ten, and a sign is refused. out is left alone on failure.
bool parse_number(const std::string& text, uint32_t& out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
    }
    // Parsed in 64 bits so that a value just past 32 bits, such as 0x100000000, is seen and
    // refused instead of being cut.
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(first, last, v, base);
    if (ec != std::errc() || end != last || first == last || v > 0xFFFFFFFFull) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

bool read_file(const std::filesystem::path& path, uintmax_t limit, std::vector<uint8_t>& out, std::string& why) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "cannot read " + path.string() + ": " + ec.message();
        return false;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (size > limit) {
        why = path.string() + " is " + std::to_string(size) + " bytes, more than " + std::to_string(limit);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out.resize(static_cast<std::size_t>(size));
    // A stream that failed to open refuses this read too, so one test covers both a failed open
    // and a short read. An empty file reads zero bytes and succeeds.
    if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) {
        why = "cannot read " + path.string();
        return false;
    }
    return true;
}

enum class LineRead { Line, End, TooLong };

// One line without its newline, read a character at a time so that a line
// with no end holds at most kMaxLineLength of them in memory.
LineRead read_line(std::istream& in, std::string& line) {
    line.clear();
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\n') {
            return LineRead::Line;
        }
        // Tested after the newline check and before the character is stored, so a line of exactly
        // 4096 characters followed by a newline still passes.
        if (line.size() == kMaxLineLength) {
            return LineRead::TooLong;
        }
        line.push_back(static_cast<char>(c));
    }
    // Text at the end of the file without a newline still counts as a line; the next call then
    // finds nothing and returns End. A blank line inside the file returns Line with empty text.
    return line.empty() ? LineRead::End : LineRead::Line;
}

// True when [addr, addr + size) lies in the RDRAM the list may use.
bool in_user_rdram(uint32_t addr, uint64_t size) {
    // The first two tests keep the subtraction from wrapping, and comparing sizes avoids an addr +
    // size that could overflow. At 0x806FFF00 a size of 0x100 fits and 0x101 does not.
    return addr >= kRdramStart && addr < kRunnerArea && size <= uint64_t{kRunnerArea} - addr;
}

} // namespace

// Fields are filled as lines are read, so after a failure script may hold part of the list. Loads
// and commands add up, while a repeated rate, tasks, data or output line replaces the earlier one.
bool read_script(const std::filesystem::path& path, Script& script, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    // An absolute path in the list replaces this directory when the two are joined.
    const std::filesystem::path dir = path.parent_path();
    std::string line;
    int number = 0;
    bool have_output = false;
    // Returns false so that callers can write `return fail(...)`. It reads number by reference and
    // so names the line being handled.
    auto fail = [&](const std::string& why) {
        error = path.string() + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    for (LineRead read; (read = read_line(in, line)) != LineRead::End;) {
        number++;
        if (read == LineRead::TooLong) {
            return fail("line longer than " + std::to_string(kMaxLineLength) + " characters");
        }
        // The cut comes before the split, so a comment may follow an item on its line, and a path
        // cannot contain '#'.
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) {
            w.push_back(s);
        }
        if (w.empty()) {
            continue;
        }
        const std::string& key = w[0];
        if (key == "rate" || key == "tasks") {
            uint32_t v = 0;
            if (w.size() != 2 || !parse_number(w[1], v)) {
                return fail(key + " takes one number");
            }
            if (key == "rate" && (v < 1000 || v > 192000)) {
                return fail("rate must be 1000 to 192000");
            }
            if (key == "tasks" && (v < 1 || v > kMaxTasks)) {
                return fail("tasks must be 1 to " + std::to_string(kMaxTasks));
            }
            (key == "rate" ? script.rate : script.tasks) = v;
        } else if (key == "data") {
            if (w.size() != 2) {
                return fail("data takes one path");
            }
            std::string why;
            if (!read_file(dir / w[1], kDataImageSize, script.data_image, why)) {
                return fail(why);
            }
            // The zero padding also makes an empty file a non-empty image, so an empty data_image
            // afterwards means that no data line was given.
            script.data_image.resize(kDataImageSize, 0);
        } else if (key == "load") {
            Load load;
            if (w.size() != 3 || !parse_number(w[1], load.addr)) {
                return fail("load takes an address and a path");
            }
            std::string why;
            if (!read_file(dir / w[2], kMaxLoadBytes, load.bytes, why)) {
                return fail(why);
            }
            if (!in_user_rdram(load.addr, load.bytes.size())) {
                return fail("load does not fit below the runner's area at 0x80700000");
            }
            script.loads.push_back(std::move(load));
        } else if (key == "output") {
            if (w.size() != 3 || !parse_number(w[1], script.output_addr) || !parse_number(w[2], script.output_bytes)) {
                return fail("output takes an address and a byte count");
            }
            // Four bytes are one stereo frame of two 16-bit samples, so the WAV cannot end in the
            // middle of a frame.
            if (script.output_bytes == 0 || script.output_bytes % 4 != 0 || script.output_bytes > kMaxOutputBytes) {
                return fail("output byte count must be a non-zero multiple of 4 up to 0x10000");
            }
            if (!in_user_rdram(script.output_addr, script.output_bytes)) {
                return fail("output does not fit below the runner's area at 0x80700000");
            }
            have_output = true;
        } else {
            ScriptCommand c;
            std::size_t i = 0;
            if (key == "once" || key == "later") {
                c.phase = key == "once" ? Phase::First : Phase::Later;
                i = 1;
            }
            // The words after an optional phase. w holds at least one word, so this cannot wrap; a
            // lone `once` leaves 0 and is refused.
            const std::size_t left = w.size() - i;
            if (left != 2 && left != 3) {
                return fail("a command is two words and an optional +step");
            }
            // A misspelt keyword followed by two or three words ends up here, which is why the
            // message speaks of an unknown item as well.
            if (!parse_number(w[i], c.w0) || !parse_number(w[i + 1], c.w1)) {
                return fail("unknown item or bad command word '" + line + "'");
            }
            // parse_number refuses a sign, so the '+' is checked and cut off first. The size test
            // rejects a bare '+'.
            if (left == 3 && (w[i + 2].size() < 2 || w[i + 2][0] != '+' || !parse_number(w[i + 2].substr(1), c.w1_step))) {
                return fail("a step is written +N");
            }
            // Counts commands of all phases together, so the list of one task cannot outgrow its
            // place in RDRAM.
            if (script.commands.size() >= kMaxCommands) {
                return fail("more than " + std::to_string(kMaxCommands) + " commands");
            }
            script.commands.push_back(c);
        }
    }
    // Noticed after the last line, so the message names the file without a line number.
    if (!have_output) {
        error = path.string() + ": no output line: nothing would reach the WAV";
        return false;
    }
    return true;
}

std::vector<ScriptCommand> commands_of_task(const Script& script, uint32_t task) {
    std::vector<ScriptCommand> out;
    for (const ScriptCommand& c : script.commands) {
        if ((c.phase == Phase::First && task != 0) || (c.phase == Phase::Later && task == 0)) {
            continue;
        }
        ScriptCommand now = c;
        // From 0x80300000 with +72, task 3 gets 0x803000D8. The arithmetic wraps at 32 bits, so a
        // step of +0xFFFFFFB8 moves back by 72.
        now.w1 = c.w1 + c.w1_step * task;
        out.push_back(now);
    }
    return out;
}

} // namespace brx::audio_runner
