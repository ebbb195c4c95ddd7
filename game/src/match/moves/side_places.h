// Where the side placement and the four-side approach put the mover, by the
// side code of the opponent it came from: the place in the opponent's frame
// (x across, z along its heading) and the turn added to the opponent's
// heading.
#pragma once

#include <cstdint>

namespace brx::match::moves {

struct SidePlace {
    float x, z;
    int32_t angle;
};
inline constexpr SidePlace kSidePlaces[4] = {
    {0.0f, -130.0f, 0},
    {-100.0f, -25.0f, 1024},
    {0.0f, 150.0f, 2048},
    {100.0f, -25.0f, -1024},
};

} // namespace brx::match::moves
