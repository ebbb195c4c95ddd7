// The commands of a walked display list as readable records, one kind per
// command, each field as the command holds it (10.2 corners, s10.5 texture
// coordinates, s5.10 steps). Decoded from the bit layouts of the F3DEX 1.x
// family here, apart from the encoders the game writes with, so a test that
// compares records checks the game's words rather than restating them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "testsupport/display_list_checker.h"

namespace xlate::test {

struct TextureImageRecord {
    uint32_t format = 0, size = 0, width = 0, address = 0;
};
struct TileRecord {
    uint32_t tile = 0, format = 0, size = 0, line = 0, tmem = 0, palette = 0;
    uint32_t cms = 0, masks = 0, shifts = 0, cmt = 0, maskt = 0, shiftt = 0;
};
// G_SETTILESIZE and G_LOADTILE: corners in 10.2.
struct TileSizeRecord {
    uint32_t tile = 0, uls = 0, ult = 0, lrs = 0, lrt = 0;
};
struct LoadTileRecord {
    uint32_t tile = 0, uls = 0, ult = 0, lrs = 0, lrt = 0;
};
// Whole texels uls..lrs; dxt in 1.11.
struct LoadBlockRecord {
    uint32_t tile = 0, uls = 0, ult = 0, lrs = 0, dxt = 0;
};
// Palette entries first..last.
struct LoadTlutRecord {
    uint32_t tile = 0, first = 0, last = 0;
};
struct TextureRectangleRecord {
    uint32_t tile = 0, ulx = 0, uly = 0, lrx = 0, lry = 0;
    int32_t s = 0, t = 0, dsdx = 0, dtdy = 0;
    bool flip = false;
};
struct ScissorRecord {
    uint32_t mode = 0, ulx = 0, uly = 0, lrx = 0, lry = 0;
};
// (a - b) x c + d per cycle, for colour and alpha.
struct CombineRecord {
    struct Cycle {
        uint32_t a = 0, b = 0, c = 0, d = 0;
        uint32_t alpha_a = 0, alpha_b = 0, alpha_c = 0, alpha_d = 0;
    };
    std::array<Cycle, 2> cycles{};
};
struct PrimitiveColourRecord {
    uint32_t rgba = 0, min_level = 0, lod_fraction = 0;
};
struct EnvironmentColourRecord {
    uint32_t rgba = 0;
};
struct GeometryModeRecord {
    bool set = false;
    uint32_t bits = 0;
};
struct OtherModeRecord {
    bool high = false;
    uint32_t shift = 0, length = 0, value = 0;
};
struct VertexLoadRecord {
    uint32_t first = 0, count = 0, address = 0;
};
struct ModifyVertexRecord {
    uint32_t slot = 0, place = 0, value = 0;
};
// G_TRI1 gives one triangle, G_TRI2 two; vertex slots.
struct TrianglesRecord {
    std::vector<std::array<uint32_t, 3>> slots;
};
struct SegmentRecord {
    uint32_t segment = 0, address = 0;
};
struct DisplayListRecord {
    bool branch = false;
    uint32_t address = 0;
};
struct EndListRecord {};
struct SyncRecord {
    uint32_t op = 0; // the command byte: pipe, load, tile or full sync
};
// A known command the records do not take apart (matrices, fills, images).
struct OtherCommandRecord {
    uint32_t w0 = 0, w1 = 0;
};

using CommandRecord =
    std::variant<TextureImageRecord, TileRecord, TileSizeRecord, LoadTileRecord, LoadBlockRecord, LoadTlutRecord,
                 TextureRectangleRecord, ScissorRecord, CombineRecord, PrimitiveColourRecord, EnvironmentColourRecord,
                 GeometryModeRecord, OtherModeRecord, VertexLoadRecord, ModifyVertexRecord, TrianglesRecord,
                 SegmentRecord, DisplayListRecord, EndListRecord, SyncRecord, OtherCommandRecord>;

struct DecodedCommand {
    uint32_t address = 0; // of the command's first word; a texture rectangle's own
    CommandRecord record;
};

struct DecodedList {
    // Empty when every command decoded; otherwise the first malformed one.
    std::string error;
    std::vector<DecodedCommand> commands;
    bool ok() const { return error.empty(); }
};

// A texture rectangle takes its two RDP halves with it.
DecodedList decode_commands(std::span<const DisplayCommand> commands);

// Commands from hand-written words, w0 and w1 in turn, at made-up addresses.
std::vector<DisplayCommand> commands_of(const std::vector<uint32_t>& words);

// "G_SETTILE tile 7 CI 16-bit line 0 tmem 0x100 ...": for failure messages.
std::string text(const CommandRecord& record);
std::string text(const DecodedList& list);

} // namespace xlate::test
