// Pieces the front end's image routines share: the "physical" address the
// builders put into G_SETTIMG, the six-command palette load into the upper
// half of texture memory, and the combine modes of 2D drawing.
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

// Textured pictures and texts: (environment - texel 0) x primitive + texel 0,
// alpha texel 0 x primitive alpha; the mode restored after a solid draw.
inline constexpr display_list::CommandWords kTexturedCombine =
    display_list::combine({.a = display_list::kInputEnvironment,
                           .b = display_list::kInputTexel0,
                           .c = display_list::kInputPrimitive,
                           .d = display_list::kInputTexel0,
                           .alpha_a = display_list::kInputTexel0,
                           .alpha_c = display_list::kInputPrimitive});
// Solid lines: the primitive colour and alpha.
inline constexpr display_list::CommandWords kSolidCombine =
    display_list::combine({.d = display_list::kInputPrimitive, .alpha_d = display_list::kInputPrimitive});

// G_SETOTHERMODE_H: the texture look-up through RGBA16 palettes.
inline constexpr display_list::CommandWords kRgba16Lookup = {display_list::other_mode_h(14, 2), 2u << 14};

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
