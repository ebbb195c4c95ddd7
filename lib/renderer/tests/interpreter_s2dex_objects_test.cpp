// The S2DEX object and background commands on the real State: the loads
// and rectangles each record becomes, written with display_list/commands.h.
#include <gtest/gtest.h>

#include <vector>

#include "display_list/commands.h"
#include "interpreter_tables_fixture.h"

namespace Glint::test {
namespace {

namespace dl = display_list;

// Runs S2DEX object loads and backgrounds through the real handlers and checks the loads, tiles
// and rectangles that reach the recording workload. A test builds a record, writes its words to
// one fixed address and then issues the command that points there. The workload keeps growing
// during a test, so counts are either running totals or differences taken around one command.
constexpr uint32_t kObjRecord = 0x30000;
constexpr uint32_t kObjImage = 0x200000;

class S2DEXObjects : public TablesFixture {
protected:
    S2DEXObjects() {
        setupRDP(gbi, false);
        setupS2DEX2(gbi);
    }
    void SetUp() override {
        TablesFixture::SetUp();
        // The colour image lies apart from kObjImage, so a background's source is not also the
        // image being drawn to.
        rdp().setColorImage(0, 2, 320, 0x100000);
    }
    template <std::size_t N>
    void record(const std::array<uint32_t, N>& words) {
        // Each record overwrites the one before at the same address, so its command must be issued
        // before the next record is written.
        for (std::size_t i = 0; i < N; i++) {
            rdram.set_u32(0x80000000 | (kObjRecord + 4 * static_cast<uint32_t>(i)), words[i]);
        }
    }
    void command(dl::CommandWords c) { call(gbi, c.w0, c.w1); }
    DrawData& data() { return state.recordingWorkload().drawData; }
    // A rectangle is two triangles of three vertices with four floats each, 24 in all.
    std::size_t rectangles() { return data().rawPositions.size() / 24; }
    const std::vector<LoadOperation>& loads() { return data().loadOperations; }

    GBI gbi;
};

TEST_F(S2DEXObjects, ObjectLoadsFollowTheirTypeAndSkipAStatusAlreadyHeld) {
    const dl::ObjectTexture block{.type = dl::kObjectLoadBlock | 0x1000,
                                  .image = kObjImage,
                                  .tmem = 0x40,
                                  .width = 255,
                                  .line = 0x0123,
                                  .status_id = 4,
                                  .flag = 1,
                                  .mask = 1};
    record(dl::object_texture_words(block));
    command(dl::object_load(dl::kS2dex2ObjectLoad, kObjRecord));
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].type, LoadType::Block);
    // The record stores the width less one: 255 becomes an image 256 texels wide.
    EXPECT_EQ(rdp().textureImage, (ImageRecord{kObjImage, 0, 2, 256}));
    EXPECT_EQ(rdp().tiles[7].tmem, 0x40);
    EXPECT_EQ(rdp().tiles[7].siz, 2); // type bits 8..15 are the tile's format and size
    // The status id is a byte offset, so 4 means word 1.
    EXPECT_EQ(rsp().objectStatus[1], 1u);

    // Another load command with the same record: word 1 under the mask already equals the flag, so
    // nothing is loaded.
    command(dl::object_load(dl::kS2dex2ObjectLoad + 3, kObjRecord)); // same status: skipped
    EXPECT_EQ(loads().size(), 1u);

    struct Row {
        uint32_t type, statusId, flag;
        std::size_t recorded;
        LoadType kind;
    };
    // Flags are chosen so that no row is skipped for a status already held. Row one asks for bit 2
    // while word 1 holds 1. The kind given in a row that records no load is a filler and is not
    // compared.
    const Row rows[] = {
        {dl::kObjectLoadTile, 4, 2, 1, LoadType::Tile},
        {dl::kObjectLoadPalette, 8, 1, 1, LoadType::TLUT},
        {0x20, 12, 1, 0, LoadType::Tile},               // no load, but the image and tile are set
        {dl::kObjectLoadTile, 5, 4, 0, LoadType::Tile}, // no fifth status word
        {dl::kObjectLoadTile, 16, 4, 0, LoadType::Tile},
    };
    for (const Row& row : rows) {
        dl::ObjectTexture o = block;
        o.type = row.type;
        o.status_id = row.statusId;
        o.flag = o.mask = row.flag;
        record(dl::object_texture_words(o));
        const std::size_t before = loads().size();
        command(dl::object_load(dl::kS2dex2ObjectLoad, kObjRecord));
        ASSERT_EQ(loads().size() - before, row.recorded) << row.type << " " << row.statusId;
        if (row.recorded != 0) {
            EXPECT_EQ(loads().back().type, row.kind);
        }
    }
    // Word 1 gathered 1 and then 2. Word 3 was set by the row of type 0x20 although it loaded
    // nothing. Ids 5 and 16 left no trace; had 5 been rounded down to word 1, that word would be
    // 7.
    EXPECT_EQ(rsp().objectStatus, (std::array<uint32_t, 4>{0, 3, 1, 1}));
    // Loading a microcode clears all four words, so objects are loaded afresh afterwards.
    gbi.microcodeLoadHook(state);
    EXPECT_EQ(rsp().objectStatus, (std::array<uint32_t, 4>{}));
}

