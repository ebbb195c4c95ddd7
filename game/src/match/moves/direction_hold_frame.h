// What the two sides of the eight-direction hold share: the bits the
// leader's edge push leaves in the follower's +0x350, the descriptor bits
// both read, and the animation and body-box calls in the form both make.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/participant_records.h"
#include "xlate/record.h"

namespace brx::match::moves::hold {

// The follower's +0x350, written by the leader's edge routine: which edge
// push it started (a side seen from inside or outside, a corner from
// inside, a side beyond the outer line).
enum class EdgeSignal : int16_t { inside_side = 0x1, outside_side = 0x2, inside_corner = 0x4, outside_beyond = 0x8 };
inline constexpr int16_t kAnyEdgeSignal = 0xF;

inline constexpr uint32_t kBodyPoints = 0xFFFFE;
inline constexpr uint32_t kReferencePointMask = 0x2;
inline constexpr uint32_t kSidePushMask = 0x300;
inline constexpr uint32_t kCornerPushMask = 0xC00;

inline bool has_descriptor(const uint8_t* rdram, uint32_t record, ContactDescriptor bit) {
    return (xlate::read(rdram, record, ParticipantRecord::contact_descriptor) & xlate::bits(bit)) != 0;
}

inline void play(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, record, widened(animation), mode);
}

// The body-box correction of the pair on body point 1.
inline void keep_apart(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t partner) {
    call(func_800A4760, rdram, ctx, record, partner, float_word(1.0f), kReferencePointMask);
}

// The correction against the edges in `edges`, by the record's play record.
inline void push(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, uint32_t partner,
                 float divisor, uint32_t edges) {
    stack.set_argument(rdram, 0, edges);
    stack.set_argument(rdram, 1, kBodyPoints);
    call(func_800A483C, rdram, ctx, record, partner, 0, float_word(divisor));
}

// The edge push's correction: the mask of the corners on an odd side, of
// the sides on an even one.
inline uint32_t push_edges(const uint8_t* rdram, uint32_t record) {
    return (xlate::read(rdram, record, ParticipantRecord::target_side) & 1) != 0 ? kCornerPushMask : kSidePushMask;
}

} // namespace brx::match::moves::hold
