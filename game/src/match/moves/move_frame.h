// What every move routine shares: the participants it works on, its step
// machine, the flag word, the three forms of a hit, the link of a paired
// move when the lead passes, and the normal end. README.md beside it shows
// the form of a routine.
#pragma once

#include <cstdint>
#include <cstdio>

#include "../participant_state.h"
#include "../pending_routines.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/match/animation_play.h"
#include "game/match/dispatcher.h"
#include "game/match/hit_damage.h"
#include "game/match/move_selection.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "xlate/record.h"

namespace brx::match::moves {

inline constexpr int16_t kRestAction = 0x27;
inline constexpr uint8_t kHoldsNobody = 0xFF;

inline uint32_t current(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::current);
}
inline uint32_t opponent(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::opponent);
}
// The participants linked to the current one (its +0x341 and +0x342).
inline uint32_t first_linked(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::first_link_copy);
}
inline uint32_t second_linked(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::second_link_copy);
}
inline uint8_t current_index(const uint8_t* rdram) {
    return static_cast<uint8_t>(xlate::read(rdram, kCurrentIndex.address, CurrentIndex::index));
}
inline uint8_t opponent_index(const uint8_t* rdram) {
    return static_cast<uint8_t>(xlate::read(rdram, kMatchGlobals.address, MatchGlobals::opponent_index));
}
// A participant's index as the link bytes take it.
inline uint8_t index_byte(const uint8_t* rdram, uint32_t record) {
    return static_cast<uint8_t>(index_of(rdram, record));
}
// Partners of one team in a team match: `p`'s partner byte names `q`.
inline bool team_mates(const uint8_t* rdram, uint32_t p, uint32_t q) {
    return rule_a(rdram, engine::MatchTypeA::teams) &&
           xlate::read(rdram, p, ParticipantRecord::partner) == index_byte(rdram, q);
}

// The step as the dispatch reads it: unsigned, so a negative step lies at or
// above every routine's count and the routine does nothing.
inline uint16_t step_of(const uint8_t* rdram, uint32_t record) {
    return static_cast<uint16_t>(xlate::read(rdram, record, ParticipantRecord::step));
}
inline void set_step(uint8_t* rdram, uint32_t record, int16_t step) {
    xlate::write(rdram, record, ParticipantRecord::step, step);
}
inline void advance(uint8_t* rdram, uint32_t record) {
    set_step(rdram, record, static_cast<int16_t>(xlate::read(rdram, record, ParticipantRecord::step) + 1));
}

// Flags A and B are one 64-bit word, A the high half: a change reads and
// writes both halves.
inline constexpr uint64_t flag_a(FlagsA flag) {
    return uint64_t{xlate::bits(flag)} << 32;
}
inline constexpr uint64_t flag_b(FlagsB flag) {
    return xlate::bits(flag);
}
inline void change_flags(uint8_t* rdram, uint32_t record, uint64_t clear, uint64_t set) {
    const uint64_t word = (uint64_t{xlate::read(rdram, record, ParticipantRecord::flags_a)} << 32) |
                          xlate::read(rdram, record, ParticipantRecord::flags_b);
    const uint64_t changed = (word & ~clear) | set;
    xlate::write(rdram, record, ParticipantRecord::flags_a, static_cast<uint32_t>(changed >> 32));
    xlate::write(rdram, record, ParticipantRecord::flags_b, static_cast<uint32_t>(changed));
}
// The dispatcher calls the routine again in this frame, at its new step.
inline void run_again(uint8_t* rdram, uint32_t record) {
    change_flags(rdram, record, 0, flag_b(FlagsB::run_again));
}

// The animation tests: its last frame, or run out. The frame pass counts
// +0x04 down between two calls, so the two are not interchangeable.
inline bool last_frame(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, ParticipantRecord::frames_left) == 1;
}
inline bool run_out(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, ParticipantRecord::frames_left) <= 0;
}