TEST_F(S2DEXObjects, CopyBackgroundDrawsWholeStripsOnly) {
    // 32 x 10 texels in strips of 4 rows: rows 8 and 9 are not drawn.
    dl::Background bg{.src_width = 32 << 2,
                      .dst_x = 8 << 2,
                      .dst_width = 32 << 2,
                      .src_height = 10 << 2,
                      .dst_y = 4 << 2,
                      .dst_height = 10 << 2,
                      .image = kObjImage,
                      .size = dl::kImageSize16,
                      .scale_y = 4 << 2};
    record(dl::background_words(bg));
    command(dl::background(dl::kS2dex2CopyBackground, kObjRecord));
    // Ten rows hold two whole strips of four, each with its own load and rectangle.
    ASSERT_EQ(loads().size(), 2u);
    EXPECT_EQ(rectangles(), 2u);
    // The second strip covers rows 4 to 7, in quarter texels 16 to 28. The image address stays at
    // the start, so the strip is selected by the tile's rows alone.
    EXPECT_EQ(loads()[1].tile.ult, 16);
    EXPECT_EQ(loads()[1].tile.lrt, 28);
    EXPECT_EQ(loads()[1].texture.address, kObjImage);
    EXPECT_EQ(rdp().tiles[0].line, 8); // 32 16-bit texels: eight 64-bit words
    // The rectangle of the last strip, in quarter pixels with inclusive edges: its top is (4 + 4)
    // << 2 = 32 and its bottom is row 11, 44.
    EXPECT_EQ(state.drawCall.rect, FixedPointRect(32, 32, 32 + 128 - 4, 32 + 16 - 4));

    // Fewer than one row a strip, or a colour-indexed image's halved strips
    // of one row and a half, draw nothing more.
    for (uint32_t rows : {0u, 3u}) {
        // Strip heights of 0 and 3 quarter rows, both under the 4 that make one row.
        bg.scale_y = rows;
        record(dl::background_words(bg));
        command(dl::background(dl::kS2dex2CopyBackground, kObjRecord));
    }
    // 7 quarter rows would hold a whole row, but halved for a colour-indexed image they fall below
    // 4.
    bg.scale_y = 7;
    bg.format = dl::kImageFormatCi;
    record(dl::background_words(bg));
    command(dl::background(dl::kS2dex2CopyBackground, kObjRecord));
    EXPECT_EQ(rectangles(), 2u);
}

TEST_F(S2DEXObjects, CopyBackgroundOverAFramebufferTakesTheFastPathElseStrips) {
    const dl::Background bg{.src_width = 32 << 2,
                            .dst_width = 32 << 2,
                            .src_height = 8 << 2,
                            .dst_height = 8 << 2,
                            .image = kObjImage,
                            .size = dl::kImageSize16,
                            .scale_y = 2 << 2};
    record(dl::background_words(bg));
    command(dl::background(dl::kS2dex2CopyBackground, kObjRecord));
    EXPECT_EQ(rectangles(), 4u); // neither replacement nor framebuffer: strips

    Framebuffer& fb = state.framebufferManager.get(kObjImage, 2, 32, 8);
    fb.lastWriteTimestamp = state.framebufferManager.nextWriteTimestamp();
    // The record in memory is unchanged; only the framebuffer now found at the image's address
    // differs from the first run.
    command(dl::background(dl::kS2dex2CopyBackground, kObjRecord));
    // The fast path adds a single rectangle to the four strips of the first run.
    EXPECT_EQ(rectangles(), 5u);
    EXPECT_EQ(state.recordingWorkload().callGroups.size(), 1u);
}

