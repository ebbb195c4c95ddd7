// A band of a name's columns: loaded as 8-bit texels of half the width from
// its 4-bit image, drawn 4-bit as the quad between vertex pairs k and k + 1.
#pragma once

#include <cstdint>

#include "display_list/commands.h"
#include "screen_lists.h"
#include "text_box_image.h"

namespace brx::front_end {

inline void put_name_band(uint8_t* rdram, uint32_t cell, uint32_t k, int32_t first, int32_t last,
                          const TextBoxImage& n) {
    namespace dl = display_list;
    const auto line = static_cast<uint32_t>((((last - first + 1) >> 1) + 7) >> 3);
    const auto rows = static_cast<uint32_t>(4 * (n.height - 1)) & 0xFFC;
    put_command(rdram, cell,
                dl::texture_image(dl::kImageFormatCi, dl::kImageSize8, static_cast<uint32_t>(n.stride >> 1), n.image));
    put_command(
        rdram, cell,
        dl::set_tile({.format = dl::kImageFormatCi, .size = dl::kImageSize8, .line = line, .tile = dl::kLoadingTile}));
    put_command(rdram, cell, dl::load_sync());
    put_command(rdram, cell,
                dl::load_tile(dl::kLoadingTile, static_cast<uint32_t>(2 * first) & 0xFFE, 0,
                              static_cast<uint32_t>(2 * last) & 0xFFE, rows));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(
        rdram, cell,
        dl::set_tile({.format = dl::kImageFormatCi, .size = dl::kImageSize4, .line = line, .tile = dl::kRenderTile}));
    put_command(rdram, cell,
                dl::set_tile_size(dl::kRenderTile, static_cast<uint32_t>(4 * first) & 0xFFC, 0,
                                  4 * (static_cast<uint32_t>(last) & 0x3FF), rows));
    put_command(rdram, cell, dl::triangles({2 * k + 2, 2 * k + 3, 2 * k + 1}, {2 * k + 2, 2 * k + 1, 2 * k}));
}

} // namespace brx::front_end
