// The climb at a corner. The participant steps out to the climbing distance
// from its corner point, climbs along the thrown path (or straight up from
// the edge zone), waits on top while its player holds the function buttons,
// strikes down at its opponent from there, and at the end either climbs
// down or launches the flying attack the opponent's state calls for.
#include "game/match/moves/climb_launch.h"

#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/cpu_records.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/hit_damage.h"
#include "game/match/move_selection.h"
#include "game/match/moves/corner_exchange.h"
#include "game/match/moves/flight.h"
#include "game/match/moves/permission.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "strike_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

// ---- The attack code ----------------------------------------------------------------

constexpr int16_t kDownAction = 0x28;
constexpr int16_t kLowTargetAction = 0x67; // below its step 3 the target takes the low attacks
constexpr int16_t kLowTargetSteps = 3;
// The band is centred on 1024 and reaches 227 to either side, both ends included: 1024 - 227 = 797
// and 1024 + 227 = 1251.
constexpr int32_t kSideOnLow = 797;
constexpr int32_t kSideOnHigh = 1251;

// Gives the flying attack for the target's present state. It changes no record, so the climb can
// ask once when choosing the approach and again at the launch, and the two answers may differ.
int16_t attack_code(uint8_t* rdram, xlate_context* ctx, uint32_t m, uint32_t t) {
    // This comes before the zone tests, so a target in action 0x67 at steps 0 to 2 gets 181 or 182
    // even when it is inside. From step 3 on it is judged like anyone else.
    if (xlate::read(rdram, t, R::action) == kLowTargetAction && xlate::read(rdram, t, R::step) < kLowTargetSteps) {
        return has_flag(rdram, t, FlagsB::outside) ? 182 : 181;
    }
    if (has_flag(rdram, t, FlagsB::inside)) {
        if (!has_flag(rdram, t, FlagsB::can_be_taken)) {
            return 166;
        }
        if (has_flag(rdram, t, FlagsB::stance_parity)) {
            return 167;
        }
        // Only a participant with the ability gets the side-on attacks, and only against a target
        // that can be taken and has no stance_parity. An angle outside the band falls back to 167.
        if (has_ability(rdram, m, Abilities::side_on_launch)) {
            const auto d = call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, kOpponentHeading)),
                                static_cast<uint32_t>(xlate::read(rdram, t, R::heading)));
            const auto e = static_cast<int32_t>(call(func_8009F650, rdram, ctx, d));
            if (e >= kSideOnLow && e <= kSideOnHigh) {
                // 169 is the full-meter form of 168; launch below can bring it back after the
                // meter flag has gone.
                return has_flag(rdram, m, FlagsB::meter_full) ? 169 : 168;
            }
        }
        return 167;
    }
    if (has_flag(rdram, t, FlagsB::edge_zone)) {
        return 170;
    }
    // A target with none of the three zone bits is reported once per run and then gets 170,
    // because the test below fails for it.
    if (!has_flag(rdram, t, FlagsB::outside)) {
        static bool reported = false;
        moves::report_once(reported, "[brx] climb: target with zone bits 0x%X; the edge zone's attack taken\n",
                           static_cast<int>(xlate::read(rdram, t, R::flags_b) & kZoneBits));
    }
    // 171 needs both flags; a target outside that cannot be taken shares 170 with the edge zone.
    return has_flag(rdram, t, FlagsB::outside) && has_flag(rdram, t, FlagsB::can_be_taken) ? 171 : 170;
}

} // namespace

// Makes the same choice available to callers by address. The code is widened from 16 to 32 bits
// before it goes into r2.
extern "C" void func_800BC63C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(int32_t{attack_code(rdram, ctx, arg(ctx, 0), arg(ctx, 1))}));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BC63C, 0x24C, func_800BC63C);

