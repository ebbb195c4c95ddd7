// The running carry: the carrier (action 0x0C, or 0x0E in the second form)
// takes the thrown path to a point of its side that the held directions
// steer, turns a quarter turn and runs along the side with the carried one
// (0x0D or 0x0F) until the end of the side or a participant ahead. The
// carried one plays the carrier's animation + 1 and reads the carrier's
// +0x350; either side may find the run blocked.
#include "game/match/moves/running_carry.h"

#include <cstdio>

#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/counters.h"
#include "game/match/geometry.h"
#include "game/match/moves/knock_out.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/outcomes.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using moves::animation_of;
using moves::has_signal;
using moves::raise_signal;
using R = ParticipantRecord;

namespace {

// The stack frame of func_800D6DC4. The relation record starts at 0x18 in it, so it has 0x30 -
// 0x18 = 0x18 bytes before the frame ends.
constexpr uint32_t kAheadFrame = 0x30;
constexpr uint32_t kRelationSlot = 0x18;

// The action number tells the two forms apart. The tests compare with the first form's number
// only, so any other action is handled as the second form.
constexpr int16_t kFirstCarrier = 0x0C;
constexpr int16_t kFirstCarried = 0x0D;
// Each form has a block of eight animations, followed by its mirrored block of eight. Within a
// block the carrier plays the odd numbers: the first form starts at 0xD5F, runs at 0xD61, ends the
// side at 0xD63 and is blocked at 0xD65. The mirrored block starts at 0xD67 and the second form at
// 0xD6F. The even number after each belongs to the carried one.
constexpr int16_t kFirstStart = 0xD5F;
constexpr int16_t kSecondStart = 0xD6F;
constexpr int16_t kMirroredAnimations = 8;
constexpr int16_t kRunAnimation = 2;
// Added to the run's animation, not to the start: 0xD61 + 4 = 0xD65.
constexpr int16_t kBlockedAnimation = 4;
constexpr int16_t kCarriedAnimation = 1;
constexpr int32_t kQuarterTurn = 0x400;
constexpr uint32_t kResultCode = 0x3A;
constexpr int16_t kFirstLanding = 0x27;
constexpr int16_t kSecondLanding = 0x28;
constexpr uint32_t kLandingFall = 2;

// The union of the four direction bits below: 0x800 + 0x400 + 0x200 + 0x100.
constexpr uint16_t kDirections = 0xF00;
constexpr uint16_t kUp = 0x800;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint16_t kRight = 0x100;

// The carrier's +0x350, which the carried one reads and may raise `blocked` in.
enum class Signal : int16_t { mirrored = 0x1, side_end = 0x2, blocked = 0x4 };

// The tables read by a side the game's code does not check against their
// four entries: any halfword side stays inside RDRAM from them.
static_assert(handlers::any_index_inside_rdram(rom::kCarryMasksA) &&
              handlers::any_index_inside_rdram(rom::kCarryMasksB));

uint16_t mask(const uint8_t* rdram, const rom::RomData& table, int16_t side) {
    return xlate::rd_u16(rdram, handlers::table_entry(table, side));
}
// Reads entry k of a table of doubles. The index is not checked here; the callers in this file
// pass 0 to 3.
double constant(const uint8_t* rdram, const rom::RomData& table, uint32_t k) {
    return xlate::rd_f64(rdram, table.address + table.element_size * k);
}

// The carrier stores this side in its step 0, before the first helper that reads it. The helpers
// below choose their axis, masks and limits by it.
int16_t side_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::target_side);
}
uint32_t reference(uint32_t r) {
    return R::body_points.at(r, kReferencePoint);
}
float point_x(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, reference(r), BodyPoint::x);
}
float point_z(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, reference(r), BodyPoint::z);
}

