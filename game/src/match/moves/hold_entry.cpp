// A hold's entry. The contact descriptor of the holder chooses it all: the
// animations, how far apart the two stand, which of them glides, their
// headings, the glide's length (6 or 10 frames) and the hold's time. The
// holder's +0x14 counts its glide and then the hold's time down; the held
// participant's routine counts its own glide.
#include "game/match/moves/hold_entry.h"

#include <cstdio>
#include <optional>

#include "../angle_calls.h"
#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using D = ContactDescriptor;
using R = ParticipantRecord;

namespace {

// Scratch slots in the function's own stack frame, 0x10 bytes apart from 0x18. The called
// functions take addresses in rdram, so vectors pass through these slots and not through C++
// locals. The last slot starts at 0x48, and a three-float vector there ends at 0x54, inside the
// 0x60 bytes.
constexpr uint32_t kFrame = 0x60;
constexpr uint32_t kRelationSlot = 0x18;
constexpr uint32_t kOffsetSlot = 0x28;
constexpr uint32_t kTargetSlot = 0x38;
constexpr uint32_t kShiftSlot = 0x48;

// Headings count 4096 units to the full turn, so adding this faces the opposite way.
constexpr int32_t kHalfTurn = 2048;
constexpr int16_t kShortGlide = 6;
constexpr int16_t kLongGlide = 10;
constexpr float kPlainDistance = 73.5f;
constexpr float kBehindDistance = 53.5f;
constexpr float kHeldOnEdgeDistance = 76.0f;
constexpr float kStrongDistance = 80.0f;
constexpr float kHolderOnEdgeDistance = 82.5f;
constexpr float kKeepApartDivisor = 4.0f;
constexpr uint32_t kBodyPoints = 0xFFFFE;
constexpr uint32_t kOncePlay = 2;
constexpr uint32_t kEndPlay = 1;
constexpr int16_t kHoldEndStep = 7;
constexpr int16_t kMeterFullTime = 30;
constexpr int16_t kEdgeTime = 60;
constexpr int16_t kChargedTime = 90;
constexpr int16_t kPlainTime = 60;
constexpr uint16_t kCommands = 0xC004;
constexpr uint16_t kBehindCommands = 0xC000;
constexpr uint16_t kWideBehindCommands = 0xC030;
constexpr uint16_t kDirections = 0xF00;
constexpr uint16_t kWideRules = xlate::bits(engine::MatchTypeA::teams) | xlate::bits(engine::MatchTypeA::all_at_once);
// The holds in which the held participant is also moved onto its own reference point. The other
// descriptor bits leave its position alone at setup.
constexpr uint32_t kHeldMoves = xlate::bits(D::strong_hold) | xlate::bits(D::holder_on_edge) |
                                xlate::bits(D::plain_hold) | xlate::bits(D::from_behind);

// The animations of a hold by descriptor bit, in the order they are tested:
// a later bit that is set overrides an earlier one. 0 is no animation.
struct HoldAnimations {
    // The three columns are picked by member pointer, so one lookup serves the holder's start, the
    // held one's start and the holder's end. The table order is part of the behaviour: moving a
    // row changes which animation wins when several bits are set.
    D bit;
    int16_t holder;
    int16_t held;
    int16_t holder_end;
};
constexpr HoldAnimations kAnimations[] = {
    {D::plain_hold, 0xB78, 0xB79, 0xB7A},
    {D::from_behind, 0xB7C, 0xB7D, 0xB7E},
    {D::taken_in_action_19, 0xB80, 0xB81, 0xB82},
    {D::held_on_edge, 0xB84, 0xB85, 0xB86},
    {D::holder_on_edge, 0xB88, 0xB89, 0xB8A},
    {D::strong_hold, 0xB8D, 0xB8E, 0},
    {D::hold_prone, 0xB76, 0xB77, 0},
};

bool has(uint32_t w, D bit) {
    return (w & xlate::bits(bit)) != 0;
}
// Both sides of the hold use the holder's word: the held one's functions pass their second
// argument here, not their first.
uint32_t descriptor(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::contact_descriptor);
}

// The animation of the hold's column for descriptor w, none when no bit of
// the table gives one: the pairings always set one, so such data is logged.
std::optional<int16_t> animation_for(uint32_t w, int16_t HoldAnimations::*column) {
    std::optional<int16_t> id;
    for (const HoldAnimations& a : kAnimations) {
        // A zero entry is skipped rather than taken, so an earlier row can still supply it. With
        // from_behind and strong_hold both set, the holder column gives 0xB8D, but the holder_end
        // column stays at 0xB7E because strong_hold has 0 there.
        if (has(w, a.bit) && a.*column != 0) {
            id = a.*column;
        }
    }
    if (!id) {
        // Reported once per run, since this lookup could otherwise repeat the message for hold
        // after hold.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "[brx] hold entry: descriptor 0x%X has no animation; none played\n", w);
        }
    }
    return id;
}
// When the lookup finds nothing, no play call is made and the participant's current animation is
// left as it is.
void play_for(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t w, int16_t HoldAnimations::*column,
              uint32_t mode) {
    if (const std::optional<int16_t> id = animation_for(w, column)) {
        play_animation(rdram, ctx, r, *id, mode);
    }
}

