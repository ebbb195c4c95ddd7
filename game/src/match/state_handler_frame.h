// What the state handlers of the ground, dazed, edge, stick-move, guard and
// strike groups share beyond the move frame: their records as the
// dispatcher names them, the command bits, the match's decided state,
// playing an animation by id or by situation kind, the body-box calls and
// the capped turn.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace brx::match::handlers {

// The capped turn passes its flag words on the stack (a 64-bit argument).
inline constexpr uint32_t kTurnFrame = kCallFrame + 8;
inline constexpr uint32_t kAllPoints = 0xFFFFE;
inline constexpr uint32_t kRegionPoints = 2;
inline constexpr uint32_t kLargestTurn = 0x155;
// The buttons a struggle counts.
inline constexpr uint16_t kStrugglePresses = 0xC030;

// The handler's own record (0x800F1680); the same record is named by
// 0x800F1670, whose flag words the winner and result-code tests read.
inline uint32_t own(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::current_copy);
}
inline uint32_t named(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::current);
}
inline uint32_t rival(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::opponent_copy);
}

inline uint16_t held(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
}
inline uint16_t pressed(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed);
}
inline uint8_t stick(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_stick);
}
inline bool decided(const uint8_t* rdram) {
    return (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state) & xlate::bits(MatchState::winner_phase)) !=
           0;
}

inline void play(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t id, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, record, widened(id), mode);
}
inline void play_situation(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t kind, uint32_t mode,
                           uint32_t distance_word = 0) {
    const auto id = static_cast<int16_t>(call(func_800A1EEC, rdram, ctx, record, kind, distance_word));
    play(rdram, ctx, record, id, mode);
}

inline void correct_box(uint8_t* rdram, xlate_context* ctx, uint32_t record, float divisor, uint32_t points) {
    call(func_800A46F0, rdram, ctx, record, float_word(divisor), 0, points);
}
// The correction of a pair: the record kept inside its region by all of its
// body points over all edges, the partner shifted along with it.
inline void correct_pair(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, uint32_t partner,
                         float divisor) {
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, kAllPoints);
    call(func_800A483C, rdram, ctx, record, partner, 0, float_word(divisor));
}
inline void separate(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    call(func_800A4170, rdram, ctx, record, 0, widened(-1), static_cast<uint32_t>(SeparationMode::away));
}

// Turns at most `step` toward `heading`; 1 once facing it, when the flag B
// bits given are set as well.
inline bool turn_toward(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, int32_t heading,
                        uint32_t step, uint32_t flags_b = 0) {
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, flags_b);
    return call(func_800A56E0, rdram, ctx, record, static_cast<uint32_t>(heading), step, 0) != 0;
}

// Entry k of a table that comes with the overlay, read as the game's code
// does: k is not checked against the table's entries. Any halfword index
// stays inside RDRAM from a table that passes any_index_inside_rdram.
inline uint32_t table_entry(const rom::RomData& table, int32_t k) {
    return table.address + table.element_size * static_cast<uint32_t>(k);
}
inline constexpr bool any_index_inside_rdram(const rom::RomData& table) {
    return table.address - 0x8000u * table.element_size >= xlate::kRdramWindowStart &&
           table.address + 0x7FFFu * table.element_size < xlate::kRdramWindowStart + xlate::kConsoleRdramSize;
}
// Word k of a table of headings that comes with the overlay.
inline int32_t heading_of(const uint8_t* rdram, const rom::RomData& table, int32_t k) {
    return static_cast<int32_t>(xlate::rd_u32(rdram, table_entry(table, k)));
}

// The animation a participant lies in for an end posture.
inline int16_t ground_animation(const uint8_t* rdram, uint8_t posture) {
    return static_cast<int16_t>(xlate::rd_u16(rdram, rom::kGroundAnimations.address + 2 * uint32_t{posture}));
}

} // namespace brx::match::handlers
