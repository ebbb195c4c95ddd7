// The blocks the front end hands to the match and takes back, which the
// engine reads too: `GameSetupRecord` with its setup and pair entries, the
// win-loss records, the title counter, `PlayerSetup`, the option bytes and
// button assignments, and `MatchRules`. They lie in the main segment's BSS,
// which overlay loads do not touch.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

using xlate::ArrayField;
using xlate::Block;
using xlate::Field;
using xlate::RecordAt;

// ---- Mode encoding (GameSetupRecord::mode) ----------------------------------

enum class ModeType : uint16_t {
    none = 0,
    single = 1,
    elimination = 2,
    four_participants = 3,
    bracket = 4,
    league = 5,
    dialog_match = 6,
    options = 7,
    variant_editing = 8,
    single_entry = 9,
};
enum class ModeClass : uint16_t { one_on_one = 0x10, two_on_two = 0x20, three = 0x40, four = 0x80 };
enum class ModeBits : uint16_t {
    type_mask = 0x000F,
    class_mask = 0x00F0,
    descriptor_match = 0x0800,
    league_to_bracket = 0x1000,
    from_descriptor = 0x8000,
};
constexpr uint16_t mode(ModeType type, ModeClass cls) {
    return static_cast<uint16_t>(static_cast<uint16_t>(type) | static_cast<uint16_t>(cls));
}
constexpr uint16_t mode_type(uint16_t m) {
    return m & static_cast<uint16_t>(ModeBits::type_mask);
}
constexpr uint16_t mode_class(uint16_t m) {
    return m & static_cast<uint16_t>(ModeBits::class_mask);
}
// A league whose kept entries go on into a bracket: type 5 becomes type 4
// with the class kept.
constexpr uint16_t league_to_bracket(uint16_t m) {
    return static_cast<uint16_t>((m & ~0x5u) | 0x1004u);
}

// ---- GameSetupRecord -----------------------------------------------------------

struct SetupEntry {
    static constexpr uint32_t size = 16;
    static constexpr Field<int16_t, 0x0> page{};
    static constexpr Field<int16_t, 0x2> record{}; // negative = empty
    static constexpr Field<uint8_t, 0x4> variant{};
    static constexpr Field<uint8_t, 0x5> controller{}; // 0 = computer, else port + 1
    static constexpr Field<uint8_t, 0x6> damage_level{};
    static constexpr ArrayField<uint8_t, 0x8, 8> parameters{};
};

// The pair entries serve a league or series (result 0..3) and a bracket
// (result 0 open, 8 unused slot); bytes +4..+15 copy end record 0.
struct SetupPairEntry {
    static constexpr uint32_t size = 16;
    static constexpr Field<uint8_t, 0x0> result{};
    static constexpr Field<uint8_t, 0x1> result_kind{};
    static constexpr Field<uint8_t, 0x2> first{};  // 0xFF none
    static constexpr Field<uint8_t, 0x3> second{}; // 0xFF none
    static constexpr Field<int16_t, 0x4> minutes{};
    static constexpr Field<int16_t, 0x6> seconds{};
    static constexpr Field<int16_t, 0x8> value{};
    static constexpr Field<uint32_t, 0xC> rule_flags{};
};
inline constexpr uint8_t kBracketSlotUnused = 8;
inline constexpr uint32_t kBracketWinnerSlot = 7;

struct GameSetupRecord {
    static constexpr uint32_t size = 0x380;
    static constexpr Field<int32_t, 0x00> selection{};
    static constexpr Field<uint16_t, 0x08> mode{}; // ModeType | ModeClass | ModeBits
    static constexpr Field<uint16_t, 0x0A> frame_counter{};
    static constexpr Field<int16_t, 0x0C> participants{};
    static constexpr Field<int16_t, 0x0E> grid_cell{};
    static constexpr Field<int16_t, 0x10> page{};
    static constexpr Field<int16_t, 0x12> variant{};
    static constexpr Field<int32_t, 0x14> flags{}; // bit 0: entered by the C-down shortcut
    static constexpr Field<int16_t, 0x18> entry_count{};
    static constexpr Field<int16_t, 0x1A> side_b_size{};
    static constexpr Field<int32_t, 0x1C> first_participant{}; // -1 or 255 none
    static constexpr Field<int32_t, 0x20> second_participant{};
    static constexpr ArrayField<int16_t, 0x24, 8> league_points{};
    static constexpr ArrayField<int16_t, 0x34, 8> marker_position{};
    static constexpr ArrayField<int16_t, 0x44, 8> marker_target{};
    static constexpr ArrayField<int16_t, 0x34, 16> progress{}; // a bracket's view of the two above
    static constexpr Field<uint32_t, 0x54> page_entry{};       // roster page entry
    static constexpr Field<uint32_t, 0x58> descriptor{};       // ModeDescriptor
    static constexpr RecordAt<SetupEntry, 0x74, 16> entries{};
    static constexpr Field<uint16_t, 0x174> available{};
    static constexpr Field<uint16_t, 0x176> available_page_8{};
    static constexpr Field<uint32_t, 0x178> completed{};
    static constexpr RecordAt<SetupPairEntry, 0x180, 32> pairs{};
};
static_assert(GameSetupRecord::pairs.end == GameSetupRecord::size);
inline constexpr Block<GameSetupRecord, 0x800604F0> kGameSetup{};
static_assert(kGameSetup.end - 1 == 0x8006086F);

