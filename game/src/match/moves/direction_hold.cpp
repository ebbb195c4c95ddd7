// The leader of the eight-direction hold. It grips the follower at the
// distance they stand apart, picks one of eight directions (the held one,
// or by itself the side or corner nearest its own back), turns the pair
// toward it and lets go. Near the arena's edge its edge routine makes the
// move a 15-frame push to a fixed point instead; against a follower with
// the character flag it takes a hit of its own; and when the follower
// reverses the hold the two change roles at the end of the turn, the former
// follower leading from step 3.
#include "game/match/moves/direction_hold.h"

#include <cstdio>
#include <optional>

#include "../participant_state.h"
#include "direction_hold_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/counters.h"
#include "game/match/geometry.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves::hold;
using R = ParticipantRecord;
using CD = ContactDescriptor;

namespace {

// Both stack slots hold three floats, 12 bytes each: 0x18..0x23 and 0x28..0x33. They do not
// overlap, and the target slot fits the 0x40 frames but would run past the end of the 0x30 one.
constexpr uint32_t kLeaderFrame = 0x40;
constexpr uint32_t kEdgeFrame = 0x40;
constexpr uint32_t kSetApartFrame = 0x30;
constexpr uint32_t kOffsetSlot = 0x18;
constexpr uint32_t kTargetSlot = 0x28;

// Headings count 0x1000 to the full turn, so 0x800 is 180 degrees. The windows below are compared
// with the size of a difference and so reach equally to both sides: 0x300 is 67.5 degrees each
// way, 0x600 is 135.
constexpr int32_t kHalfTurn = 0x800;
constexpr int32_t kOwnHeadingWindow = 0x300;
constexpr int32_t kSideWindow = 0x600;
constexpr int32_t kCornerWindow = 0x300;
// The push length serves three times: as the frame count handed to the shift calculation, as the
// divisor of the turn and as the start of the step counter. The three have to agree, or the pair
// stops short of the point or turns past it.
constexpr int16_t kPushFrames = 15;
constexpr uint32_t kHoldCode = 0x3A;
constexpr int16_t kFollowerAction = 0x0B;
constexpr float kLeaderAhead = 73.5f;
constexpr float kInsidePoint = 190.0f;
constexpr float kOutsidePoint = 320.0f;
// The follower's +0x20 while it is turned: by side, held.
constexpr uint16_t kTurned = xlate::bits(MovementIntent::by_side) | xlate::bits(MovementIntent::corner_window);

// Animation numbers for play. The Corner entries replace their plain namesakes when the hold has
// taken_in_action_19; kFarPush serves both the inside corner push and the push beyond an outer
// line.
enum : int16_t {
    kGrip = 0xB9F,
    kGripCorner = 0xBAF,
    kLetGo = 0xBA1,
    kReversed = 0xBA4,
    kLetGoCharacter = 0xBA5,
    kCharacterHit = 0xBA7,
    kInsideSidePush = 0xBA9,
    kOutsideSidePush = 0xBAB,
    kFarPush = 0xBAD,
    kCharacterHitCorner = 0xBB1,
};

int32_t heading_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::heading);
}
int32_t wrap(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    return static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, widened(a), widened(b)));
}
// The argument order matters: the result is used as the signed turn that leads from b to a.
// Swapped arguments would turn the pair the wrong way.
int32_t diff(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    return static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, widened(a), widened(b)));
}
int32_t size_of(uint8_t* rdram, xlate_context* ctx, int32_t a) {
    return static_cast<int32_t>(call(func_8009F650, rdram, ctx, widened(a)));
}
// The index is taken as it comes, so the caller has to keep it within the table: directions run
// 0..7, sides 0..3.
int32_t table_word(const uint8_t* rdram, const rom::RomData& table, uint32_t i) {
    return xlate::rd_s32(rdram, table.address + table.element_size * i);
}
double table_double(const uint8_t* rdram, const rom::RomData& table, uint32_t i) {
    return xlate::rd_f64(rdram, table.address + table.element_size * i);
}
// The address of the distance, not the distance itself. There is one entry per participant index,
// picked by whoever is current, so a distance stored in one step is found again as long as the
// same participant leads.
uint32_t grip(const uint8_t* rdram) {
    return kGripDistance.at(moves::current_index(rdram));
}
float planar_distance(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b) {
    // The float result is left in ctx->f0, so it has to be picked up before another call can
    // overwrite it.
    call(func_8009FB94, rdram, ctx, xlate::address_of(a, R::x), xlate::address_of(b, R::x), 0);
    return ctx->f0.fl;
}
void add_descriptor(uint8_t* rdram, uint32_t r, uint32_t bits) {
    xlate::write(rdram, r, R::contact_descriptor, xlate::read(rdram, r, R::contact_descriptor) | bits);
}

