// The four participant records of a match, the per-participant tables and
// data files around them, the current-participant words and the match
// globals. Owned by the match overlay; all of its code works on these blocks.
#pragma once

#include <cstdint>

#include "game/engine/animation_records.h"
#include "game/match/move_records.h"
#include "xlate/record.h"

namespace brx::match {

using xlate::ArrayField;
using xlate::Block;
using xlate::Field;
using xlate::RecordAt;

// Flag word A (+0x18), the high word of the participant's 64-bit flag set.
enum class FlagsA : uint32_t {
    pushing = 0x02,
    guard = 0x04,
    attacking = 0x10,
    turn_side = 0x20,
    per_action = 0x40,
    from_actions_16_17 = 0x80,
    took_part_in_hit = 0x100,
    not_nearby = 0x200,
    tracking = 0x400,
    query_bit_10 = 0x800,     // set by the holder of a hold
    struggle_credit = 0x1000, // a held one pushed its stick with the struggle counter run out
    carrying_object = 0x2000,
    light_object = 0x4000, // the carried object is of kind 0 or 1
    carried_status = 0x8000,
    won_hold_outright = 0x8000, // the same bit, as the held one of a drag hold reads it
    count_steps = 0x10000,      // out of place: not permitted to act and off its side's waiting sides
    steps_exceeded = 0x20000,   // out of place for longer than the count allows
    above_corner = 0x40000,
    knocked_down = 0x80000,
    corner_results_off = 0x100000,
    pair_33_34_ability = 0x200000,
    cpu_paused = 0x400000,
    first_animation = 0x1000000, // a placement move starts with its first animation
    stays_down = 0x2000000,      // rolled when the participant goes down
};
// Bits the dispatcher clears at the start of every step.
inline constexpr uint32_t kFlagsAClearedEachStep = 0x440F1C;

// Flag word B (+0x1C), the low word of the flag set.
enum class FlagsB : uint32_t {
    cpu = 0x01,
    active = 0x02,
    inside = 0x04,
    edge_zone = 0x08,
    outside = 0x10,
    end_request_1000 = 0x20,
    struggle_won = 0x20, // the same bit, as a held one that won its struggle sets it
    end_request_8000 = 0x40,
    last_winner = 0x80,
    eliminated = 0x100,
    down_eliminated = 0x200,
    pinned = 0x400,
    meter_empty = 0x800,
    meter_full = 0x1000,
    meter_full_pose = 0x2000,
    moving = 0x4000,
    stance_parity = 0x8000,
    can_be_taken = 0x10000,
    step_scratch = 0x20000,
    reversed = 0x40000,
    walking_blocked = 0x80000,
    reversal_request = 0x80000, // the same bit, as a defender in a strike exchange reads it
    counter_chosen = 0x80000,   // in the chain struggle's finisher
    hold_released = 0x80000,    // the same bit, as a held one that rests after the hold sets it
    counter_ready = 0x100000,   // the opponent of a hold may reverse it
    counter_tried = 0x200000,   // the finisher's one counter try is used
    animation_out = 0x400000,
    quarter_turn_off = 0x800000,
    run_again = 0x1000000,
    stepped_this_frame = 0x2000000,
    drives_pair = 0x4000000,
    turn_to_opponent = 0x10000000,
    first_side = 0x20000000,
    special_condition = 0x40000000,
    camera_read = 0x80000000,
};
// Bits the dispatcher clears at the start of every step.
inline constexpr uint32_t kFlagsBClearedEachStep = 0x11034000;
// The zone bits: exactly one of inside, edge zone and outside.
inline constexpr uint32_t kZoneBits =
    xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::outside);

// Movement intent bits (+0x20), which the standing movement's planner sets.
enum class MovementIntent : uint16_t {
    held = 0x01,
    by_side = 0x02,
    toward_opponent = 0x04,
    to_corner = 0x08,
    outside_diagonal = 0x10,
    corner_window = 0x20,
    short_walk_40 = 0x40,
    short_walk_80 = 0x80,
    corner_command = 0x200,
    other_variant = 0x400,
    a_variant = 0x800,
};