// Per-character win-loss record: total, A, B, C and the per-mille share of A.
struct WinLossRecord {
    static constexpr uint32_t size = 20;
    static constexpr Field<uint32_t, 0x00> total{};
    static constexpr ArrayField<uint32_t, 0x04, 3> counts{};
    static constexpr Field<uint32_t, 0x10> share{};
};
inline constexpr Block<WinLossRecord, 0x80060870, 44> kWinLoss{};
static_assert(kGameSetup.end == kWinLoss.address && kWinLoss.end - 1 == 0x80060BDF);

// ---- Title counter and PlayerSetup ---------------------------------------------

// Counted by the front end's title scene; cleared at each front-end run.
struct TitleCounter {
    static constexpr uint32_t size = 4;
    static constexpr Field<int32_t, 0> count{};
};
inline constexpr Block<TitleCounter, 0x80061814> kTitleCounter{};

inline constexpr uint32_t kPositions = 4;
inline constexpr int32_t kEmptyPosition = -1;

// Slot entry (parameter block): health, attributes 0, 2, 3, 1, attribute 4,
// carried status bits, weakest attribute index.
enum class CarriedStatus : uint8_t { returned = 0x01, special = 0x02, carried = 0x04 };
struct SlotEntry {
    static constexpr uint32_t size = 8;
    static constexpr Field<uint8_t, 0> health{};
    static constexpr ArrayField<int8_t, 1, 5> attributes{}; // in the order 0, 2, 3, 1, 4
    static constexpr Field<uint8_t, 6> status{};            // CarriedStatus
    static constexpr Field<uint8_t, 7> weakest{};
};
// Record attribute index of entry byte 1 + k.
inline constexpr uint8_t kEntryAttributeOrder[5] = {0, 2, 3, 1, 4};

struct PlayerSetup {
    static constexpr uint32_t size = 0x74;
    static constexpr ArrayField<int32_t, 0x00, kPositions> source{}; // -1 after a reset
    // Selection: bits 8..11 group, bits 0..7 the 1-based index; -1 empty.
    static constexpr ArrayField<int32_t, 0x10, kPositions> record{};
    static constexpr ArrayField<int32_t, 0x20, kPositions> variant{};
    static constexpr ArrayField<int32_t, 0x30, kPositions> controller{}; // port + 1, 0 computer
    static constexpr ArrayField<int32_t, 0x40, kPositions> damage_level{};
    static constexpr RecordAt<SlotEntry, 0x50, kPositions> slots{};
    static constexpr Field<int32_t, 0x70> class_index{};

    // The match's names.
    static constexpr auto selection = record;
    static constexpr auto pad_port = controller;
};
inline constexpr Block<PlayerSetup, 0x80061818> kPlayerSetup{};
static_assert(kTitleCounter.end == kPlayerSetup.address);
static_assert(kPlayerSetup.end - 1 == 0x8006188B);

// Per-participant move statistics: 58 {count, successes} by result code.
struct MatchStatsTable {
    static constexpr uint32_t size = 464;
    static constexpr ArrayField<uint32_t, 0, 58, 8> count{};
    static constexpr ArrayField<uint32_t, 4, 58, 8> successes{};
    // The reversals a participant made, kept in the successes of the total
    // code 36; it stays at -1 once it holds it.
    static constexpr Field<uint32_t, 0x124> reversals{};
};
inline constexpr Block<MatchStatsTable, 0x80061890, kPositions> kMatchStats{};

// Ten per-match counter bytes ahead of the options.
struct MatchCounters {
    static constexpr uint32_t size = 10;
    static constexpr ArrayField<uint8_t, 0, 10> counter{};
};
inline constexpr Block<MatchCounters, 0x80061FD0> kMatchCounters{};
static_assert(kMatchStats.end == kMatchCounters.address);

// ---- Options and button assignments --------------------------------------------

struct OptionBytes {
    static constexpr uint32_t size = 0x13;
    static constexpr ArrayField<uint8_t, 0x00, 10> match{}; // match options 0..9
    static constexpr Field<uint8_t, 0x0C> cpu_level{};      // general option 0
    static constexpr Field<uint8_t, 0x0D> general_1{};
    static constexpr Field<uint8_t, 0x0E> hud_hidden{}; // general option 2
    static constexpr Field<uint8_t, 0x0F> marks_off{};  // general option 3: 0 loads the tint palettes
    static constexpr Field<uint8_t, 0x10> mono{};
    static constexpr Field<uint8_t, 0x11> music_level{};
    static constexpr Field<uint8_t, 0x12> effects_level{};
};
inline constexpr Block<OptionBytes, 0x80061FE0> kOptions{};

