// The text printer's glyphs and layout: character look-up in the fonts' lists,
// the token walk that measuring, drawing and the position query share, and
// the drawing of glyphs and icons into a 4-bit text image. Every pixel write
// is kept inside the image the measurement sized.
#include <algorithm>
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/rom_data.h"
#include "text_printer_walk.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

// A list without its terminator in reach ends here rather than running on.
constexpr uint32_t kListLimit = 0x1000;
// Both the pen step after an icon and the number of columns draw_icon paints.
constexpr uint32_t kIconAdvance = 20;
constexpr uint32_t kIconRows = 14;

bool has(uint32_t flags, TextFlags f) {
    return (flags & static_cast<uint32_t>(f)) != 0;
}

// The result 0 is ambiguous: it is the position of the first character and also the answer for a
// character not in the list, which is therefore drawn as glyph 0.
uint32_t single_position(const uint8_t* rdram, uint8_t c, uint32_t flags) {
    const uint32_t list =
        has(flags, TextFlags::large_font) ? rom::kLargeCharacters.address : rom::kSmallCharacters.address;
    for (uint32_t i = 0; i < kListLimit; i++) {
        const uint8_t b = xlate::rd_u8(rdram, list + i);
        if (b == 0) {
            return 0;
        }
        if (b == c) {
            return i;
        }
    }
    return 0;
}

