// gcc -O2 code read from packed test mods (tests/mods, built with and without
// jump tables) as the mod loader reads it and translated function by function
// through the recording generator: every function translates, its control flow
// holds together, and every HI16 / LO16 relocation the link kept reaches the
// generator as the section and offset its instruction pair addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "packed_mod.h"
#include "recording_generator.h"
#include "testsupport/build_path.h"
#include "tool_support.h"
#include "xlate/xlator/translator.h"

namespace Xlator::test {
namespace {

// Two parameterised tests run over the same packed mods. Each reads a mod into a Context,
// translates all its functions into one recording and judges the recorded lines as text. The first
// looks at the recording as a whole: how many functions came through, what was printed and which
// kinds of operation appear. The second builds two maps keyed by instruction address, one from
// readelf's relocations plus the code image and one from the recording, and compares them. Offsets
// in the expected tags are measured from this base.
constexpr uint32_t kModVram = 0x80400000;

struct ModTranslation {
    std::vector<std::string> lines;
    // Also the index of the function that failed, since counting stops there.
    std::size_t translated = 0;
    std::string out;
    std::string err;
};

// As the loader does: function after function, a fresh text stream each, no
// static-function lists, references tagged, stopping at the first failure.
ModTranslation translate_mod(const Context& context) {
    // One generator serves the whole mod, so its lines run on from function to function; only the
    // text stream is renewed.
    RecordingGenerator generator;
    ModTranslation t;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    for (std::size_t f = 0; f < context.functions.size(); ++f) {
        std::ostringstream text;
        if (!translate_function(generator, context, f, text, nullptr, true)) {
            // Leaves the loop rather than the function, because both captures still have to be
            // ended: googletest allows one active capture per stream, and the next test starts its
            // own.
            break;
        }
        ++t.translated;
    }
    t.err = ::testing::internal::GetCapturedStderr();
    t.out = ::testing::internal::GetCapturedStdout();
    t.lines = std::move(generator.lines);
    return t;
}

// One relocation as the pairing needs it; the symbol is what ties a low half to its high half.
struct HalfReloc {
    uint8_t type; // 5 or 6
    std::string symbol;
};

// readelf -r's HI16 and LO16 relocations, by address.
std::vector<std::pair<uint32_t, HalfReloc>> half_relocs(const std::string& mod) {
    int status = 0;
    std::istringstream lines(run_capture(std::string(BRX_MIPS_READELF) + " -rW " + mod_path(mod, ".elf"), status));
    std::vector<std::pair<uint32_t, HalfReloc>> out;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        // A row splits into offset, info, type, symbol value and symbol name, so the name is w[4].
        // Asking for five words before indexing drops headings and blank lines.
        if (w.size() >= 5 && (w[2] == "R_MIPS_HI16" || w[2] == "R_MIPS_LO16")) {
            out.push_back({static_cast<uint32_t>(std::stoul(w[0], nullptr, 16)),
                           {static_cast<uint8_t>(w[2] == "R_MIPS_HI16" ? kRelocMipsHi16 : kRelocMipsLo16), w[4]}});
        }
    }
    // The pairing walks upwards through the code and needs a HI16 before its LO16. Entries with
    // equal addresses keep readelf's order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

uint32_t word_at(const Context& context, uint32_t vram) {
    const Section& text = context.sections[0];
    // Precondition: the address lies in section 0. The distance from the section's start is added
    // to its place in the image, where the bytes are big-endian: 8 bytes into the section reads
    // from text.rom + 8.
    const std::size_t at = text.rom + (vram - text.vram);
    return uint32_t{context.code_image[at]} << 24 | uint32_t{context.code_image[at + 1]} << 16 |
           uint32_t{context.code_image[at + 2]} << 8 | context.code_image[at + 3];
}

// The " reloc=type:section:0xoffset" each pair gives, by instruction address:
// a LO16 completes the last HI16 of its symbol, a HI16 takes the address of
// the first LO16 that completes it.
std::map<uint32_t, std::string> expected_views(const Context& context, const std::string& mod) {
    const auto relocs = half_relocs(mod);
    std::map<uint32_t, std::string> expected;
    std::map<std::string, uint32_t> last_hi;
    std::vector<std::pair<uint32_t, std::string>> open_hi;
    for (const auto& [address, reloc] : relocs) {
        const uint32_t word = word_at(context, address);
        if (reloc.type == kRelocMipsHi16) {
            // Only the latest high half of a symbol counts for the sum, while open_hi keeps each
            // one still waiting for an address.
            last_hi[reloc.symbol] = word & 0xFFFF;
            open_hi.push_back({address, reloc.symbol});
            continue;
        }
        // The low half is signed, so the high half may be one too large on its own: 0x8041 with
        // 0x9000 gives 0x80410000 - 0x7000 = 0x80409000, which becomes offset 0x9000. A LO16 with
        // no earlier HI16 of its symbol makes at() throw.
        const uint32_t target = (last_hi.at(reloc.symbol) << 16) + static_cast<uint32_t>(int16_t(word & 0xFFFF));
        const std::string view = fmt::format(" reloc=6:0:0x{:X}", target - kModVram);
        expected[address] = view;
        // The first LO16 settles all waiting HI16s of its symbol and removes them, so a later LO16
        // with another addend cannot change their view. A HI16 that never meets a LO16 gets no
        // expectation.
        std::erase_if(open_hi, [&](const auto& hi) {
            if (hi.second != reloc.symbol) {
                return false;
            }
            expected[hi.first] = fmt::format(" reloc=5:0:0x{:X}", target - kModVram);
            return true;
        });
    }
    return expected;
}

// What each instruction address's table operations carried, every copy.
std::map<uint32_t, std::vector<std::string>> recorded_views(const std::vector<std::string>& lines) {
    std::map<uint32_t, std::vector<std::string>> views;
    uint32_t address = 0;
    for (const std::string& line : lines) {
        if (line.starts_with("emit_note ")) {
            // The prefix is 10 characters long and so is an address such as 0x80400000. It applies
            // to the operations that follow, until the next note.
            address = static_cast<uint32_t>(std::stoul(line.substr(10, 10), nullptr, 16));
        } else if (line.starts_with("process_")) {
            const std::size_t reloc = line.find(" reloc=");
            // An operation without a tag is kept as an empty string, so a lost relocation shows up
            // as a mismatch. When the tag ends the line, the length computed from npos is
            // oversized and substr stops at the end.
            views[address].push_back(
                reloc == std::string::npos ? "" : line.substr(reloc, line.find(' ', reloc + 1) - reloc));
        }
    }
    return views;
}

class TranslatorMods : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Saved before the defaults are set, as the options outlive a single test and TearDown
        // puts these back.
        saved_ = decoder_options();
        init_decoder_options();
    }
    void TearDown() override { set_decoder_options(saved_); }
    DecoderOptions saved_;
};

