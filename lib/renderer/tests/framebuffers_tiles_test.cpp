// Framebuffer tiles in TMEM without a device: a load's RDRAM range as a
// rectangle of framebuffer pixels, the tracked TMEM ranges with their cuts
// and wraps, the lookup of a call tile with its reinterpretation rules, and
// the tile-copy ids with their reuse and release.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "framebuffers/framebuffer_manager.h"

namespace Glint::test {
namespace {

constexpr uint32_t kImage = 0x100000; // 320 x 240, 16-bit
// Bytes in one image row: 320 pixels at two bytes each.
constexpr uint32_t kRow = 640;

struct Rect {
    uint32_t left, top, right, bottom, lineWidth;
};

TEST(FramebufferTileTest, LoadRangesMapOntoWholePixels) {
    FramebufferManager manager;
    Framebuffer& fb = manager.get(kImage, 2, 320, 240);
    // Start and end are byte addresses with an exclusive end. A zero lineWidth and lineCount stand
    // for a block load, which has no line length of its own. In the first case 64 bytes into row
    // 10 is pixel 32, while 65 bytes falls inside a two-byte pixel and gives no tile. A block that
    // begins inside a row gets the rest of that row: 16 bytes is pixel 8, so the width is 320 - 8
    // = 312, although the load itself covers only 50 pixels.
    const struct {
        const char* name;
        uint32_t start, end, lineWidth, lineCount;
        std::optional<Rect> tile;
    } cases[] = {
        {"32 x 16 lines", kImage + kRow * 10 + 64, kImage + kRow * 25 + 100, 32, 16, Rect{32, 10, 64, 26, 32}},
        {"one byte later", kImage + kRow * 10 + 65, kImage + kRow * 25 + 100, 32, 16, std::nullopt},
        {"block of two rows", kImage + kRow * 5, kImage + kRow * 5 + 1280, 0, 0, Rect{0, 5, 320, 7, 320}},
        {"two rows off a row start", kImage + kRow * 5 + 16, kImage + kRow * 5 + 16 + 1280, 0, 0, std::nullopt},
        {"block inside a row", kImage + kRow * 5 + 16, kImage + kRow * 5 + 116, 0, 0, Rect{8, 5, 320, 6, 312}},
        {"begins rows before the image", kImage - 2 * kRow + 64, kImage + kRow * 4, 32, 4, Rect{32, 0, 64, 4, 32}},
        {"past the image", kImage + kRow * 240, kImage + kRow * 241, 32, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        FramebufferTile tile;
        // Dirty bytes ahead of the call show up in the padding and hash checks below if the
        // function leaves a byte unwritten.
        std::memset(&tile, 0xFF, sizeof(tile));
        const bool made = makeFramebufferTile(fb, c.start, c.end, c.lineWidth, c.lineCount, tile);
        // Must be an ASSERT: the checks below dereference c.tile, which is empty in the cases that
        // expect no tile.
        ASSERT_EQ(made, c.tile.has_value()) << c.name;
        if (!made) {
            continue;
        }
        EXPECT_EQ(tile.left, c.tile->left) << c.name;
        EXPECT_EQ(tile.top, c.tile->top) << c.name;
        EXPECT_EQ(tile.right, c.tile->right) << c.name;
        EXPECT_EQ(tile.bottom, c.tile->bottom) << c.name;
        EXPECT_EQ(tile.lineWidth, c.tile->lineWidth) << c.name;
        EXPECT_EQ(tile.address, kImage) << c.name;
        // The padding is zero, so equal tiles hash alike whatever was there.
        EXPECT_EQ(tile.padding[0] | tile.padding[1], 0) << c.name;
        // This copy starts from zeros and the other from 0xFF, so equal hashes show that the
        // earlier contents play no part.
        FramebufferTile again{};
        ASSERT_TRUE(makeFramebufferTile(fb, c.start, c.end, c.lineWidth, c.lineCount, again));
        EXPECT_EQ(tile.hash(), again.hash()) << c.name;
    }
}

// Size 0 has two pixels to a byte, so a pixel has no whole byte count; a width of 0 makes the row
// zero bytes long. Both ranges begin 0x1000 bytes before their image and end inside it, so neither
// can be turned down just for missing the image.
TEST(FramebufferTileTest, FramebuffersWithoutWholeByteRowsOrPixelsGiveNoTile) {
    FramebufferManager manager;
    FramebufferTile tile;
    // Each of these once stepped or divided by zero.
    EXPECT_FALSE(makeFramebufferTile(manager.get(0x200000, 0, 320, 240), 0x1FF000, 0x200100, 0, 0, tile));
    EXPECT_FALSE(makeFramebufferTile(manager.get(0x300000, 2, 0, 240), 0x2FF000, 0x300100, 0, 0, tile));
}

struct Span {
    uint32_t start, end;
    bool operator==(const Span&) const = default;
};

// Keeps the order of the manager's list, so a comparison checks the order of the ranges as well as
// their bounds.
std::vector<Span> spans(const FramebufferManager& m) {
    std::vector<Span> out;
    for (const TrackedRange& r : m.trackedRanges) {
        out.push_back({r.start, r.end});
    }
    return out;
}

TEST(FramebufferTileTest, RemovalCutsAndWrapsTrackedRanges) {
    FramebufferTile tile{.address = kImage, .siz = 2, .left = 0, .top = 0, .right = 8, .bottom = 8, .lineWidth = 8};
    // The mask 511 wraps the removal, not the stored range. Removing 16 from 500 splits into
    // 500..512 and 0..4, so a stored 480..544 keeps its part from 512 on. Removing 40 from 500
    // reaches 540, which wraps to 28 and trims the second range to 28..64. In the last case
    // 470..512 covers the range entirely and nothing remains.
    const struct {
        const char* name;
        uint32_t start, length;
        std::vector<Span> before, after;
    } cases[] = {
        {"wrapping cut", 500, 16, {{480, 544}}, {{480, 500}, {512, 544}}},
        {"inner cut", 490, 16, {{480, 544}}, {{480, 490}, {506, 544}}},
        {"wrap into a second range", 500, 40, {{480, 512}, {0, 64}}, {{480, 500}, {28, 64}}},
        {"whole range", 470, 42, {{480, 512}}, {}},
    };
    for (const auto& c : cases) {
        FramebufferManager m;
        // A new range goes to the front of the list, so adding them backwards leaves them in the
        // order the case spells out; the ASSERT below confirms it.
        for (auto it = c.before.rbegin(); it != c.before.rend(); ++it) {
            m.addTrackedRange(kImage, it->start, it->end - it->start, 511, false, true, &tile, 9);
        }
        ASSERT_EQ(spans(m), c.before) << c.name;
        m.removeTrackedRange(c.start, c.length, 511);
        EXPECT_EQ(spans(m), c.after) << c.name;
        // A cut range no longer matches the rectangle it was loaded from, so its tile is dropped,
        // while the copy id and the drawn flag pass to each remaining piece.
        for (const TrackedRange& r : m.trackedRanges) {
            EXPECT_FALSE(r.tile.isValid()) << c.name << ": a cut range keeps no tile";
            EXPECT_EQ(r.tileCopyId, 9u) << c.name;
            EXPECT_TRUE(r.drawn) << c.name;
        }
    }
}

TEST(FramebufferTileTest, RGBA32TilesNeedTheirUpperHalf) {
    FramebufferTile tile{.address = kImage, .siz = 3, .left = 0, .top = 0, .right = 16, .bottom = 4, .lineWidth = 16};
    FramebufferManager m;
    // The fifth argument marks an RGBA32 load, which fills two halves 0x100 apart. The start is
    // masked with 255, so 0x120 becomes 0x20 for the lower range, and the upper one lies at 0x120.
    m.addTrackedRange(kImage, 0x120, 16, 255, true, false, &tile, 7);
    EXPECT_EQ(spans(m), (std::vector<Span>{{0x120, 0x130}, {0x20, 0x30}}));
    EXPECT_EQ(m.findTrackedTile(0x120, 16, 3, 0).tileCopyId, 7u);
    // An ordinary load over the upper half leaves the lower half alone.
    m.removeTrackedRange(0x120, 16, 511);
    // The lower range is still tracked, but half a texel is no use to a call, so the lookup
    // reports nothing: id 0 and width 0.
    EXPECT_EQ(m.findTrackedTile(0x120, 16, 3, 0).tileCopyId, 0u);
    EXPECT_EQ(m.findTrackedTile(0x120, 16, 3, 0).width, 0u);
}

TEST(FramebufferTileTest, LookupsReinterpretOtherFormatsAndSizes) {
    // The first three columns describe the tracked tile, the rest the call. Depth and RGBA of 16
    // bits stand in for each other without reinterpretation, but IA needs it. A 32-pixel line of
    // 16 bits is 64 bytes, so an 8-bit call matches with a line of 64 and not with 48. An 8-bit
    // framebuffer is reinterpreted even when size and format agree.
    const struct {
        const char* name;
        uint8_t tileSiz, tileFmt;
        uint32_t lineWidth;
        uint8_t siz, fmt;
        uint32_t width; // 0: not found
        bool reinterpret;
    } cases[] = {
        {"depth as RGBA", 2, 5, 32, 2, 0, 32, false},
        {"RGBA as depth", 2, 0, 32, 2, 5, 32, false},
        {"depth as IA", 2, 5, 32, 2, 3, 32, true},
        {"16-bit as 8-bit at twice the line", 2, 0, 64, 1, 2, 64, true},
        {"16-bit as 8-bit at another line", 2, 0, 48, 1, 2, 0, false},
        {"8-bit framebuffer", 1, 0, 32, 1, 0, 32, true},
    };
    for (const auto& c : cases) {
        FramebufferTile tile{.address = kImage, .siz = c.tileSiz, .fmt = c.tileFmt, .right = 32, .bottom = 16};
        tile.lineWidth = 32;
        FramebufferManager m;
        m.addTrackedRange(kImage, 0, 128, 511, false, true, &tile, 3);
        // Address 64 lies in the middle of the tracked 0..128, so a lookup need not begin where
        // the load did.
        const TrackedTile found = m.findTrackedTile(64, c.lineWidth, c.siz, c.fmt);
        EXPECT_EQ(found.width, c.width) << c.name;
        // Holds for the case without a match too: the caller learns that drawn contents lie there
        // even when they cannot be used as a tile.
        EXPECT_TRUE(found.drawnSeen) << c.name;
        if (c.width != 0) {
            EXPECT_EQ(found.tileCopyId, 3u) << c.name;
            EXPECT_EQ(found.height, 16u) << c.name;
            EXPECT_EQ(found.reinterpret, c.reinterpret) << c.name;
            // The size reported is that of the framebuffer tile, not the one the call asked for.
            EXPECT_EQ(found.siz, c.tileSiz) << c.name;
        } else {
            EXPECT_EQ(found.tileCopyId, 0u) << c.name;
        }
    }
}

TEST(FramebufferTileTest, TileCopyIdsAreReusedOncePerGenerationByAlignedSize) {
    FramebufferManager m;
    EXPECT_EQ(m.findTileCopyId(300, 200), 1u);
    // Its texture at resolution scale 1.
    m.tileCopy(1).textureWidth = 320;
    // 320 and 224 are the requested 300 and 200 rounded up to multiples of 32. The request for 310
    // x 210 rounds to the same size, which is why it can take id 1 again.
    m.tileCopy(1).textureHeight = 224;
    m.resetTileCopies();
    EXPECT_EQ(m.findTileCopyId(310, 210), 1u);
    // Id 1 is already taken in this generation, so an equal request gets a new id instead of
    // sharing the copy.
    EXPECT_EQ(m.findTileCopyId(310, 210), 2u);
    // Before a texture exists, the last request's aligned size decides.
    m.resetTileCopies();
    EXPECT_EQ(m.findTileCopyId(305, 220), 1u);
    EXPECT_EQ(m.findTileCopyId(305, 220), 2u);
    // 64 x 64 matches neither existing copy, and both are taken by now anyway.
    EXPECT_EQ(m.findTileCopyId(64, 64), 3u);
}

TEST(FramebufferTileTest, UnusedTileCopiesAreFreedWithTheRangesNamingThem) {
    FramebufferManager m;
    const uint64_t id = m.findTileCopyId(64, 64);
    FramebufferTile tile{.address = kImage, .siz = 2, .right = 64, .bottom = 64, .lineWidth = 64};
    m.addTrackedRange(kImage, 0, 64, 511, false, false, &tile, id);
    // An unused copy survives this many resets and is gone after two more.
    for (uint64_t i = 0; i < kTileCopyKeepGenerations; i++) {
        m.resetTileCopies();
    }
    EXPECT_EQ(m.tileCopies.count(id), 1u);
    EXPECT_EQ(m.findTrackedTile(0, 64, 2, 0).tileCopyId, id);
    m.resetTileCopies();
    m.resetTileCopies();
    EXPECT_EQ(m.tileCopies.count(id), 0u);
    // The tracked range goes with its copy; otherwise a lookup could hand out an id that has no
    // copy behind it.
    EXPECT_EQ(m.findTrackedTile(0, 64, 2, 0).width, 0u);
    // Ids never return, so the drawing side's copy of an old id stays its own.
    EXPECT_GT(m.findTileCopyId(64, 64), id);

    // The drawing side is told the generation by number instead of counting resets. A copy last
    // used in generation 10 is still there at 10 + kTileCopyKeepGenerations + 1 and is dropped one
    // generation later.
    FramebufferManager drawing;
    drawing.ageTileCopies(10);
    drawing.tileCopy(5).generation = 10;
    drawing.ageTileCopies(10 + kTileCopyKeepGenerations + 1);
    EXPECT_EQ(drawing.tileCopies.count(5), 1u);
    drawing.ageTileCopies(10 + kTileCopyKeepGenerations + 2);
    EXPECT_EQ(drawing.tileCopies.count(5), 0u);
}

} // namespace
} // namespace Glint::test
