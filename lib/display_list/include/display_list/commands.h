// The command encoding of the graphics microcode's display lists: the
// command bytes, the places G_MOVEWORD and G_MOVEMEM write, and the words of
// the commands. It is the console's encoding, not the game's: the game's
// frame code builds its lists with it and the tests' display-list checker
// reads lists with it, so writer and reader share one description.
#pragma once

#include <array>
#include <cstdint>

namespace display_list {

inline constexpr uint32_t kCommandBytes = 8;
inline constexpr uint32_t kVertexBytes = 16;
inline constexpr uint32_t kMatrixBytes = 64;

// Command bytes: bits 24..31 of a command's first word.
enum Op : uint32_t {
    kSpNoop = 0x00,
    kMatrix = 0x01,
    kMoveMem = 0x03,
    kVertex = 0x04,
    kDisplayList = 0x06,
    kTri2 = 0xB1,
    kModifyVertex = 0xB2,
    kRdpHalf2 = 0xB3,
    kRdpHalf1 = 0xB4,
    kClearGeometry = 0xB6,
    kSetGeometry = 0xB7,
    kEndList = 0xB8,
    kOtherModeL = 0xB9,
    kOtherModeH = 0xBA,
    kTexture = 0xBB,
    kMoveWord = 0xBC,
    kPopMatrix = 0xBD,
    kCullList = 0xBE,
    kTri1 = 0xBF,
    kRdpNoop = 0xC0,
    kTexRect = 0xE4,
    kTexRectFlip = 0xE5,
    kLoadSync = 0xE6,
    kPipeSync = 0xE7,
    kTileSync = 0xE8,
    kFullSync = 0xE9,
    kSetKeyGb = 0xEA,
    kSetKeyR = 0xEB,
    kSetConvert = 0xEC,
    kSetScissor = 0xED,
    kSetPrimDepth = 0xEE,
    kRdpOtherMode = 0xEF,
    kLoadTlut = 0xF0,
    kSetTileSize = 0xF2,
    kLoadBlock = 0xF3,
    kLoadTile = 0xF4,
    kSetTile = 0xF5,
    kFillRect = 0xF6,
    kFillColour = 0xF7,
    kFogColour = 0xF8,
    kBlendColour = 0xF9,
    kPrimColour = 0xFA,
    kEnvColour = 0xFB,
    kCombine = 0xFC,
    kTextureImage = 0xFD,
    kDepthImage = 0xFE,
    kColourImage = 0xFF,
};

constexpr Op op_of(uint32_t w0) {
    return static_cast<Op>(w0 >> 24);
}
// A command's first word with no fields set.
constexpr uint32_t command(Op op) {
    return static_cast<uint32_t>(op) << 24;
}

// Both words of a command, as the list holds them.
struct CommandWords {
    uint32_t w0 = 0;
    uint32_t w1 = 0;
    bool operator==(const CommandWords&) const = default;
};

// `value` cut to `width` bits and put at bit `shift`.
template <typename T>
constexpr uint32_t field(T value, uint32_t shift, uint32_t width) {
    return (static_cast<uint32_t>(value) & ((1u << width) - 1)) << shift;
}

// The commands without arguments.
constexpr CommandWords pipe_sync() {
    return {command(kPipeSync), 0};
}
constexpr CommandWords load_sync() {
    return {command(kLoadSync), 0};
}
constexpr CommandWords tile_sync() {
    return {command(kTileSync), 0};
}
constexpr CommandWords full_sync() {
    return {command(kFullSync), 0};
}
constexpr CommandWords end_list() {
    return {command(kEndList), 0};
}

// A segmented address: segment number in bits 24..27, offset below.
constexpr uint32_t segmented(uint32_t segment, uint32_t offset) {
    return (segment << 24) | offset;
}

// ---- G_MOVEWORD and G_MOVEMEM ------------------------------------------------------

// G_MOVEWORD places: the segment table (offset 4 x segment) and the
// perspective normalisation.
inline constexpr uint32_t kMoveWordSegment = 0x06;
inline constexpr uint32_t kMoveWordPerspNorm = 0x0E;

constexpr uint32_t move_word(uint32_t index, uint32_t offset) {
    return command(kMoveWord) | (offset << 8) | index;
}
constexpr uint32_t set_segment(uint32_t segment) {
    return move_word(kMoveWordSegment, 4 * segment);
}

// G_MOVEMEM places of the four 16-byte pieces of a forced matrix, in the
// order the pieces are sent.
inline constexpr uint32_t kMatrixPieceIndex[4] = {0x9E, 0x98, 0x9A, 0x9C};
inline constexpr uint32_t kMatrixPieceBytes = 16;

constexpr uint32_t move_mem(uint32_t index, uint32_t length) {
    return command(kMoveMem) | (index << 16) | length;
}

// ---- Vertices and lists ------------------------------------------------------------

// G_VTX of `count` vertices (at most 64) into the buffer from slot `first`:
// the slot byte 2 x first, then count and byte length - 1.
constexpr uint32_t vertex_load(int32_t first, int32_t count) {
    const uint32_t slot = (static_cast<uint32_t>(2 * first) & 0xFF) << 16;
    const uint32_t size =
        ((static_cast<uint32_t>(count) << 10) | static_cast<uint32_t>(count * static_cast<int32_t>(kVertexBytes) - 1)) &
        0xFFFF;
    return command(kVertex) | slot | size;
}
constexpr uint32_t vertex_slot_byte(uint32_t w0) {
    return (w0 >> 16) & 0xFF;
}
constexpr uint32_t vertex_count(uint32_t w0) {
    return (w0 >> 10) & 0x3F;
}
constexpr uint32_t vertex_length(uint32_t w0) {
    return (w0 & 0x3FF) + 1;
}

// G_DL: a call returns at the callee's end, a branch does not.
inline constexpr uint32_t kDisplayListCall = 0;
inline constexpr uint32_t kDisplayListBranch = 1;
constexpr uint32_t display_list_call() {
    return command(kDisplayList) | (kDisplayListCall << 16);
}
constexpr CommandWords call_list(uint32_t address) {
    return {display_list_call(), address};
}
constexpr CommandWords branch_list(uint32_t address) {
    return {command(kDisplayList) | (kDisplayListBranch << 16), address};
}

// G_TRI1 and G_TRI2: each triangle as its three slots times 2, one byte each.
constexpr uint32_t triangle_slots(uint32_t a, uint32_t b, uint32_t c) {
    return field(2 * a, 16, 8) | field(2 * b, 8, 8) | field(2 * c, 0, 8);
}
constexpr CommandWords triangle(uint32_t a, uint32_t b, uint32_t c) {
    return {command(kTri1), triangle_slots(a, b, c)};
}
constexpr CommandWords triangles(std::array<uint32_t, 3> first, std::array<uint32_t, 3> second) {
    return {command(kTri2) | triangle_slots(first[0], first[1], first[2]),
            triangle_slots(second[0], second[1], second[2])};
}

// G_MODIFYVTX: one word of a loaded vertex, by its place in the vertex.
inline constexpr uint32_t kVertexColour = 0x10;
inline constexpr uint32_t kVertexTexture = 0x14;  // S high, T low, s10.5
inline constexpr uint32_t kVertexScreenXy = 0x18; // x high, y low, 10.2
inline constexpr uint32_t kVertexScreenZ = 0x1C;
constexpr CommandWords modify_vertex(uint32_t slot, uint32_t place, uint32_t value) {
    return {command(kModifyVertex) | field(place, 16, 8) | field(2 * slot, 0, 16), value};
}
// Two 16-bit values in one word, the first high.
constexpr uint32_t half_words(int32_t high, int32_t low) {
    return field(high, 16, 16) | field(low, 0, 16);
}

// G_SETGEOMETRYMODE / G_CLEARGEOMETRYMODE with the bits in the second word.
inline constexpr uint32_t kGeometryZBuffer = 0x1;
inline constexpr uint32_t kGeometryShade = 0x4;
inline constexpr uint32_t kGeometrySmoothShading = 0x200;
inline constexpr uint32_t kGeometryCullFront = 0x1000;
inline constexpr uint32_t kGeometryCullBack = 0x2000;
inline constexpr uint32_t kGeometryFog = 0x10000;
inline constexpr uint32_t kGeometryLighting = 0x20000;
constexpr CommandWords set_geometry_mode(uint32_t bits) {
    return {command(kSetGeometry), bits};
}
constexpr CommandWords clear_geometry_mode(uint32_t bits) {
    return {command(kClearGeometry), bits};
}

// ---- Render state ------------------------------------------------------------------

// G_SETOTHERMODE_H / _L: the field of `length` bits at bit `shift`.
constexpr uint32_t other_mode_h(uint32_t shift, uint32_t length) {
    return command(kOtherModeH) | (shift << 8) | length;
}
constexpr uint32_t other_mode_l(uint32_t shift, uint32_t length) {
    return command(kOtherModeL) | (shift << 8) | length;
}

// Image format and texel size codes of G_SETCIMG, G_SETTIMG and G_SETTILE.
inline constexpr uint32_t kImageFormatRgba = 0;
inline constexpr uint32_t kImageFormatYuv = 1;
inline constexpr uint32_t kImageFormatCi = 2;
inline constexpr uint32_t kImageFormatIa = 3;
inline constexpr uint32_t kImageFormatI = 4;
inline constexpr uint32_t kImageSize4 = 0;
inline constexpr uint32_t kImageSize8 = 1;
inline constexpr uint32_t kImageSize16 = 2;
inline constexpr uint32_t kImageSize32 = 3;

// G_SETCIMG: the width in pixels.
constexpr uint32_t colour_image(uint32_t format, uint32_t size, uint32_t width) {
    return command(kColourImage) | (format << 21) | (size << 19) | (width - 1);
}

// G_SETPRIMCOLOR and G_SETENVCOLOR take a colour as one word.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return field(r, 24, 8) | field(g, 16, 8) | field(b, 8, 8) | field(a, 0, 8);
}
constexpr CommandWords primitive_colour(uint32_t colour, uint32_t min_level = 0, uint32_t lod_fraction = 0) {
    return {command(kPrimColour) | field(min_level, 8, 5) | field(lod_fraction, 0, 8), colour};
}
constexpr CommandWords environment_colour(uint32_t colour) {
    return {command(kEnvColour), colour};
}