int32_t heading_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::heading);
}
// The wrapped turn toward `target` spread over `frames`, truncating as the
// game's division does; the glide lengths are 6 or 10.
int32_t turn_per_frame(uint8_t* rdram, xlate_context* ctx, int32_t target, uint32_t r, int16_t frames) {
    // The difference is taken by the wrapping helper, not by plain subtraction, so a turn across
    // the wrap point stays short. The division drops the remainder: a turn of 1000 over 6 frames
    // gives 166, which adds up to 996. The functions that end the glide write the exact heading to
    // make up the missing 4.
    const auto d = static_cast<int32_t>(
        call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(target), static_cast<uint32_t>(heading_of(rdram, r))));
    return frames == 0 ? 0 : d / frames;
}
uint32_t reference(uint32_t r) {
    return R::body_points.at(r, kReferencePoint);
}
// The participant moved so that its position lies on its body point 1.
void onto_reference(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r) {
    const uint32_t shift = stack.at(kShiftSlot);
    // The shift is computed from the current position to the reference point and then applied to
    // the participant, so the two calls depend on this order and share the shift slot.
    call(func_8009F93C, rdram, ctx, xlate::address_of(r, R::x), reference(r), shift);
    call(func_800A2490, rdram, ctx, r, shift);
}
// The glide toward `distance` in front of `base` along `heading`.
void glide_to(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r, uint32_t base, float x,
              float distance, int32_t heading, int16_t frames) {
    const uint32_t offset = stack.at(kOffsetSlot);
    const uint32_t target = stack.at(kTargetSlot);
    engine::write_vec3f(rdram, offset, {x, 0.0f, distance});
    // The offset is laid out along the heading plus a half turn. A participant that ends up facing
    // `heading` therefore stands `distance` away on the near side of `base`, looking at it.
    call(func_800A000C, rdram, ctx, base, offset, static_cast<uint32_t>(wrapped_sum(rdram, ctx, heading, kHalfTurn)),
         target);
    call(func_800A57D8, rdram, ctx, r, target, static_cast<uint32_t>(frames));
}
// One frame's share of the glide, using the shift stored in the record. It has no end test of its
// own, so the caller must stop after the agreed number of frames.
void glide_frame(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    call(func_800A2490, rdram, ctx, r, xlate::address_of(r, R::shift_x));
}
void turn_frame(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    // The sum is wrapped again after each step, so the heading stays in range however often this
    // runs.
    xlate::write(rdram, r, R::heading,
                 wrapped_sum(rdram, ctx, heading_of(rdram, r), xlate::read(rdram, r, R::path_turn)));
}

// The hold's time: shortest for a held participant whose meter is full,
// longest after a charged strike unless either stood on the edge zone.
int16_t hold_time(const uint8_t* rdram, uint32_t held, uint32_t w) {
    // The tests run from strongest to weakest. A full meter gives 30 frames even on the edge or
    // after a charged strike, and a charged strike on the edge gets 60, not 90.
    if (has_flag(rdram, held, FlagsB::meter_full)) {
        return kMeterFullTime;
    }
    if (has(w, D::held_on_edge) || has(w, D::holder_on_edge)) {
        return kEdgeTime;
    }
    return has(w, D::charged) ? kChargedTime : kPlainTime;
}

} // namespace

