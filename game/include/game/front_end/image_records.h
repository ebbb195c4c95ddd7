// The images the front end's loaders find by cache key: a paletted image
// file (header, palette and texels in one file of the ROM file table) and
// the picture records of the overlay's data, which name a raw 4-bit texel
// file drawn with the fixed IA16 picture palette.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Field;

// Offsets from the start of the file as the image cache holds it; the
// texels follow the stored palette entries without padding between rows.
struct PalettedImage {
    static constexpr uint32_t size = 0x10;          // the header; the palette starts here
    static constexpr Field<uint16_t, 0x04> width{}; // also the row stride
    static constexpr Field<uint16_t, 0x06> height{};
    static constexpr Field<uint8_t, 0x08> bits{}; // 8: CI8 and 256 colours, else CI4 and 16
    static constexpr Field<uint16_t, 0x0A> entries{};
};
inline constexpr uint8_t kLargeTexelBits = 8;
inline constexpr uint32_t kPaletteEntryBytes = 2;

struct PictureRecord {
    static constexpr uint32_t size = 8;
    static constexpr Field<uint16_t, 0x0> key{};   // a raw 4-bit texel file
    static constexpr Field<uint16_t, 0x4> width{}; // also the row stride
    static constexpr Field<uint16_t, 0x6> height{};
};
inline constexpr uint32_t kPictureBits = 4;

} // namespace brx::front_end