// G_SETCOMBINE: per cycle (a - b) x c + d for colour and for alpha. Inputs
// by number; every slot has a zero of its own, the default of each field.
inline constexpr uint32_t kInputCombined = 0;
inline constexpr uint32_t kInputTexel0 = 1;
inline constexpr uint32_t kInputTexel1 = 2;
inline constexpr uint32_t kInputPrimitive = 3;
inline constexpr uint32_t kInputShade = 4;
inline constexpr uint32_t kInputEnvironment = 5;
inline constexpr uint32_t kInputPrimitiveAlpha = 10; // colour c only
inline constexpr uint32_t kInputShadeAlpha = 11;     // colour c only
inline constexpr uint32_t kZeroA = 15;
inline constexpr uint32_t kZeroB = 15;
inline constexpr uint32_t kZeroC = 31;
inline constexpr uint32_t kZeroD = 7;
inline constexpr uint32_t kZeroAlpha = 7;
struct CombineCycle {
    uint32_t a = kZeroA, b = kZeroB, c = kZeroC, d = kZeroD;
    uint32_t alpha_a = kZeroAlpha, alpha_b = kZeroAlpha, alpha_c = kZeroAlpha, alpha_d = kZeroAlpha;
};
constexpr CommandWords combine(const CombineCycle& first, const CombineCycle& second) {
    return {command(kCombine) | field(first.a, 20, 4) | field(first.c, 15, 5) | field(first.alpha_a, 12, 3) |
                field(first.alpha_c, 9, 3) | field(second.a, 5, 4) | field(second.c, 0, 5),
            field(first.b, 28, 4) | field(second.b, 24, 4) | field(second.alpha_a, 21, 3) |
                field(second.alpha_c, 18, 3) | field(first.d, 15, 3) | field(first.alpha_b, 12, 3) |
                field(first.alpha_d, 9, 3) | field(second.d, 6, 3) | field(second.alpha_b, 3, 3) |
                field(second.alpha_d, 0, 3)};
}
// One-cycle drawing: the same formula in both cycles.
constexpr CommandWords combine(const CombineCycle& both) {
    return combine(both, both);
}