// `out` = `base` + `distance` along `heading`.
void along(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t base, float distance, int32_t heading,
           uint32_t out) {
    // The distance goes on z, the axis that counts as forward before the heading is applied. The
    // callee takes addresses, so the vector has to lie in the caller's stack frame.
    const uint32_t offset = stack.at(kOffsetSlot);
    engine::write_vec3f(rdram, offset, {0.0f, 0.0f, distance});
    call(func_800A000C, rdram, ctx, base, offset, widened(heading), out);
}

void report_zero_frames(int16_t animation) {
    // One report per run of the program is enough: later zero-frame animations, even with another
    // number, stay silent.
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "[brx] eight-direction hold: animation 0x%X has 0 frames; no heading step\n",
                     static_cast<unsigned>(animation));
    }
}

// The character flags of both data blocks; a hold variant 0x1 against a
// follower whose meter is not full takes neither.
void mark_characters(uint8_t* rdram, uint32_t cur, uint32_t opp) {
    if (has_ability(rdram, cur, Abilities::holds_in_struggle)) {
        add_descriptor(rdram, cur, xlate::bits(CD::leader_character));
    }
    if (has_ability(rdram, opp, Abilities::holds_in_struggle)) {
        add_descriptor(rdram, cur, xlate::bits(CD::follower_character));
    }
    // This has to come after the two bits are set, because it takes them away again. Without them
    // set_up does not branch to step 6, and turn_pair does turn the pair.
    if (has_descriptor(rdram, cur, CD::meter_full_start) && !has_flag(rdram, opp, FlagsB::meter_full)) {
        const uint32_t both = xlate::bits(CD::leader_character) | xlate::bits(CD::follower_character);
        xlate::write(rdram, cur, R::contact_descriptor, xlate::read(rdram, cur, R::contact_descriptor) & ~both);
    }
}

// Both members are direction numbers, not side numbers: side is even (0, 2, 4, 6) and corner is
// odd (1, 3, 5, 7). Halving either gives the side index 0..3.
struct Nearest {
    uint32_t side, corner;
};

// The side and the corner nearest `back`; a tie keeps the earlier.
Nearest nearest_to(uint8_t* rdram, xlate_context* ctx, uint32_t cur, int32_t back) {
    Nearest n{0, 1};
    // The search starts from half a turn and takes strictly smaller values, so a candidate exactly
    // opposite `back` is not taken.
    int32_t best = kHalfTurn;
    for (uint32_t d = 0; d < 8; d += 2) {
        const int32_t v =
            size_of(rdram, ctx, diff(rdram, ctx, back, table_word(rdram, rom::kHoldDirectionHeadings, d)));
        if (v < best) {
            best = v;
            n.side = d;
        }
    }
    best = kHalfTurn;
    for (uint32_t d = 1; d < 8; d += 2) {
        // A corner's heading comes from a call that is given the participant, while the sides use
        // fixed table headings. d / 2 numbers the corners: 1, 3, 5, 7 become 0, 1, 2, 3.
        const auto corner = static_cast<int32_t>(call(func_800A28D4, rdram, ctx, cur, d / 2));
        const int32_t v = size_of(rdram, ctx, diff(rdram, ctx, back, corner));
        if (v < best) {
            best = v;
            n.corner = d;
        }
    }
    return n;
}

