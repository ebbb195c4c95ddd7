// The pairing grid of the front end's BSS: the value of each cell of the
// 8 x 8 grid of set-up entries, which the grid fill writes and the grid's
// drawer reads, and the address of the four vertices each cell was last
// drawn with, kept for the grid's second pass.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

inline constexpr uint32_t kGridSide = 8;

struct PairingGrid {
    static constexpr uint32_t size = 0x180;
    // Row i, column j at 8i + j: below 256 grey 255 - v on black, else v & 0xFF on white.
    static constexpr xlate::ArrayField<uint16_t, 0x00, kGridSide * kGridSide> value{};
    static constexpr xlate::ArrayField<uint32_t, 0x80, kGridSide * kGridSide> vertices{};
};
static_assert(PairingGrid::value.end == PairingGrid::vertices.offset && PairingGrid::vertices.end == PairingGrid::size);
inline constexpr xlate::Block<PairingGrid, 0x800E02E8> kPairingGrid{};
static_assert(kPairingGrid.address + PairingGrid::vertices.offset == 0x800E0368);

} // namespace brx::front_end
