// A small linear congruential generator: the inspector seeds it with a
// transform group's id, so each group keeps one highlight colour.
#pragma once

#include <cstdint>

namespace Glint {

struct Random {
    uint32_t state = 0;

    // A float in [0, 1) from the low 24 bits of the next state.
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state & 0xFFFFFFu) * 0x1p-24f;
    }
};

} // namespace Glint