// The contact descriptor (+0x24): how a contact became a paired move. The
// strikes raise their bits before the contact; the contact outcome builds
// the rest on the mover and hands it to the participant touched; the paired
// moves read it for places, animations and durations.
enum class ContactDescriptor : uint32_t {
    meter_full_start = 0x01,   // flags B meter_full when the strike began
    charged = 0x02,            // a charged strike: 90 frames of hold in place of 60; never handed on; a longer
                               // escape from the walking hold
    hold_strike = 0x04,        // the hold strike: pair 72/73, with from_behind no pair at all
    from_behind = 0x08,        // more than a quarter turn off the touched one's facing
    taken_in_action_19 = 0x10, // the touched one was in action 19 at step 3
    held_on_edge = 0x20,       // the touched one was on the edge zone
    holder_on_edge = 0x40,     // the mover was on the edge zone
    plain_hold = 0x80,         // none of hold_strike, 0x10..0x40 and strong_hold
    three_in_front = 0x100,    // both holders in front of the held one
    three_behind = 0x200,      // both behind
    three_split = 0x400,       // one in front, one behind
    mirrored_place = 0x800,    // of leader and supporter, the one on the mirrored side
    unmirrored_place = 0x1000,
    special_strike = 0x2000,       // the edge zone's own strike animation; the walking hold's second set on one axis
    outside_to_edge = 0x4000,      // the mover outside, the touched one on the edge zone
    outside_to_inside = 0x8000,    // the mover outside, the touched one inside
    strong_hold = 0x10000,         // of a touched one in action 61, both healthy
    finisher_next = 0x20000,       // the chain struggle's next exchange is its finisher
    hold_prone = 0x40000,          // of a touched one in action 61 or 41
    stick_moved = 0x80000,         // the held one was moved with the stick, or the chain struggle's stick counted
    not_counterable = 0x100000,    // the chain struggle's last exchange cannot be turned
    leader_character = 0x200000,   // eight-way hold: the leader's data block holds in the struggle
    follower_character = 0x400000, // and the follower's
    edge_run_variant = 0x800000,   // the edge run's other pair of animations
};

// The reaction word (+0x28): the strike kind that hit (one bit, or
// `by_move_index` for a strike whose reaction the attacker's move index
// names), the reaction bits the partner hit reaction and the downed push add,
// and `no_damage`; the hit-reaction action plays it out.
enum class HitDescriptor : uint32_t {
    strike_1 = 0x1,
    strike_2 = 0x2,
    strike_4 = 0x4,
    strike_8 = 0x8,
    strike_10 = 0x10,
    strike_20 = 0x20,
    strike_40 = 0x40,
    strike_80 = 0x80,
    strike_100 = 0x100,
    strike_200 = 0x200, // counts in no statistics and passes a guard
    by_move_index = 0x400,
    from_outside_front = 0x800, // the attacker stood outside the defender's front half
    while_lying = 0x1000,       // hit in the lying action's step 3
    strength_0 = 0x2000,
    strength_1 = 0x4000,
    strength_2 = 0x8000,
    front_strike_8 = 0x10000,
    lying_strike_10 = 0x20000,
    lying_hit = 0x40000,
    down_hit = 0x80000, // the reactions of a defender already down
    airborne_1 = 0x100000,
    airborne_2 = 0x200000,
    contest = 0x400000,
    height_0_1 = 0x800000, // the height class of the attacker's move
    height_2_5 = 0x1000000,
    height_3_4 = 0x2000000,
    no_damage = 0x4000000,
};