// Sets up the holder's glide; `a` is the holder and `b` the held one. It starts from the measured
// heading and distance, then lets the descriptor bits override them in turn. It must run before
// func_800C421C, which derives the held one's heading from the value stored here.
extern "C" void func_800C3C6C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t i = index_of(rdram, a);
    const uint32_t w = descriptor(rdram, a);
    const uint32_t relation = stack.at(kRelationSlot);
    call(func_8009FB94, rdram, ctx, reference(a), reference(b), relation);
    int32_t heading = xlate::read(rdram, relation, PlanarRelation::heading);
    float z = xlate::read(rdram, relation, PlanarRelation::dz);
    int16_t frames = kShortGlide;
    // These tests are not exclusive, and a later one wins for the values it writes. With
    // plain_hold and held_on_edge both set, the distance goes from 73.5 to 76 and the heading
    // comes from the diagonal table.
    if (has(w, D::plain_hold)) {
        z = kPlainDistance;
    }
    if (has(w, D::from_behind)) {
        z = kBehindDistance;
    }
    if (has(w, D::taken_in_action_19)) {
        heading = wrapped_sum(rdram, ctx, heading_of(rdram, b), kHalfTurn);
        z = xlate::rd_f32(rdram, rom::kHoldDistance.address);
    }
    if (has(w, D::held_on_edge)) {
        // The held one's arena side indexes the heading table directly, so it has to be a valid
        // side by the time this runs.
        heading = xlate::rd_s32(rdram, rom::kDiagonalHeadings.address +
                                           rom::kDiagonalHeadings.element_size *
                                               static_cast<uint32_t>(xlate::read(rdram, b, R::arena_side)));
        z = kHeldOnEdgeDistance;
    }
    if (has(w, D::holder_on_edge)) {
        heading = heading_of(rdram, a);
        // This holder stays where it is, but func_800C4054 still applies the stored shift during
        // the glide frames. A shift left from an earlier move would make it slide, so both parts
        // are zeroed.
        xlate::write(rdram, a, R::shift_x, 0.0f);
        xlate::write(rdram, a, R::shift_z, 0.0f);
    }
    if (has(w, D::strong_hold)) {
        z = kStrongDistance;
        frames = kLongGlide;
    }
    // The exact target heading and the glide length are kept per participant, because they must
    // outlast this call: func_800C4054 reads both in later frames.
    xlate::write(rdram, kHolderHeading.at(i), WordEntry::value, heading);
    xlate::write(rdram, kHolderGlide.at(i), HalfEntry::value, frames);
    if (!has(w, D::holder_on_edge)) {
        // On the edge the distance is measured from the held one's position; otherwise it is
        // measured from its reference point.
        const uint32_t base = has(w, D::held_on_edge) ? xlate::address_of(b, R::x) : reference(b);
        glide_to(rdram, ctx, stack, a, base, 0.0f, z, heading, frames);
        onto_reference(rdram, ctx, stack, a);
    }
    xlate::write(rdram, a, R::path_turn, turn_per_frame(rdram, ctx, heading, a, frames));
    play_for(rdram, ctx, a, w, &HoldAnimations::holder, kOncePlay);
    // The counter starts at 0 for the glide; func_800C4054 counts it up and later reuses it for
    // the hold's time.
    xlate::write(rdram, a, R::step_counter, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C3C6C, 0x3E8, func_800C3C6C);

// Runs the holder's glide one frame per call, returning 0 while it lasts and 1 when it is over.
// With a length of 6, counts 0 to 5 move and turn the holder, and the seventh call finishes.
extern "C" void func_800C4054(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t i = index_of(rdram, a);
    const uint32_t w = descriptor(rdram, a);
    const int16_t count = xlate::read(rdram, a, R::step_counter);
    if (count < xlate::read(rdram, kHolderGlide.at(i), HalfEntry::value)) {
        glide_frame(rdram, ctx, a);
        turn_frame(rdram, ctx, a);
        // Only the plain hold also pushes the two bodies apart during the glide, after this
        // frame's movement.
        if (has(w, D::plain_hold)) {
            call(func_800A4760, rdram, ctx, a, b, float_word(kKeepApartDivisor), kBodyPoints);
        }
        xlate::write(rdram, a, R::step_counter, static_cast<int16_t>(count + 1));
        ctx->r2 = 0;
        return;
    }
    // Replaces the sum of truncated turns with the exact heading.
    xlate::write(rdram, a, R::heading, xlate::read(rdram, kHolderHeading.at(i), WordEntry::value));
    // A prone hold jumps straight to its end step and gets no hold time. Otherwise the same
    // counter now holds the frames that func_800C46EC counts down.
    if (has(w, D::hold_prone)) {
        xlate::write(rdram, a, R::step, kHoldEndStep);
    } else {
        xlate::write(rdram, a, R::step_counter, hold_time(rdram, b, w));
    }
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C4054, 0x1C8, func_800C4054);

