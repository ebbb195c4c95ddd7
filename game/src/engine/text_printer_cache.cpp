// The text printer's cache: boxes keyed by text (or number word), flags,
// length and checksum, created by measuring, allocating, drawing and applying
// the effects; the composed-string slots; the palette list; start and end of
// the text system with its two fonts.
#include <cstdint>
#include <iterator>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/file_table.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/rom_data.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;
namespace dl = display_list;

namespace {

constexpr uint32_t kBoxTableBytes = kTextBoxCount * TextBox::size;
constexpr uint32_t kSlotTableBytes = kStringSlotCount * StringSlot::size;
constexpr uint32_t kNumberBufferBytes = 44;
constexpr uint32_t kPaletteListBytes = 56;

// The table addresses are read from kTextWords on each call, so they are valid only after
// func_8002910C has stored them.
uint32_t boxes(const uint8_t* rdram) {
    return xlate::read(rdram, kTextWords.address, TextWords::boxes);
}
uint32_t slots(const uint8_t* rdram) {
    return xlate::read(rdram, kTextWords.address, TextWords::strings);
}

// Tells texts apart that occupy the same address at different times. Both fields stay 0 for number
// keys.
struct Key {
    uint16_t length = 0;
    uint16_t checksum = 0;
};

Key key_of(const uint8_t* rdram, uint32_t text) {
    Key key;
    // A number key holds the value itself and is not an address, so nothing may be read through
    // it.
    if ((text & kNumberKeyBit) != 0) {
        return key;
    }
    uint32_t sum = 0;
    for (uint32_t i = 0;; i++) {
        const uint8_t b = xlate::rd_u8(rdram, text + i);
        if (b == 0) {
            key.length = static_cast<uint16_t>(i);
            break;
        }
        // Shifting by the position makes the sum depend on the order of the bytes: ab gives 97 +
        // 196 = 293, ba gives 98 + 194 = 292. Length and sum are both cut to 16 bits.
        sum += static_cast<uint32_t>(b) << (i & 7);
    }
    key.checksum = static_cast<uint16_t>(sum);
    return key;
}

// Returns the box that matches in all four fields, else a free one, else 0 when the table is full.
// A free box still has key 0 on return, which is how callers tell it from a match, and it stays
// free until they write the key.
uint32_t find_or_claim(uint8_t* rdram, uint32_t text, uint16_t flags) {
    const Key key = key_of(rdram, text);
    const uint32_t table = boxes(rdram);
    for (uint32_t i = 0; i < kTextBoxCount; i++) {
        const uint32_t b = table + i * TextBox::size;
        if (xlate::read(rdram, b, TextBox::key) == text && xlate::read(rdram, b, TextBox::flags) == flags &&
            xlate::read(rdram, b, TextBox::checksum) == key.checksum &&
            xlate::read(rdram, b, TextBox::length) == key.length) {
            return b;
        }
    }
    // A second pass, because a free box may lie ahead of the match; claiming it in the first pass
    // would cache the same text twice.
    for (uint32_t i = 0; i < kTextBoxCount; i++) {
        const uint32_t b = table + i * TextBox::size;
        if (xlate::read(rdram, b, TextBox::key) == 0) {
            xlate::write(rdram, b, TextBox::length, key.length);
            xlate::write(rdram, b, TextBox::checksum, key.checksum);
            return b;
        }
    }
    return 0;
}

// A zero key_a is what marks a slot as free. The text is emptied as well.
void release_slot(uint8_t* rdram, uint32_t slot) {
    xlate::write(rdram, slot, StringSlot::key_a, 0u);
    xlate::write(rdram, slot, StringSlot::key_b, 0u);
    xlate::wr_u8(rdram, slot + StringSlot::text, 0);
}

// A text anywhere inside a slot releases that slot: its start, not the text's
// address, so that a text at an offset does not clear the next slot's keys.
void free_box(uint8_t* rdram, xlate_context* ctx, uint32_t b) {
    const uint32_t text = xlate::read(rdram, b, TextBox::key);
    // A free box owns no image, so freeing one twice does no harm.
    if (text == 0) {
        return;
    }
    const uint32_t table = slots(rdram);
    // The subtraction is unsigned: an address below the table wraps to a huge value, so one
    // comparison covers both ends.
    if (text - table < kSlotTableBytes) {
        // Divides down to the slot's start: an offset of two slots and 5 bytes gives slot 2.
        release_slot(rdram, table + (text - table) / StringSlot::size * StringSlot::size);
    }
    call(func_800008FC, rdram, ctx, xlate::read(rdram, b, TextBox::image));
    xlate::write(rdram, b, TextBox::key, 0u);
}

// Works like find_or_claim: a match on both keys first, then any free slot, and 0 when all are
// taken. It writes nothing, so the caller has to look at key_a to see which it got.
uint32_t find_slot(const uint8_t* rdram, uint32_t a, uint32_t b) {
    const uint32_t table = slots(rdram);
    for (uint32_t i = 0; i < kStringSlotCount; i++) {
        const uint32_t s = table + i * StringSlot::size;
        if (xlate::read(rdram, s, StringSlot::key_a) == a && xlate::read(rdram, s, StringSlot::key_b) == b) {
            return s;
        }
    }
    for (uint32_t i = 0; i < kStringSlotCount; i++) {
        const uint32_t s = table + i * StringSlot::size;
        if (xlate::read(rdram, s, StringSlot::key_a) == 0) {
            return s;
        }
    }
    return 0;
}

// For the start-up code only, as it hands on func_8002910C's name with the size.
uint32_t allocate_or_exit(uint8_t* rdram, xlate_context* ctx, uint32_t size) {
    return block_or_exit(call(func_800007F4, rdram, ctx, size), "func_8002910C", size);
}

} // namespace