// The flight bits (+0x2C) of a participant in an edge or flying move,
// cleared by the aim at the jump's start.
enum class FlightBits : uint8_t {
    reach_cut = 0x01,        // the jump length was cut to the reach limit
    counterable = 0x02,      // the downed target may counter the attack
    reaction_applied = 0x04, // the touched participant got the contact reaction
    contact = 0x08,
    countered = 0x10,   // the downed target countered; withdrawn while it is not waiting to rise
    holder_told = 0x20, // the touched one was in a paired hold; its holder was marked instead
};

// One body point: x, y, z and a word.
struct BodyPoint {
    static constexpr uint32_t size = 16;
    static constexpr Field<float, 0x0> x{};
    static constexpr Field<float, 0x4> y{};
    static constexpr Field<float, 0x8> z{};
    static constexpr Field<uint32_t, 0xC> word{};
};
inline constexpr uint32_t kBodyPointCount = 20;
// Point 1 is the reference point for headings, distances and reach.
inline constexpr uint32_t kReferencePoint = 1;

struct ParticipantRecord {
    static constexpr uint32_t size = 0x3A0;
    static constexpr Field<int8_t, 0x00> index{};
    static constexpr Field<int16_t, 0x02> slot_code{}; // -1 = empty record
    static constexpr Field<int16_t, 0x04> frames_left{};
    static constexpr Field<int16_t, 0x06> frame{};
    static constexpr Field<int16_t, 0x08> animation{}; // -1 none
    static constexpr Field<int16_t, 0x0A> action{};    // index into the ActionTable
    static constexpr Field<int16_t, 0x0C> health{};
    static constexpr Field<int16_t, 0x0E> health_ceiling{};
    static constexpr Field<int16_t, 0x10> meter{};
    static constexpr Field<int16_t, 0x12> step{};
    static constexpr Field<int16_t, 0x14> step_counter{};
    static constexpr Field<int16_t, 0x16> struggle_countdown{};
    static constexpr Field<uint32_t, 0x18> flags_a{};         // FlagsA
    static constexpr Field<uint32_t, 0x1C> flags_b{};         // FlagsB
    static constexpr Field<uint16_t, 0x20> movement_intent{}; // MovementIntent
    static constexpr Field<uint32_t, 0x24> contact_descriptor{};
    static constexpr Field<uint32_t, 0x28> hit_descriptor{};
    static constexpr Field<uint8_t, 0x2C> flight_bits{}; // FlightBits
    static constexpr Field<uint8_t, 0x2D> hit_reaction_bits{};
    // The front or back placement's approach bits: 0x1 in front, 0x2 the
    // opponent face down, 0x4 it pressed, 0x8 reversal earned, 0x10 hold chosen.
    static constexpr Field<uint8_t, 0x2E> paired_start_variant{};
    static constexpr Field<int16_t, 0x30> paired_move_code{};
    static constexpr Field<int16_t, 0x32> arena_side{};
    static constexpr Field<int16_t, 0x34> target_side{}; // -1 none
    static constexpr Field<int16_t, 0x36> down_counter{};
    static constexpr Field<uint8_t, 0x38> stance{};
    static constexpr Field<uint8_t, 0x39> hit_streak{}; // grounded hits taken in a row, 0..4
    static constexpr Field<int16_t, 0x3A> received_move_code{};
    static constexpr Field<float, 0x3C> x{};
    static constexpr Field<float, 0x40> y{};
    static constexpr Field<float, 0x44> z{};
    static constexpr Field<int32_t, 0x48> heading{}; // 4096 per turn, 0 = +z
    static constexpr RecordAt<BodyPoint, 0x4C, kBodyPointCount> body_points{};
    static constexpr RecordAt<BodyPoint, 0x1BC, kBodyPointCount> second_body_points{};
    static constexpr Field<float, 0x32C> shift_x{};
    static constexpr Field<float, 0x330> shift_y{};
    static constexpr Field<float, 0x334> shift_z{};
    static constexpr Field<int32_t, 0x338> path_turn{};
    static constexpr ArrayField<int8_t, 0x33C, 5> attributes{};
    static constexpr Field<uint8_t, 0x341> first_link{};
    static constexpr Field<uint8_t, 0x342> second_link{};
    static constexpr Field<int8_t, 0x343> opponent{};
    // Written only under team rules; its own index when it has no partner.
    static constexpr Field<uint8_t, 0x344> partner{};
    static constexpr Field<uint32_t, 0x348> partner_flags_a{};
    static constexpr Field<uint32_t, 0x34C> partner_flags_b{};
    static constexpr Field<int16_t, 0x350> action_scratch{};
    static constexpr Field<uint8_t, 0x352> first_held{};  // 0xFF none
    static constexpr Field<uint8_t, 0x353> second_held{}; // 0xFF none
    static constexpr Field<uint32_t, 0x354> profile{};    // ProfileBlock address
    static constexpr RecordAt<engine::AnimPlayRecord, 0x358> play{};
    static constexpr Field<int8_t, 0x370> move_owner{};
    static constexpr Field<int16_t, 0x372> move_index{};
    static constexpr Field<int16_t, 0x374> last_result_code{}; // 58 = none
    static constexpr RecordAt<MoveParameters, 0x378> move{};
};
static_assert(ParticipantRecord::body_points.end <= ParticipantRecord::second_body_points.offset &&
              ParticipantRecord::second_body_points.end <= ParticipantRecord::shift_x.offset);