// Step 0 stores the narrowed directions back in this same entry, so the run follows the choice
// made there through this word.
uint16_t directions_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, kHeldDirections.at(index_of(rdram, r)), HeldDirections::directions);
}

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t id, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, widened(id), mode);
}
void turn(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t by) {
    const auto h = static_cast<uint32_t>(xlate::read(rdram, r, R::heading));
    xlate::write(rdram, r, R::heading, static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, h, widened(by))));
}

// With no direction and no third participant to run from: away from the
// middle along the side, by the sign of the position.
uint16_t by_position(const uint8_t* rdram, uint32_t a, int16_t side, uint16_t word) {
    const float x = xlate::read(rdram, a, R::x);
    const float z = xlate::read(rdram, a, R::z);
    // A position of exactly zero still gives a direction, and the tie differs by side: x = 0 runs
    // right on side 0 but left on side 2, and z = 0 runs down on side 1 but up on side 3.
    switch (side) {
        case 0:
            return x >= 0.0f ? kRight : kLeft;
        case 1:
            return z <= 0.0f ? kDown : kUp;
        case 2:
            return x <= 0.0f ? kLeft : kRight;
        case 3:
            return z >= 0.0f ? kUp : kDown;
        default:
            // The caller comes here only with no direction bit in the word, so an unknown side
            // leaves the run without a direction, the case in which start_run keeps the heading.
            return word;
    }
}

// Step 1's end: the quarter turn and the running step toward the word's
// direction, or along the heading when the word holds none.
void start_run(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    const bool mirrored = has_signal(rdram, cur, Signal::mirrored);
    // The carried one turns by the same amount with the opposite sign in its own step 1, reading
    // the same signal. The two signs must be changed together.
    turn(rdram, ctx, cur, mirrored ? kQuarterTurn : -kQuarterTurn);
    // Adding to the current animation keeps the form and the mirroring: 0xD5F becomes 0xD61, and
    // the mirrored 0xD67 becomes 0xD69.
    play(rdram, ctx, cur, animation_of(rdram, cur) + kRunAnimation, 1);
    const auto q = static_cast<int32_t>(call(func_800A3FA4, rdram, ctx, directions_of(rdram, cur)));
    call(func_800A2574, rdram, ctx, cur, 0, xlate::bits(StepKind::fixed));
    // The speed comes back in the float result register, so it has to be taken before another call
    // can overwrite it.
    const float speed = ctx->f0.fl;
    int32_t heading = xlate::read(rdram, cur, R::heading);
    if (q < 0) {
        // Static, so the message is printed once for the whole program and not for each run that
        // lacks a direction.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "[brx] running carry: no direction left; the run keeps its heading\n");
        }
    } else {
        // The mask holds the index within the four diagonal headings even if the call returns a
        // larger value.
        heading = xlate::rd_s32(rdram, rom::kDiagonalHeadings.address +
                                           rom::kDiagonalHeadings.element_size * static_cast<uint32_t>(q & 3));
    }
    // The heading and speed become the carrier's shift, which run() applies on each frame. It is
    // computed once here, so later changes to the heading do not bend the run.
    call(func_8009FA94, rdram, ctx, static_cast<uint32_t>(heading), float_word(speed),
         xlate::address_of(cur, R::shift_x));
}