// G_SETSCISSOR in 10.2 screen coordinates; mode 0 draws every line.
inline constexpr uint32_t kScissorAllLines = 0;
inline constexpr uint32_t kScissorEvenLines = 2;
inline constexpr uint32_t kScissorOddLines = 3;
constexpr CommandWords scissor(uint32_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    return {command(kSetScissor) | field(ulx, 12, 12) | field(uly, 0, 12),
            field(mode, 24, 2) | field(lrx, 12, 12) | field(lry, 0, 12)};
}

// ---- Textures ----------------------------------------------------------------------

// A whole pixel or texel in the 10.2 fixed point of the 12-bit fields.
constexpr uint32_t fixed_10_2(int32_t whole) {
    return field(static_cast<uint32_t>(whole) << 2, 0, 12);
}

// G_SETTIMG: the image the loads read, `width` texels a row.
constexpr CommandWords texture_image(uint32_t format, uint32_t size, uint32_t width, uint32_t address) {
    return {command(kTextureImage) | field(format, 21, 3) | field(size, 19, 2) | field(width - 1, 0, 12), address};
}

// G_SETTILE: a tile's format, row length in 64-bit words, texture-memory
// address in 64-bit words, and per axis its wrap, mask and shift.
inline constexpr uint32_t kTileWrap = 0;
inline constexpr uint32_t kTileMirror = 1;
inline constexpr uint32_t kTileClamp = 2;
inline constexpr uint32_t kLoadingTile = 7;
inline constexpr uint32_t kRenderTile = 0;
inline constexpr uint32_t kPaletteWord = 256; // the upper half, where palettes load
struct TileAxis {
    uint32_t mode = kTileWrap;
    uint32_t mask = 0;
    uint32_t shift = 0;
};
struct Tile {
    uint32_t format = 0, size = 0;
    uint32_t line = 0, tmem = 0;
    uint32_t tile = 0, palette = 0;
    TileAxis s = {}, t = {};
};
constexpr CommandWords set_tile(const Tile& t) {
    return {command(kSetTile) | field(t.format, 21, 3) | field(t.size, 19, 2) | field(t.line, 9, 9) |
                field(t.tmem, 0, 9),
            field(t.tile, 24, 3) | field(t.palette, 20, 4) | field(t.t.mode, 18, 2) | field(t.t.mask, 14, 4) |
                field(t.t.shift, 10, 4) | field(t.s.mode, 8, 2) | field(t.s.mask, 4, 4) | field(t.s.shift, 0, 4)};
}

