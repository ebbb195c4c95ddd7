/*
 * Models the part of the N64 graphics pipeline that the tests look at. run() decodes a display
 * list and hands each command to step(), which either stores state or acts on it. Loads copy
 * texels from RDRAM into the 4 KiB of texture memory (TMEM), rectangles sample them onto a canvas,
 * and vertex commands fill slots that triangles are then recorded from. Order matters: a command
 * sees just the image, tile, segment and mode state set before it. Whatever the model does not
 * cover or the test did not allow ends the run with an error text.
 */
#include "testsupport/rdp_model.h"

#include <algorithm>
#include <cstdio>

#include "testsupport/hex.h"
#include "xlate/rdram.h"

namespace xlate::test {

namespace {

constexpr uint32_t kKseg0 = 0x80000000;
// TMEM addresses and tile line lengths are counted in 64-bit words.
constexpr uint32_t kWordBytes = 8;
constexpr uint32_t kSlots = 128;
// Other mode, high word: the palette look-up (bits 14..15) and the cycle
// type (bits 20..21; 2 copy, 3 fill).
constexpr uint32_t kLookUpShift = 14;
constexpr uint32_t kCycleShift = 20;
// Top byte of the raw command that replaces all 24 bits of the high other-mode word at once,
// unlike OtherModeRecord, which changes a bit field.
constexpr uint32_t kRdpOtherModeByte = 0xEF;

uint32_t physical_of(uint32_t address) {
    // Strips the segment bits from KSEG0 and KSEG1 addresses, so 0x80001000 and 0xA0001000 both
    // give 0x1000. Other addresses pass through unchanged.
    return address >= kKseg0 && address < 0xC0000000u ? address & 0x1FFFFFFFu : address;
}

// Bytes of `texels` texels of a size code: half a byte, one, two or four.
uint32_t texel_bytes(uint32_t texels, uint32_t size) {
    // Doubling per size step and then halving avoids fractions: 3 texels of size 2 give 12 >> 1 =
    // 6 bytes. An odd count of 4-bit texels rounds down.
    return (texels << size) >> 1;
}

std::string slots_text(const std::array<uint32_t, 3>& s) {
    return "(" + std::to_string(s[0]) + ", " + std::to_string(s[1]) + ", " + std::to_string(s[2]) + ")";
}

} // namespace

// Prints one text line per row for comparing in tests: the low byte of the texel last drawn at
// each pixel in hex, or a dot where nothing was drawn.
std::string TexelCanvas::texel_rows(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
    std::string out;
    for (uint32_t row = y; row < y + height; row++) {
        for (uint32_t column = x; column < x + width; column++) {
            const CanvasPixel& p = at(column, row);
            char cell[4] = " .";
            if (p.count != 0) {
                std::snprintf(cell, sizeof cell, "%02X", p.texel & 0xFF);
            }
            out += std::string(column == x ? "" : " ") + cell;
        }
        out += "\n";
    }
    return out;
}

RdpModel::RdpModel(const uint8_t* rdram, std::vector<RdramSpan> readable)
    : rdram_(rdram), readable_(std::move(readable)) {}

uint16_t RdpModel::palette_colour(uint32_t index) const {
    // load_tlut stores each colour four times in a word of its own; the first copy is read here,
    // high byte first. The mask keeps the index within 256 entries.
    const uint32_t at = (kPaletteWord + (index & 0xFF)) * kWordBytes;
    return static_cast<uint16_t>(tmem_[at] << 8 | tmem_[at + 1]);
}

// Stops at the first command that fails and names its address. A decoding error is returned after
// the commands decoded so far have run. Nothing is reset here, so state carries over into the next
// run.
RdpRun RdpModel::run(std::span<const DisplayCommand> commands) {
    const DecodedList decoded = decode_commands(commands);
    for (const DecodedCommand& c : decoded.commands) {
        std::string error;
        if (!step(c, error)) {
            return {"command at " + hex(c.address, 6) + " (" + text(c.record) + "): " + error};
        }
    }
    return {decoded.error};
}

// State records are just stored, while loads, rectangles and vertex commands can fail and set the
// error. A record of a kind not listed here passes without effect.
bool RdpModel::step(const DecodedCommand& c, std::string& error) {
    const CommandRecord& r = c.record;
    if (const auto* image = std::get_if<TextureImageRecord>(&r)) {
        image_ = *image;
    } else if (const auto* tile = std::get_if<TileRecord>(&r)) {
        // A tile's descriptor and its size come from separate commands and are kept apart, so
        // setting one leaves the other as it was.
        tiles_[tile->tile].tile = *tile;
    } else if (const auto* size = std::get_if<TileSizeRecord>(&r)) {
        tiles_[size->tile].size = *size;
    } else if (const auto* block = std::get_if<LoadBlockRecord>(&r)) {
        return load_block(*block, error);
    } else if (const auto* load = std::get_if<LoadTileRecord>(&r)) {
        return load_tile(*load, error);
    } else if (const auto* tlut = std::get_if<LoadTlutRecord>(&r)) {
        return load_tlut(*tlut, error);
    } else if (const auto* rectangle = std::get_if<TextureRectangleRecord>(&r)) {
        return texture_rectangle(*rectangle, error);
    } else if (const auto* scissor = std::get_if<ScissorRecord>(&r)) {
        scissor_ = *scissor;
    } else if (const auto* primitive = std::get_if<PrimitiveColourRecord>(&r)) {
        primitive_ = primitive->rgba;
    } else if (const auto* environment = std::get_if<EnvironmentColourRecord>(&r)) {
        environment_ = environment->rgba;
    } else if (const auto* mode = std::get_if<OtherModeRecord>(&r)) {
        other_mode(*mode);
    } else if (const auto* segment = std::get_if<SegmentRecord>(&r)) {
        segments_[segment->segment] = segment->address;
    } else if (const auto* vertices = std::get_if<VertexLoadRecord>(&r)) {
        return vertex_load(*vertices, error);
    } else if (const auto* change = std::get_if<ModifyVertexRecord>(&r)) {
        return modify_vertex(*change, error);
    } else if (const auto* faces = std::get_if<TrianglesRecord>(&r)) {
        return triangles(*faces, error);
    } else if (const auto* other = std::get_if<OtherCommandRecord>(&r)) {
        if ((other->w0 >> 24) == kRdpOtherModeByte) {
            other_high_ = other->w0 & 0xFFFFFF;
        }
    }
    return true;
}

// ---- Memory -----------------------------------------------------------------------

uint32_t RdpModel::physical(uint32_t segmented) const {
    // Bits 24..27 pick the segment and the low 24 bits are the offset: with segment 6 at 0x200000,
    // 0x06001000 becomes 0x201000. The sum wraps at 24 bits.
    return (segments_[(segmented >> 24) & 0x0F] + (segmented & 0x00FFFFFF)) & 0x00FFFFFF;
}

bool RdpModel::readable(uint32_t physical, uint32_t bytes) const {
    for (const RdramSpan& span : readable_) {
        const uint64_t start = physical_of(span.start);
        // The range must fit inside a single span; one that runs from a span into its neighbour is
        // refused. The sum is done in 64 bits so that it cannot wrap round to a small number.
        if (physical >= start && uint64_t{physical} + bytes <= start + span.bytes) {
            return true;
        }
    }
    return false;
}

uint8_t RdpModel::rdram_byte(uint32_t physical) const {
    return rd_u8(rdram_, kKseg0 | physical);
}

// Texels uls..lrs in one run of 64-bit words; the row counter grows by dxt
// a word, and the words of odd rows go in with their halves swapped.
bool RdpModel::load_block(const LoadBlockRecord& b, std::string& error) {
    if (image_.size == 3) {
        error = "32-bit texture loads are outside this model";
        return false;
    }
    // Both ends are included, hence the + 1.
    const uint32_t bytes = texel_bytes(b.lrs - b.uls + 1, image_.size);
    // A partial last word counts as a whole one: 20 bytes take 3 words.
    const uint32_t words = (bytes + kWordBytes - 1) / kWordBytes;
    const uint32_t dest = tiles_[b.tile].tile.tmem * kWordBytes;
    const uint32_t src = physical(image_.address) + texel_bytes(b.ult * image_.width + b.uls, image_.size);
    // The checks come before the copy, so a refused block leaves TMEM as it was.
    if (dest + words * kWordBytes > kTmemBytes) {
        error = "block load of " + std::to_string(words) + " words at TMEM word " + std::to_string(dest / 8) +
                " runs past the 4 KiB of texture memory";
        return false;
    }
    if (!readable(src, bytes)) {
        error =
            "block load reads " + std::to_string(bytes) + " bytes at " + hex(src) + ", outside the RDRAM the test gave";
        return false;
    }
    for (uint32_t k = 0; k < words; k++) {
        // dxt is a fraction with 11 bits, so the shift gives the row of word k. With dxt 1024 a
        // row has two words: words 0 and 1 are row 0, words 2 and 3 are row 1 and swapped.
        const uint32_t swap = ((k * b.dxt) >> 11) % 2 != 0 ? 4 : 0;
        for (uint32_t j = 0; j < kWordBytes; j++) {
            // XOR with 4 exchanges the two 32-bit halves: byte 0 goes to place 4 and byte 4 to
            // place 0.
            tmem_[dest + k * kWordBytes + (j ^ swap)] = rdram_byte(src + k * kWordBytes + j);
        }
    }
    return true;
}

// Rows ult..lrt of the image, each at the tile's line stride; odd rows swapped.
bool RdpModel::load_tile(const LoadTileRecord& l, std::string& error) {
    // Tile corners carry two fraction bits, which are dropped to get whole texels. The lower right
    // corner is part of the tile.
    const uint32_t s0 = l.uls >> 2, t0 = l.ult >> 2, s1 = l.lrs >> 2, t1 = l.lrt >> 2;
    // The widths below are unsigned, so reversed corners would wrap to huge counts.
    if (s1 < s0 || t1 < t0) {
        error = "tile load with its lower right above or left of its upper left";
        return false;
    }
    if (image_.size == 3) {
        error = "32-bit texture loads are outside this model";
        return false;
    }
    const TileRecord& tile = tiles_[l.tile].tile;
    const uint32_t row_bytes = texel_bytes(s1 - s0 + 1, image_.size);
    const uint32_t row_words = (row_bytes + kWordBytes - 1) / kWordBytes;
    for (uint32_t row = t0; row <= t1; row++) {
        // TMEM rows count from the tile's first row, while the image offset below uses the row's
        // number in the image.
        const uint32_t dest = tile.tmem * kWordBytes + (row - t0) * tile.line * kWordBytes;
        const uint32_t src = physical(image_.address) + texel_bytes(row * image_.width + s0, image_.size);
        // Checked row by row, so when a later row fails, the earlier ones are already in TMEM.
        if (dest + row_words * kWordBytes > kTmemBytes) {
            error = "tile load of row " + std::to_string(row) + " to TMEM byte " + std::to_string(dest) +
                    " runs past the 4 KiB of texture memory";
            return false;
        }
        if (!readable(src, row_bytes)) {
            error =
                "tile load reads row " + std::to_string(row) + " at " + hex(src) + ", outside the RDRAM the test gave";
            return false;
        }
        // Odd and even are relative to the tile's first row, as in sample(), which sees
        // coordinates relative to the tile.
        const uint32_t swap = (row - t0) % 2 != 0 ? 4 : 0;
        for (uint32_t j = 0; j < row_words * kWordBytes; j++) {
            tmem_[dest + (j ^ swap)] = rdram_byte(src + j);
        }
    }
    return true;
}

// Each 16-bit colour fills one 64-bit word of the upper half, four times.
bool RdpModel::load_tlut(const LoadTlutRecord& l, std::string& error) {
    const uint32_t word = tiles_[l.tile].tile.tmem;
    // Both first and last are included; each entry is two bytes in RDRAM and eight in TMEM.
    const uint32_t count = l.last - l.first + 1;
    const uint32_t src = physical(image_.address) + 2 * l.first;
    if (word < kPaletteWord) {
        error = "palette load to TMEM word " + std::to_string(word) + ", below the upper half that palettes take";
        return false;
    }
    if ((word + count) * kWordBytes > kTmemBytes) {
        error = "palette load of " + std::to_string(count) + " colours at TMEM word " + std::to_string(word) +
                " runs past the 4 KiB of texture memory";
        return false;
    }
    if (!readable(src, 2 * count)) {
        error = "palette load reads " + std::to_string(2 * count) + " bytes at " + hex(src) +
                ", outside the RDRAM the test gave";
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        for (uint32_t copy = 0; copy < 4; copy++) {
            tmem_[(word + i) * kWordBytes + 2 * copy] = rdram_byte(src + 2 * i);
            tmem_[(word + i) * kWordBytes + 2 * copy + 1] = rdram_byte(src + 2 * i + 1);
        }
    }
    return true;
}

// ---- Drawing ----------------------------------------------------------------------

void RdpModel::other_mode(const OtherModeRecord& m) {
    // Only the high word steers this model, so changes to the low word are dropped.
    if (!m.high) {
        return;
    }
    // Shifting a 32-bit value by 32 is undefined, so a full-length field gets its own mask. Length
    // 2 at shift 20 gives 0x300000, which replaces the cycle type and keeps the rest. The value
    // already has its bits in place.
    const uint32_t mask = (m.length >= 32 ? 0xFFFFFFFFu : (1u << m.length) - 1) << m.shift;
    other_high_ = (other_high_ & ~mask) | (m.value & mask);
}

// A 10.5 coordinate to a texel of the tile: shifted, made relative to the
// tile's upper left, clamped (when asked, or when there is no mask), then
// mirrored and masked.
int32_t RdpModel::texel_coordinate(int32_t coordinate, uint32_t low, uint32_t high, uint32_t mode, uint32_t mask,
                                   uint32_t shift) const {
    int32_t c = coordinate;
    if (shift != 0) {
        // Shifts 1 to 10 divide, while 11 and up multiply: 15 doubles the coordinate and 11
        // multiplies it by 32.
        c = shift <= 10 ? c >> shift : c * (1 << (16 - shift));
    }
    // The corner has two fraction bits and the coordinate five, so the corner is scaled by 8
    // first. Coordinate 100 with low 4 gives (100 - 32) >> 5 = 2. The shift rounds towards minus
    // infinity, so points just before the tile become -1 and not 0.
    int32_t texel = (c - static_cast<int32_t>(low) * 8) >> 5;
    if ((mode & 2) != 0 || mask == 0) {
        // The last texel counts as inside: low 0 and high 28 clamp to 0..7.
        texel = std::clamp(texel, 0, static_cast<int32_t>(high >> 2) - static_cast<int32_t>(low >> 2));
    }
    if (mask != 0) {
        // The bit above the mask tells whether this repeat of the texture is an odd one, which
        // runs backwards. With mask 3, texel 9 is the second of a mirrored repeat: ~9 & 7 gives 6.
        if ((mode & 1) != 0 && ((texel >> mask) & 1) != 0) {
            texel = ~texel;
        }
        texel &= (1 << mask) - 1;
    }
    return texel;
}

bool RdpModel::sample(const TileState& tile, int32_t s, int32_t t, CanvasPixel& pixel, std::string& error) const {
    const TileRecord& d = tile.tile;
    if (d.size > 1) {
        error = "texture rectangle on a tile of " + std::to_string(4 << d.size) +
                "-bit texels; the model draws 4-bit and 8-bit ones";
        return false;
    }
    const int32_t si = texel_coordinate(s, tile.size.uls, tile.size.lrs, d.cms, d.masks, d.shifts);
    const int32_t ti = texel_coordinate(t, tile.size.ult, tile.size.lrt, d.cmt, d.maskt, d.shiftt);
    const bool look_up = ((other_high_ >> kLookUpShift) & 3) != 0;
    // Byte address of the texel; two 4-bit texels share a byte, so their column is halved.
    uint32_t at = d.tmem * kWordBytes + static_cast<uint32_t>(ti) * d.line * kWordBytes +
                  (d.size == 0 ? static_cast<uint32_t>(si) >> 1 : static_cast<uint32_t>(si));
    // Odd rows were stored with their halves swapped by the loads, and the same XOR undoes it.
    if (ti % 2 != 0) {
        at ^= 4;
    }
    // With the look-up on, texels come from the lower half only.
    const uint8_t byte = tmem_[at & (look_up ? 0x7FFu : 0xFFFu)];
    // In a 4-bit pair the even texel is the high half of the byte.
    const uint32_t texel = d.size == 1 ? byte : (si % 2 != 0 ? byte & 0x0F : byte >> 4);
    // Counts every draw on this pixel, so a test can see overlap; the other fields describe the
    // last draw.
    pixel.count++;
    pixel.texel = texel;
    pixel.paletted = look_up;
    // For 4-bit texels the tile's palette number gives the upper index bits: palette 2 and texel 5
    // read entry 0x25. With the look-up off no colour is worked out and it stays 0.
    pixel.colour = look_up ? palette_colour(d.size == 0 ? (d.palette << 4 | texel) : texel) : 0;
    return true;
}

// Pixels whose upper-left corner lies inside the rectangle, the lower and
// right edges excluded, as 1-cycle mode draws them.
bool RdpModel::texture_rectangle(const TextureRectangleRecord& r, std::string& error) {
    if (((other_high_ >> kCycleShift) & 3) >= 2) {
        error = "texture rectangle in copy or fill mode; the model draws in 1-cycle and 2-cycle mode";
        return false;
    }
    const TileState& tile = tiles_[r.tile];
    // Corners have two fraction bits and are rounded up to whole pixels: 4 gives 1 and 5 gives 2.
    // Doing the same to the lower right makes it the first pixel not drawn.
    const int32_t x0 = static_cast<int32_t>((r.ulx + 3) >> 2), x1 = static_cast<int32_t>((r.lrx + 3) >> 2);
    const int32_t y0 = static_cast<int32_t>((r.uly + 3) >> 2), y1 = static_cast<int32_t>((r.lry + 3) >> 2);
    for (int32_t y = y0; y < y1; y++) {
        for (int32_t x = x0; x < x1; x++) {
            // The canvas bounds must hold before canvas_.at() is called below. Pixel numbers are
            // multiplied by 4 to match the scissor's two fraction bits, and its lower right edge
            // is excluded.
            const bool inside =
                x < static_cast<int32_t>(TexelCanvas::kWidth) && y < static_cast<int32_t>(TexelCanvas::kHeight) &&
                4 * x >= static_cast<int32_t>(scissor_.ulx) && 4 * x < static_cast<int32_t>(scissor_.lrx) &&
                4 * y >= static_cast<int32_t>(scissor_.uly) && 4 * y < static_cast<int32_t>(scissor_.lry);
            if (!inside) {
                continue;
            }
            // Steps count from the rectangle's own corner, so pixels cut off by the scissor do not
            // shift the texture.
            const int64_t along_x = x - x0, along_y = y - y0;
            // The step has ten fraction bits and the coordinate five, hence the shift: 1024 moves
            // 32 units, which is one texel per pixel. A flipped rectangle advances s down the
            // screen and t across it.
            const auto s = static_cast<int32_t>(r.s + (((r.flip ? along_y : along_x) * r.dsdx) >> 5));
            const auto t = static_cast<int32_t>(r.t + (((r.flip ? along_x : along_y) * r.dtdy) >> 5));
            if (!sample(tile, s, t, canvas_.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)), error)) {
                return false;
            }
        }
    }
    return true;
}

