// The screens' display-list cells: a word holding the write pointer, which
// every drawer advances by the commands it appends.
#pragma once

#include <cstdint>

#include "display_list/commands.h"
#include "xlate/rdram.h"

namespace brx::front_end {

inline void put_command(uint8_t* rdram, uint32_t cell, const display_list::CommandWords& c) {
    const uint32_t at = xlate::rd_u32(rdram, cell);
    xlate::wr_u32(rdram, at, c.w0);
    xlate::wr_u32(rdram, at + 4, c.w1);
    xlate::wr_u32(rdram, cell, at + display_list::kCommandBytes);
}

// Moves a loaded vertex slot to a screen position in whole pixels.
inline void put_corner(uint8_t* rdram, uint32_t cell, uint32_t slot, int32_t x, int32_t y) {
    put_command(
        rdram, cell,
        display_list::modify_vertex(slot, display_list::kVertexScreenXy, display_list::half_words(4 * x, 4 * y)));
}

} // namespace brx::front_end