namespace {

// ---- The climb --------------------------------------------------------------------------

constexpr uint32_t kPointSlot = 0x18;
// The 0x10 bytes before it hold the corner point's three floats; the frame ends directly after the
// relation.
constexpr uint32_t kRelationSlot = kPointSlot + 0x10;
constexpr uint32_t kClimbFrame = kRelationSlot + PlanarRelation::size;

constexpr uint32_t kLooping = 1;
constexpr uint32_t kOnce = 2;
constexpr uint32_t kHeldLast = 3;
// Three separate bits, 0x8000, 0x4000 and 0x0004. Holding any one of them keeps the participant
// waiting.
constexpr uint16_t kFunctionButtons = 0xC004;
constexpr uint16_t kClimbDown = 0x10;
constexpr uint16_t kCornerMove = 0x08;
constexpr uint16_t kFirstVariant = 0x2000; // with the manual variant choice
constexpr int16_t kLongestWait = 150;
constexpr int16_t kVariants = 6;
constexpr int16_t kBlowFromAbove = 149;
constexpr int16_t kFailedClimbMove = 38;

constexpr int16_t kApproach = 0xBC4;
constexpr int16_t kFailedClimb = 0xBC8;
constexpr int16_t kWaitOnTop = 0xBCC;
// Indexed by the approach variant: 0 and 1 share a climb-down, 2 and 3 share another, and 4 and 5
// belong to the climbs from the edge zone.
constexpr int16_t kClimbDowns[kVariants] = {0xBCA, 0xBCA, 0xBC9, 0xBC9, 0xD21, 0xD20};

// +0x350: an approach was chosen, so the climb reaches the top.
enum class ClimbSignal : uint16_t { approach_chosen = 0x01 };

// The flying attacks by code: the action each starts and the profile's
// approach variant it climbs in (-1: the fixed variant 2).
struct Launch {
    int16_t code;
    int16_t action;
    int8_t profile_variant;
};
// Every code attack_code can return needs a row here, because launch uses the row's action without
// testing for a missing one.
constexpr Launch kLaunches[] = {
    {166, 0x5D, 0}, {167, 0x5D, 1}, {168, 0x5F, 2},  {169, 0x5F, 3},
    {170, 0x5E, 4}, {171, 0x5E, 5}, {181, 0x60, -1}, {182, 0x61, -1},
};
constexpr int16_t kFixedVariant = 2;

// Gives null for a code without a row; choose_approach then leaves the variant as it was.
const Launch* launch_of(int16_t code) {
    for (const Launch& l : kLaunches) {
        if (l.code == code) {
            return &l;
        }
    }
    return nullptr;
}

uint32_t variant_entry(const uint8_t* rdram) {
    return kClimbVariant.at(moves::current_index(rdram));
}
int16_t variant(const uint8_t* rdram) {
    return xlate::read(rdram, variant_entry(rdram), HalfEntry::value);
}
// The variant is kept per participant between frames: it is set when the climb is chosen, then
// read for the heading on top and for the climb-down.
void set_variant(uint8_t* rdram, int16_t k) {
    xlate::write(rdram, variant_entry(rdram), HalfEntry::value, k);
}

bool holds_function_buttons(const uint8_t* rdram) {
    return (handlers::held(rdram) & kFunctionButtons) != 0;
}

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t animation, uint32_t mode) {
    play_animation(rdram, ctx, r, animation, mode);
}

// The walking_blocked flag serves as a note of the request. A press during the climb is kept in it
// and answered only once the participant waits on top.
void request_climb_down(uint8_t* rdram, uint32_t cur) {
    moves::change_flags(rdram, cur, 0, moves::flag_b(FlagsB::walking_blocked));
}
void climb_down_on_press(uint8_t* rdram, uint32_t cur) {
    if ((handlers::pressed(rdram) & kClimbDown) != 0) {
        request_climb_down(rdram, cur);
    }
}
bool climb_down_requested(const uint8_t* rdram, uint32_t cur) {
    return has_flag(rdram, cur, FlagsB::walking_blocked);
}

int16_t wait_counter(const uint8_t* rdram, uint32_t cur) {
    return xlate::read(rdram, cur, R::step_counter);
}
// Waiting and striking from above share this counter, so the blows use up the same 150 frames.
void count_wait(uint8_t* rdram, uint32_t cur) {
    xlate::write(rdram, cur, R::step_counter, static_cast<int16_t>(wait_counter(rdram, cur) + 1));
}

// A corner table's word by the move's corner index, which the game reads
// unchecked; the thrown path asserts that any halfword index stays in RDRAM.
int32_t corner_word(const uint8_t* rdram, const rom::RomData& table, uint32_t cur) {
    return handlers::heading_of(rdram, table, xlate::read(rdram, cur, R::target_side));
}

