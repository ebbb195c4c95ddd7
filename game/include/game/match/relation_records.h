// The relations of one point to another that the geometry routines fill: on
// the floor plane the offsets along x and z, the distance and the heading;
// in the two upright planes the same four words in their own order.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::match {

struct PlanarRelation {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<float, 0x0> dx{};
    static constexpr xlate::Field<float, 0x4> distance{};
    static constexpr xlate::Field<float, 0x8> dz{};
    static constexpr xlate::Field<int32_t, 0xC> heading{}; // 4096 per turn, 0 = +z
};

// The x-y plane: the angle of (dx, dy) read as (x, z).
struct UprightRelationXY {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<float, 0x0> dx{};
    static constexpr xlate::Field<float, 0x4> dy{};
    static constexpr xlate::Field<float, 0x8> distance{};
    static constexpr xlate::Field<int32_t, 0xC> angle{};
};

// The y-z plane: the angle of (dy, dz) read as (x, z).
struct UprightRelationYZ {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<float, 0x0> distance{};
    static constexpr xlate::Field<float, 0x4> dy{};
    static constexpr xlate::Field<float, 0x8> dz{};
    static constexpr xlate::Field<int32_t, 0xC> angle{};
};

} // namespace brx::match