static_assert(ParticipantRecord::play.end <= ParticipantRecord::move_owner.offset);
static_assert(ParticipantRecord::move.end <= ParticipantRecord::size);

// The participant's fixed abilities, loaded with its character data.
enum class Abilities : uint32_t {
    result_family_1 = 0x1,
    chain_counter_shown = 0x1, // the HUD shows its exchanges left in the chain struggle
    result_family_2 = 0x2,
    leads_three = 0x1,  // leads the move of three when its partner's hold is joined
    lock_up_pair = 0x1, // a charged lock-up may start the paired actions 0x44/0x45
    double_damage = 0x4,
    body_variant_4 = 0x4,
    body_variant_8 = 0x8,
    body_variant_10 = 0x10,
    body_variant_20 = 0x20,
    no_pair_33_34 = 0x2,      // falls back to the edge and single moves instead
    turn_back_variant = 0x40, // the other turn-back animation; with 0x2 the other stop
    // The CPU in its state 14 never leaves for state 8 with it, and always
    // against an opponent without it.
    holds_in_struggle = 0x80,
    launch_short = 0x100, // either of the two lets the participant launch itself
    launch_long = 0x200,
    // The zone-crossing jumps' own landing and climb animations, once the
    // participant is healthy enough.
    strong_crossing_400 = 0x400,
    strong_crossing_800 = 0x800,
    strong_crossing_1000 = 0x1000,
    strong_crossing_2000 = 0x2000,
    corner_from_edge = 0x4000,
    edge_jump = 0x8000, // the edge attack's approach jump lands in its own animation
    edge_move_59 = 0x10000,
    edge_run = 0x20000,           // a run started on the edge zone with A held
    meter_full_opening = 0x40000, // a stance's other meter-full openings
    side_start = 0x80000,
    edge_move_5b = 0x100000,
    own_side_1_placement = 0x200000, // the side placement's own animations for sides 1 and 3
    own_side_3_placement = 0x400000,
    wins_hold_outright = 0x1000000, // the one held in a drag hold can win it outright
    side_on_launch = 0x2000000,     // the climb launches its own attack at an opponent side-on to it
    stick_launch = 0x8000000,       // the launch by the stick near a side heading
};
struct ProfileBlock {
    static constexpr uint32_t size = 32;
    static constexpr Field<int8_t, 0x00> contest_value_0{};
    static constexpr Field<int8_t, 0x01> recovery{};
    static constexpr Field<int8_t, 0x02> special_recovery{};
    static constexpr Field<int8_t, 0x03> special_meter_bonus{};
    static constexpr Field<int8_t, 0x04> size_class{};
    static constexpr ArrayField<int8_t, 0x05, 5> attack{};
    static constexpr ArrayField<int8_t, 0x0A, 5> defence{};
    static constexpr Field<int8_t, 0x0F> drag_strength{}; // a held one drags its holder by the difference
    static constexpr Field<int8_t, 0x10> contest_value_10{};
    static constexpr ArrayField<int8_t, 0x11, 6> climb_approach{};
    static constexpr Field<int8_t, 0x17> contest_value_17{};
    // Also the index of the guard-count limit a reversal is held to; +0x19
    // takes its place against moves 120 and 121.
    static constexpr Field<int8_t, 0x18> catch_time_index{};
    static constexpr Field<int8_t, 0x19> second_guard_index{};
    static constexpr Field<int8_t, 0x1A> reach_factor{};
    static constexpr Field<int8_t, 0x1B> contest_value_1b{};
    static constexpr Field<uint32_t, 0x1C> abilities{}; // Abilities
};

