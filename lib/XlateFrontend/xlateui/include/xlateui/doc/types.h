// Small value types of the document layer: vectors, 8-bit colours and the
// 4x4 matrix the render interface receives.
#pragma once

#include <array>
#include <cstdint>

namespace xlateui::doc {

struct Vector2f {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vector2f&, const Vector2f&) = default;
};

struct Vector2i {
    int x = 0;
    int y = 0;
    friend bool operator==(const Vector2i&, const Vector2i&) = default;
};

// Straight (not premultiplied) alpha, r in the low byte when packed.
struct Colourb {
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    uint8_t alpha = 255;
    friend bool operator==(const Colourb&, const Colourb&) = default;
};

// Column-major: the first four floats are the first column.
struct Matrix4f {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix4f Identity() { return {}; }
    Vector2f TransformPoint(Vector2f p) const {
        return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]};
    }
};

using TextureHandle = uintptr_t;

} // namespace xlateui::doc
