// On the edge zone a participant that keeps pushing against an edge with a
// direction of its side's masks starts the corner action (2) toward the
// corner at that edge's end on the thirteenth frame, unless someone already
// stands at that corner in it; every action change clears the count.
#include "game/match/moves/edge_push.h"

#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/arena_positions.h"
#include "game/match/dispatcher.h"
#include "game/match/moves/permission.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

// Mode 0 clears the count and mode 1 counts a frame; another value changes nothing and returns 0.
constexpr uint32_t kEntryReset = 0;
constexpr uint32_t kEdgePush = 1;
// The count is raised before it is compared, so 12 still waits and 13 starts the action.
constexpr int16_t kPushesBeforeCorner = 12;
constexpr int16_t kCornerAction = 2;
constexpr uint32_t kFirstMask = 1;
constexpr uint32_t kSecondMask = 2;
constexpr int16_t kSides = 4;

uint32_t counter(const uint8_t* rdram, uint32_t record) {
    return kEdgePushCounter.at(index_of(rdram, record));
}

// The search does not leave out the caller. A participant blocks the corner only when it is in the
// corner action and has this corner as its target side, so one busy at another corner does not
// matter.
bool corner_taken(const uint8_t* rdram, int16_t corner) {
    for (uint32_t j = 0; j < kParticipants; j++) {
        const uint32_t r = record_of(j);
        if (present(rdram, j) && xlate::read(rdram, r, R::action) == kCornerAction &&
            xlate::read(rdram, r, R::target_side) == corner) {
            return true;
        }
    }
    return false;
}

} // namespace

// Takes the record, the held directions, the edges and the mode, and returns 1 in r2 only on the
// frame that starts the corner action. A lost push clears the count, while a closed edge or
// leaving the edge zone merely pauses it.
extern "C" void func_800B9664(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = arg(ctx, 0);
    const auto held = static_cast<uint16_t>(arg(ctx, 1));
    const auto edges = static_cast<uint16_t>(arg(ctx, 2));
    const auto mode = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 3)));
    ctx->r2 = 0;
    if (mode == kEntryReset) {
        xlate::write(rdram, counter(rdram, r), HalfEntry::value, int16_t{0});
        return;
    }
    if (mode != kEdgePush || !has_flag(rdram, r, FlagsB::edge_zone)) {
        return;
    }
    // The result says which of the side's two masks matched, 1 or 2, or 0 for neither; it later
    // picks both the corner and the turn.
    const uint32_t s = call(func_800A2830, rdram, ctx, r, edges);
    if (s == 0 || (edges & held) == 0) {
        xlate::write(rdram, counter(rdram, r), HalfEntry::value, int16_t{0});
        // Calls leave their own result in r2, so the 0 set at the top has to be written again.
        ctx->r2 = 0;
        return;
    }
    if (call(func_800B9954, rdram, ctx, r, edges) == 0) {
        ctx->r2 = 0;
        return;
    }
    const auto count = static_cast<int16_t>(xlate::read(rdram, counter(rdram, r), HalfEntry::value) + 1);
    xlate::write(rdram, counter(rdram, r), HalfEntry::value, count);
    ctx->r2 = 0;
    if (count <= kPushesBeforeCorner) {
        return;
    }
    const int16_t side = xlate::read(rdram, r, R::arena_side);
    // The second mask leads to the corner numbered like the side, the first to the one before it,
    // wrapping below zero: side 2 gives 1, and side 0 gives -1 & 3 = 3.
    const auto corner = static_cast<int16_t>(s == kSecondMask ? side : ((side - 1) & (kSides - 1)));
    // The count stays above 12 here, so a push that is kept up tries the corner again on the next
    // frame.
    if (corner_taken(rdram, corner)) {
        return;
    }
    const uint32_t turn = xlate::bits(FlagsA::turn_side);
    // The flag is cleared first and set only for the first mask, so a turn left from an earlier
    // push cannot survive.
    change_flags_a(rdram, r, turn, s == kFirstMask ? turn : 0);
    xlate::write(rdram, r, R::target_side, corner);
    call(func_800A553C, rdram, ctx, r, widened(kCornerAction));
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B9664, 0x2F0, func_800B9664);

namespace {

constexpr uint16_t kUp = 0x800;
constexpr uint16_t kRight = 0x100;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint32_t kSecondSide = 0x2; // of the index: participants 2 and 3

// The edge a side's participants may not push through, by arena side.
uint16_t closed_direction(uint32_t index, int16_t side) {
    // Participants 2 and 3 are barred at sides 0 and 1, the others at sides 2 and 3. A result of 0
    // closes nothing, because no edge bit can match it.
    if ((index & kSecondSide) != 0) {
        return side == 0 ? kLeft : (side == 1 ? kDown : uint16_t{0});
    }
    return side == 2 ? kRight : (side == 3 ? kUp : uint16_t{0});
}

} // namespace

// Returns 1 when the push is allowed. Passing the permission test opens every edge; otherwise the
// closed direction must be absent from the edges. Participant 0 on side 2 with edges 0x100 gets 0,
// while participant 2 there gets 1.
extern "C" void func_800B9954(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = arg(ctx, 0);
    const auto edges = static_cast<uint16_t>(arg(ctx, 1));
    if (call(func_800DD200, rdram, ctx, r) != 0) {
        ctx->r2 = 1;
        return;
    }
    const uint16_t closed = closed_direction(index_of(rdram, r), xlate::read(rdram, r, R::arena_side));
    ctx->r2 = (edges & closed) == 0 ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B9954, 0x140, func_800B9954);

// Puts the participant on the border line of the side its reference body point is at, with that
// side's heading. The record's position is first moved to the body point, then one coordinate is
// snapped to the line.
extern "C" void func_800BB2A8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = arg(ctx, 0);
    change_flags_b(rdram, r, xlate::bits(FlagsB::run_again), 0);
    const uint32_t point = R::body_points.at(r, kReferencePoint);
    const auto side = static_cast<int16_t>(call(func_800A5D70, rdram, ctx, point));
    xlate::write(rdram, r, R::arena_side, side);
    xlate::write(rdram, r, R::x, xlate::read(rdram, point, BodyPoint::x));
    xlate::write(rdram, r, R::z, xlate::read(rdram, point, BodyPoint::z));
    const auto k = static_cast<uint32_t>(side);
    xlate::write(rdram, r, R::heading, static_cast<int32_t>(xlate::rd_u32(rdram, rom::kSideHeadings.address + 4 * k)));
    const float line = xlate::rd_f32(rdram, rom::kSideLines.address + 4 * k);
    // Even sides are lines of constant z and odd sides of constant x. On side 1 x becomes the
    // line's value and z keeps the body point's, so this must follow the copy above.
    if ((side & 1) == 0) {
        xlate::write(rdram, r, R::z, line);
    } else {
        xlate::write(rdram, r, R::x, line);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BB2A8, 0x168, func_800BB2A8);