// ---- Vertices and triangles --------------------------------------------------------

bool RdpModel::vertex_load(const VertexLoadRecord& v, std::string& error) {
    const uint32_t at = physical(v.address);
    if (v.first + v.count > kSlots) {
        error = "vertex load past the " + std::to_string(kSlots) + " slots";
        return false;
    }
    if (!readable(at, 16 * v.count)) {
        error = "vertex load reads " + std::to_string(16 * v.count) + " bytes at " + hex(at) +
                ", outside the RDRAM the test gave";
        return false;
    }
    for (uint32_t i = 0; i < v.count; i++) {
        // A vertex takes 16 bytes: position at 0, 2 and 4, s and t at 8 and 10, colour at 12. The
        // halfword at 6 is not read.
        const uint32_t a = kKseg0 | (at + 16 * i);
        VertexSlot& slot = slots_[v.first + i];
        // The whole slot is replaced, so a screen position left by modify_vertex does not survive
        // a reload.
        slot = {at + 16 * i,           rd_s16(rdram_, a),      rd_s16(rdram_, a + 2), rd_s16(rdram_, a + 4),
                rd_s16(rdram_, a + 8), rd_s16(rdram_, a + 10), rd_u32(rdram_, a + 12)};
        loaded_.set(v.first + i);
    }
    // One past the highest slot filled so far; it never shrinks, and slots below it may still be
    // empty.
    loaded_count_ = std::max(loaded_count_, v.first + v.count);
    return true;
}