// The strike memory: per participant, the learned reach and timing of its
// strikes of eight kinds, which the CPU opponents read.
struct StatisticsEntry {
    static constexpr uint32_t size = 8;
    static constexpr Field<float, 0x0> reach{}; // a distance plus 15, averaged
    static constexpr Field<int16_t, 0x4> first_active_frame{};
    static constexpr Field<int16_t, 0x6> samples{};
};
struct ParticipantStatistics {
    static constexpr uint32_t size = 64;
    static constexpr RecordAt<StatisticsEntry, 0, 8> entries{};
};

// Three signed halfwords advanced by the match shell's clock routines.
struct ClockRecord {
    static constexpr uint32_t size = 6;
    static constexpr Field<int16_t, 0x0> minutes{};
    static constexpr Field<int16_t, 0x2> seconds{};
    static constexpr Field<int16_t, 0x4> ticks{};
};

// Element types of the per-participant tables (element i for participant i).
struct ByteEntry {
    static constexpr uint32_t size = 1;
    static constexpr Field<uint8_t, 0> value{};
};
struct HalfEntry {
    static constexpr uint32_t size = 2;
    static constexpr Field<int16_t, 0> value{};
};
struct WordEntry {
    static constexpr uint32_t size = 4;
    static constexpr Field<int32_t, 0> value{};
};
struct FloatEntry {
    static constexpr uint32_t size = 4;
    static constexpr Field<float, 0> value{};
};
struct TrackingAngles {
    static constexpr uint32_t size = 12;
    static constexpr ArrayField<float, 0, 3> angle{};
};
struct StepAnimationTable {
    static constexpr uint32_t size = 1232;
    static constexpr ArrayField<int16_t, 0, 616> step{};
};
struct MoveVariantTable {
    static constexpr uint32_t size = 96;
    static constexpr ArrayField<uint8_t, 0, 96> variant{};
};

inline constexpr uint32_t kParticipants = 4;
inline constexpr Block<ParticipantRecord, 0x800F07F0, kParticipants> kParticipantRecords{};

// Current-participant words: each address in two words that hold the same
// value; written by the dispatcher before it calls an action.
struct CurrentWords {
    static constexpr uint32_t size = 0x20;
    static constexpr Field<uint32_t, 0x00> current{};
    static constexpr Field<uint32_t, 0x04> opponent{};
    static constexpr Field<uint32_t, 0x08> first_link{};
    static constexpr Field<uint32_t, 0x0C> second_link{};
    static constexpr Field<uint32_t, 0x10> current_copy{};
    static constexpr Field<uint32_t, 0x14> opponent_copy{};
    static constexpr Field<uint32_t, 0x18> first_link_copy{};
    static constexpr Field<uint32_t, 0x1C> second_link_copy{};
};
inline constexpr Block<CurrentWords, 0x800F1670> kCurrentWords{};
static_assert(kParticipantRecords.end == kCurrentWords.address, "the current-participant words follow the records");