// The direction d = 0..7: held or automatic, or with the corner variant the
// corner after the follower's side. Without an automatic choice (the corner
// variant) a direction close to the own heading stays as it is.
uint32_t choose_direction(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    const int32_t h = heading_of(rdram, cur);
    std::optional<Nearest> nearest;
    uint32_t d = 0;
    // `nearest` stays empty for the corner variant, and the replacement at the end of the method
    // depends on that.
    if (!has_descriptor(rdram, cur, CD::taken_in_action_19)) {
        nearest = nearest_to(rdram, ctx, cur, wrap(rdram, ctx, h, kHalfTurn));
        const uint16_t word =
            xlate::read(rdram, kHeldDirections.at(moves::current_index(rdram)), HeldDirections::directions);
        const uint32_t e = call(func_800A4010, rdram, ctx, word);
        // The call answers one more than the direction, with 0 for none: 3 gives direction 2, 8
        // gives direction 7. 0 or a value past the table falls back to the side nearest the back.
        d = e != 0 && e <= rom::kHoldDirectionHeadings.count ? e - 1 : nearest->side;
    } else {
        // The step of two sides is masked to 0..3 before it becomes an odd direction: target_side
        // 1 gives 3 and so direction 7, target_side 3 gives 1 and so direction 3. It reads the
        // follower's old side, so set_up may store the new one only afterwards.
        d = static_cast<uint32_t>(((xlate::read(rdram, opp, R::target_side) + 2) & 3) * 2 + 1);
    }
    const int32_t own = size_of(rdram, ctx, diff(rdram, ctx, table_word(rdram, rom::kHoldDirectionHeadings, d), h));
    // A direction less than 67.5 degrees from where the leader already faces is swapped for the
    // one nearest its back. A corner stays a corner and a side stays a side; a difference of 0x2FF
    // is replaced, one of 0x300 is kept.
    if (own < kOwnHeadingWindow && nearest) {
        d = (d & 1) != 0 ? nearest->corner : nearest->side;
    }
    return d;
}

// The turn's share per frame of the animation just started; a corner turn
// from inside takes its share frame by frame in step 1 instead.
void turn_share(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, uint32_t d) {
    // The share is not written on this path: to_corner tells turn_pair to work it out before it is
    // used.
    if ((d & 1) != 0 && has_flag(rdram, cur, FlagsB::inside)) {
        const uint16_t intent = xlate::read(rdram, opp, R::movement_intent);
        xlate::write(rdram, opp, R::movement_intent,
                     static_cast<uint16_t>((intent & ~xlate::bits(MovementIntent::by_side)) |
                                           xlate::bits(MovementIntent::to_corner)));
        return;
    }
    const int32_t back = wrap(rdram, ctx, heading_of(rdram, cur), kHalfTurn);
    // The turn is measured from the leader's back, so at the end the back, not the face, points
    // along the chosen direction.
    const int32_t turn = diff(rdram, ctx, table_word(rdram, rom::kHoldDirectionHeadings, d), back);
    // The count belongs to the animation now playing, so the grip must have been started before
    // this method runs.
    const uint8_t frames = xlate::read(rdram, R::play.at(cur), engine::AnimPlayRecord::frame_count);
    if (frames == 0) {
        // Nothing to divide by: the pair does not turn.
        report_zero_frames(moves::animation_of(rdram, cur));
        xlate::write(rdram, cur, R::path_turn, 0);
        return;
    }
    // The division drops the remainder, so the pair can end slightly short: a turn of 256 over 30
    // frames gives 8 a frame, 240 in all.
    xlate::write(rdram, cur, R::path_turn, turn / frames);
}

