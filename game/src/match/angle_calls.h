// The geometry routines the match's files call most, as host helpers over
// the calls: the heading of a vector, the folded difference and the wrapped
// sum of two headings, and a corner or floor point of the overlay's data put
// on the stack for the routines that take a point of three coordinates.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "game/engine/vector_records.h"
#include "game/match/cpu_records.h"
#include "game/match/geometry.h"

namespace brx::match {

inline int32_t heading_of(uint8_t* rdram, xlate_context* ctx, float x, float z) {
    ctx->f12.fl = x;
    ctx->f14.fl = z;
    func_8009F988(rdram, ctx);
    return static_cast<int32_t>(ctx->r2);
}

inline int32_t folded(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    return static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
}

inline int32_t wrapped_sum(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    return static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
}

// The entry's x and z in the stack slot at `offset`; its y is left as it is,
// since the routines it goes to do not read it.
inline uint32_t planar_point_on_stack(uint8_t* rdram, const StackFrame& stack, uint32_t offset, uint32_t entry) {
    const uint32_t at = stack.at(offset);
    xlate::write(rdram, at, engine::Vec3f::axis, 0, xlate::read(rdram, entry, CornerPoint::x));
    xlate::write(rdram, at, engine::Vec3f::axis, 2, xlate::read(rdram, entry, CornerPoint::z));
    return at;
}

} // namespace brx::match