// `CommandBits` of the current participant.
struct CommandBits {
    static constexpr uint32_t size = 6;
    static constexpr Field<uint8_t, 0x0> stick{}; // non-zero = stick pushed
    static constexpr Field<uint16_t, 0x1> held{};
    static constexpr Field<uint16_t, 0x3> pressed{};
};

// Match state bits (byte 0x800F16C0).
enum class MatchState : uint8_t { winner_closing = 0x20, winner_phase = 0x40, results_shown = 0x80 };
// Start bits (halfword 0x800F16C2).
enum class StartBits : uint16_t {
    entrances_done = 0x01,
    started = 0x02,
    entrance_done_0 = 0x04,
    entrance_done_1 = 0x08,
    entrance_done_2 = 0x10,
    entrance_done_3 = 0x20,
    may_enter_0 = 0x40,
    may_enter_1 = 0x80,
    may_enter_2 = 0x100,
    may_enter_3 = 0x200,
};

// The current participant's index (0x800F1698); the standing target
// headings lie between it and the other match globals.
struct CurrentIndex {
    static constexpr uint32_t size = 1;
    static constexpr Field<int8_t, 0> index{};
};
inline constexpr Block<CurrentIndex, 0x800F1698> kCurrentIndex{};

// The match globals from 0x800F16B0 to 0x800F1703, by offset from there.
struct MatchGlobals {
    static constexpr uint32_t size = 0x54;
    static constexpr Field<int8_t, 0x00> opponent_index{};    // 0x800F16B0
    static constexpr Field<uint8_t, 0x01> command_stick{};    // 0x800F16B1
    static constexpr Field<uint16_t, 0x02> command_held{};    // 0x800F16B2
    static constexpr Field<uint16_t, 0x04> command_pressed{}; // 0x800F16B4
    static constexpr Field<uint8_t, 0x10> state{};            // 0x800F16C0, MatchState
    static constexpr Field<uint16_t, 0x12> start_bits{};      // StartBits
    static constexpr Field<int8_t, 0x14> outside_counts_left{};
    static constexpr RecordAt<ClockRecord, 0x18, kParticipants> pin_clocks{}; // 0x800F16C8
    static constexpr Field<uint16_t, 0x30> variant_choice{};                  // 0x800F16E0, bit 0x01 manual choice
    static constexpr Field<uint8_t, 0x32> phase{};                            // 0x800F16E2
    static constexpr Field<uint8_t, 0x33> first_stepper{};
    static constexpr RecordAt<ClockRecord, 0x34> outside_clock{}; // 0x800F16E4
    static constexpr RecordAt<ClockRecord, 0x3C> match_clock{};   // 0x800F16EC
    static constexpr Field<int8_t, 0x42> last_pin_count{};        // 0x800F16F2
    static constexpr Field<int8_t, 0x43> counted_participant{};   // -1 none
    static constexpr Field<int16_t, 0x44> result_score{};         // 0x800F16F4
    static constexpr Field<int16_t, 0x46> leave_requested{};
    static constexpr Field<int16_t, 0x48> phase_frames{};
    static constexpr Field<int32_t, 0x4C> result_frames{}; // 0x800F16FC
    static constexpr Field<int16_t, 0x50> end_camera{};    // 0x800F1700
    static constexpr Field<int8_t, 0x52> presented{};      // 0x800F1702, -1 none
};
inline constexpr Block<MatchGlobals, 0x800F16B0> kMatchGlobals{};
static_assert(kMatchGlobals.address + MatchGlobals::match_clock.offset == 0x800F16EC);

