// The renderer's extended display-list commands: a control command in the
// microcode's no-op slot that probes for them and picks an opcode byte for
// them, then commands of that opcode picked by the index in w0 bits 0..23.
// Patched game code, mods and tests write them through these encoders.
#pragma once

#include <array>
#include <cstdint>

#include "display_list/commands.h"

namespace display_list {

// w0 bits 0..23 of the control command.
inline constexpr uint32_t kExtendedMagic = 0x474C49;
// The no-op slot that carries it: F3D numbering (F3D, F3DEX, S2DEX) and
// F3DEX2 numbering (F3DEX2, S2DEX2).
inline constexpr uint32_t kExtendedSlotF3d = 0x00;
inline constexpr uint32_t kExtendedSlotF3dex2 = 0xE0;

// What the control command does with its 28-bit operand.
enum ExtendedControl : uint32_t {
    kExtendedProbe = 0,       // writes the word 1 at the segmented address
    kExtendedSetOpcode = 1,   // the operand's low byte becomes the extended opcode
    kExtendedClearOpcode = 2, // no extended opcode
    kExtendedCall = 3,        // calls the list at the segmented address
    kExtendedBranch = 4,      // branches there
};
constexpr CommandWords extended_control(uint32_t slot, ExtendedControl what, uint32_t operand = 0) {
    return {(slot << 24) | kExtendedMagic, (static_cast<uint32_t>(what) << 28) | field(operand, 0, 28)};
}

// The indices of the extended commands.
enum ExtendedCommand : uint32_t {
    kExtNoop = 0,
    kExtTextureRectangle = 2, // aligned, two more commands
    kExtFillRectangle = 3,    // aligned, one more
    kExtViewport = 4,         // aligned, one more
    kExtScissor = 5,          // aligned, one more
    kExtRectangleAlign = 6,
    kExtViewportAlign = 7,
    kExtScissorAlign = 8,
    kExtGameFramerate = 9,
    kExtVertexTestZ = 10,
    kExtEndVertexTestZ = 11,
    kExtTransformGroup = 12,
    kExtPopTransformGroups = 13,
    kExtDrawFlag0 = 14,
    kExtDrawFlags12 = 15,
    kExtDrawFlag3 = 16,
    kExtForceBranch = 17,
    kExtRenderToRam = 18,
    kExtEditTransformGroup = 19,
    kExtVerticesWithPrevious = 20,
    kExtPushViewport = 21,
    kExtPopViewport = 22,
    kExtPushScissor = 23,
    kExtPopScissor = 24,
    kExtPushOtherMode = 25,
    kExtPopOtherMode = 26,
    kExtPushCombine = 27,
    kExtPopCombine = 28,
    kExtPushProjection = 29,
    kExtPopProjection = 30,
    kExtPushEnvColour = 31,
    kExtPopEnvColour = 32,
    kExtPushBlendColour = 33,
    kExtPopBlendColour = 34,
    kExtPushFogColour = 35,
    kExtPopFogColour = 36,
    kExtPushFillColour = 37,
    kExtPopFillColour = 38,
    kExtPushPrimColour = 39,
    kExtPopPrimColour = 40,
    kExtPushGeometryMode = 41,
    kExtPopGeometryMode = 42,
    kExtDitherNoise = 43,
    kExtExtendedRdram = 44,
    kExtProjectionAdjustment = 45,
    kExtViewAdjustment = 46,
    kExtNearClipping = 47,
    kExtFloatMatrix = 48,
    kExtVertexOverride = 49,
    kExtExtendedCoordinates = 50,
    kExtRectangleFlag = 51,
};
inline constexpr uint32_t kExtendedCommandCount = 52;

// A one-word extended command under the opcode the list chose.
constexpr CommandWords extended(uint32_t opcode, uint32_t index, uint32_t w1 = 0) {
    return {(opcode << 24) | field(index, 0, 24), w1};
}

// Alignment origins in 1/1024 of the colour image's width: 0 the left edge,
// 1024 the right edge; 2048 and above align nothing.
inline constexpr uint32_t kOriginLeftEdge = 0;
inline constexpr uint32_t kOriginRightEdge = 1024;
inline constexpr uint32_t kOriginNone = 2048;

// Four signed 10.2 edges (corners, offsets or bounds) as one command's
// halves: left and top in the first word, right and bottom in the second.
struct Edges {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
constexpr CommandWords edge_words(const Edges& e) {
    return {half_words(e.left, e.top), half_words(e.right, e.bottom)};
}

struct AlignedTextureRectangle {
    Edges corners;
    uint32_t tile = kRenderTile;
    uint32_t origin_left = kOriginNone, origin_right = kOriginNone;
    int32_t s = 0, t = 0;
    int32_t dsdx = kOneTexelPerPixel, dtdy = kOneTexelPerPixel;
    bool flip = false; // also bit 4 of origin_left
};
constexpr std::array<CommandWords, 3> extended_texture_rectangle(uint32_t opcode, const AlignedTextureRectangle& r) {
    return {{extended(opcode, kExtTextureRectangle,
                      field(r.tile, 0, 3) | field(r.origin_left, 3, 12) | field(r.origin_right, 15, 12) |
                          field(r.flip ? 1 : 0, 7, 1)),
             edge_words(r.corners),
             {half_words(r.s, r.t), half_words(r.dsdx, r.dtdy)}}};
}
constexpr std::array<CommandWords, 2> extended_fill_rectangle(uint32_t opcode, uint32_t origin_left,
                                                              uint32_t origin_right, const Edges& corners) {
    return {{extended(opcode, kExtFillRectangle, field(origin_left, 0, 12) | field(origin_right, 12, 12)),
             edge_words(corners)}};
}
constexpr std::array<CommandWords, 2> extended_viewport(uint32_t opcode, uint32_t origin, uint32_t address) {
    return {{extended(opcode, kExtViewport, field(origin, 0, 12)), {0, address}}};
}
constexpr std::array<CommandWords, 2> extended_scissor(uint32_t opcode, uint32_t mode, uint32_t origin_left,
                                                       uint32_t origin_right, const Edges& corners) {
    return {{extended(opcode, kExtScissor, field(mode, 0, 2) | field(origin_left, 2, 12) | field(origin_right, 14, 12)),
             edge_words(corners)}};
}
// The alignment every later rectangle takes, until the next full sync.
constexpr std::array<CommandWords, 2> rectangle_align(uint32_t opcode, uint32_t origin_left, uint32_t origin_right,
                                                      const Edges& offsets) {
    return {{extended(opcode, kExtRectangleAlign, field(origin_left, 0, 12) | field(origin_right, 12, 12)),
             edge_words(offsets)}};
}
constexpr std::array<CommandWords, 2> viewport_align(uint32_t opcode, uint32_t origin, int32_t offset_x,
                                                     int32_t offset_y) {
    return {{extended(opcode, kExtViewportAlign, field(origin, 0, 12)), {half_words(offset_x, offset_y), 0}}};
}
constexpr std::array<CommandWords, 3> scissor_align(uint32_t opcode, uint32_t origin_left, uint32_t origin_right,
                                                    const Edges& offsets, const Edges& bounds) {
    return {{extended(opcode, kExtScissorAlign, field(origin_left, 0, 12) | field(origin_right, 12, 12)),
             edge_words(offsets), edge_words(bounds)}};
}

// A transform group for frame interpolation: each setting a small number
// the renderer's group record reads (0, 1 or 2 for most).
struct TransformGroupFields {
    uint32_t id = 0;
    bool push = false;
    bool projection = false; // else the modelview group stack
    uint32_t group_flag = 1, position = 2, rotation = 2, scale = 2, skew = 2, perspective = 2;
    uint32_t vertex = 0, texcoord = 0, tile = 2, look_at = 2, order = 1, aspect = 0, editable = 0;
};
constexpr uint32_t transform_group_word(const TransformGroupFields& g) {
    return field(g.push ? 1 : 0, 0, 1) | field(g.projection ? 1 : 0, 1, 1) | field(g.group_flag, 2, 1) |
           field(g.position, 3, 2) | field(g.rotation, 5, 2) | field(g.scale, 7, 2) | field(g.skew, 9, 2) |
           field(g.perspective, 11, 2) | field(g.vertex, 13, 2) | field(g.tile, 15, 2) | field(g.order, 17, 2) |
           field(g.editable, 19, 1) | field(g.aspect, 20, 2) | field(g.texcoord, 22, 2) | field(g.look_at, 24, 2);
}
// Pushes or replaces the top group; with `edit` the id is a segmented matrix
// address and the editable groups recorded for it take the settings.
constexpr std::array<CommandWords, 2> transform_group(uint32_t opcode, const TransformGroupFields& g,
                                                      bool edit = false) {
    return {{extended(opcode, edit ? kExtEditTransformGroup : kExtTransformGroup, g.id), {transform_group_word(g), 0}}};
}
// The count in w1 bits 0..7, the projection stack in w1 bit 8.
constexpr CommandWords pop_transform_groups(uint32_t opcode, uint32_t count, bool projection) {
    return extended(opcode, kExtPopTransformGroups, field(count, 0, 8) | field(projection ? 1 : 0, 8, 1));
}

constexpr std::array<CommandWords, 2> vertices_with_previous(uint32_t opcode, uint32_t first, uint32_t count,
                                                             uint32_t address) {
    return {{extended(opcode, kExtVerticesWithPrevious, field(first, 0, 8) | field(count, 8, 8)), {0, address}}};
}
// Parameters in the microcode's own matrix numbering.
constexpr std::array<CommandWords, 2> float_matrix(uint32_t opcode, uint32_t parameters, uint32_t address) {
    return {{extended(opcode, kExtFloatMatrix, field(parameters, 0, 8)), {0, address}}};
}
constexpr std::array<CommandWords, 2> vertex_override(uint32_t opcode, uint32_t which, bool enabled,
                                                      uint32_t address_word, uint32_t base_word) {
    return {{extended(opcode, kExtVertexOverride, field(enabled ? 1 : 0, 0, 1) | field(which, 1, 4)),
             {address_word, base_word}}};
}
// In 10.2, signed.
constexpr CommandWords extended_coordinates(uint32_t opcode, int32_t x, int32_t y) {
    return extended(opcode, kExtExtendedCoordinates, half_words(x, y));
}

} // namespace display_list
