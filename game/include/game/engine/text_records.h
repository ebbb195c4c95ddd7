// The text printer's records: cached text images, composed strings, the
// glyph records of the two fonts and the text-system words of the BSS.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

using xlate::ArrayField;
using xlate::Field;

enum class TextFlags : uint16_t {
    slant = 0x0001,
    fill = 0x0002,
    bold = 0x0004,
    outline = 0x0008,
    mirrored = 0x0010,
    upward = 0x0020,
    marked_only = 0x0040,
    fixed_pitch = 0x0080,
    large_font = 0x0100,
    number_format = 0xF000,
};
// A text key with this bit is a number word (value in bits 0..19).
inline constexpr uint32_t kNumberKeyBit = 0x40000000;

// One cached text image (4 bits per pixel, width / 2 bytes per row).
struct TextBox {
    static constexpr uint32_t size = 24;
    static constexpr Field<uint32_t, 0x00> key{}; // 0 = free
    static constexpr Field<uint32_t, 0x04> image{};
    static constexpr Field<uint32_t, 0x08> image_bytes{};
    static constexpr Field<uint16_t, 0x0C> width{};
    static constexpr Field<uint16_t, 0x0E> height{};
    static constexpr Field<uint16_t, 0x10> text_width{}; // measured width + 1
    static constexpr Field<uint16_t, 0x12> flags{};      // TextFlags
    static constexpr Field<uint16_t, 0x14> length{};
    static constexpr Field<uint16_t, 0x16> checksum{};
};
inline constexpr uint32_t kTextBoxCount = 128;

// One composed string.
struct StringSlot {
    static constexpr uint32_t size = 136;
    static constexpr uint32_t text = 0x00; // 128 bytes, zero-terminated
    static constexpr uint32_t text_capacity = 128;
    static constexpr Field<uint32_t, 0x80> key_a{}; // 0 = free
    static constexpr Field<uint32_t, 0x84> key_b{};
};
inline constexpr uint32_t kStringSlotCount = 16;

// Glyph of the 14-pixel font: columns, then 14 rows of 16 bits.
struct SmallGlyph {
    static constexpr uint32_t size = 30;
    static constexpr Field<uint8_t, 1> columns{}; // high nibble first, low nibble end
    static constexpr ArrayField<uint16_t, 2, 14> rows{};
};
// Glyph of the 24-pixel font: 23 rows of three bytes from +3.
struct LargeGlyph {
    static constexpr uint32_t size = 72;
    static constexpr Field<uint8_t, 0> first_column{};
    static constexpr Field<uint8_t, 1> end_column{};
    static constexpr ArrayField<uint8_t, 3, 69> rows{};
};

// The text-system words.
struct TextWords {
    static constexpr uint32_t size = 0x18;
    static constexpr Field<uint32_t, 0x00> boxes{};      // 0x80062070, TextBox table
    static constexpr Field<uint32_t, 0x08> strings{};    // StringSlot table
    static constexpr Field<uint32_t, 0x0C> small_font{}; // file 1
    static constexpr Field<uint32_t, 0x10> large_font{}; // file 2
    static constexpr Field<uint8_t, 0x14> colour{};      // current colour letter
};
inline constexpr xlate::Block<TextWords, 0x80062070> kTextWords{};

} // namespace brx::engine