// Out along the line from the corner point to the climbing distance.
void step_to_climbing_distance(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur) {
    const int32_t corner = xlate::read(rdram, cur, R::target_side);
    const uint32_t entry = rom::kCornerPoints.address + CornerPoint::size * static_cast<uint32_t>(corner);
    const uint32_t point = stack.at(kPointSlot);
    // The corner point is laid at height 0, so only its x and z come from the table.
    engine::write_vec3f(rdram, point,
                        {xlate::read(rdram, entry, CornerPoint::x), 0.0f, xlate::read(rdram, entry, CornerPoint::z)});
    const uint32_t relation = stack.at(kRelationSlot);
    call(func_8009FB94, rdram, ctx, point, R::body_points.at(cur, kReferencePoint), relation);
    // The distance comes back in f0 and must be taken before another call can overwrite it; the
    // relation record keeps the heading for the next step.
    const float d = ctx->f0.fl;
    // The difference is formed in double and only then narrowed. It is what is still missing to
    // the climbing distance, and it is negative for a participant already further out.
    const auto length = static_cast<float>(xlate::rd_f64(rdram, rom::kClimbDistance.address) - static_cast<double>(d));
    // The shift is built in the participant's own record, and the same address is then handed on
    // to func_800A2490.
    const uint32_t shift = xlate::address_of(cur, R::shift_x);
    call(func_8009FA94, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading)),
         float_word(length), shift);
    call(func_800A2490, rdram, ctx, cur, shift);
}

// Straight up from the edge zone, by the side bit and whether the move
// started there in this frame.
void climb_from_edge_zone(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    // A climb from here does not fail: the signal is raised without asking for a full meter or an
    // ability.
    moves::raise_signal(rdram, cur, ClimbSignal::approach_chosen);
    const bool started_here = has_flag(rdram, cur, FlagsB::moving);
    int16_t animation = 0;
    if (has_flag(rdram, cur, FlagsA::turn_side)) {
        // Variants 4 and 5 are set only here, as markers for arriving and climbing down; the
        // animation going up is picked separately.
        set_variant(rdram, 4);
        animation = started_here ? int16_t{0xD1E} : int16_t{0xD1C};
    } else {
        set_variant(rdram, 5);
        animation = started_here ? int16_t{0xD1F} : int16_t{0xD1D};
    }
    play(rdram, ctx, cur, animation, kHeldLast);
    // Goes past step 2, so func_800D7CD4 is not asked and the climb ends when its animation runs
    // out.
    moves::set_step(rdram, cur, 3);
}

// The approach of the attack the climb expects to launch.
void choose_approach(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    moves::raise_signal(rdram, cur, ClimbSignal::approach_chosen);
    const int16_t c = attack_code(rdram, ctx, cur, opp);
    // Remembered for the launch, which compares it with the code it finds then.
    xlate::write(rdram, kClimbAttackCode.at(moves::current_index(rdram)), HalfEntry::value, c);
    if (const Launch* l = launch_of(c)) {
        const uint32_t profile = xlate::read(rdram, cur, R::profile);
        // Codes 181 and 182 have no column in the profile and take variant 2; the others read the
        // profile's entry, so 170 reads column 4.
        set_variant(rdram, l->profile_variant < 0 ? kFixedVariant
                                                  : xlate::read(rdram, profile, ProfileBlock::climb_approach,
                                                                static_cast<uint32_t>(l->profile_variant)));
    }
    const bool manual = (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice) & 0x01) != 0;
    // Comes after the table's choice so that the held button wins over it, and sets variant 0.
    if (manual && (handlers::held(rdram) & kFirstVariant) != 0) {
        set_variant(rdram, 0);
    }
    // The approaches follow one another: variant 2 plays 0xBC4 + 2 = 0xBC6. Only 0 to 3 fit, since
    // 0xBC8 is already the failed climb.
    play(rdram, ctx, cur, static_cast<int16_t>(kApproach + variant(rdram)), kOnce);
    // An opponent that is down has its countdown lengthened by the approach: 40 left and an
    // animation of 25 frames make 65. The length is read from the play record, so this must follow
    // the start of the animation.
    if (xlate::read(rdram, opp, R::action) == kDownAction) {
        const uint8_t frames = xlate::read(rdram, R::play.at(cur), engine::AnimPlayRecord::frame_count);
        xlate::write(rdram, opp, R::struggle_countdown,
                     static_cast<int16_t>(xlate::read(rdram, opp, R::struggle_countdown) + frames));
    }
}

