// A developer trace of which routines ran: BRX_TRACE_ROUTINES lists N64
// addresses (and ranges of them); the function lookup, and the test program's
// wrappers of direct calls, count each entry of a listed routine. The first
// entry of each routine prints a line; a quit request and the end of the
// process print every count. Unset, the lookup pays one branch on a flag.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace xlate {

enum class RoutineListError {
    none,
    empty_entry,
    not_hexadecimal,
    too_long,
    unaligned,
    reversed_range,
    too_many_entries,
};
const char* routine_list_error_text(RoutineListError error);

// One entry of the list: a single routine has first == last.
struct TracedRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const TracedRange&) const = default;
};

inline constexpr std::size_t kMaxTracedEntries = 256;
// Routines counted one by one; past that a range still counts its total.
inline constexpr std::size_t kMaxTracedRoutines = 4096;

// Comma-separated entries "800A7EE4" or "0x800A7EE4", or ranges
// "800DFA10-800E53BC" (both ends included); spaces around an entry are
// ignored. On an error `ranges` is left empty and `failed` is the index of
// the entry refused.
RoutineListError parse_routine_list(std::string_view text, std::vector<TracedRange>& ranges, std::size_t& failed);

class RoutineTrace {
public:
    explicit RoutineTrace(std::vector<TracedRange> ranges);

    bool traces(uint32_t address) const;
    // Counts one entry of the routine at `address` when the list holds it;
    // true for the first one.
    bool enter(uint32_t address);
    uint64_t count(uint32_t address) const;
    // A line per routine entered, in address order, then one per range with
    // its total, and one per entry never entered.
    std::vector<std::string> summary() const;

private:
    struct Seen {
        uint32_t address;
        uint64_t count;
    };
    std::vector<TracedRange> ranges_;
    std::vector<uint64_t> range_totals_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_; // sorted by address
};

namespace detail {
extern std::atomic<bool> g_routine_trace_on;
}

inline bool routine_trace_on() {
    return detail::g_routine_trace_on.load(std::memory_order_relaxed);
}

// Starts the process's trace from the variable's value (null or empty: no
// trace). A list it refuses gets one line naming the entry and traces
// nothing; false then. Called before game threads run.
bool install_routine_trace(const char* value);
// Ends the process's trace without a summary (tests).
void remove_routine_trace();
// Counts an entry in the process's trace and prints the first one's line.
void note_routine_entry(uint32_t address);
// Prints the process's counts so far under a heading line
// "[brx][trace] counts at <occasion>:" (a quit request, which may still be
// cancelled).
void write_routine_trace_summary(const char* occasion);
// Prints the counts at the end of the process once, whichever end comes first.
void write_final_routine_trace_summary();

} // namespace xlate