// Button code of game function f at byte f (0..6); byte 7 = 10 after a reset.
struct PortAssignment {
    static constexpr uint32_t size = 8;
    static constexpr ArrayField<uint8_t, 0, 7> button{};
    static constexpr Field<uint8_t, 7> spare{};
};
inline constexpr Block<PortAssignment, 0x80061FF8, 4> kPortAssignments{};

// ---- MatchRules ----------------------------------------------------------------

// Rule and result flags (0x80062054); the match calls the word `ResultWord`.
enum class RuleFlags : uint32_t {
    won_0 = 0x1,
    won_1 = 0x2,
    won_2 = 0x4,
    won_3 = 0x8,
    lost_0 = 0x10,
    lost_1 = 0x20,
    lost_2 = 0x40,
    lost_3 = 0x80,
    side_23_won = 0x100,
    side_01_won = 0x200,
    end_kind_first = 0x400, // lowest of 0x400..0x80000 gives result kind 0..9
    draw = 0x800,
    end_kind_mask = 0xFFC00,
    ended_by_command = 0x100000,
    // The match's readings of the side bits, the end kinds and the last bit.
    first_side_won = side_23_won,
    other_side_won = side_01_won,
    compared = 0x400,
    end_request_1000 = 0x1000,
    pin_count = 0x2000,
    time_limit = 0x4000,
    end_request_8000 = 0x8000,
    count_out = 0x10000,
    double_count_out = 0x20000,
    match_over = ended_by_command,
};

// Result kind 0..9 of the rule flags: the lowest end bit set, 3 with none.
constexpr uint32_t result_kind(uint32_t rule_flags) {
    const uint32_t ends = rule_flags & static_cast<uint32_t>(RuleFlags::end_kind_mask);
    if (ends == 0) {
        return 3;
    }
    uint32_t kind = 0;
    for (uint32_t bit = static_cast<uint32_t>(RuleFlags::end_kind_first); (ends & bit) == 0; bit <<= 1) {
        kind++;
    }
    return kind;
}
static_assert(result_kind(0x800) == 1 && result_kind(0x80000 | 0x100000) == 9 && result_kind(0x1) == 3);

// Match-type flags A (0x80062058). The first names are the match's readings
// of the bits; the class names are how the front end derives them.
enum class MatchTypeA : uint16_t {
    cpu_0 = 0x1,
    cpu_1 = 0x2,
    cpu_2 = 0x4,
    cpu_3 = 0x8,
    singles = 0x100,
    teams = 0x200,
    all_at_once = 0x400,
    draw_by_comparison = 0x800,
    no_restart = 0x1000,
    descriptor_match = 0x4000,
    class_10 = 0x0120,
    class_20_40 = 0x02C0,
    class_80 = all_at_once,
    bracket = draw_by_comparison,
    dialog_match = 0x5000,
};
// Match-type flags B (0x8006205A), from the match options.
enum class MatchTypeB : uint16_t {
    option_4 = 0x01,
    option_5 = 0x02,
    no_outside_count = 0x04, // option 6 = 2
    option_7 = 0x08,
    option_3 = 0x10,
    option_2 = 0x20,
    all_four_active = 0x40,      // option 8
    teams_by_elimination = 0x80, // option 9
};

// One end record per end command of the match (the match's
// `ResultLogEntry`).
struct EndRecord {
    static constexpr uint32_t size = 12;
    static constexpr Field<int16_t, 0x0> minutes{};
    static constexpr Field<int16_t, 0x2> seconds{};
    static constexpr Field<int16_t, 0x4> value{}; // -1 when the command names no participant
    static constexpr Field<uint32_t, 0x8> rule_flags{};
};
using ResultLogEntry = EndRecord;

// 0x80062018..0x80062067: the settings through the four CPU levels.
struct MatchRules {
    static constexpr uint32_t size = 0x50;
    static constexpr Field<uint8_t, 0x00> scene_option{};
    static constexpr Field<uint8_t, 0x01> song{};
    static constexpr Field<uint8_t, 0x02> music_volume{};
    static constexpr Field<uint8_t, 0x03> effects_volume{};
    static constexpr RecordAt<EndRecord, 0x08, 4> end_records{};
    static constexpr Field<int16_t, 0x38> end_record_count{};
    static constexpr Field<uint32_t, 0x3C> rule_flags{};   // RuleFlags
    static constexpr Field<uint16_t, 0x40> type_a{};       // MatchTypeA
    static constexpr Field<uint16_t, 0x42> type_b{};       // MatchTypeB
    static constexpr Field<uint8_t, 0x44> time_limit{};    // 0 none
    static constexpr Field<uint8_t, 0x45> outside_count{}; // 0 none
    static constexpr ArrayField<int16_t, 0x48, kPositions> cpu_level{};

    // The front end's names.
    static constexpr auto option_0_mapped = time_limit;
    static constexpr auto option_6_mapped = outside_count;
    static constexpr auto result_word = rule_flags;
};
inline constexpr Block<MatchRules, 0x80062018> kMatchRules{};
static_assert(kPortAssignments.end == kMatchRules.address);
static_assert(kMatchRules.address + MatchRules::rule_flags.offset == 0x80062054);

} // namespace brx::engine