void choose_climb(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // Clears a request left from before, which would otherwise bring the participant down on its
    // first frame on top.
    moves::change_flags(rdram, cur, moves::flag_b(FlagsB::walking_blocked), 0);
    if (has_flag(rdram, cur, FlagsB::edge_zone)) {
        climb_from_edge_zone(rdram, ctx, cur);
        return;
    }
    // Without a full meter or the ability the climb fails. The signal is not raised on that path,
    // and step 2 later tells the two apart by it.
    if (has_flag(rdram, cur, FlagsB::meter_full) || has_ability(rdram, cur, Abilities::corner_from_edge)) {
        choose_approach(rdram, ctx, cur, opp);
    } else {
        play(rdram, ctx, cur, kFailedClimb, kOnce);
    }
    call(func_800D6EA0, rdram, ctx, cur, 0);
    // The caller looks for this step to tell a climb at the corner from one out of the edge zone,
    // which is at step 3 by now.
    moves::set_step(rdram, cur, 2);
}

void arrive_on_top(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    // As an unsigned value a negative variant becomes large, -1 turning into 65535, so one
    // comparison rejects both ends and the heading is left alone.
    const auto k = static_cast<uint16_t>(variant(rdram));
    if (k < kVariants) {
        const rom::RomData& table = k < 2 ? rom::kThrowHeadings : rom::kThrowTurns;
        xlate::write(rdram, cur, R::heading, corner_word(rdram, table, cur));
    }
    play(rdram, ctx, cur, kWaitOnTop, kLooping);
    // The wait starts from zero only on arrival; coming back from a blow does not reset it.
    xlate::write(rdram, cur, R::step_counter, int16_t{0});
    moves::set_step(rdram, cur, 4);
}

int16_t climb_down_animation(const uint8_t* rdram) {
    // The same unsigned reading as on arrival; a variant outside the table is reported once and
    // takes the first entry.
    const auto k = static_cast<uint16_t>(variant(rdram));
    if (k >= kVariants) {
        static bool reported = false;
        moves::report_once(reported, "[brx] climb: approach variant %d has no climb-down; variant 0's taken\n",
                           variant(rdram));
        return kClimbDowns[0];
    }
    return kClimbDowns[k];
}

void launch(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // Asked again because the opponent may have moved or risen during the wait.
    int16_t c = attack_code(rdram, ctx, cur, opp);
    // A side-on attack that was 169 when the climb was chosen stays 169, even if the meter flag
    // has gone since and the fresh answer is 168. Any other fresh code replaces the remembered
    // one.
    if (c == 168 && xlate::read(rdram, kClimbAttackCode.at(moves::current_index(rdram)), HalfEntry::value) == 169) {
        c = 169;
    }
    // The attack is selected before its action is started, with the code just settled.
    moves::select_own(rdram, ctx, cur, c);
    call(func_800A553C, rdram, ctx, cur, widened(launch_of(c)->action));
}

// Step 4, waiting on top: the blow from above, the corner moves, the count of
// the held buttons, then the climb-down or the launch.
void wait_on_top(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // Raised again on each waiting frame.
    moves::change_flags(rdram, cur, 0,
                        moves::flag_a(FlagsA::attacking) | moves::flag_a(FlagsA::tracking) |
                            moves::flag_a(FlagsA::above_corner));
    // Once the match is decided, neither the buttons nor the count matter and the participant
    // comes down.
    if (handlers::decided(rdram)) {
        request_climb_down(rdram, cur);
    } else {
        climb_down_on_press(rdram, cur);
        const bool may_wait = holds_function_buttons(rdram) && wait_counter(rdram, cur) < kLongestWait;
        // The blow needs a function button held and time left. It leaves before the count below,
        // and step 7 does the counting from the next frame.
        if (may_wait && handlers::stick(rdram) != 0) {
            moves::select_own(rdram, ctx, cur, kBlowFromAbove);
            moves::play_first_step(rdram, ctx, cur, kLooping);
            moves::set_step(rdram, cur, 7);
            return;
        }
        if (may_wait && (handlers::pressed(rdram) & kCornerMove) != 0 && !has_flag(rdram, cur, FlagsB::active)) {
            // The second routine is asked only when the first returns 0. A nonzero answer from
            // either ends the frame here, with no count and no change of step by this function.
            if (call(func_800DDF9C, rdram, ctx, cur) != 0 || call(func_800DD970, rdram, ctx, cur) != 0) {
                return;
            }
        }
        // Releasing the buttons or asking to climb down ends the wait at once. Otherwise the frame
        // is counted: 148 becomes 149 and the wait goes on, 149 becomes 150 and the code runs on
        // to the climb-down or launch.
        if (holds_function_buttons(rdram) && !climb_down_requested(rdram, cur)) {
            count_wait(rdram, cur);
            if (wait_counter(rdram, cur) < kLongestWait) {
                return;
            }
        }
    }
    // The checks from here on are made only when the wait is over, and each can turn a launch into
    // a climb-down.
    if (call(func_800DD200, rdram, ctx, cur) == 0 && has_flag(rdram, opp, FlagsB::inside)) {
        request_climb_down(rdram, cur);
    }
    if (rule_b(rdram, engine::MatchTypeB::no_outside_count) && has_flag(rdram, opp, FlagsB::outside)) {
        request_climb_down(rdram, cur);
    }
    // A single test gathers all the reasons for coming down: the player's press, a decided match
    // and the opponent's zone. Without any of them the attack is launched.
    if (climb_down_requested(rdram, cur)) {
        play(rdram, ctx, cur, climb_down_animation(rdram), kLooping);
        moves::set_step(rdram, cur, 5);
        return;
    }
    launch(rdram, ctx, cur, opp);
}

