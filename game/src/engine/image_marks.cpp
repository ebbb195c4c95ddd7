// Marks stamped onto an entity's part images from 1-bit masks in the mark
// colour, and the alternate face copied over the face part's image.
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/hand_over_records.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

// Stamping gives the last palette entry the mark colour and turns the texels under the mask to
// that index, in the image's own memory. func_8000C6A0 picks the masks for three parts of one
// entity, and func_8000C260 stamps each by palette size and image shape. func_8000BA20 overwrites
// the face part's palette and image, so it has to run before the stamping if marks are to show on
// the alternate face. Nothing here saves the former texels, so a mark stays until the image is
// written anew.
constexpr uint16_t kMarkColour = 0xF801;
constexpr uint32_t kMaskRows = 64;
constexpr uint32_t kSmallImageTexels = 2048;
constexpr uint32_t kNarrowImageWidth = 64;
constexpr uint32_t kFacePart = 5, kHeadPart = 4, kBodyPart = 3;
constexpr uint8_t kBodyMaskBit = 0x80;
constexpr uint32_t kFacePaletteDoublewords = 64, kFaceTexelDoublewords = 257;

// The low halfword decides, sign-extended, and the mask wraps it into the tables: with 4 entities
// an argument of -1 gives 3. This is a modulo only while kEntities is a power of two.
uint32_t entity(const xlate_context* ctx) {
    return static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & (kEntities - 1);
}

uint32_t part_record(uint32_t n, uint32_t part) {
    return kEntityRecords.at(n) + ModelRecord::size * part;
}

// Masks are read from the top bit down, and a set bit leaves the texel alone. The word 0x7FFFFFFF
// therefore marks only the first of its 32 texels.
bool unmarked(const uint8_t* rdram, uint32_t mask, uint32_t word, uint32_t bit) {
    return (xlate::rd_u32(rdram, mask + 4 * word) >> (31 - bit) & 1) != 0;
}

// The texels of one image: a write lands only inside its width x height.
struct Texels {
    uint32_t data;
    uint32_t bytes;

    void set_byte(uint8_t* rdram, uint32_t offset) const {
        if (offset < bytes) {
            xlate::wr_u8(rdram, data + offset, 0xFF);
        }
    }
    // Texel x of a row of row_bytes, the first texel of a byte in the high nibble.
    void set_nibble(uint8_t* rdram, uint32_t row, uint32_t row_bytes, uint32_t x) const {
        const uint32_t offset = row * row_bytes + x / 2;
        if (offset < bytes) {
            // The OR makes the texel index 15 whatever it was and keeps its neighbour in the same
            // byte. With 16 bytes a row, row 1 and x 3 give offset 17, low nibble.
            const uint8_t b = xlate::rd_u8(rdram, data + offset);
            xlate::wr_u8(rdram, data + offset, static_cast<uint8_t>(b | ((x & 1) != 0 ? 0x0F : 0xF0)));
        }
    }
};

void stamp_4bit(uint8_t* rdram, const Texels& t, uint32_t mask, uint32_t width, uint32_t texels) {
    // Rows are taken as 32 texels here. An image of 32x64 has 2048 texels and gets the mask once;
    // one of 32x128 also gets it upside down in its lower half, mask row 0 landing on image row
    // 127.
    if (texels <= kSmallImageTexels || width <= kNarrowImageWidth) {
        const bool mirrored = texels > kSmallImageTexels;
        for (uint32_t r = 0; r < kMaskRows; r++) {
            for (uint32_t x = 0; x < 32; x++) {
                if (!unmarked(rdram, mask, r, x)) {
                    t.set_nibble(rdram, r, 16, x);
                    if (mirrored) {
                        t.set_nibble(rdram, 127 - r, 16, x);
                    }
                }
            }
        }
        return;
    }
    // The same 64 mask words now serve as 32 rows of 64 bits, mirrored left to right across rows
    // of 128 texels. Row 1, x 40 reads bit 8 of word 3 and marks texels 40 and 87.
    for (uint32_t r = 0; r < kMaskRows / 2; r++) {
        for (uint32_t x = 0; x < 64; x++) {
            if (!unmarked(rdram, mask, 2 * r + x / 32, x % 32)) {
                t.set_nibble(rdram, r, 64, x);
                t.set_nibble(rdram, r, 64, 127 - x);
            }
        }
    }
}

