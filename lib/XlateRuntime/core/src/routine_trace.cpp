/*
 * Counts how often the guest routines listed in a text setting are entered, and prints the counts
 * to stderr. Installing parses the comma-separated list into address ranges, builds one
 * process-wide trace and only then raises an atomic flag; removal works in the reverse order. Each
 * noted entry goes through the trace, which counts under a mutex and tells whether the address is
 * new, so a first entry is printed at once and the rest appear in the summaries. A list with one
 * bad entry is refused as a whole.
 */
#include "xlate/routine_trace.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace xlate {

namespace detail {
// Constant initialization gives the flag its value before any dynamic initializer runs, so reading
// it early is well defined.
constinit std::atomic<bool> g_routine_trace_on{false};
}

namespace {

// Eight digits of four bits fill a uint32_t exactly, so the shifts in parse_address cannot lose a
// digit.
constexpr std::size_t kMaxHexDigits = 8;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Writes `out` only on success. The prefix is dropped only when something follows it: a bare "0x"
// keeps its 'x' and is refused as not hexadecimal.
RoutineListError parse_address(std::string_view text, uint32_t& out) {
    text = trimmed(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return RoutineListError::not_hexadecimal;
    }
    if (std::any_of(text.begin(), text.end(), [](char c) { return hex_digit(c) < 0; })) {
        return RoutineListError::not_hexadecimal;
    }
    // Checked after the digits, so long garbage is reported as not hexadecimal. Leading zeros
    // count: "0080000400" has ten digits and is too long.
    if (text.size() > kMaxHexDigits) {
        return RoutineListError::too_long;
    }
    uint32_t value = 0;
    for (const char c : text) {
        value = value << 4 | static_cast<uint32_t>(hex_digit(c));
    }
    // The low two bits must be clear: 0x80000402 & 3 is 2, so that address is refused.
    if ((value & 3) != 0) {
        return RoutineListError::unaligned;
    }
    out = value;
    return RoutineListError::none;
}

RoutineListError parse_entry(std::string_view text, TracedRange& out) {
    text = trimmed(text);
    if (text.empty()) {
        return RoutineListError::empty_entry;
    }
    const std::size_t dash = text.find('-');
    // With no dash, substr(0, npos) is the whole entry. "-80000400" leaves an empty first address
    // and fails as not hexadecimal.
    RoutineListError error = parse_address(text.substr(0, dash), out.first);
    if (error != RoutineListError::none) {
        return error;
    }
    // A single address becomes a range of one, with both ends inclusive, so the lookups need no
    // special case.
    out.last = out.first;
    if (dash == std::string_view::npos) {
        return RoutineListError::none;
    }
    error = parse_address(text.substr(dash + 1), out.last);
    if (error != RoutineListError::none) {
        return error;
    }
    return out.last < out.first ? RoutineListError::reversed_range : RoutineListError::none;
}

std::string hex(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", address);
    return text;
}

std::string times(uint64_t count) {
    return count == 1 ? "once" : std::to_string(count) + " times";
}

std::string name_of(const TracedRange& range) {
    return range.first == range.last ? hex(range.first) : hex(range.first) + "-" + hex(range.last);
}

// The entry at `index` of a list, as written.
std::string_view entry_text(std::string_view text, std::size_t index) {
    // Skips `index` commas, splitting just as parse_routine_list does, so a zero-based `failed`
    // index leads back to the text that was refused.
    for (; index > 0; index--) {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            return {};
        }
        text.remove_prefix(comma + 1);
    }
    return trimmed(text.substr(0, text.find(',')));
}

// The process's trace: made before game threads run, kept to the end.
std::unique_ptr<RoutineTrace> g_trace;
// Makes the final summary a one-time output; installing a trace clears it again.
std::atomic<bool> g_final_written{false};

} // namespace

const char* routine_list_error_text(RoutineListError error) {
    switch (error) {
        case RoutineListError::none:
            return "no error";
        case RoutineListError::empty_entry:
            return "an entry is empty";
        case RoutineListError::not_hexadecimal:
            return "not a hexadecimal address";
        case RoutineListError::too_long:
            return "an address has more than eight hexadecimal digits";
        case RoutineListError::unaligned:
            return "an address is not a multiple of 4";
        case RoutineListError::reversed_range:
            return "a range ends below its start";
        case RoutineListError::too_many_entries:
            return "more than 256 entries";
    }
    return "unknown error";
}

// Fills `ranges` only when the whole list parses; on failure it stays empty and `failed` holds the
// zero-based index of the bad entry. A trailing comma, as in "80000400,", makes a second, empty
// entry and fails with index 1.
RoutineListError parse_routine_list(std::string_view text, std::vector<TracedRange>& ranges, std::size_t& failed) {
    ranges.clear();
    failed = 0;
    std::vector<TracedRange> parsed;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // Tested before the next entry is parsed, so an entry beyond the limit is reported as one
        // too many even when its text is malformed.
        if (parsed.size() == kMaxTracedEntries) {
            failed = parsed.size();
            return RoutineListError::too_many_entries;
        }
        TracedRange range;
        // For the last entry `comma` is npos, and npos - start is still at least the remaining
        // length, so substr takes the rest.
        const RoutineListError error = parse_entry(text.substr(start, comma - start), range);
        if (error != RoutineListError::none) {
            failed = parsed.size();
            return error;
        }
        parsed.push_back(range);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    ranges = std::move(parsed);
    return RoutineListError::none;
}

