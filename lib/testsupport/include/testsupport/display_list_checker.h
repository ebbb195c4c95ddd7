// A checker of the game's display lists, written from the command encoding of
// its graphics microcode (the F3DEX 1.x family): it walks a list through RDRAM
// the way the RSP would, keeps the segment table, follows list calls and
// branches down to their ends, and fails with a message naming the command on
// anything malformed: an unknown command, a field outside its range, an
// address outside the console's 8 MB, a vertex load outside every vertex block
// the test declares, a triangle or vertex change on a vertex slot no load has
// filled, a list that runs on without end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/png_writer.h"

namespace xlate::test {

// Memory a G_VTX may read: `bytes` from `start` (a KSEG0 or physical address).
struct VertexBlock {
    uint32_t start = 0;
    uint32_t bytes = 0;
};

struct DisplayListRules {
    std::vector<VertexBlock> vertex_blocks;
    // When non-zero: the list walked must end (or branch away) within this
    // many bytes from its start.
    uint32_t list_bytes = 0;
    // Vertex slots of the RSP's buffer that loads and triangles may name.
    uint32_t vertex_slots = 128;
    // Nested calls at most.
    uint32_t call_depth = 10;
    // Commands walked at most before the list counts as never ending.
    uint32_t command_limit = 1u << 20;
};

struct DisplayCommand {
    uint32_t address = 0; // physical
    uint32_t w0 = 0;
    uint32_t w1 = 0;
    uint32_t depth = 0; // 0 in the list walked, 1 in a list it calls, ...
};

struct DisplayListWalk {
    // Empty when the list is well formed; otherwise what is wrong and where.
    std::string error;
    // Every command the RSP would take, in order, up to the error if any.
    std::vector<DisplayCommand> commands;
    uint32_t segments[16] = {};
    // The last command before the final end is a full sync.
    bool ends_with_full_sync = false;

    bool ok() const { return error.empty(); }
    // The words of the commands at one depth, two per command.
    std::vector<uint32_t> words_at_depth(uint32_t depth) const;
};

// Walks the list at `list` (a KSEG0 or physical address) from an empty
// segment table and an empty vertex buffer, as a graphics task starts.
DisplayListWalk walk_display_list(const uint8_t* rdram, uint32_t list, const DisplayListRules& rules = {});

// The screen pixels the walk's texture rectangles cover, as the RDP fills them
// in 1-cycle mode on a 480 x 240 frame: a pixel whose upper-left corner lies
// inside the rectangle, the lower and right edges excluded. Each pixel keeps
// how many rectangles covered it and the texel coordinate (10.5, from the
// rectangle's S, T and steps) of the last one.
class TextureRectangleCoverage {
public:
    static constexpr uint32_t kWidth = 480;
    static constexpr uint32_t kHeight = 240;

    uint32_t count(uint32_t x, uint32_t y) const { return pixels_[index(x, y)].count; }
    int32_t s(uint32_t x, uint32_t y) const { return pixels_[index(x, y)].s; }
    int32_t t(uint32_t x, uint32_t y) const { return pixels_[index(x, y)].t; }
    // Whole texels: the 10.5 coordinate rounded to the nearest.
    int32_t texel_s(uint32_t x, uint32_t y) const { return (s(x, y) + 16) >> 5; }
    int32_t texel_t(uint32_t x, uint32_t y) const { return (t(x, y) + 16) >> 5; }
    uint32_t rectangles() const { return rectangles_; }

    void cover(uint32_t x, uint32_t y, int32_t s, int32_t t);
    void count_rectangle() { rectangles_++; }

private:
    struct Pixel {
        uint32_t count = 0;
        int32_t s = 0, t = 0;
    };
    static uint32_t index(uint32_t x, uint32_t y) { return (y < kHeight ? y : 0) * kWidth + (x < kWidth ? x : 0); }
    std::vector<Pixel> pixels_ = std::vector<Pixel>(kWidth * kHeight);
    uint32_t rectangles_ = 0;
};
TextureRectangleCoverage texture_rectangle_coverage(const DisplayListWalk& walk);

// The map as a picture: black where nothing covers, the texel coordinate as
// red and green where one rectangle does, white where several overlap.
RgbImage coverage_image(const TextureRectangleCoverage& coverage);

} // namespace xlate::test