// Refreshes length and checksum from the text the record points to now; key and flags stay as they
// are.
extern "C" void func_80027740(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const Key key = key_of(rdram, xlate::read(rdram, record, TextBox::key));
    xlate::write(rdram, record, TextBox::length, key.length);
    xlate::write(rdram, record, TextBox::checksum, key.checksum);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027740, 0x5C, func_80027740);

// A returned box may be free, with key 0 but length and checksum already filled in. The caller has
// to write the key and flags to keep it.
extern "C" void func_80028D40(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(find_or_claim(rdram, arg(ctx, 0), static_cast<uint16_t>(arg(ctx, 1))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80028D40, 0x150, func_80028D40);

// A text address of 0 names no text: no box.
extern "C" void func_80028E90(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t key = arg(ctx, 0);
    const uint16_t flags = static_cast<uint16_t>(arg(ctx, 1));
    const uint32_t b = key == 0 ? 0 : find_or_claim(rdram, key, flags);
    // No box at all, or one already drawn: either is returned as it stands, without drawing again.
    if (b == 0 || xlate::read(rdram, b, TextBox::key) != 0) {
        ctx->r2 = xlate::n64_reg(b);
        return;
    }
    // The number buffer lies above the first 0x18 bytes of the frame, its 44 bytes rounded up to
    // 48 to keep the stack aligned to 16.
    const StackFrame stack(ctx, 0x18 + ((kNumberBufferBytes + 15) & ~15u));
    const uint32_t buffer = stack.at(0x18);
    const bool number = (key & kNumberKeyBit) != 0;
    if (number) {
        call(func_8002849C, rdram, ctx, buffer, key & 0xFFFFF, flags);
    }
    // Measuring and drawing take their text from the key, so for a number it points to the stack
    // buffer for the time being.
    xlate::write(rdram, b, TextBox::key, number ? buffer : key);
    xlate::write(rdram, b, TextBox::flags, flags);
    call(func_8002779C, rdram, ctx, b, flags);
    const uint32_t bytes = xlate::read(rdram, b, TextBox::image_bytes);
    const uint32_t image = call(func_800007F4, rdram, ctx, bytes);
    if (image == 0) {
        // Gives the box back: with key 0 it is free for the next text.
        xlate::write(rdram, b, TextBox::key, 0u);
        xlate::write(rdram, b, TextBox::image, 0u);
        ctx->r2 = 0;
        return;
    }
    xlate::write(rdram, b, TextBox::image, image);
    // The drawer ORs its ink into the image, so this call on the whole block has to come before
    // it.
    call(func_800120C0, rdram, ctx, image, bytes);
    call(func_80027F00, rdram, ctx, b, flags);
    if (number) {
        // The number word must be back before returning: the buffer goes away with the frame, and
        // later look-ups compare against the word.
        xlate::write(rdram, b, TextBox::key, key);
    }
    // The order of the effects matters. Slanting moves the drawn pixels before others are added
    // around them. Filling comes before the outline, because it takes only empty pixels and the
    // outline would already have put 1 into the gaps.
    if ((flags & static_cast<uint16_t>(TextFlags::slant)) != 0) {
        call(func_8002891C, rdram, ctx, b, flags);
    }
    if ((flags & static_cast<uint16_t>(TextFlags::bold)) != 0) {
        call(func_80028B1C, rdram, ctx, b);
    }
    if ((flags & static_cast<uint16_t>(TextFlags::fill)) != 0) {
        call(func_800287EC, rdram, ctx, b);
    }
    if ((flags & static_cast<uint16_t>(TextFlags::outline)) != 0) {
        call(func_80028BF8, rdram, ctx, b);
    }
    ctx->r2 = xlate::n64_reg(b);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80028E90, 0x13C, func_80028E90);

extern "C" void func_80028FCC(uint8_t* rdram, xlate_context* ctx) {
    free_box(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80028FCC, 0x64, func_80028FCC);

// A text address of 0 frees nothing.
extern "C" void func_80029030(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t key = arg(ctx, 0);
    if (key == 0) {
        return;
    }
    // The text must still read as it did when its box was made, or the checksum will not match. If
    // there is no match this yields a free box, which free_box leaves alone because its key is 0.
    const uint32_t b = find_or_claim(rdram, key, static_cast<uint16_t>(arg(ctx, 1)));
    if (b != 0) {
        free_box(rdram, ctx, b);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029030, 0x40, func_80029030);

// The argument points to a word holding the write position of a command list. Seven commands go
// there and the position moves on by 56 bytes, so the caller must have that much room.
extern "C" void func_80029070(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pointer = arg(ctx, 0);
    const uint32_t p = xlate::rd_u32(rdram, pointer);
    const dl::CommandWords commands[] = {
        dl::call_list(rom::kTextPaletteSetup.address & 0x1FFFFFFF),
        dl::texture_image(dl::kImageFormatRgba, dl::kImageSize16, 1, rom::kTextPalette.address),
        dl::tile_sync(),
        dl::set_tile({.tmem = dl::kPaletteWord, .tile = dl::kLoadingTile}),
        dl::load_sync(),
        dl::load_tlut(dl::kLoadingTile, 16),
        dl::pipe_sync(),
    };
    // The position is moved by the constant, so it has to equal the size of the commands written.
    static_assert(sizeof(commands) == kPaletteListBytes);
    for (uint32_t i = 0; i < std::size(commands); i++) {
        xlate::wr_u32(rdram, p + dl::kCommandBytes * i, commands[i].w0);
        xlate::wr_u32(rdram, p + dl::kCommandBytes * i + 4, commands[i].w1);
    }
    xlate::wr_u32(rdram, pointer, p + kPaletteListBytes);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029070, 0x9C, func_80029070);

// Sets up the text system: both tables first, then the two fonts, then all keys cleared. It has to
// run before any other function that uses boxes, slots or fonts.
extern "C" void func_8002910C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t info = stack.at(0x10);
    xlate::write(rdram, kTextWords.address, TextWords::boxes, allocate_or_exit(rdram, ctx, kBoxTableBytes));
    xlate::write(rdram, kTextWords.address, TextWords::strings, allocate_or_exit(rdram, ctx, kSlotTableBytes));
    for (const uint32_t id : {1u, 2u}) {
        // The file's record has to be fetched first, as its unpacked size decides how large the
        // font's block is. File 1 is the small font, file 2 the large one.
        call(func_80004D24, rdram, ctx, info, id);
        const uint32_t font = allocate_or_exit(rdram, ctx, xlate::read(rdram, info, FileInfo::unpacked_size));
        if (id == 1) {
            xlate::write(rdram, kTextWords.address, TextWords::small_font, font);
        } else {
            xlate::write(rdram, kTextWords.address, TextWords::large_font, font);
        }
        call(func_80004DDC, rdram, ctx, info, id, font);
    }
    // Clearing the key is enough to make a box free; the other fields are written before a claimed
    // box is used.
    for (uint32_t i = 0; i < kTextBoxCount; i++) {
        xlate::write(rdram, boxes(rdram) + i * TextBox::size, TextBox::key, 0u);
    }
    for (uint32_t i = 0; i < kStringSlotCount; i++) {
        xlate::write(rdram, slots(rdram) + i * StringSlot::size, StringSlot::key_a, 0u);
        xlate::write(rdram, slots(rdram) + i * StringSlot::size, StringSlot::key_b, 0u);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002910C, 0x140, func_8002910C);

// Boxes go first, because free_box reads both tables and may write to a slot; the tables go last.
// kTextWords keeps the old addresses, so func_8002910C must run again before text is used.
extern "C" void func_8002924C(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t i = 0; i < kTextBoxCount; i++) {
        free_box(rdram, ctx, boxes(rdram) + i * TextBox::size);
    }
    call(func_800008FC, rdram, ctx, xlate::read(rdram, kTextWords.address, TextWords::small_font));
    call(func_800008FC, rdram, ctx, xlate::read(rdram, kTextWords.address, TextWords::large_font));
    call(func_800008FC, rdram, ctx, slots(rdram));
    call(func_800008FC, rdram, ctx, boxes(rdram));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002924C, 0x90, func_8002924C);

// Only looks: a free slot comes back unclaimed, and the next call may return the same one.
extern "C" void func_800273A4(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(find_slot(rdram, arg(ctx, 0), arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800273A4, 0xC0, func_800273A4);

extern "C" void func_80027464(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t a = arg(ctx, 0), b = arg(ctx, 1);
    // Zero keys are refused, since a zero key_a means a free slot.
    const uint32_t s = a == 0 || b == 0 ? 0 : find_slot(rdram, a, b);
    // A free slot is claimed with empty text. A slot found by its keys keeps its text, so the
    // caller can reuse what was composed earlier.
    if (s != 0 && xlate::read(rdram, s, StringSlot::key_a) == 0) {
        xlate::write(rdram, s, StringSlot::key_a, a);
        xlate::write(rdram, s, StringSlot::key_b, b);
        xlate::wr_u8(rdram, s + StringSlot::text, 0);
    }
    ctx->r2 = xlate::n64_reg(s);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027464, 0x6C, func_80027464);

// Releases only the slot. A box whose key points into it keeps its image until it is freed itself.
extern "C" void func_800274D0(uint8_t* rdram, xlate_context* ctx) {
    release_slot(rdram, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800274D0, 0x10, func_800274D0);

extern "C" void func_800274E0(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800274E0, 0x8, func_800274E0);