bool RdpModel::modify_vertex(const ModifyVertexRecord& m, std::string& error) {
    if (m.slot >= kSlots || !loaded_.test(m.slot)) {
        error = "vertex change on slot " + std::to_string(m.slot) + ", which no vertex load filled";
        return false;
    }
    VertexSlot& slot = slots_[m.slot];
    // Paired values share one word, the first in the upper half, and both are signed: 0xFFFF0002
    // gives -1 and 2.
    const auto high = static_cast<int16_t>(m.value >> 16), low = static_cast<int16_t>(m.value & 0xFFFF);
    // The place selects which part of the vertex changes. Any value other than the three named
    // ones sets the screen depth.
    switch (m.place) {
        case 0x10:
            slot.colour = m.value;
            break;
        case 0x14:
            slot.s = high;
            slot.t = low;
            break;
        case 0x18:
            slot.screen_set = true;
            slot.screen_x = high;
            slot.screen_y = low;
            break;
        default:
            slot.screen_z = m.value;
            break;
    }
    return true;
}

bool RdpModel::triangles(const TrianglesRecord& t, std::string& error) {
    for (const std::array<uint32_t, 3>& slots : t.slots) {
        ModelTriangle triangle{slots, {}};
        for (uint32_t k = 0; k < 3; k++) {
            const uint32_t s = slots[k];
            // Two checks give two messages: after loads into slots 0..3 and 8..11, slot 12 is
            // above everything filled, while slot 5 is a gap that only loaded_ reveals.
            if (s >= loaded_count_) {
                error = "triangle " + slots_text(slots) + " on vertex slot " + std::to_string(s) + ", above the " +
                        std::to_string(loaded_count_) + " slots the vertex loads filled";
                return false;
            }
            if (!loaded_.test(s)) {
                error = "triangle " + slots_text(slots) + " on vertex slot " + std::to_string(s) +
                        ", which no vertex load filled";
                return false;
            }
            // The vertex is copied as it is now, so later loads or changes to the slot do not
            // alter this triangle.
            triangle.vertices[k] = slots_[s];
        }
        // When a later triangle of the same command fails, the ones before it stay recorded.
        triangles_.push_back(triangle);
    }
    return true;
}

} // namespace xlate::test