// Step 2: one frame of the run, the carried one shifted along.
void run(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // Both participants are moved by the carrier's shift, which keeps their distance the same
    // during the run.
    const uint32_t step = xlate::address_of(cur, R::shift_x);
    call(func_800A2490, rdram, ctx, cur, step);
    call(func_800A2490, rdram, ctx, opp, step);
    // The positions are tested after the shift, so the frame that crosses the limit is also the
    // one that ends the run.
    const uint32_t end = call(func_800D6BD8, rdram, ctx, cur, opp, directions_of(rdram, cur));
    if (end == 1) {
        raise_signal(rdram, cur, Signal::side_end);
    } else if (end == 2) {
        raise_signal(rdram, cur, Signal::blocked);
    }
    // This test is made even when the side's end was just found, so both signals can be set in one
    // frame.
    if (call(func_800D6DC4, rdram, ctx, cur, opp) == 1) {
        raise_signal(rdram, cur, Signal::blocked);
    }
    // The side's end is tested first and wins when both signals are set. The blocked signal may
    // also have been raised by the carried one in its own step, so the signals are read back
    // instead of using the results above.
    if (has_signal(rdram, cur, Signal::side_end)) {
        play(rdram, ctx, cur, animation_of(rdram, cur) + kRunAnimation, 3);
        moves::set_step(rdram, cur, 3);
    } else if (has_signal(rdram, cur, Signal::blocked)) {
        play(rdram, ctx, cur, animation_of(rdram, cur) + kBlockedAnimation, 3);
        moves::set_step(rdram, cur, 4);
    }
}

} // namespace

