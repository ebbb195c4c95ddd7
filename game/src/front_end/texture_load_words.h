// Pieces the texture-load builders and the loaders by key share: the
// "physical" address the builders put into G_SETTIMG and the six-command
// palette load into the upper half of texture memory.
#pragma once

#include <cstdint>

#include "display_list/commands.h"
#include "screen_lists.h"

namespace brx::front_end {

// A KSEG0 address with bit 31 cleared, as the builders form it: the address
// plus 0x80000000.
constexpr uint32_t physical_texture(uint32_t address) {
    return address + 0x80000000u;
}

inline constexpr uint32_t kSmallPalette = 16;
inline constexpr uint32_t kLargePalette = 256;

inline void put_palette_load(uint8_t* rdram, uint32_t cell, uint32_t palette, uint32_t colours) {
    namespace dl = display_list;
    put_command(rdram, cell, dl::texture_image(dl::kImageFormatRgba, dl::kImageSize16, 1, palette));
    put_command(rdram, cell, dl::tile_sync());
    put_command(rdram, cell, dl::set_tile({.tmem = dl::kPaletteWord, .tile = dl::kLoadingTile}));
    put_command(rdram, cell, dl::load_sync());
    put_command(rdram, cell, dl::load_tlut(dl::kLoadingTile, colours));
    put_command(rdram, cell, dl::pipe_sync());
}

} // namespace brx::front_end