// Step 7: the blow from above, which counts toward the wait as well.
void blow_from_above(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // The same flags as in the wait except tracking.
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::attacking) | moves::flag_a(FlagsA::above_corner));
    // There is no limit here, so a blow may carry the count past 150. It still plays to its end,
    // and the next waiting frame then finds no time left.
    count_wait(rdram, cur);
    // A press during the blow is kept as a request and answered back in step 4.
    climb_down_on_press(rdram, cur);
    if (moves::run_out(rdram, cur)) {
        // The hit is dealt when the animation has run out, not partway through, and then the
        // waiting animation is started again.
        moves::hit_opponent(rdram, ctx, cur, opp);
        play(rdram, ctx, cur, kWaitOnTop, kLooping);
        moves::set_step(rdram, cur, 4);
    }
}

} // namespace

// Runs the climb one frame at a time from the step in the record. Steps 0 to 2 can pass in one
// frame; then 3 goes up, 4 waits, 7 strikes and returns to 4, 5 climbs down and 6 is the failed
// climb.
extern "C" void func_800BDC60(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kClimbFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            if (has_flag(rdram, cur, FlagsB::edge_zone)) {
                // Tells climb_from_edge_zone, later in this same frame, that the move started
                // there, which selects 0xD1E or 0xD1F.
                moves::change_flags(rdram, cur, 0, moves::flag_b(FlagsB::moving));
            } else {
                step_to_climbing_distance(rdram, ctx, stack, cur);
            }
            moves::set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            choose_climb(rdram, ctx, cur, opp);
            // choose_climb reports through the step: 3 after an edge-zone climb, which has nothing
            // more to do in this frame, and 2 at a corner.
            if (moves::step_of(rdram, cur) != 2) {
                return;
            }
            [[fallthrough]];
        case 2:
            climb_down_on_press(rdram, cur);
            if (call(func_800D7CD4, rdram, ctx, cur, 0) != 0) {
                // The signal, not the animation, decides between going on to the top and the
                // failed climb.
                const bool on_top = moves::has_signal(rdram, cur, ClimbSignal::approach_chosen);
                moves::set_step(rdram, cur, on_top ? int16_t{3} : int16_t{6});
            }
            return;
        case 3:
            climb_down_on_press(rdram, cur);
            if (moves::run_out(rdram, cur)) {
                arrive_on_top(rdram, ctx, cur);
            }
            return;
        case 4:
            wait_on_top(rdram, ctx, cur, opp);
            return;
        case 5: {
            // The attacking flag is raised only on frames before this timing entry; the rest of
            // the climb-down plays without raising it.
            const int32_t keep_attacking = xlate::read(rdram, R::play.at(cur), engine::AnimPlayRecord::timing,
                                                       engine::AnimPlayRecord::guard_window_first);
            if (xlate::read(rdram, cur, R::frame) < keep_attacking) {
                moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::attacking));
            }
            if (moves::run_out(rdram, cur)) {
                moves::end_move(rdram, ctx, cur);
            }
            return;
        }
        case 6:
            if (moves::run_out(rdram, cur)) {
                // The failed climb counts as move 38 against the participant itself, which is why
                // its own record fills all three places in the next call. The move ends only
                // afterwards.
                call(func_800A649C, rdram, ctx, cur, kFailedClimbMove);
                call(func_8009DF20, rdram, ctx, cur, cur, cur);
                moves::end_move(rdram, ctx, cur);
            }
            return;
        case 7:
            blow_from_above(rdram, ctx, cur, opp);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BDC60, 0xF2C, func_800BDC60);
