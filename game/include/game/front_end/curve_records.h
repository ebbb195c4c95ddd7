// The front end's keyed curves: a curve record names its points, each a
// value at a key time, and a coefficient slot holds what the builder solved
// for one prepared curve (one sixth of the second derivative at each point).
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

inline constexpr uint32_t kCurvePointsMax = 32;
inline constexpr uint32_t kCurveSlots = 9;

struct CurvePoint {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<float, 0x0> value{};
    static constexpr xlate::Field<int16_t, 0x4> time{};
};

struct CurveRecord {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint32_t, 0x0> points{}; // CurvePoint array
    static constexpr xlate::Field<int32_t, 0x4> count{};
};

struct CurveSlot {
    static constexpr uint32_t size = 256;
    static constexpr xlate::ArrayField<double, 0x0, kCurvePointsMax> sigma{};
};
static_assert(CurveSlot::sigma.end == CurveSlot::size);
inline constexpr xlate::Block<CurveSlot, 0x800E0720, kCurveSlots> kCurveCoefficients{};

} // namespace brx::front_end