// Per-participant tables.
inline constexpr Block<ByteEntry, 0x800F05A0, kParticipants> kWeakestAttribute{};
inline constexpr Block<HalfEntry, 0x800F05A8, kParticipants> kContestCounters0{};
inline constexpr Block<HalfEntry, 0x800F05B0, kParticipants> kContestCounters1{};
inline constexpr Block<HalfEntry, 0x800F05B8, kParticipants> kContestCounters2{};
inline constexpr Block<HalfEntry, 0x800F0610, kParticipants> kLastHitAmount{};
inline constexpr Block<HalfEntry, 0x800F0618, kParticipants> kRecoveryCounter{};
inline constexpr Block<HalfEntry, 0x800F0620, kParticipants> kMeterDriftTimer{};
inline constexpr Block<HalfEntry, 0x800F0628, kParticipants> kMeterEmptyTimer{};
inline constexpr Block<HalfEntry, 0x800F0630, kParticipants> kMeterFullTimer{};
inline constexpr Block<WordEntry, 0x800F0640, kParticipants> kLastPlayMode{};
// The animation id a participant held before its last play call.
inline constexpr Block<HalfEntry, 0x800F0650, kParticipants> kHeldAnimation{};
inline constexpr Block<TrackingAngles, 0x800F0658, kParticipants> kTrackingAngles{};
// A curved path's parameter t (0..1) and its step per frame.
inline constexpr Block<FloatEntry, 0x800F0690, kParticipants> kPathParameter{};
inline constexpr Block<FloatEntry, 0x800F06A0, kParticipants> kPathStep{};
// The presses counted toward a struggle's target, and the presses a second
// count keeps for the routine that reads it back.
inline constexpr Block<HalfEntry, 0x800F06B0, kParticipants> kPressCounters{};
inline constexpr Block<HalfEntry, 0x800F06B8, kParticipants> kSecondPressCounters{};
inline constexpr Block<WordEntry, 0x800F16A0, kParticipants> kStandingTargetHeading{};
// The opening a stance played last, which its closing matches.
inline constexpr Block<HalfEntry, 0x800F1970, kParticipants> kStanceOpening{};
inline constexpr Block<HalfEntry, 0x800F1978, kParticipants> kEdgePushCounter{};
// The flight of an edge or flying move: frames left until the landing
// point, and the landing point (x and z of a point whose height is unused).
inline constexpr Block<HalfEntry, 0x800F1980, kParticipants> kFlightFramesLeft{};
struct LandingPoint {
    static constexpr uint32_t size = 16;
    static constexpr Field<float, 0x0> x{};
    static constexpr Field<float, 0x8> z{};
};
inline constexpr Block<LandingPoint, 0x800F1988, kParticipants> kLandingPoints{};
static_assert(kEdgePushCounter.end == kFlightFramesLeft.address && kFlightFramesLeft.end == kLandingPoints.address);
// The climb: the approach variant of each participant's climb and the
// attack code chosen while it climbed.
inline constexpr Block<HalfEntry, 0x800F19C8, kParticipants> kClimbVariant{};
inline constexpr Block<HalfEntry, 0x800F19D0, kParticipants> kClimbAttackCode{};
// A flying attack: the participant its flyer touched in the air (-1 none)
// and the heading it launched along.
struct TouchedEntry {
    static constexpr uint32_t size = 1;
    static constexpr Field<int8_t, 0> index{};
};
inline constexpr Block<TouchedEntry, 0x800F19D8, kParticipants> kFlightTouched{};
inline constexpr Block<WordEntry, 0x800F19E0, kParticipants> kLaunchHeading{};
// A hold's entry: each participant's target heading as holder and as held,
// and the length of each glide in frames.
inline constexpr Block<WordEntry, 0x800F19F0, kParticipants> kHolderHeading{};
inline constexpr Block<WordEntry, 0x800F1A00, kParticipants> kHeldHeading{};
inline constexpr Block<HalfEntry, 0x800F1A10, kParticipants> kHolderGlide{};
inline constexpr Block<HalfEntry, 0x800F1A18, kParticipants> kHeldGlide{};
// Frames left of each participant's hit streak; at 0 the next step ends it.
inline constexpr Block<HalfEntry, 0x800F1B90, kParticipants> kHitStreakTimer{};
// A hold's struggle: the held one's animation run-outs, and the frames
// toward the holder's next wear-down hit.
inline constexpr Block<HalfEntry, 0x800F1BB0, kParticipants> kStruggleRunOuts{};
inline constexpr Block<HalfEntry, 0x800F1BB8, kParticipants> kWearDownFrames{};
// Frames toward the holder's next wear-down hit in a drag hold.
inline constexpr Block<HalfEntry, 0x800F1C00, kParticipants> kWearDownCounter{};
// The planar distance from a hold's leader to its follower, which the
// leader keeps while it turns or pushes the pair.
inline constexpr Block<FloatEntry, 0x800F1C10, kParticipants> kGripDistance{};
// The chain struggle's carry-over, at least 30: set at match start, moved by
// the hits' damage, written by an attacker at the end of its chain.
inline constexpr Block<HalfEntry, 0x800F1CB0, kParticipants> kStanding{};
// The walking hold: the planar distance from each leader to its partner at
// the start, which the walk keeps.
inline constexpr Block<FloatEntry, 0x800F1D10, kParticipants> kWalkingHoldDistance{};
// The paired hold: each leader's partner, for its end when the opponent word
// names the third participant.
inline constexpr Block<ByteEntry, 0x800F1D20, kParticipants> kPairedHoldPartner{};
// The reference health: the health at set-up, again when the participant
// comes in through a corner exchange.
inline constexpr Block<HalfEntry, 0x800F1D30, kParticipants> kStartHealth{};
// Frames spent active (flags B `active`) under the teams rule.
inline constexpr Block<HalfEntry, 0x800F1D38, kParticipants> kActiveFrames{};
// Out-of-place time: frames spent with flags A `count_steps`.
inline constexpr Block<HalfEntry, 0x800F1D40, kParticipants> kStepCount{};
// The pose sequence's first pose, kept to tell when the second has started.
inline constexpr Block<HalfEntry, 0x800F1D50, kParticipants> kKeptPose{};
inline constexpr Block<ParticipantStatistics, 0x800F1870, kParticipants> kStatistics{};
// Radius of each body point 1..19 of participant i, from its model's node
// extents; entries 0 and 20..22 are not written.
struct BodyPointRadii {
    static constexpr uint32_t size = 92;
    static constexpr ArrayField<float, 0, 23> radius{};
};
inline constexpr Block<BodyPointRadii, 0x800F1A20, kParticipants> kBodyPointRadii{};
static_assert(kHolderHeading.end == kHeldHeading.address && kHeldGlide.end == kBodyPointRadii.address);
// Main segment: 1 while participant i is player controlled.
inline constexpr Block<ByteEntry, 0x80057668, kParticipants> kPlayerControlled{};