// The carrier's handler. Step 0 chooses the side, direction and start animation, step 1 follows
// the thrown path until that animation runs out, and step 2 runs. The run leaves for step 3 at the
// end of the side or for step 4 when blocked; each waits for its animation and then lets go.
extern "C" void func_800D5AF0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    const bool first = xlate::read(rdram, cur, R::action) == kFirstCarrier;
    switch (moves::step_of(rdram, cur)) {
        case 0: {
            // The first form takes the side the opponent is at, the second the carrier's own. It
            // must be written before func_800D6418, which reads it to choose the masks.
            xlate::write(rdram, cur, R::target_side, xlate::read(rdram, first ? opp : cur, R::arena_side));
            // This is the address of the entry, not the held bits: func_800D6418 reads the
            // directions there and writes the narrowed ones back.
            const uint32_t word = kHeldDirections.at(moves::current_index(rdram) & 3u);
            if (call(func_800D6418, rdram, ctx, cur, opp, word) == 1) {
                raise_signal(rdram, cur, Signal::mirrored);
            }
            // The signal must already be raised here, as it selects the block: the second form
            // starts at 0xD6F, or at 0xD6F + 8 = 0xD77 when mirrored.
            const int32_t start = (first ? kFirstStart : kSecondStart) +
                                  (has_signal(rdram, cur, Signal::mirrored) ? kMirroredAnimations : 0);
            play(rdram, ctx, cur, start, 2);
            call(func_800D6EA0, rdram, ctx, cur, 0);
            call(func_800A6808, rdram, ctx, cur, 0, kResultCode);
            moves::advance(rdram, cur);
            return;
        }
        case 1:
            call(func_800D7CD4, rdram, ctx, cur, opp);
            if (moves::run_out(rdram, cur)) {
                start_run(rdram, ctx, cur);
                moves::advance(rdram, cur);
            }
            return;
        case 2:
            run(rdram, ctx, cur, opp);
            return;
        case 3:
            if (moves::run_out(rdram, cur)) {
                call(func_800A6F54, rdram, ctx, cur);
                moves::end_move(rdram, ctx, cur);
                moves::let_go(rdram, cur);
            }
            return;
        case 4:
            if (moves::run_out(rdram, cur)) {
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A7944, rdram, ctx, cur);
                moves::let_go(rdram, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D5AF0, 0x5CC, func_800D5AF0);

// Writes the carrier's +0x350.
extern "C" void func_800D60BC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    // Taken from the carrier's animation at the time of this call, before the step is examined. A
    // carrier running at 0xD61 gives 0xD62 here.
    const int32_t carried = animation_of(rdram, opp) + kCarriedAnimation;
    switch (moves::step_of(rdram, cur)) {
        case 0:
            play(rdram, ctx, cur, carried, 3);
            moves::advance(rdram, cur);
            return;
        case 1:
            if (moves::run_out(rdram, cur)) {
                // The opposite way from the carrier.
                turn(rdram, ctx, cur, has_signal(rdram, opp, Signal::mirrored) ? -kQuarterTurn : kQuarterTurn);
                play(rdram, ctx, cur, carried, 1);
                moves::advance(rdram, cur);
            }
            return;
        case 2:
            // The carrier raises this signal and plays its end animation in the same call, so the
            // number computed above already belongs to the end: 0xD63 + 1 = 0xD64.
            if (has_signal(rdram, opp, Signal::side_end)) {
                play(rdram, ctx, cur, carried, 3);
                moves::set_step(rdram, cur, 3);
            } else if (has_signal(rdram, opp, Signal::blocked)) {
                play(rdram, ctx, cur, carried, 3);
                moves::set_step(rdram, cur, 4);
            } else if (call(func_800D6DC4, rdram, ctx, cur, opp) == 1) {
                // The signal goes into the carrier's word, where run() looks for it. The carried
                // one stays in step 2 for now and changes step on a later call that finds the
                // signal set.
                raise_signal(rdram, opp, Signal::blocked);
            }
            return;
        case 3:
            if (moves::run_out(rdram, cur)) {
                const bool first = xlate::read(rdram, cur, R::action) == kFirstCarried;
                // The landing depends on which form was played: action 0x0D gives 0x27, any other
                // 0x28.
                moves::countered(rdram, ctx, cur, opp, first ? kFirstLanding : kSecondLanding);
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A7944, rdram, ctx, cur);
                call(func_800CBC94, rdram, ctx, cur, cur, kLandingFall);
            }
            return;
        case 4:
            if (moves::run_out(rdram, cur)) {
                moves::end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D60BC, 0x35C, func_800D60BC);

// Narrows the held directions at `word` to those the side allows, choosing one if none is left,
// and writes them back. Returns 1 when the result has no bit of the mask belonging to the
// carrier's form, which the carrier takes as mirrored.
extern "C" void func_800D6418(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t word = arg(ctx, 2);
    const int16_t s = side_of(rdram, a);
    const uint16_t ha = mask(rdram, rom::kCarryMasksA, s);
    const uint16_t hb = mask(rdram, rom::kCarryMasksB, s);
    const auto both = static_cast<uint16_t>(ha | hb);
    auto w = static_cast<uint16_t>(xlate::read(rdram, word, HeldDirections::directions) & both);
    if ((w & kDirections) == 0) {
        // The result has a bit for each way in which a third participant stands. Nobody, or
        // somebody both ways, gives no reason to prefer one, so the position decides.
        const auto v = static_cast<uint16_t>(call(func_800D6760, rdram, ctx, a, b));
        if (v == 0 || v == both) {
            w = by_position(rdram, a, s, w);
        } else {
            // Takes the mask that the third participant is not in. If ha were 0x100 and hb 0x200,
            // a participant toward 0x100 would give 0x200, away from it.
            w = (v & ha) == 0 ? ha : hb;
        }
    }
    xlate::write(rdram, word, HeldDirections::directions, w);
    const uint16_t own = xlate::read(rdram, a, R::action) == kFirstCarrier ? ha : hb;
    ctx->r2 = (w & own) == 0 ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D6418, 0x348, func_800D6418);

namespace {

// Third participants count only when present with flags B `inside` or
// `edge_zone`.
bool counts(const uint8_t* rdram, uint32_t i, uint32_t a, uint32_t b) {
    // Presence is tested before the record is read, and the pair itself is left out, so neither of
    // the two can block its own run.
    if (i == index_of(rdram, a) || i == index_of(rdram, b) || !present(rdram, i)) {
        return false;
    }
    const uint32_t zone = xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::edge_zone);
    return (xlate::read(rdram, record_of(i), R::flags_b) & zone) != 0;
}

// The direction toward third participant `t` beyond the line of side `s`, or 0.
uint16_t toward(const uint8_t* rdram, int16_t s, uint32_t a, uint32_t t) {
    const auto line = [rdram](uint32_t k) { return constant(rdram, rom::kCarryThirdLines, k); };
    const float ax = point_x(rdram, a), az = point_z(rdram, a);
    const float tx = point_x(rdram, t), tz = point_z(rdram, t);
    switch (s) {
        case 0:
            // Standing exactly on the line does not count. With a at x = 10 and t at x = 40 beyond
            // the line, side 0 gives right, 0x100. Equal x gives right here but left on side 2.
            return static_cast<double>(tz) > line(0) ? (ax <= tx ? kRight : kLeft) : 0;
        case 1:
            return static_cast<double>(tx) > line(1) ? (tz <= az ? kDown : kUp) : 0;
        case 2:
            return static_cast<double>(tz) < line(2) ? (ax < tx ? kRight : kLeft) : 0;
        case 3:
            return static_cast<double>(tx) < line(3) ? (az <= tz ? kUp : kDown) : 0;
        default:
            return 0;
    }
}

} // namespace