// A hit, by who hurts whom: the current participant's own move lands, the
// opponent's move hurts the current one, or the current one selects common
// move `k` whose power the opponent's blow takes.
inline void hit_opponent(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    call(func_8009DF20, rdram, ctx, cur, cur, opp);
}
inline void hurt_by_opponent(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    call(func_8009DF20, rdram, ctx, opp, opp, cur);
}
inline void countered(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, int16_t k) {
    call(func_800A649C, rdram, ctx, cur, k);
    call(func_8009DF20, rdram, ctx, cur, opp, cur);
}

// The current participant takes the lead of the pair from its opponent.
inline void take_lead(uint8_t* rdram, uint32_t cur, uint32_t opp) {
    change_flags(rdram, cur, 0, flag_b(FlagsB::drives_pair));
    xlate::write(rdram, cur, ParticipantRecord::first_held, opponent_index(rdram));
    change_flags(rdram, opp, flag_b(FlagsB::drives_pair), 0);
    xlate::write(rdram, opp, ParticipantRecord::first_held, kHoldsNobody);
    xlate::write(rdram, opp, ParticipantRecord::first_link, current_index(rdram));
}
// A leader that held its partner lets go when its move ends.
inline void let_go(uint8_t* rdram, uint32_t record) {
    change_flags(rdram, record, flag_b(FlagsB::drives_pair), 0);
    xlate::write(rdram, record, ParticipantRecord::first_held, kHoldsNobody);
}
// The normal end: the finished animation applied, action 0x27 in this frame.
inline void end_move(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    call(func_800A1C98, rdram, ctx, record);
    call(func_800A553C, rdram, ctx, record, kRestAction);
}
// The fall: the finished animation applied, then the knock-down.
inline void knock_down(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    call(func_800A1C98, rdram, ctx, record);
    call(func_800A7944, rdram, ctx, record);
}

// The close of a paired strike: the paired hit resolution starts both
// participants' next actions, or the move ends and the leader lets go.
inline void resolve_or_end(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t partner) {
    if (call(func_800A7300, rdram, ctx, record, partner) != 0) {
        return;
    }
    end_move(rdram, ctx, record);
    let_go(rdram, record);
}

// Lying face down: the stance's parity bit.
inline bool face_down(const uint8_t* rdram, uint32_t record) {
    return has_flag(rdram, record, FlagsB::stance_parity);
}
inline int16_t animation_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, ParticipantRecord::animation);
}
// A bit of the flag word of the move a participant plays.
inline bool move_has(const uint8_t* rdram, uint32_t record, MoveFlags flag) {
    return (xlate::read(rdram, ParticipantRecord::move.at(record), MoveParameters::flags) & xlate::bits(flag)) != 0;
}

// The signals the two sides of a paired move leave in each one's action
// scratch halfword, each move with an enumeration of its own bits.
template <typename Signal>
bool has_signal(const uint8_t* rdram, uint32_t record, Signal s) {
    return (xlate::read(rdram, record, ParticipantRecord::action_scratch) & xlate::bits(s)) != 0;
}
template <typename Signal>
void raise_signal(uint8_t* rdram, uint32_t record, Signal s) {
    const auto bits =
        static_cast<int16_t>(xlate::read(rdram, record, ParticipantRecord::action_scratch) | xlate::bits(s));
    xlate::write(rdram, record, ParticipantRecord::action_scratch, bits);
}
template <typename Signal>
void clear_signal(uint8_t* rdram, uint32_t record, Signal s) {
    const auto bits =
        static_cast<int16_t>(xlate::read(rdram, record, ParticipantRecord::action_scratch) & ~xlate::bits(s));
    xlate::write(rdram, record, ParticipantRecord::action_scratch, bits);
}

// A walking or paired hold's leader finishes it on its button, or once the
// match is decided.
inline constexpr uint16_t kHoldFinishCommand = 0x10;
inline bool finish_asked(const uint8_t* rdram) {
    return (handlers::pressed(rdram) & kHoldFinishCommand) != 0 || handlers::decided(rdram);
}

// A case the game leaves open, reported on its first occurrence only.
inline void report_once(bool& reported, const char* line, int value) {
    if (!reported) {
        reported = true;
        std::fprintf(stderr, line, value);
    }
}

} // namespace brx::match::moves
