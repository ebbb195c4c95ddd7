// A model of what the RDP does with the commands of a walked list, written
// from the hardware's rules apart from the code under test, so tests of the
// game's drawing routines compare against it:
// - 4 KiB of texture memory; palettes load into the upper half, entry i at
//   64-bit word 256 + i (the hardware keeps four copies of each colour there);
// - eight tiles with their G_SETTILE and G_SETTILESIZE state;
// - block, tile and palette loads from the RDRAM the test names readable,
//   the 32-bit halves of every odd line swapped as the hardware stores them;
// - 4-bit and 8-bit texture rectangles (S, T, DsDx, DtDy, clamp, mirror and
//   mask) on a 480 x 240 canvas inside the scissor, point sampled as in
//   1-cycle mode, each pixel keeping the texel value it got and, with the
//   palette look-up on, the palette colour;
// - triangles by vertex slot, on the slots G_VTX filled (G_MODIFYVTX applied).
// Anything it cannot do as the hardware would stops the run with a message.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testsupport/display_list_checker.h"
#include "testsupport/display_list_records.h"

namespace xlate::test {

// RDRAM the model may read: `bytes` from `start` (KSEG0 or physical).
struct RdramSpan {
    uint32_t start = 0;
    uint32_t bytes = 0;
};

struct CanvasPixel {
    uint32_t count = 0;    // rectangles that drew it
    uint32_t texel = 0;    // the last one's texel: a 4-bit or 8-bit value
    uint16_t colour = 0;   // its palette colour, with the look-up on
    bool paletted = false; // the look-up was on
};

class TexelCanvas {
public:
    static constexpr uint32_t kWidth = 480;
    static constexpr uint32_t kHeight = 240;

    const CanvasPixel& at(uint32_t x, uint32_t y) const { return pixels_[(y % kHeight) * kWidth + x % kWidth]; }
    CanvasPixel& at(uint32_t x, uint32_t y) { return pixels_[(y % kHeight) * kWidth + x % kWidth]; }
    // The texels of a region as rows of hexadecimal, "." where nothing drew.
    std::string texel_rows(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const;

private:
    std::vector<CanvasPixel> pixels_ = std::vector<CanvasPixel>(kWidth * kHeight);
};

// A vertex slot as G_VTX filled it and G_MODIFYVTX changed it.
struct VertexSlot {
    uint32_t address = 0; // physical, where it was loaded from
    int16_t x = 0, y = 0, z = 0;
    int16_t s = 0, t = 0; // s10.5
    uint32_t colour = 0;
    bool screen_set = false;            // G_MODIFYVTX gave the screen position
    int16_t screen_x = 0, screen_y = 0; // 10.2
    uint32_t screen_z = 0;
};

struct ModelTriangle {
    std::array<uint32_t, 3> slots{};
    std::array<VertexSlot, 3> vertices{};
};

struct TileState {
    TileRecord tile;
    TileSizeRecord size;
};

struct RdpRun {
    std::string error; // empty when every command ran
    bool ok() const { return error.empty(); }
};

class RdpModel {
public:
    static constexpr uint32_t kTmemBytes = 4096;
    static constexpr uint32_t kPaletteWord = 256;

    RdpModel(const uint8_t* rdram, std::vector<RdramSpan> readable);

    // Runs the commands after what ran before; a malformed command, a load
    // outside texture memory or readable RDRAM, or a triangle on a slot no
    // load filled stops it.
    RdpRun run(std::span<const DisplayCommand> commands);

    const TexelCanvas& canvas() const { return canvas_; }
    const std::vector<ModelTriangle>& triangles() const { return triangles_; }
    const TileState& tile(uint32_t n) const { return tiles_[n & 7]; }
    uint8_t tmem(uint32_t byte) const { return tmem_[byte % kTmemBytes]; }
    uint16_t palette_colour(uint32_t index) const;
    uint32_t primitive_colour() const { return primitive_; }
    uint32_t environment_colour() const { return environment_; }

private:
    bool step(const DecodedCommand& c, std::string& error);
    bool readable(uint32_t physical, uint32_t bytes) const;
    uint32_t physical(uint32_t segmented) const;
    uint8_t rdram_byte(uint32_t physical) const;
    bool load_block(const LoadBlockRecord& b, std::string& error);
    bool load_tile(const LoadTileRecord& l, std::string& error);
    bool load_tlut(const LoadTlutRecord& l, std::string& error);
    bool texture_rectangle(const TextureRectangleRecord& r, std::string& error);
    bool vertex_load(const VertexLoadRecord& v, std::string& error);
    bool modify_vertex(const ModifyVertexRecord& m, std::string& error);
    bool triangles(const TrianglesRecord& t, std::string& error);
    void other_mode(const OtherModeRecord& m);
    int32_t texel_coordinate(int32_t coordinate, uint32_t low, uint32_t high, uint32_t mode, uint32_t mask,
                             uint32_t shift) const;
    bool sample(const TileState& tile, int32_t s, int32_t t, CanvasPixel& pixel, std::string& error) const;

    const uint8_t* rdram_;
    std::vector<RdramSpan> readable_;
    std::array<uint8_t, kTmemBytes> tmem_{};
    std::array<TileState, 8> tiles_{};
    TextureImageRecord image_;
    ScissorRecord scissor_{0, 0, 0, TexelCanvas::kWidth * 4, TexelCanvas::kHeight * 4};
    uint32_t other_high_ = 0;
    uint32_t primitive_ = 0, environment_ = 0;
    std::array<uint32_t, 16> segments_{};
    std::array<VertexSlot, 128> slots_{};
    std::bitset<128> loaded_;
    uint32_t loaded_count_ = 0;
    std::vector<ModelTriangle> triangles_;
    TexelCanvas canvas_;
};

} // namespace xlate::test