void set_up(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    moves::change_flags(rdram, cur, moves::flag_b(FlagsB::counter_ready), 0);
    mark_characters(rdram, cur, opp);
    // The whole word is replaced, which drops a to_corner bit left from before; turn_share may set
    // it again further down, so this write has to come first.
    xlate::write(rdram, opp, R::movement_intent, kTurned);
    // The distance is measured before the pair moves. Step 1 places the leader from it on each
    // frame, so the two keep the spacing they had when the hold began.
    xlate::write(rdram, grip(rdram), FloatEntry::value, planar_distance(rdram, ctx, cur, opp));
    const bool corner = has_descriptor(rdram, cur, CD::taken_in_action_19);
    play(rdram, ctx, cur, corner ? kGripCorner : kGrip, 2);
    const uint32_t d = choose_direction(rdram, ctx, cur, opp);
    call(func_800A6808, rdram, ctx, cur, 0, kHoldCode);
    // A result of 1 means the edge routine has already started its own animation and set step 4.
    // Going on would overwrite both. The question comes before the character test, so an edge push
    // takes precedence over the hit.
    if (call(func_800D4D4C, rdram, ctx, cur, opp, d) == 1) {
        return;
    }
    // The hit animation replaces the grip just started, and neither a turn share nor a new
    // target_side is stored: step 6 uses neither here.
    if (has_descriptor(rdram, cur, CD::follower_character)) {
        play(rdram, ctx, cur, corner ? kCharacterHitCorner : kCharacterHit, 2);
        moves::set_step(rdram, cur, 6);
        return;
    }
    turn_share(rdram, ctx, cur, opp, d);
    // Directions 0..7 become sides 0..3, so a side and the corner after it share a number: 2 and 3
    // both give 1. Step 1 uses it to ask for the corner's heading.
    xlate::write(rdram, opp, R::target_side, static_cast<int16_t>(d / 2));
    moves::set_step(rdram, cur, 1);
}

// Step 1: the pair turns by the share, the leader kept at the grip distance
// in front of the follower.
void turn_pair(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    // With leader_character the pair keeps its headings and places for the whole step; the
    // animation still runs out and ends the turn as usual.
    if (has_descriptor(rdram, cur, CD::leader_character)) {
        return;
    }
    if (has_flag(rdram, opp, MovementIntent::to_corner)) {
        // What remains of the turn is divided by the frames that remain, so rounding is made up on
        // the way: 100 over counts of 3, 2, 1 gives 33, 33 and 34. A count of 0 is raised to 1 to
        // avoid dividing by zero, and then takes all that is left.
        int16_t n = xlate::read(rdram, cur, R::frames_left);
        if (n == 0) {
            n = 1;
        }
        const auto toward = static_cast<int32_t>(
            call(func_800A28D4, rdram, ctx, opp, widened(xlate::read(rdram, opp, R::target_side))));
        xlate::write(rdram, cur, R::path_turn, diff(rdram, ctx, toward, heading_of(rdram, opp)) / n);
    }
    const int32_t turn = xlate::read(rdram, cur, R::path_turn);
    xlate::write(rdram, cur, R::heading, wrap(rdram, ctx, heading_of(rdram, cur), turn));
    xlate::write(rdram, opp, R::heading, wrap(rdram, ctx, heading_of(rdram, opp), turn));
    // The follower is the pivot and keeps its place while the leader swings round it. This has to
    // follow the heading write above, or the leader would lag one frame's turn behind.
    along(rdram, ctx, stack, xlate::address_of(opp, R::x), xlate::read(rdram, grip(rdram), FloatEntry::value),
          heading_of(rdram, opp), xlate::address_of(cur, R::x));
}