// Sets up the held one's side; here `a` is the held one and `b` the holder. It normally faces the
// holder, a half turn from the holder's heading, but from behind it takes the same heading.
extern "C" void func_800C421C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t ia = index_of(rdram, a);
    const uint32_t v = descriptor(rdram, b);
    int16_t frames = kShortGlide;
    const int32_t holder = xlate::read(rdram, kHolderHeading.at(index_of(rdram, b)), WordEntry::value);
    const uint32_t target = kHeldHeading.at(ia);
    const auto facing_holder = [&] {
        xlate::write(rdram, target, WordEntry::value, wrapped_sum(rdram, ctx, holder, kHalfTurn));
    };
    if (has(v, D::plain_hold)) {
        facing_holder();
    }
    if (has(v, D::from_behind)) {
        xlate::write(rdram, target, WordEntry::value, holder);
    }
    if (has(v, D::taken_in_action_19) || has(v, D::held_on_edge)) {
        facing_holder();
    }
    if (has(v, D::holder_on_edge)) {
        facing_holder();
        const int32_t heading = xlate::read(rdram, target, WordEntry::value);
        // Here the held one glides, not the holder. Its heading is already a half turn from the
        // holder's and glide_to adds another, so the two cancel and it is placed 82.5 in front of
        // the holder.
        glide_to(rdram, ctx, stack, a, xlate::address_of(b, R::x), 0.0f, kHolderOnEdgeDistance, heading, frames);
    }
    if (has(v, D::strong_hold)) {
        facing_holder();
        frames = kLongGlide;
    }
    xlate::write(rdram, kHeldGlide.at(ia), HalfEntry::value, frames);
    if ((v & kHeldMoves) != 0) {
        onto_reference(rdram, ctx, stack, a);
    }
    // Uses the length just stored, so the turn and func_800C45E8's end test agree on the number of
    // frames.
    xlate::write(rdram, a, R::path_turn,
                 turn_per_frame(rdram, ctx, xlate::read(rdram, target, WordEntry::value), a, frames));
    play_for(rdram, ctx, a, v, &HoldAnimations::held, kOncePlay);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C421C, 0x3CC, func_800C421C);

// One frame of the held one's glide, returning 1 once it is over. It only reads the step counter,
// so the count must be advanced outside. The test is strict: with a length of 6, a count of 6
// still turns and 7 finishes.
extern "C" void func_800C45E8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t ia = index_of(rdram, a);
    const uint32_t v = descriptor(rdram, b);
    if (xlate::read(rdram, a, R::step_counter) > xlate::read(rdram, kHeldGlide.at(ia), HalfEntry::value)) {
        xlate::write(rdram, a, R::heading, xlate::read(rdram, kHeldHeading.at(ia), WordEntry::value));
        if (has(v, D::hold_prone)) {
            xlate::write(rdram, a, R::step, kHoldEndStep);
        }
        ctx->r2 = 1;
        return;
    }
    // Only in this case was a shift set up for the held one; in the others it just turns.
    if (has(v, D::holder_on_edge)) {
        glide_frame(rdram, ctx, a);
    }
    turn_frame(rdram, ctx, a);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C45E8, 0x104, func_800C45E8);

// One frame of the running hold for the holder. It returns 0 to keep holding, 1 when the player
// has acted and 2 when the time is up.
extern "C" void func_800C46EC(uint8_t* rdram, xlate_context* ctx) {
    // The fifth argument lies in the caller's stack area, so it is read before this function sets
    // up its own frame.
    const uint32_t out = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const auto held = static_cast<uint16_t>(arg(ctx, 1));
    const auto pressed = static_cast<uint16_t>(arg(ctx, 2));
    const uint32_t stick = arg(ctx, 3);
    const uint32_t w = descriptor(rdram, a);
    // Zeroing the counter makes the decrement below give -1, so the hold ends in this same call.
    if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state) & xlate::bits(MatchState::winner_phase)) != 0) {
        xlate::write(rdram, a, R::step_counter, int16_t{0});
    }
    const auto left = static_cast<int16_t>(xlate::read(rdram, a, R::step_counter) - 1);
    xlate::write(rdram, a, R::step_counter, left);
    // The end comes below zero, not at zero: a time of 60 lets 60 calls pass and the next one ends
    // the hold. This test precedes the input, so a button pressed in that last call is ignored.
    if (left < 0) {
        play_for(rdram, ctx, a, w, &HoldAnimations::holder_end, kEndPlay);
        ctx->r2 = 2;
        return;
    }
    if (has(w, D::plain_hold) && has(w, D::meter_full_start) && stick != 0) {
        // This path leaves `out` unwritten; the result is 1 as for a command, and the new
        // descriptor bit tells the two apart.
        xlate::write(rdram, a, R::contact_descriptor, w | xlate::bits(D::stick_moved));
        ctx->r2 = 1;
        return;
    }
    uint16_t mask = kCommands;
    if (has(w, D::from_behind)) {
        const bool wide =
            (xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::type_a) & kWideRules) != 0;
        mask = wide ? kWideBehindCommands : kBehindCommands;
    }
    if ((pressed & mask) == 0) {
        ctx->r2 = 0;
        return;
    }
    // Newly pressed commands are joined with the directions held down. Pressing 0x8000 while 0x200
    // is held gives 0x8200. A direction alone does not get this far.
    xlate::wr_u16(rdram, out, static_cast<uint16_t>((pressed & mask) | (held & kDirections)));
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C46EC, 0x278, func_800C46EC);