RoutineTrace::RoutineTrace(std::vector<TracedRange> ranges)
    : ranges_(std::move(ranges)), range_totals_(ranges_.size(), 0) {}

bool RoutineTrace::traces(uint32_t address) const {
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [address](const TracedRange& r) { return r.first <= address && address <= r.last; });
}

// Returns true only when the address gets its first record in `seen_`. The range test runs before
// the lock, since `ranges_` does not change after construction, and untraced addresses never take
// the mutex.
bool RoutineTrace::enter(uint32_t address) {
    if (!traces(address)) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    // No break here: overlapping entries each count. With "80000400,80000400-80000500", entering
    // 0x80000400 raises both totals.
    for (std::size_t i = 0; i < ranges_.size(); i++) {
        if (ranges_[i].first <= address && address <= ranges_[i].last) {
            range_totals_[i]++;
        }
    }
    // `seen_` stays sorted by address; the insert below uses this same position, which keeps the
    // binary searches here and in count() valid.
    const auto it =
        std::lower_bound(seen_.begin(), seen_.end(), address, [](const Seen& s, uint32_t a) { return s.address < a; });
    if (it != seen_.end() && it->address == address) {
        it->count++;
        return false;
    }
    // Once the table is full, new addresses get no count of their own, though their range totals,
    // raised above, go on growing.
    if (seen_.size() < kMaxTracedRoutines) {
        seen_.insert(it, Seen{address, 1});
        return true;
    }
    return false;
}

uint64_t RoutineTrace::count(uint32_t address) const {
    const std::lock_guard lock(mutex_);
    const auto it =
        std::lower_bound(seen_.begin(), seen_.end(), address, [](const Seen& s, uint32_t a) { return s.address < a; });
    // Zero can mean never entered, not traced, or met only after the table was full.
    return it != seen_.end() && it->address == address ? it->count : 0;
}

std::vector<std::string> RoutineTrace::summary() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const Seen& s : seen_) {
        lines.push_back(hex(s.address) + " entered " + times(s.count));
    }
    for (std::size_t i = 0; i < ranges_.size(); i++) {
        if (range_totals_[i] == 0) {
            // Ranges without entries are named too, so a listed routine that never ran is visible.
            // An entered range gets a total; an entered single address gets none.
            lines.push_back(name_of(ranges_[i]) + " never entered");
        } else if (ranges_[i].first != ranges_[i].last) {
            lines.push_back(name_of(ranges_[i]) + " entered " + times(range_totals_[i]) + " in all");
        }
    }
    return lines;
}

// Returns false only for a malformed list. A null or empty value is a valid way to ask for no
// tracing. The earlier trace is removed first, so it is gone even when the new list is refused.
bool install_routine_trace(const char* value) {
    remove_routine_trace();
    if (value == nullptr || *value == '\0') {
        return true;
    }
    std::vector<TracedRange> ranges;
    std::size_t failed = 0;
    const RoutineListError error = parse_routine_list(value, ranges, failed);
    if (error != RoutineListError::none) {
        const std::string entry(entry_text(value, failed));
        std::fprintf(stderr, "[brx][trace] BRX_TRACE_ROUTINES refused: entry %zu \"%s\": %s; nothing is traced\n",
                     failed + 1, entry.c_str(), routine_list_error_text(error));
        return false;
    }
    std::fprintf(stderr, "[brx][trace] tracing the %zu entr%s of BRX_TRACE_ROUTINES\n", ranges.size(),
                 ranges.size() == 1 ? "y" : "ies");
    g_trace = std::make_unique<RoutineTrace>(std::move(ranges));
    g_final_written.store(false);
    // Raised last, so code that sees the flag set finds `g_trace` already built.
    detail::g_routine_trace_on.store(true);
    return true;
}

void remove_routine_trace() {
    // Lowered before the trace is destroyed. The flag does not wait for a thread already inside
    // enter().
    detail::g_routine_trace_on.store(false);
    g_trace.reset();
}

void note_routine_entry(uint32_t address) {
    // enter() has released the mutex by the time it returns, so the print does not hold up other
    // threads that are counting.
    if (g_trace != nullptr && g_trace->enter(address)) {
        std::fprintf(stderr, "[brx][trace] %s entered first\n", hex(address).c_str());
    }
}

void write_routine_trace_summary(const char* occasion) {
    if (g_trace == nullptr) {
        return;
    }
    std::fprintf(stderr, "[brx][trace] counts at %s:\n", occasion);
    for (const std::string& line : g_trace->summary()) {
        std::fprintf(stderr, "[brx][trace] %s\n", line.c_str());
    }
}

void write_final_routine_trace_summary() {
    // exchange lets exactly one caller through, even when several threads reach the end together.
    if (!g_final_written.exchange(true)) {
        write_routine_trace_summary("the end");
    }
}

} // namespace xlate