// The end of the turn. A reversal hands the lead over: the leader follows
// from step 3 of the follower's routine, and returns before the tail.
bool end_turn(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // The corner variant is set apart here because the per-frame keep_apart is skipped for it.
    if (has_descriptor(rdram, cur, CD::taken_in_action_19)) {
        call(func_800D5A58, rdram, ctx, cur, opp);
    }
    if (has_flag(rdram, opp, FlagsB::counter_ready)) {
        play(rdram, ctx, cur, kReversed, 0);
        // The old leader becomes the follower, so it takes over the intent and side that the turn
        // kept on the follower's record.
        xlate::write(rdram, cur, R::movement_intent, xlate::read(rdram, opp, R::movement_intent));
        xlate::write(rdram, cur, R::target_side, xlate::read(rdram, opp, R::target_side));
        xlate::write(rdram, cur, R::first_link, static_cast<uint8_t>(moves::opponent_index(rdram)));
        call(func_800A54B0, rdram, ctx, cur, widened(kFollowerAction));
        // Written after the action call, so that step 3 is what stands when the follower's routine
        // picks the participant up.
        moves::set_step(rdram, cur, 3);
        return false;
    }
    // leader_character is tested on the participant that began the hold. Here that is cur; in
    // lead_after_reversal, with the roles changed, it is opp.
    play(rdram, ctx, cur, has_descriptor(rdram, cur, CD::leader_character) ? kLetGoCharacter : kLetGo, 0);
    moves::set_step(rdram, cur, 2);
    return true;
}

// Step 3: the former follower, now leading, hits the former leader, both
// turn round and stand apart.
void lead_after_reversal(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    call(func_800A649C, rdram, ctx, cur, 4);
    moves::hit_opponent(rdram, ctx, cur, opp);
    xlate::write(rdram, cur, R::heading, wrap(rdram, ctx, heading_of(rdram, cur), kHalfTurn));
    xlate::write(rdram, opp, R::heading, wrap(rdram, ctx, heading_of(rdram, opp), kHalfTurn));
    // Both headings must be turned first: this call places the pair along opp's heading as it
    // stands now.
    call(func_800D5A58, rdram, ctx, cur, opp);
    if (has_descriptor(rdram, opp, CD::leader_character)) {
        call(func_800A649C, rdram, ctx, cur, 5);
        play(rdram, ctx, cur, kLetGoCharacter, 0);
    } else {
        play(rdram, ctx, cur, kLetGo, 0);
    }
    // From here the new leader shares step 2 with a hold that was not reversed.
    moves::set_step(rdram, cur, 2);
}

// Step 5: one frame of the push, the follower carried along facing the
// leader at the grip distance.
void edge_push_frame(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    const auto left = static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) - 1);
    xlate::write(rdram, cur, R::step_counter, left);
    // The counter starts at 15 and is lowered before the test, so 14 down to 0 makes 15 moving
    // frames. From -1 on the pair stays where it is while the animation plays out.
    if (left >= 0) {
        call(func_800A2490, rdram, ctx, cur, xlate::address_of(cur, R::shift_x));
        const int32_t h = wrap(rdram, ctx, heading_of(rdram, cur), xlate::read(rdram, cur, R::path_turn));
        xlate::write(rdram, cur, R::heading, h);
        xlate::write(rdram, opp, R::heading, wrap(rdram, ctx, h, kHalfTurn));
        along(rdram, ctx, stack, xlate::address_of(cur, R::x), xlate::read(rdram, grip(rdram), FloatEntry::value), h,
              xlate::address_of(opp, R::x));
    }
    // This stands outside the counter test, so it also runs on the frames after the 15 moving
    // ones. A push into an inside corner leaves it out.
    if (!moves::has_signal(rdram, opp, EdgeSignal::inside_corner)) {
        push(rdram, ctx, stack, cur, opp, 2.0f, push_edges(rdram, cur));
    }
}

void finish(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    moves::end_move(rdram, ctx, cur);
    moves::let_go(rdram, cur);
}

} // namespace