// G_LOADTILE and G_SETTILESIZE: a tile's texels from (uls, ult) to (lrs, lrt)
// in 10.2.
constexpr CommandWords tile_rectangle(Op op, uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return {command(op) | field(uls, 12, 12) | field(ult, 0, 12),
            field(tile, 24, 3) | field(lrs, 12, 12) | field(lrt, 0, 12)};
}
constexpr CommandWords load_tile(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return tile_rectangle(kLoadTile, tile, uls, ult, lrs, lrt);
}
constexpr CommandWords set_tile_size(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return tile_rectangle(kSetTileSize, tile, uls, ult, lrs, lrt);
}

// G_LOADBLOCK: texels uls..lrs of the image (whole texels) in one run, the
// row counter advancing by dxt (1.11) per 64-bit word.
constexpr CommandWords load_block(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt) {
    return {command(kLoadBlock) | field(uls, 12, 12) | field(ult, 0, 12),
            field(tile, 24, 3) | field(lrs, 12, 12) | field(dxt, 0, 12)};
}

// G_LOADTLUT: `colours` palette entries from the image to the tile's place.
constexpr CommandWords load_tlut(uint32_t tile, uint32_t colours) {
    return tile_rectangle(kLoadTlut, tile, 0, 0, fixed_10_2(static_cast<int32_t>(colours) - 1), 0);
}

// G_TEXRECT and the two RDP halves that carry its texture coordinates:
// corners in 10.2, S and T in s10.5, steps per pixel in s5.10.
inline constexpr int32_t kOneTexelPerPixel = 0x0400;
struct TextureRectangle {
    int32_t ulx = 0, uly = 0, lrx = 0, lry = 0;
    uint32_t tile = kRenderTile;
    int32_t s = 0, t = 0;
    int32_t dsdx = kOneTexelPerPixel, dtdy = kOneTexelPerPixel;
};
constexpr std::array<CommandWords, 3> texture_rectangle(const TextureRectangle& r) {
    return {{{command(kTexRect) | field(r.lrx, 12, 12) | field(r.lry, 0, 12),
              field(r.tile, 24, 3) | field(r.ulx, 12, 12) | field(r.uly, 0, 12)},
             {command(kRdpHalf1), half_words(r.s, r.t)},
             {command(kRdpHalf2), half_words(r.dsdx, r.dtdy)}}};
}

