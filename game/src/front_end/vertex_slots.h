// The panels' vertex slots: a table of the overlay's data loaded into the
// first slots, and four of them moved to the corners of a quad.
#pragma once

#include <cstdint>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/rom_data.h"
#include "screen_lists.h"

namespace brx::front_end {

inline void put_vertices(uint8_t* rdram, xlate_context* ctx, uint32_t cell, int32_t count, const rom::RomData& table) {
    put_command(rdram, cell, {display_list::vertex_load(0, count), physical(rdram, ctx, table.address)});
}

// Slots first .. first + 3: top left, top right, bottom left, bottom right.
inline void put_quad_corners(uint8_t* rdram, uint32_t cell, uint32_t first, int32_t x, int32_t y, int32_t w,
                             int32_t h) {
    put_corner(rdram, cell, first, x, y);
    put_corner(rdram, cell, first + 1, x + w, y);
    put_corner(rdram, cell, first + 2, x, y + h);
    put_corner(rdram, cell, first + 3, x + w, y + h);
}

} // namespace brx::front_end