TEST_P(TranslatorMods, EveryFunctionTranslatesAndHoldsTogether) {
    const Context context = read_mod(GetParam());
    // Without functions the count comparisons below would hold as 0 == 0.
    ASSERT_FALSE(context.functions.empty());
    const ModTranslation t = translate_mod(context);
    EXPECT_EQ(t.translated, context.functions.size()) << t.err;
    EXPECT_EQ(t.err, "");
    EXPECT_EQ(check_control_flow(t.lines), std::vector<std::string>{});
    const auto count = [&](const std::string& prefix) {
        return std::count_if(t.lines.begin(), t.lines.end(),
                             [&](const std::string& l) { return l.starts_with(prefix); });
    };
    EXPECT_EQ(count("emit_function_end"), static_cast<long>(context.functions.size()));
    const std::string mod = GetParam();
    // Equality of two conditions: switches_tables must record a switch, and the other three mods
    // must record none.
    EXPECT_EQ(count("emit_switch ") > 0, mod.ends_with("_tables") && mod.starts_with("switches"));
    // The control mods must really contain these forms (indirect calls, reference symbol calls,
    // events, tail calls, branch-likely); otherwise the checks above would pass without exercising
    // them.
    if (mod.starts_with("control")) {
        EXPECT_GT(count("emit_function_call_by_register"), 0);
        EXPECT_GT(count("emit_function_call_reference_symbol 0xFFFD"), 0);
        EXPECT_GT(count("emit_trigger_event"), 0);
        EXPECT_NE(t.out.find("[Info] Tail call in "), std::string::npos) << t.out;
        EXPECT_TRUE(std::any_of(t.lines.begin(), t.lines.end(),
                                [](const std::string& l) { return l.find(" likely ") != std::string::npos; }));
    }
}

TEST_P(TranslatorMods, HalfRelocationsNameTheAddressTheirPairBuilds) {
    const Context context = read_mod(GetParam());
    const std::map<uint32_t, std::string> expected = expected_views(context, GetParam());
    const std::map<uint32_t, std::vector<std::string>> recorded = recorded_views(translate_mod(context).lines);
    // Driven by the expected side: recorded tags at addresses that have no expectation are not
    // looked at.
    for (const auto& [address, view] : expected) {
        SCOPED_TRACE(fmt::format("0x{:08X}", address));
        ASSERT_TRUE(recorded.contains(address));
        // An instruction recorded more than once has to carry the same tag in each copy.
        for (const std::string& seen : recorded.at(address)) {
            EXPECT_EQ(seen, view);
        }
    }
    if (std::string(GetParam()).starts_with("control")) {
        // Keeps the loop above from passing on an empty map; the switches mods may have no such
        // relocations.
        EXPECT_FALSE(expected.empty());
    }
}

// The names do double duty: they select the mod to read, and their prefix and suffix select the
// expectations in the tests.
INSTANTIATE_TEST_SUITE_P(GccO2, TranslatorMods,
                         ::testing::Values("switches_tables", "switches_flat", "control_tables", "control_flat"));

} // namespace
} // namespace Xlator::test
