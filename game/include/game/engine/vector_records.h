// The game's vector of three floats as its routines keep it in RDRAM (body
// points, rope corners, the light's position, vector arguments), with its
// value on the host and the one read and write of it.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

struct Vec3f {
    static constexpr uint32_t size = 12;
    static constexpr xlate::ArrayField<float, 0x0, 3> axis{}; // x, y, z
};
static_assert(Vec3f::axis.end == Vec3f::size);

// A Vec3f's value.
struct Vec3 {
    float x, y, z;
};

inline Vec3 read_vec3f(const uint8_t* rdram, uint32_t at) {
    return {xlate::read(rdram, at, Vec3f::axis, 0), xlate::read(rdram, at, Vec3f::axis, 1),
            xlate::read(rdram, at, Vec3f::axis, 2)};
}

inline void write_vec3f(uint8_t* rdram, uint32_t at, const Vec3& v) {
    xlate::write(rdram, at, Vec3f::axis, 0, v.x);
    xlate::write(rdram, at, Vec3f::axis, 1, v.y);
    xlate::write(rdram, at, Vec3f::axis, 2, v.z);
}

} // namespace brx::engine