// G_FILLRECT's first word (the lower right corner) and second word (the upper
// left), whole pixels in the 10.2 fixed point of the command.
constexpr uint32_t fill_rectangle(uint32_t right, uint32_t bottom) {
    return command(kFillRect) | (right << 14) | (bottom << 2);
}
constexpr uint32_t rectangle_corner(uint32_t x, uint32_t y) {
    return (x << 14) | (y << 2);
}

// ---- S2DEX objects and backgrounds --------------------------------------------------

// Command bytes of the sprite microcodes, in S2DEX and S2DEX2 numbering.
inline constexpr uint32_t kS2dexScaledBackground = 0x01;
inline constexpr uint32_t kS2dexCopyBackground = 0x02;
inline constexpr uint32_t kS2dexObjectLoad = 0xC1;
inline constexpr uint32_t kS2dex2ScaledBackground = 0x09;
inline constexpr uint32_t kS2dex2CopyBackground = 0x0A;
inline constexpr uint32_t kS2dex2ObjectLoad = 0x05;

// A background record at a segmented address.
constexpr CommandWords background(uint32_t op, uint32_t address) {
    return {op << 24, address};
}
// An object texture load of the record's `bytes` (1 to 256) at the address.
constexpr CommandWords object_load(uint32_t op, uint32_t address, uint32_t bytes = 24) {
    return {(op << 24) | field(bytes - 1, 0, 8), address};
}

// The background record: positions 10.5, sizes and frame edges 10.2, scales
// 5.10 (the copy background reads tmem_height as its strip's rows, 10.2).
struct Background {
    uint32_t src_x = 0, src_width = 0;
    int32_t dst_x = 0;
    uint32_t dst_width = 0;
    uint32_t src_y = 0, src_height = 0;
    int32_t dst_y = 0;
    uint32_t dst_height = 0;
    uint32_t image = 0;
    uint32_t load_mode = 0, format = 0, size = 0, palette = 0, flip = 0;
    uint32_t scale_x = 1024; // tmem width for the copy background (not read)
    uint32_t scale_y = 1024; // tmem height for the copy background
    int32_t origin_y = 0;
};
inline constexpr uint32_t kBackgroundWords = 10;
constexpr std::array<uint32_t, kBackgroundWords> background_words(const Background& b) {
    return {half_words(static_cast<int32_t>(b.src_x), static_cast<int32_t>(b.src_width)),
            half_words(b.dst_x, static_cast<int32_t>(b.dst_width)),
            half_words(static_cast<int32_t>(b.src_y), static_cast<int32_t>(b.src_height)),
            half_words(b.dst_y, static_cast<int32_t>(b.dst_height)),
            b.image,
            field(b.load_mode, 16, 16) | field(b.format, 8, 8) | field(b.size, 0, 8),
            half_words(static_cast<int32_t>(b.palette), static_cast<int32_t>(b.flip)),
            half_words(static_cast<int32_t>(b.scale_x), static_cast<int32_t>(b.scale_y)),
            static_cast<uint32_t>(b.origin_y),
            0};
}

// The object texture record; `type`'s low six bits pick the load.
inline constexpr uint32_t kObjectLoadPalette = 0x30;
inline constexpr uint32_t kObjectLoadBlock = 0x33;
inline constexpr uint32_t kObjectLoadTile = 0x34;
struct ObjectTexture {
    uint32_t type = kObjectLoadBlock;
    uint32_t image = 0;
    uint32_t tmem = 0, width = 0, line = 0, status_id = 0;
    uint32_t flag = 0, mask = 0;
};
inline constexpr uint32_t kObjectTextureWords = 6;
constexpr std::array<uint32_t, kObjectTextureWords> object_texture_words(const ObjectTexture& o) {
    return {o.type,
            o.image,
            half_words(static_cast<int32_t>(o.tmem), static_cast<int32_t>(o.width)),
            half_words(static_cast<int32_t>(o.line), static_cast<int32_t>(o.status_id)),
            o.flag,
            o.mask};
}

} // namespace display_list