// Match scratch with two readers: the held-stance counters of the control
// step, which the hold checks compare with 3.
inline constexpr Block<HalfEntry, 0x800F06C0, kParticipants> kHeldStanceA{};
inline constexpr Block<HalfEntry, 0x800F06C8, kParticipants> kHeldStanceB{};
// The direction bits a move routine keeps for each participant.
struct HeldDirections {
    static constexpr uint32_t size = 2;
    static constexpr Field<uint16_t, 0> directions{};
};
inline constexpr Block<HeldDirections, 0x800F06D0, kParticipants> kHeldDirections{};
inline constexpr Block<HalfEntry, 0x800F06D8, kParticipants> kEdgeCrossings{};

// Relation of the current participant to the opponent, written each step.
inline constexpr xlate::Global<float, 0x800F0724> kOpponentDistance{};
inline constexpr xlate::Global<int32_t, 0x800F072C> kOpponentHeading{};

// Data files, loaded by the match set-up.
inline constexpr Block<ProfileBlock, 0x800F1D60, kParticipants> kProfiles{};
inline constexpr Block<MoveVariantTable, 0x800F1DE0, kParticipants> kMoveVariants{};
inline constexpr Block<StepAnimationTable, 0x800F1F68, kParticipants> kStepAnimations{};
static_assert(kProfiles.end == kMoveVariants.address);

} // namespace brx::match