// The face's blocks come from the heap, 16-byte aligned.
void copy_doublewords(uint8_t* rdram, uint32_t from, uint32_t to, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        xlate::wr_u64(rdram, to + 8 * i, xlate::rd_u64(rdram, from + 8 * i));
    }
}

} // namespace

extern "C" void func_8000C260(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint32_t mask = arg(ctx, 1);
    const uint16_t colour = static_cast<uint16_t>(arg(ctx, 2));
    const uint32_t header = xlate::read(rdram, record, ModelRecord::texels);
    const uint32_t palette = xlate::read(rdram, record, ModelRecord::palette);
    const uint32_t width = xlate::read(rdram, header, StampedImageHeader::width);
    const uint32_t texels = width * xlate::read(rdram, header, StampedImageHeader::height);
    const uint32_t entries = xlate::read(rdram, header, StampedImageHeader::palette_entries);
    const uint32_t data = header + StampedImageHeader::size;
    if (entries == 256) {
        // Index 255 is given up to the marks: a texel that already used it changes colour too. The
        // 4-bit case below does the same with index 15.
        xlate::wr_u16(rdram, palette + 2 * 255, colour);
        const Texels t{data, texels};
        for (uint32_t r = 0; r < kMaskRows; r++) {
            for (uint32_t x = 0; x < 32; x++) {
                if (!unmarked(rdram, mask, r, x)) {
                    t.set_byte(rdram, 32 * r + x);
                }
            }
        }
        return;
    }
    xlate::wr_u16(rdram, palette + 2 * 15, colour);
    // Two texels share a byte, so the bound is half the texel count; the 8-bit case above has one
    // byte for each.
    stamp_4bit(rdram, Texels{data, texels / 2}, mask, width, texels);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000C260, 0x440, func_8000C260);

extern "C" void func_8000C6A0(uint8_t* rdram, xlate_context* ctx) {
    if (xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::marks_off) != 0) {
        return;
    }
    const uint32_t n = entity(ctx);
    const uint32_t masks = rom::kMarkMasks.address;
    constexpr uint32_t kMaskBytes = 4 * kMaskRows;
    call(func_8000C260, rdram, ctx, part_record(n, kFacePart), masks, kMarkColour);
    call(func_8000C260, rdram, ctx, part_record(n, kHeadPart), masks + kMaskBytes, kMarkColour);
    // A mask is 64 words, 256 bytes. The face takes the one at offset 0 and the head the one at
    // 256; the body takes 512, or 768 when the top bit of its code byte is set.
    const bool second = (xlate::read(rdram, kEntityCodes.address, EntityCodes::body_byte[n]) & kBodyMaskBit) != 0;
    call(func_8000C260, rdram, ctx, part_record(n, kBodyPart), masks + kMaskBytes * (second ? 3 : 2), kMarkColour);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000C6A0, 0xD0, func_8000C6A0);

extern "C" void func_8000BA20(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    if (xlate::read(rdram, kEntityCodes.address, EntityCodes::alternate_face[n]) == 0) {
        return;
    }
    const uint32_t face = part_record(n, kFacePart);
    const uint32_t alternate = kAlternateFaces.at(n);
    copy_doublewords(rdram, xlate::read(rdram, alternate, AlternateFace::palette),
                     xlate::read(rdram, face, ModelRecord::palette), kFacePaletteDoublewords);
    // The texels word points at the image header, as func_8000C260 reads it, so the copy of 2056
    // bytes replaces the header along with the texels behind it. Both blocks must be at least as
    // long as the fixed counts.
    copy_doublewords(rdram, xlate::read(rdram, alternate, AlternateFace::texels),
                     xlate::read(rdram, face, ModelRecord::texels), kFaceTexelDoublewords);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BA20, 0x104, func_8000BA20);