// Index of the pair in a two-byte list, or -1.
int32_t pair_index(const uint8_t* rdram, uint32_t list, uint32_t p) {
    const uint8_t c0 = xlate::rd_u8(rdram, p);
    const uint8_t c1 = xlate::rd_u8(rdram, p + 1);
    // The limit and the result count pairs, not bytes. The second byte is compared only where the
    // first matches, and a zero first byte ends the list.
    for (uint32_t k = 0; k < kListLimit; k++) {
        const uint8_t b0 = xlate::rd_u8(rdram, list + 2 * k);
        if (b0 == 0) {
            return -1;
        }
        if (b0 == c0 && xlate::rd_u8(rdram, list + 2 * k + 1) == c1) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

uint32_t pair_list(uint32_t flags) {
    return has(flags, TextFlags::large_font) ? rom::kLargePairs.address : rom::kSmallPairs.address;
}

// Maps the current colour letter to a palette index. Letters are matched in upper case only, and
// all others, including the W that draw_text starts with, give 15. That matters to the bold and
// fill effects, which react only to pixels of 15.
uint8_t colour_index(const uint8_t* rdram) {
    switch (xlate::read(rdram, kTextWords.address, TextWords::colour)) {
        case 'G':
            return 11;
        case 'B':
            return 14;
        case 'R':
            return 7;
        case 'Y':
            return 8;
        default:
            return 15;
    }
}

// Clips first, while the coordinates are still signed, so mirrored text running past the left edge
// is dropped. Ink is ORed in, so the image must start out zero and overlapping inks merge: 8 over
// 7 gives 15.
void or_pixel(uint8_t* rdram, const TextCanvas& canvas, int32_t px, int32_t py, uint8_t value) {
    if (px < 0 || py < 0 || static_cast<uint32_t>(px) >= canvas.width || static_cast<uint32_t>(py) >= canvas.rows) {
        return;
    }
    // Two pixels share a byte. With width 48, pixel (5, 2) lands at byte 48 + 2 = 50, in the low
    // half because 5 is odd.
    const uint32_t at = canvas.image + (static_cast<uint32_t>(py) * canvas.width) / 2 + static_cast<uint32_t>(px) / 2;
    const uint8_t nibble = px % 2 != 0 ? value : static_cast<uint8_t>(value << 4);
    xlate::wr_u8(rdram, at, xlate::rd_u8(rdram, at) | nibble);
}

} // namespace

namespace brx::engine {

// Turns the character at p into the address of its glyph record. Bytes below 0x80 are looked up
// alone and higher ones with the byte after them, but both positions index the same font, so the
// single and pair lists have to stay in the same order. The font addresses in kTextWords must be
// set beforehand.
uint32_t glyph_record(const uint8_t* rdram, uint32_t p, uint32_t flags) {
    const bool large = has(flags, TextFlags::large_font);
    const uint8_t c = xlate::rd_u8(rdram, p);
    uint32_t g = 0;
    if (c < 0x80) {
        g = single_position(rdram, c, flags);
    } else {
        const int32_t k = pair_index(rdram, pair_list(flags), p);
        // An unknown pair gets a fallback record outside the loaded font, unlike an unknown single
        // character, which falls back to glyph 0.
        if (k < 0) {
            return large ? rom::kLargeFallbackGlyph.address : rom::kSmallFallbackGlyph.address;
        }
        g = static_cast<uint32_t>(k);
    }
    const uint32_t font = large ? xlate::read(rdram, kTextWords.address, TextWords::large_font)
                                : xlate::read(rdram, kTextWords.address, TextWords::small_font);
    return font + (large ? LargeGlyph::size : SmallGlyph::size) * g;
}

// Gives the pen advance of the character at p, and must agree with what draw_glyph returns or the
// measured image will not fit the drawn text.
int32_t measure_width(const uint8_t* rdram, uint32_t p, uint32_t flags) {
    const bool large = has(flags, TextFlags::large_font);
    if (has(flags, TextFlags::fixed_pitch)) {
        return large ? 24 : 14;
    }
    const uint32_t rec = glyph_record(rdram, p, flags);
    if (large) {
        return xlate::read(rdram, rec, LargeGlyph::end_column) - xlate::read(rdram, rec, LargeGlyph::first_column) + 1;
    }
    // First column in the high half, end column in the low half. For 0x2B that is 2 and 11:
    // draw_glyph paints columns 2 to 10, nine in all, and the advance of 10 leaves one blank. An
    // end before the first marks a blank glyph, 4 pixels wide.
    const uint8_t columns = xlate::read(rdram, rec, SmallGlyph::columns);
    const int32_t first = columns >> 4, end = columns & 15;
    return end < first ? 4 : end - first + 1;
}

// Reads one digit in base 36, either case: '7' is 7, 'k' is 20, 'Z' is 35. Any other byte counts
// as 0, so a bad argument moves the pen by nothing.
uint8_t base36_value(uint8_t c) {
    if (c >= '0' && c <= '9') {
        return static_cast<uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<uint8_t>(c - 'A' + 10);
    }
    return 0;
}

// Reads one token at p and leaves it to the caller to step by its length. visible belongs to the
// caller: it starts as the opposite of marked, is changed here only by the markers, and has to be
// passed back in for the next token. Hidden text is still split into tokens, so the second byte of
// a pair is not mistaken for a marker.
TextToken next_text_token(const uint8_t* rdram, uint32_t p, bool marked, bool& visible) {
    const uint8_t c = xlate::rd_u8(rdram, p);
    const auto pair = [&](TextTokenKind kind) {
        const uint8_t second = xlate::rd_u8(rdram, p + 1);
        // A pair cut short by the terminator ends the text there.
        if (second == 0) {
            // The length 1 steps over the lone first byte, so p + length is the terminator's
            // address for both kinds of end. func_80028614 depends on that.
            return TextToken{TextTokenKind::end, 1, 0};
        }
        return TextToken{kind, 2, second};
    };
    switch (c) {
        case 0:
            return {TextTokenKind::end, 0, 0};
        case '\n':
            return {TextTokenKind::line_feed, 1, 0};
        case '#':
            return pair(TextTokenKind::advance);
        case '$':
            return pair(TextTokenKind::icon);
        case '@':
            return pair(TextTokenKind::colour);
        case '{':
            // Braces set apart text meant for the marked mode. In A{B}C the plain mode shows A and
            // C, the marked mode only B.
            visible = marked;
            return {TextTokenKind::marker, 1, 0};
        case '}':
            visible = !marked;
            return {TextTokenKind::marker, 1, 0};
        case '<':
            // Angle brackets matter only in the marked mode. Text between them is therefore shown
            // in both modes, whereas braced text is left out of the plain one.
            visible = marked ? true : visible;
            return {TextTokenKind::marker, 1, 0};
        case '>':
            visible = marked ? false : visible;
            return {TextTokenKind::marker, 1, 0};
        default:
            break;
    }
    if (c >= 0x80) {
        return pair(TextTokenKind::character);
    }
    return {TextTokenKind::character, 1, c};
}

// Draws one character with its first column at x and returns the advance as a positive number; the
// caller applies the direction. Mirrored glyphs run leftwards from x.
int32_t draw_glyph(uint8_t* rdram, uint32_t p, const TextCanvas& canvas, int32_t x, int32_t y, uint32_t flags) {
    const bool large = has(flags, TextFlags::large_font);
    const bool fixed = has(flags, TextFlags::fixed_pitch);
    const int32_t dir = has(flags, TextFlags::mirrored) ? -1 : 1;
    const uint32_t rec = glyph_record(rdram, p, flags);
    const uint8_t ink = colour_index(rdram);
    if (large) {
        const int32_t first = fixed ? 0 : xlate::read(rdram, rec, LargeGlyph::first_column);
        const int32_t end = fixed ? 23 : xlate::read(rdram, rec, LargeGlyph::end_column);
        for (int32_t r = 0; r < 23; r++) {
            // The 23 rows of three bytes follow a three-byte head. Joined into 24 bits, column 0
            // is the highest bit.
            const uint32_t at = rec + 3 + 3 * static_cast<uint32_t>(r);
            const uint32_t bits = static_cast<uint32_t>(xlate::rd_u8(rdram, at)) << 16 |
                                  static_cast<uint32_t>(xlate::rd_u8(rdram, at + 1)) << 8 | xlate::rd_u8(rdram, at + 2);
            // The limit of 24 keeps 23 - c from going negative when the record's end column is
            // larger.
            for (int32_t c = first; c < end && c < 24; c++) {
                // A clear bit is ink here and in the small font; set bits leave the image alone.
                if ((bits & (1u << (23 - c))) == 0) {
                    // The extra 1 leaves the top row of the 24-row line blank, as a large glyph
                    // has only 23 rows.
                    or_pixel(rdram, canvas, x + dir * (c - first), y + 1 + r, ink);
                }
            }
        }
        return fixed ? 24 : end - first + 1;
    }
    const uint8_t columns = xlate::read(rdram, rec, SmallGlyph::columns);
    // Fixed pitch ignores the record's columns and paints 1 to 14, which is exactly the 14 pixels
    // of its advance.
    const int32_t first = fixed ? 1 : columns >> 4;
    const int32_t end = fixed ? 15 : columns & 15;
    // Blank glyph: nothing to paint, and the same 4 pixels that measure_width counts.
    if (end < first) {
        return 4;
    }
    for (uint32_t r = 0; r < 14; r++) {
        const uint16_t bits = xlate::read(rdram, rec, SmallGlyph::rows, r);
        for (int32_t c = first; c < end; c++) {
            if ((bits & (0x8000u >> c)) == 0) {
                or_pixel(rdram, canvas, x + dir * (c - first), y + static_cast<int32_t>(r), ink);
            }
        }
    }
    // Fixed pitch advances by the 14 pixels the measurement counts.
    return fixed ? 14 : end - first + 1;
}

// Icon pixels are palette indices in their own right, so the current text colour does not affect
// them, and 0 leaves the image as it is.
void draw_icon(uint8_t* rdram, uint8_t ch, const TextCanvas& canvas, int32_t x, int32_t y, uint32_t flags) {
    const int32_t dir = has(flags, TextFlags::mirrored) ? -1 : 1;
    // The character selects an element after the first: '0' takes element 1, 'a' element 11. A
    // byte that is no base 36 digit takes element 1 as well.
    const uint32_t icon = rom::kTextIcons.address + rom::kTextIcons.element_size * (base36_value(ch) + 1u);
    for (uint32_t r = 0; r < kIconRows; r++) {
        for (uint32_t c = 0; c < kIconAdvance; c++) {
            // Rows lie 16 bytes apart, but only the first 10 bytes, 20 pixels, are painted.
            const uint8_t b = xlate::rd_u8(rdram, icon + 16 * r + c / 2);
            const uint8_t v = c % 2 == 0 ? b >> 4 : b & 15;
            if (v != 0) {
                or_pixel(rdram, canvas, x + dir * static_cast<int32_t>(c), y + static_cast<int32_t>(r), v);
            }
        }
    }
}

// Walks the text as draw_text does, but only adds up advances. The width is that of the widest
// line and the height starts at one line, so even empty text has a height. AB, a line feed and C
// in small fixed pitch give 28 by 28.
TextMeasure measure_text(const uint8_t* rdram, uint32_t text, uint32_t flags) {
    const int32_t h = has(flags, TextFlags::large_font) ? 24 : 14;
    const bool marked = has(flags, TextFlags::marked_only);
    bool visible = !marked;
    TextMeasure out{h, 0};
    int32_t x = 0;
    for (uint32_t p = text;;) {
        const TextToken t = next_text_token(rdram, p, marked, visible);
        if (t.kind == TextTokenKind::end) {
            break;
        }
        if (visible) {
            switch (t.kind) {
                case TextTokenKind::line_feed:
                    x = 0;
                    out.height += h;
                    break;
                case TextTokenKind::advance:
                    x += base36_value(t.argument);
                    break;
                case TextTokenKind::icon:
                    x += kIconAdvance;
                    break;
                case TextTokenKind::character:
                    x += measure_width(rdram, p, flags);
                    break;
                default:
                    break;
            }
        }
        // Taken after each token, not at line feeds, so that the last line counts too.
        out.width = std::max(out.width, x);
        p += t.length;
    }
    return out;
}

// Uses the token walk of measure_text, so both must be given the same flags for the text to fit
// the canvas. Mirrored text starts at start_x and moves left.
void draw_text(uint8_t* rdram, uint32_t text, const TextCanvas& canvas, int32_t start_x, uint32_t flags) {
    const int32_t h = has(flags, TextFlags::large_font) ? 24 : 14;
    const bool marked = has(flags, TextFlags::marked_only);
    const bool upward = has(flags, TextFlags::upward);
    const int32_t dir = has(flags, TextFlags::mirrored) ? -1 : 1;
    bool visible = !marked;
    // The colour is a shared word, not a local: each call starts in the default ink, and the last
    // colour set stays behind for later readers such as func_80027A28.
    xlate::write(rdram, kTextWords.address, TextWords::colour, static_cast<uint8_t>('W'));
    int32_t x = start_x;
    // Upward lines start on the bottom line of the measured image.
    int32_t y = upward ? static_cast<int32_t>(canvas.rows) - 1 - h : 0;
    for (uint32_t p = text;;) {
        const TextToken t = next_text_token(rdram, p, marked, visible);
        if (t.kind == TextTokenKind::end) {
            break;
        }
        if (visible) {
            switch (t.kind) {
                case TextTokenKind::line_feed:
                    x = start_x;
                    // Two small lines measure 28 and get 29 rows. Upward, the first line is drawn
                    // at 29 - 1 - 14 = 14 and the second at 0.
                    y += upward ? -h : h;
                    break;
                case TextTokenKind::advance:
                    x += dir * base36_value(t.argument);
                    break;
                case TextTokenKind::icon:
                    draw_icon(rdram, t.argument, canvas, x, y, flags);
                    x += dir * static_cast<int32_t>(kIconAdvance);
                    break;
                // Reached only while visible, so a colour code inside hidden text changes nothing.
                case TextTokenKind::colour:
                    xlate::write(rdram, kTextWords.address, TextWords::colour, t.argument);
                    break;
                case TextTokenKind::character:
                    x += dir * draw_glyph(rdram, p, canvas, x, y, flags);
                    break;
                default:
                    break;
            }
        }
        p += t.length;
    }
}

} // namespace brx::engine

extern "C" void func_80027060(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(single_position(rdram, static_cast<uint8_t>(arg(ctx, 0)), arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027060, 0x64, func_80027060);

// Returns a byte offset into the list, twice the pair's index, or -1 when the pair is absent.
extern "C" void func_800274E8(uint8_t* rdram, xlate_context* ctx) {
    const int32_t k = pair_index(rdram, pair_list(arg(ctx, 1)), arg(ctx, 0));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(k < 0 ? -1 : 2 * k));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800274E8, 0x68, func_800274E8);

// Searches only the small list and returns the pair's address there, with 0 for an absent pair.
extern "C" void func_80027550(uint8_t* rdram, xlate_context* ctx) {
    const int32_t k = pair_index(rdram, rom::kSmallPairs.address, arg(ctx, 0));
    ctx->r2 = xlate::n64_reg(k < 0 ? 0 : rom::kSmallPairs.address + 2 * static_cast<uint32_t>(k));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027550, 0x34, func_80027550);

// Rewrites single-byte text as the matching two-byte characters. It stops at the terminator or
// after count characters, at most 255, so dst needs up to 2 * count + 1 bytes. The result is the
// address of the new terminator, where a further call can append.
extern "C" void func_800270C4(uint8_t* rdram, xlate_context* ctx) {
    uint32_t dst = arg(ctx, 0);
    uint32_t src = arg(ctx, 1);
    const uint32_t count = arg(ctx, 2) & 0xFF;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t c = xlate::rd_u8(rdram, src++);
        if (c == 0) {
            break;
        }
        // The position from the single list is used directly in the pair list, which works because
        // both follow the glyph order. A character not listed becomes the first pair.
        const uint32_t pair = rom::kSmallPairs.address + 2 * single_position(rdram, c, 0);
        xlate::wr_u8(rdram, dst++, xlate::rd_u8(rdram, pair));
        xlate::wr_u8(rdram, dst++, xlate::rd_u8(rdram, pair + 1));
    }
    xlate::wr_u8(rdram, dst, 0);
    ctx->r2 = xlate::n64_reg(dst);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800270C4, 0xB4, func_800270C4);

extern "C" void func_80027584(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(glyph_record(rdram, arg(ctx, 0), arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027584, 0xAC, func_80027584);

extern "C" void func_80027630(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(measure_width(rdram, arg(ctx, 0), arg(ctx, 1))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027630, 0xA4, func_80027630);

// Called on its own the drawer has no image height; rows are not bounded.
extern "C" void func_80027AF4(uint8_t* rdram, xlate_context* ctx) {
    // The width comes from the first stack word, cut to 16 bits. Columns beyond it are still
    // clipped, so a glyph cannot spill into the next row.
    const TextCanvas canvas{arg(ctx, 1), stack_word(rdram, ctx, 0) & 0xFFFF, 0xFFFF};
    const int32_t advance = draw_glyph(rdram, arg(ctx, 0), canvas, static_cast<int32_t>(arg(ctx, 2)),
                                       static_cast<int32_t>(arg(ctx, 3)), stack_word(rdram, ctx, 1));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(advance));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027AF4, 0x2A8, func_80027AF4);

extern "C" void func_80027DB0(uint8_t* rdram, xlate_context* ctx) {
    const TextCanvas canvas{arg(ctx, 1), stack_word(rdram, ctx, 0) & 0xFFFF, 0xFFFF};
    draw_icon(rdram, static_cast<uint8_t>(arg(ctx, 0)), canvas, static_cast<int32_t>(arg(ctx, 2)),
              static_cast<int32_t>(arg(ctx, 3)), stack_word(rdram, ctx, 1));
    // The advance is positive even for mirrored icons, so the caller has to subtract it in that
    // case.
    ctx->r2 = xlate::n64_reg(kIconAdvance);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027DB0, 0x150, func_80027DB0);

extern "C" void func_80027D9C(uint8_t*, xlate_context* ctx) {
    // Takes a plain element number, without the 1 that draw_icon adds: 1 here is the icon for '0'.
    ctx->r2 = xlate::n64_reg(rom::kTextIcons.address + rom::kTextIcons.element_size * arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027D9C, 0x14, func_80027D9C);

extern "C" void func_80027A28(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t index = colour_index(rdram);
    // Puts the ink in the half byte of the given column: index 11 gives 11 for an odd column and
    // 176 for an even one.
    ctx->r2 = xlate::n64_reg(arg(ctx, 0) % 2 != 0 ? index : index * 16);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027A28, 0xCC, func_80027A28);

// Measures the text the box's key points to and stores the sizes in the box. It has to run before
// the image is allocated and drawn, with the same flags, as both rely on these fields.
extern "C" void func_8002779C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t box = arg(ctx, 0);
    const uint32_t flags = arg(ctx, 1);
    const TextMeasure m = measure_text(rdram, xlate::read(rdram, box, TextBox::key), flags);
    int32_t w = m.width + 2;
    if (has(flags, TextFlags::slant)) {
        // Room for the rows that func_8002891C shifts right, by up to 5 pixels in large text and 3
        // in small.
        w += has(flags, TextFlags::large_font) ? 16 : 8;
    }
    // Rounds up to the next multiple of 16 above w, so rows are whole bytes: text 30 wide gives w
    // = 32 and a width of 48, text 29 wide gives 31 and 32.
    const uint16_t width = static_cast<uint16_t>((w + 16) & 0xFFF0);
    const uint16_t height = static_cast<uint16_t>(m.height + 1);
    xlate::write(rdram, box, TextBox::height, height);
    xlate::write(rdram, box, TextBox::text_width, static_cast<uint16_t>(m.width + 1));
    xlate::write(rdram, box, TextBox::width, width);
    // Computed from the 16-bit values just stored, so that the size agrees with what the drawer
    // reads back. A 48 by 15 image takes 360 bytes.
    xlate::write(rdram, box, TextBox::image_bytes, static_cast<uint32_t>(width) * height / 2);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002779C, 0x28C, func_8002779C);

// Needs the box measured and its image address set. Mirrored text starts near the right edge of
// the text, at the measured width plus 1, and runs back towards column 0.
extern "C" void func_80027F00(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t box = arg(ctx, 0);
    const uint32_t flags = arg(ctx, 1);
    const TextCanvas canvas{xlate::read(rdram, box, TextBox::image), xlate::read(rdram, box, TextBox::width),
                            xlate::read(rdram, box, TextBox::height)};
    const int32_t start_x = has(flags, TextFlags::mirrored) ? xlate::read(rdram, box, TextBox::text_width) : 0;
    draw_text(rdram, xlate::read(rdram, box, TextBox::key), canvas, start_x, flags);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027F00, 0x294, func_80027F00);

// Finds the token at byte offset n and returns its advance in the upper 16 bits and its x position
// within the line in the lower 16.
extern "C" void func_80028614(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t flags = arg(ctx, 1);
    const uint32_t n = arg(ctx, 2);
    const bool marked = has(flags, TextFlags::marked_only);
    bool visible = !marked;
    int32_t x = 0;
    uint32_t used = 0;
    for (uint32_t p = arg(ctx, 0);;) {
        const TextToken t = next_text_token(rdram, p, marked, visible);
        // Markers and hidden characters, icons, advances and line feeds keep this 4, whereas
        // measure_text adds nothing for them.
        int32_t advance = 4;
        switch (t.kind) {
            case TextTokenKind::end:
                // The end has no width of its own, so the terminator is measured as a character:
                // glyph 0, or the fixed pitch.
                advance = measure_width(rdram, p + t.length, flags);
                break;
            case TextTokenKind::character:
                advance = visible ? measure_width(rdram, p, flags) : 4;
                break;
            case TextTokenKind::advance:
                advance = visible ? base36_value(t.argument) : 4;
                break;
            case TextTokenKind::icon:
                advance = visible ? static_cast<int32_t>(kIconAdvance) : 4;
                break;
            case TextTokenKind::colour:
                advance = 0;
                break;
            case TextTokenKind::line_feed:
                if (visible) {
                    advance = 0;
                    // x is reset before the offset is tested, so asking for a visible line feed
                    // itself gives position 0 and advance 0.
                    x = 0;
                }
                break;
            case TextTokenKind::marker:
                break;
        }
        // Tested before stepping, so n = 0 gives the first token at x = 0. An offset inside a
        // two-byte token gives the token after it, and one past the text gives the end.
        if (used >= n || t.kind == TextTokenKind::end) {
            ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(advance) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
            return;
        }
        used += t.length;
        x += advance;
        p += t.length;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80028614, 0x1D8, func_80028614);
