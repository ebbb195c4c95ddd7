// What the series bookkeeping keeps beside the set-up's pair entries: the
// league's outlook words, and the rows and result array the league table
// computations lay over their caller's frame.
#pragma once

#include <cstdint>

#include "game/front_end/menu_flow_records.h"
#include "xlate/record.h"

namespace brx::front_end {

using xlate::ArrayField;
using xlate::Block;
using xlate::Field;

// The league's outcome word (bits 0..7 entries certain of the top, bits
// 8..15 of the bottom) and the stakes word of the next pairing.
struct LeagueOutlook {
    static constexpr uint32_t size = 8;
    static constexpr Field<int32_t, 0x0> outcome{};
    static constexpr Field<int32_t, 0x4> stakes{};
};
inline constexpr Block<LeagueOutlook, 0x800E0664> kLeagueOutlook{};
static_assert(kMenuInputWords.end == kLeagueOutlook.address);

// One result code (0 open, 1 lower entry won, 2 higher won, 3 draw) per pair index.
struct LeagueResults {
    static constexpr uint32_t size = 64;
    static constexpr ArrayField<int16_t, 0, 32> code{};
};

inline constexpr uint32_t kLeagueEntries = 8;
struct LeagueRow {
    static constexpr uint32_t size = 16;
    static constexpr Field<int32_t, 0x0> entry{};
    static constexpr Field<int32_t, 0x4> points_before{}; // before the supposed results
    static constexpr Field<int32_t, 0x8> points{};
    static constexpr Field<int32_t, 0xC> losses{};
};
struct LeagueRows {
    static constexpr uint32_t size = LeagueRow::size * kLeagueEntries;
    static constexpr xlate::RecordAt<LeagueRow, 0, kLeagueEntries> row{};
};
// The sorts name a row's word by its index.
inline constexpr uint32_t kRowPointsBefore = 1;
inline constexpr uint32_t kRowPoints = 2;
inline constexpr uint32_t kRowLosses = 3;

} // namespace brx::front_end