// The loads and rectangles one scaled background adds.
struct Recording {
    std::vector<uint32_t> loadAddresses;
    std::vector<float> texcoords;
    std::size_t rectangles = 0;
};

// Draws one scaled background at a time and returns only what that one added, so several can be
// compared within a test. The base image is 64 by 32 texels of 16 bits, shown at its own size, and
// each test changes just the fields it is about.
class ScaledBackground : public S2DEXObjects {
protected:
    Recording draw(const dl::Background& bg) {
        // Sizes have to be taken before the command, as the workload still holds the backgrounds
        // drawn earlier.
        const std::size_t loadsBefore = loads().size(), texcoordsBefore = data().rawTexcoords.size();
        const std::size_t rectanglesBefore = rectangles();
        record(dl::background_words(bg));
        command(dl::background(dl::kS2dex2ScaledBackground, kObjRecord));
        Recording r;
        for (std::size_t i = loadsBefore; i < loads().size(); i++) {
            r.loadAddresses.push_back(loads()[i].texture.address);
        }
        r.texcoords.assign(data().rawTexcoords.begin() + static_cast<std::ptrdiff_t>(texcoordsBefore),
                           data().rawTexcoords.end());
        r.rectangles = rectangles() - rectanglesBefore;
        return r;
    }
    static dl::Background image() {
        return {.src_width = 64 << 2,
                .dst_width = 64 << 2,
                .src_height = 32 << 2,
                .dst_height = 32 << 2,
                .image = kObjImage,
                .size = dl::kImageSize16};
    }
};

TEST_F(ScaledBackground, StartPastTheImageWidthWrapsOneLineLower) {
    const Recording plain = draw(image());
    dl::Background wrapped = image();
    // The start has five fraction bits, while the widths have two. Texel 72 of a 64-texel line is
    // texel 8 of the next line, 128 + 16 bytes into the image.
    wrapped.src_x = (64 << 5) + (8 << 5); // one width and eight texels on
    dl::Background shifted = image();
    shifted.src_x = 8 << 5;
    const Recording a = draw(shifted), b = draw(wrapped);
    ASSERT_FALSE(plain.loadAddresses.empty());
    ASSERT_EQ(a.loadAddresses.size(), b.loadAddresses.size());
    // 64 16-bit texels a line: 128 bytes.
    EXPECT_EQ(b.loadAddresses[0], a.loadAddresses[0] + 128);
    // Eight texels of 2 bytes each.
    EXPECT_EQ(a.loadAddresses[0], plain.loadAddresses[0] + 16);
    EXPECT_EQ(a.rectangles, b.rectangles);
}

TEST_F(ScaledBackground, AScaleOfZeroActsAsTheSmallestStep) {
    dl::Background zero = image(), one = image();
    zero.scale_x = zero.scale_y = 0;
    one.scale_x = one.scale_y = 1;
    const Recording a = draw(zero), b = draw(one);
    // Rules out that the two recordings agree merely because both are empty.
    EXPECT_GT(a.rectangles, 0u);
    EXPECT_EQ(a.loadAddresses, b.loadAddresses);
    EXPECT_EQ(a.texcoords, b.texcoords);
}

TEST_F(ScaledBackground, NothingVisibleOrNoLineInTMEMDrawsNothing) {
    dl::Background offScreen = image();
    offScreen.dst_x = 2048 << 2;
    EXPECT_EQ(draw(offScreen).rectangles, 0u);
    // A colour-indexed image wider than half of TMEM leaves no line a strip.
    dl::Background wide = image();
    wide.format = dl::kImageFormatCi;
    wide.src_width = wide.dst_width = 1024 << 2;
    EXPECT_EQ(draw(wide).rectangles, 0u);
    dl::Background empty = image();
    // Only the source height is zero; the frame on screen still has 32 rows.
    empty.src_height = 0;
    EXPECT_EQ(draw(empty).rectangles, 0u);
}

TEST_F(ScaledBackground, StripsEndAtTheClampedFrame) {
    const Recording r = draw(image());
    // With several strips, the rectangle left in the draw call is that of the last one, which is
    // where the clamp shows.
    ASSERT_GT(r.rectangles, 1u);
    // 32 rows at scale 1: the frame keeps ((32 << 2) - 1) & ~3 quarter rows.
    EXPECT_EQ(state.drawCall.rect.bottom, 31 << 2);
}

} // namespace
} // namespace Glint::test