// Joins the directions of the third participants that count. The result is 0 for none, a single
// bit when they are all one way, or two bits, such as 0x300 on side 0, when they stand both ways.
extern "C" void func_800D6760(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const int16_t s = side_of(rdram, a);
    uint16_t r = 0;
    for (uint32_t i = 0; i < kParticipants; i++) {
        if (counts(rdram, i, a, b)) {
            r = static_cast<uint16_t>(r | toward(rdram, s, a, record_of(i)));
        }
    }
    ctx->r2 = r;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D6760, 0x478, func_800D6760);

// Tells whether the run has come to the end of its side: 0 for not yet, 1 for an end with nobody
// that way, 2 for an end where a third participant stands in the direction of the run.
extern "C" void func_800D6BD8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const auto w = static_cast<uint16_t>(arg(ctx, 2));
    const auto limit = [rdram](uint32_t k) { return constant(rdram, rom::kCarryRunEnds, k); };
    const auto x = static_cast<double>(point_x(rdram, a));
    const auto z = static_cast<double>(point_z(rdram, a));
    bool reached = false;
    switch (side_of(rdram, a)) {
        case 0:
        case 2:
            // Only the limit in the run's own direction counts. Moving right (0x100) from a point
            // already left of limit 0 is no end, so a run may start outside the opposite limit.
            // Table entries 0 and 1 serve left and right, 2 and 3 down and up.
            reached = ((w & kLeft) != 0 && x < limit(0)) || ((w & kRight) != 0 && x > limit(1));
            break;
        case 1:
        case 3:
            reached = ((w & kDown) != 0 && z < limit(2)) || ((w & kUp) != 0 && z > limit(3));
            break;
        default:
            break;
    }
    if (!reached) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = (call(func_800D6760, rdram, ctx, a, b) & w) == 0 ? 1 : 2;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D6BD8, 0x1EC, func_800D6BD8);

// Returns 1 when func_800A4170 reports a participant within a quarter turn either way of a's
// heading. Both handlers call it, each with itself as `a` and its partner as `b`.
extern "C" void func_800D6DC4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kAheadFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    // The index is the low byte taken as signed, so 0xFF reads as -1, the result for nobody.
    const auto i = static_cast<int8_t>(
        call(func_800A4170, rdram, ctx, a, 0, index_of(rdram, b), xlate::bits(SeparationMode::report)));
    if (i == -1) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t relation = stack.at(kRelationSlot);
    call(func_8009FB94, rdram, ctx, reference(a), reference(record_of(static_cast<uint32_t>(i) & 3u)), relation);
    const auto d =
        static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, a, R::heading)),
                                  static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading))));
    // The size drops the sign, so left and right count alike. A difference of 0x3FF is ahead;
    // exactly 0x400, straight to the side, is not.
    const auto size = static_cast<int32_t>(call(func_8009F650, rdram, ctx, static_cast<uint32_t>(d)));
    ctx->r2 = size < kQuarterTurn ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D6DC4, 0xDC, func_800D6DC4);