// The step picks the path. A plain hold goes 0, 1, 2; an edge push goes 0, 4, 5; a hit from
// follower_character goes 0, 6. A participant that gained the lead by a reversal enters at 3 and
// ends through 2. Steps 1 and 3 can reach the tail; the others return before it.
extern "C" void func_800D3560(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kLeaderFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
    const bool corner = has_descriptor(rdram, cur, CD::taken_in_action_19);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            set_up(rdram, ctx, cur, opp);
            return;
        case 1:
            turn_pair(rdram, ctx, stack, cur, opp);
            // end_turn runs once the animation is out. When it reports a reversal, the tail has to
            // be skipped, because cur is by then the follower.
            if (moves::run_out(rdram, cur) && !end_turn(rdram, ctx, cur, opp)) {
                return;
            }
            break;
        case 2:
            if (!corner) {
                keep_apart(rdram, ctx, cur, opp);
            }
            if (moves::run_out(rdram, cur)) {
                // counter_ready is the bit that end_turn tests on the follower to find a reversal.
                // Here it is tested on the leader, and while it is set the call is left out.
                if (!has_flag(rdram, cur, FlagsB::counter_ready)) {
                    call(func_800A6F54, rdram, ctx, cur);
                }
                finish(rdram, ctx, cur);
            }
            return;
        case 3:
            if (moves::run_out(rdram, cur)) {
                lead_after_reversal(rdram, ctx, cur, opp);
            }
            break;
        case 4:
            // The distance is measured again before the first push frame, and the step moves on to
            // 5 at once so that it is measured a single time. Falling through makes the first push
            // frame part of the same call.
            xlate::write(rdram, grip(rdram), FloatEntry::value, planar_distance(rdram, ctx, cur, opp));
            moves::set_step(rdram, cur, 5);
            [[fallthrough]];
        case 5:
            edge_push_frame(rdram, ctx, stack, cur, opp);
            if (moves::run_out(rdram, cur)) {
                call(func_800A6F54, rdram, ctx, cur);
                finish(rdram, ctx, cur);
            }
            return;
        case 6:
            push(rdram, ctx, stack, cur, opp, 1.0f, 0);
            if (moves::run_out(rdram, cur)) {
                call(func_800A649C, rdram, ctx, cur, 6);
                // The leader fills all three participant arguments; the follower does not enter
                // into this call.
                call(func_8009DF20, rdram, ctx, cur, cur, cur);
                finish(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
    // The tail of steps 1 and 3.
    if (!has_descriptor(rdram, cur, CD::taken_in_action_19)) {
        keep_apart(rdram, ctx, cur, opp);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D3560, 0xFB4, func_800D3560);

namespace {

// An empty coordinate means that the leader keeps its present one. A side push fixes one axis, a
// corner push both.
struct Target {
    std::optional<float> x, z;
};

// The outcome of the edge tests, gathered before a record is written. func_800D4D4C applies it,
// and an empty optional leaves the hold to its ordinary turn.
struct EdgePush {
    EdgeSignal signal;
    int16_t animation;
    Target target;
    int32_t heading;
};

// Sides 0 and 1 lie on the positive axis, 2 and 3 on the negative one.
bool beyond(uint32_t k, double v, double limit) {
    // The limits carry their own sign. With limits of 100 and -100, side 0 is beyond at 101 and
    // side 2 at -101; a value exactly on the line is not beyond.
    return k < 2 ? v > limit : v < limit;
}
bool within(double v, double low, double high) {
    return low < v && v < high;
}
// The side's coordinate: z on the even sides, x on the odd ones.
Target on_side_axis(uint32_t k, float v) {
    return (k & 1) == 0 ? Target{std::nullopt, v} : Target{v, std::nullopt};
}

struct Place {
    double x, z;
};

// From inside: a side beyond its line, a corner beyond both of its lines.
std::optional<EdgePush> from_inside(const uint8_t* rdram, uint32_t d, Place p, bool faced) {
    const uint32_t k = d / 2;
    // How the window table is laid out: entries 0..7 are x and z lines in pairs, one pair per
    // corner; 8..11 are one line per side; from 12 on there are four entries per side for the
    // outside windows.
    const auto w = [rdram](uint32_t i) { return table_double(rdram, rom::kHoldEdgeWindows, i); };
    if ((d & 1) == 0) {
        const double v = (k & 1) == 0 ? p.z : p.x;
        if (!faced || !beyond(k, v, w(8 + k))) {
            return std::nullopt;
        }
        return EdgePush{EdgeSignal::inside_side, kInsideSidePush, on_side_axis(k, k < 2 ? kInsidePoint : -kInsidePoint),
                        table_word(rdram, rom::kSideHeadings, k)};
    }
    // Corners 0 to 3 have the signs (+x, +z), (+x, -z), (-x, -z) and (-x, +z). Direction 3 is
    // corner 1, so its push ends at x 190, z -190.
    const bool x_positive = k < 2;
    const bool z_positive = k == 0 || k == 3;
    const bool x_beyond = x_positive ? p.x > w(2 * k) : p.x < w(2 * k);
    const bool z_beyond = z_positive ? p.z > w(2 * k + 1) : p.z < w(2 * k + 1);
    if (!faced || !x_beyond || !z_beyond) {
        return std::nullopt;
    }
    return EdgePush{EdgeSignal::inside_corner, kFarPush,
                    Target{x_positive ? kInsidePoint : -kInsidePoint, z_positive ? kInsidePoint : -kInsidePoint},
                    table_word(rdram, rom::kThrowTurns, k)};
}

// From outside, a side only: its window first, then beyond its outer line.
std::optional<EdgePush> from_outside(const uint8_t* rdram, uint32_t d, Place p, bool faced) {
    const uint32_t k = d / 2;
    if (!faced) {
        return std::nullopt;
    }
    const auto w = [rdram](uint32_t i) { return table_double(rdram, rom::kHoldEdgeWindows, i); };
    const double along_side = (k & 1) == 0 ? p.z : p.x;
    const double across = (k & 1) == 0 ? p.x : p.z;
    // Four entries per side: two bounds along the side's axis, then two across it. Side 2 starts
    // at 12 + 8 = 20.
    const uint32_t base = 12 + 4 * k;
    // The first two bounds are stored in mirrored order for the negative sides, so they are
    // swapped there; `within` needs the lower one first.
    const double low = k < 2 ? w(base) : w(base + 1);
    const double high = k < 2 ? w(base + 1) : w(base);
    const int32_t heading = table_word(rdram, rom::kSideHeadings, k);
    if (within(along_side, low, high) && within(across, w(base + 2), w(base + 3))) {
        // The fixed point has the opposite sign to the side: direction 0 ends at z -320 from
        // outside, where from inside it ends at z +190. The other coordinate is kept.
        return EdgePush{EdgeSignal::outside_side, kOutsideSidePush,
                        on_side_axis(k, k < 2 ? -kOutsidePoint : kOutsidePoint), heading};
    }
    if (beyond(k, along_side, table_double(rdram, rom::kHoldOuterThresholds, k))) {
        const float line =
            xlate::rd_f32(rdram, rom::kHoldOuterTargets.address + rom::kHoldOuterTargets.element_size * k);
        return EdgePush{EdgeSignal::outside_beyond, kFarPush, on_side_axis(k, line), heading};
    }
    return std::nullopt;
}

std::optional<EdgePush> edge_push_of(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t d) {
    // An unsigned d also turns away a negative argument, which arrives as a very large number. The
    // side index of each table read below rests on this test.
    if (!has_descriptor(rdram, a, CD::charged) || d >= rom::kHoldDirectionHeadings.count) {
        return std::nullopt;
    }
    const uint32_t k = d / 2;
    // The tests use a body point of the leader, while the push itself later starts from its record
    // position; the two need not coincide.
    const uint32_t point = R::body_points.at(a, kReferencePoint);
    const Place p{xlate::read(rdram, point, BodyPoint::x), xlate::read(rdram, point, BodyPoint::z)};
    const int32_t h = heading_of(rdram, a);
    const auto faced = [&](const rom::RomData& table, int32_t window) {
        return size_of(rdram, ctx, diff(rdram, ctx, table_word(rdram, table, k), h)) < window;
    };
    if (has_flag(rdram, a, FlagsB::inside)) {
        const bool side = (d & 1) == 0;
        return from_inside(rdram, d, p,
                           side ? faced(rom::kSideHeadings, kSideWindow) : faced(rom::kThrowTurns, kCornerWindow));
    }
    // A corner direction from outside gets no edge push and goes on as an ordinary turn.
    if (has_flag(rdram, a, FlagsB::outside) && (d & 1) == 0) {
        return from_outside(rdram, d, p, faced(rom::kSideHeadings, kSideWindow));
    }
    return std::nullopt;
}

} // namespace

// The decision is complete before either record is written. A result of 0 therefore leaves both as
// they were for set_up to go on with; 1 means that signal, animation, shift, turn and step are all
// in place.
extern "C" void func_800D4D4C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kEdgeFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t d = arg(ctx, 2);
    const std::optional<EdgePush> push = edge_push_of(rdram, ctx, a, d);
    if (!push) {
        ctx->r2 = 0;
        return;
    }
    // The signal goes to the follower; edge_push_frame looks for inside_corner there.
    moves::raise_signal(rdram, b, push->signal);
    play(rdram, ctx, a, push->animation, 2);
    // Starting from the present position keeps the height and whichever coordinate the push leaves
    // open.
    engine::Vec3 target = engine::read_vec3f(rdram, xlate::address_of(a, R::x));
    target.x = push->target.x.value_or(target.x);
    target.z = push->target.z.value_or(target.z);
    engine::write_vec3f(rdram, stack.at(kTargetSlot), target);
    // Position, target and frame count go in, and the result lands in shift_x, which
    // edge_push_frame uses on each moving frame.
    call(func_8009FB1C, rdram, ctx, xlate::address_of(a, R::x), stack.at(kTargetSlot), widened(kPushFrames),
         xlate::address_of(a, R::shift_x));
    const auto k = static_cast<int16_t>(d / 2);
    xlate::write(rdram, b, R::target_side, k);
    xlate::write(rdram, a, R::target_side, k);
    // The remainder is dropped here as well: 256 over 15 frames gives 17 a frame, 255 in all. At
    // most 14 units are lost.
    xlate::write(rdram, a, R::path_turn, diff(rdram, ctx, push->heading, heading_of(rdram, a)) / kPushFrames);
    xlate::write(rdram, a, R::step_counter, kPushFrames);
    // Step 4 and not 5, so that the grip distance is measured again before the push moves anyone.
    moves::set_step(rdram, a, 4);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D4D4C, 0xD0C, func_800D4D4C);

// Places b first, at an offset from its own reference body point, then a 73.5 ahead of b's new
// position. Both offsets follow b's heading, which is left unchanged, so callers that turn the
// pair have to do so beforehand.
extern "C" void func_800D5A58(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetApartFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t offset = stack.at(kOffsetSlot);
    const uint32_t position = xlate::address_of(b, R::x);
    const auto heading = static_cast<uint32_t>(heading_of(rdram, b));
    const uint32_t at = rom::kHoldFollowerOffset.address;
    // The table holds two floats, x and z; the height offset is 0.
    engine::write_vec3f(rdram, offset, {xlate::rd_f32(rdram, at), 0.0f, xlate::rd_f32(rdram, at + 4)});
    call(func_800A000C, rdram, ctx, R::body_points.at(b, kReferencePoint), offset, heading, position);
    // The slot is free again once the first call has returned. The second call must come after it,
    // because it starts from the position that call has just written.
    engine::write_vec3f(rdram, offset, {0.0f, 0.0f, kLeaderAhead});
    call(func_800A000C, rdram, ctx, position, offset, heading, xlate::address_of(a, R::x));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D5A58, 0x98, func_800D5A58);
