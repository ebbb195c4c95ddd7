// The command encoding of the graphics microcode's display lists: the
// command bytes, the places G_MOVEWORD and G_MOVEMEM write, and the words of
// the commands. It is the console's encoding, not the game's: the game's
// frame code builds its lists with it and the tests' display-list checker
// reads lists with it, so writer and reader share one description.
#pragma once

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

// ---- Render state ------------------------------------------------------------------

// G_SETOTHERMODE_H / _L: the field of `length` bits at bit `shift`.
constexpr uint32_t other_mode_h(uint32_t shift, uint32_t length) {
    return command(kOtherModeH) | (shift << 8) | length;
}
constexpr uint32_t other_mode_l(uint32_t shift, uint32_t length) {
    return command(kOtherModeL) | (shift << 8) | length;
}

// G_SETCIMG: image format and texel size codes, and the width in pixels.
inline constexpr uint32_t kImageFormatRgba = 0;
inline constexpr uint32_t kImageSize16 = 2;
constexpr uint32_t colour_image(uint32_t format, uint32_t size, uint32_t width) {
    return command(kColourImage) | (format << 21) | (size << 19) | (width - 1);
}

// G_FILLRECT's first word (the lower right corner) and second word (the upper
// left), whole pixels in the 10.2 fixed point of the command.
constexpr uint32_t fill_rectangle(uint32_t right, uint32_t bottom) {
    return command(kFillRect) | (right << 14) | (bottom << 2);
}
constexpr uint32_t rectangle_corner(uint32_t x, uint32_t y) {
    return (x << 14) | (y << 2);
}

} // namespace display_list
