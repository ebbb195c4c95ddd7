// Framebuffer records on the test device: RDRAM rows decoded into change
// textures and counted against the previous upload or the seed of a drawn
// image, the tracker's entries across resets, and the plain record operations.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers_framebuffer_fixture.h"

namespace Glint::test {
namespace {

TEST(FramebufferRecord, PlainOperations) {
    Framebuffer fb;
    EXPECT_TRUE(fb.drawnRect.isNull());
    EXPECT_EQ(fb.tileCopies.bucket_count() >= 8, true);
    EXPECT_FLOAT_EQ(fb.tileCopies.max_load_factor(), 1.0f);
    fb.addressStart = 0x1000;
    fb.addressEnd = 0x2000;
    EXPECT_TRUE(fb.overlaps(0xFFF, 0x1001));
    EXPECT_FALSE(fb.overlaps(0x2000, 0x3000));
    EXPECT_FALSE(fb.overlaps(0x800, 0x1000));

    EXPECT_FALSE(fb.isLastWriteDifferent(Framebuffer::kWriteColor));
    EXPECT_FALSE(fb.isLastWriteDifferent(Framebuffer::kWriteDepth));
    fb.lastWriteKind = Framebuffer::kWriteDepth;
    fb.drawnRect = FixedPointRect(0, 0, 4, 4);
    EXPECT_TRUE(fb.isLastWriteDifferent(Framebuffer::kWriteColor));
    EXPECT_FALSE(fb.isLastWriteDifferent(Framebuffer::kWriteDepth));
    fb.clearLastWrite();
    EXPECT_EQ(fb.lastWriteKind, Framebuffer::kWriteNone);
    EXPECT_TRUE(fb.drawnRect.isNull());

    fb.widthChanged = fb.sizChanged = fb.rdramChanged = true;
    fb.clearChangeFlags();
    EXPECT_FALSE(fb.widthChanged || fb.sizChanged || fb.rdramChanged);

    // Ties keep the lowest mode; counts only grow.
    EXPECT_EQ(fb.dominantDitherPattern(), 0u);
    const uint32_t tie[4] = {2, 2, 0, 0};
    fb.addDrawCounts(tie);
    EXPECT_EQ(fb.dominantDitherPattern(), 0u);
    const uint32_t more[4] = {0, 0, 1, 3};
    fb.addDrawCounts(more);
    EXPECT_EQ(fb.dominantDitherPattern(), 3u);
    EXPECT_EQ(fb.ditherCounts[3], 3u);

    fb.width = 320;
    const uint32_t rowBytes[4] = {160, 320, 640, 1280};
    for (uint8_t siz = 0; siz < 4; siz++) {
        fb.siz = siz;
        EXPECT_EQ(fb.imageRowBytes(320), rowBytes[siz]);
    }
    EXPECT_EQ(framebufferViewFormat(2), strata::RenderFormat::R16_UINT);
    EXPECT_EQ(framebufferViewFormat(4), strata::RenderFormat::NONE);
}

using FramebufferUploadTest = FramebufferTest;

// Decoded texels of every format at every width the shaders see, from
// aligned and unaligned starts; the first upload never compares.
TEST_F(FramebufferUploadTest, RowsDecodeIntoTheChangeTexture) {
    for (const Image& image : roundTripImages()) {
        SCOPED_TRACE(image.name());
        Framebuffer fb;
        fb.addressStart = image.address;
        fb.siz = uint8_t(image.siz);
        fb.width = image.width;
        const std::vector<uint8_t> pixels = image.pixels();
        writeImage(rdram_, image, pixels);
        FramebufferChange& change = pool().use(worker_.get(), image.fmt == 5, image.width, image.rows, false);
        EXPECT_EQ(
            fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, image.rows, image.fmt, false, library_.get()),
            image.width * image.rows);
        expectDecoded(change, image, pixels);
        EXPECT_EQ(fb.changes.pendingDraws.size(), 1u);
    }
}

TEST_F(FramebufferUploadTest, SecondUploadCountsExactlyTheChangedPixels) {
    const Image image = {2, 0, 13, 5, 0x1002};
    Framebuffer fb;
    fb.addressStart = image.address;
    fb.siz = 2;
    fb.width = image.width;
    std::vector<uint8_t> pixels = image.pixels();
    writeImage(rdram_, image, pixels);
    FramebufferChange& change = pool().use(worker_.get(), false, image.width, image.rows, false);
    const auto upload = [&](bool noCompare) {
        return fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, image.rows, 0, noCompare, library_.get());
    };
    EXPECT_EQ(upload(false), 65u);
    // Three pixels: one only in its low byte, one the last of the image.
    const std::vector<uint32_t> changed = {0, 27, 64};
    pixels[0 * 2] ^= 0x80;
    pixels[27 * 2 + 1] ^= 0x02;
    pixels[64 * 2] ^= 0x11;
    writeImage(rdram_, image, pixels);
    EXPECT_EQ(upload(false), 3u);
    const std::vector<uint8_t> flags =
        readTexture<uint8_t>(*change.booleanTexture, strata::RenderFormat::R8_UINT, change.width, change.height);
    for (uint32_t i = 0; i < image.width * image.rows; i++) {
        const bool expected = std::find(changed.begin(), changed.end(), i) != changed.end();
        EXPECT_EQ(flags[(i / image.width) * change.width + i % image.width], expected ? 1 : 0) << "pixel " << i;
    }
    expectDecoded(change, image, pixels, changed);
    // Unchanged RDRAM compares to nothing; forcing or rewinding counts all.
    EXPECT_EQ(upload(false), 0u);
    EXPECT_EQ(upload(true), 65u);
    fb.resetChangeCounters();
    EXPECT_EQ(fb.changes.entriesUsed, 0u);
    EXPECT_TRUE(fb.changes.pendingDraws.empty());
    EXPECT_EQ(upload(false), 65u);
}

// An image the GPU drew never had an upload: seeded with the RDRAM the
// drawing stands for (from an unaligned start), the first upload after a CPU
// write finds only the pixel the CPU changed.
TEST_F(FramebufferUploadTest, ASeededTrackerFindsOnlyTheCPUChanges) {
    const Image image = {2, 0, 13, 5, 0x1002};
    Framebuffer fb;
    fb.addressStart = image.address;
    fb.siz = 2;
    fb.width = image.width;
    fb.height = image.rows;
    std::vector<uint8_t> pixels = image.pixels();
    writeImage(rdram_, image, pixels);
    const uint8_t* words = rdram_.data() + (image.address & ~3u);
    ASSERT_TRUE(fb.seedChanges(worker_.get(), words, (image.bytes() + 2 + 3) & ~3u));
    FramebufferChange& change = pool().use(worker_.get(), false, image.width, image.rows, false);
    const auto upload = [&] {
        return fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, image.rows, 0, false, library_.get());
    };
    pixels[40 * 2 + 1] ^= 0x04;
    writeImage(rdram_, image, pixels);
    EXPECT_EQ(upload(), 1u);
    const std::vector<uint8_t> flags =
        readTexture<uint8_t>(*change.booleanTexture, strata::RenderFormat::R8_UINT, change.width, change.height);
    for (uint32_t i = 0; i < image.width * image.rows; i++) {
        EXPECT_EQ(flags[(i / image.width) * change.width + i % image.width], i == 40 ? 1 : 0) << "pixel " << i;
    }
    expectDecoded(change, image, pixels, {40});

    // A row past the two head bytes but not in whole words seeds nothing:
    // the tracker forgets, the next upload counts every pixel.
    EXPECT_FALSE(fb.seedChanges(worker_.get(), words, 2 + imageRowBytes(image.width, 2) - 1));
    EXPECT_EQ(fb.changes.entriesUsed, 0u);
    EXPECT_EQ(upload(), 65u);
}

// The full sync's hashes come from the bytes the drawn images' trackers are
// seeded with; an image not drawn in the frame keeps its tracker.
TEST_F(FramebufferUploadTest, StoredHashesSeedTheTrackersOfTheDrawnImages) {
    const Image image = {2, 0, 13, 5, 0x1002};
    std::vector<uint8_t> pixels = image.pixels();
    writeImage(rdram_, image, pixels);
    FramebufferManager manager;
    Framebuffer& stale = manager.get(0x8000, 2, 16, 4);
    stale.ramSize = 128;
    manager.resetTracking();
    Framebuffer& drawn = manager.get(image.address, 2, image.width, image.rows);
    drawn.ramSize = image.bytes();
    manager.storeRAMHashes(rdram_.data(), worker_.get());
    EXPECT_EQ(drawn.ramHash, framebufferRAMHash(drawn, rdram_.data()));
    EXPECT_EQ(drawn.changes.entriesUsed, 1u);
    EXPECT_EQ(stale.ramHash, 0u);
    EXPECT_EQ(stale.changes.entriesUsed, 0u);

    pixels[64 * 2] ^= 0x10;
    writeImage(rdram_, image, pixels);
    std::vector<Framebuffer*> changed;
    manager.checkRAMHashes(rdram_.data(), changed, true);
    ASSERT_EQ(std::count(changed.begin(), changed.end(), &drawn), 1);
    FramebufferChange& change = pool().use(worker_.get(), false, image.width, image.rows, false);
    EXPECT_EQ(drawn.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, image.rows, 0, false, library_.get()), 1u);
}

TEST_F(FramebufferUploadTest, ResetPutsTheNewestEntryFirstAndOutOfRangeRowsUploadNothing) {
    const Image image = {2, 0, 16, 4, 0x1000};
    Framebuffer fb;
    fb.addressStart = image.address;
    fb.siz = 2;
    fb.width = image.width;
    writeImage(rdram_, image, image.pixels());
    FramebufferChange& change = pool().use(worker_.get(), false, image.width, image.rows, false);
    // Growing uploads compare only against a previous copy that covers them.
    for (uint32_t rows = 1; rows <= 3; rows++) {
        EXPECT_EQ(fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, rows, 0, false, library_.get()),
                  rows * image.width);
    }
    ASSERT_EQ(fb.changes.entriesUsed, 3u);
    const strata::RenderBuffer* newest = fb.changes.entries[2].buffer.get();
    flush();
    fb.changes.reset();
    EXPECT_EQ(fb.changes.entriesUsed, 1u);
    EXPECT_EQ(fb.changes.entries[0].buffer.get(), newest);
    EXPECT_TRUE(fb.changes.pendingDraws.empty());
    fb.changes.reset();
    EXPECT_EQ(fb.changes.entries[0].buffer.get(), newest);
    // The newest copy is the reference: two unchanged rows count nothing.
    EXPECT_EQ(fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, 2, 0, false, library_.get()), 0u);

    // Rows reaching past the RDRAM window, or more rows than the change
    // texture holds, upload nothing.
    fb.addressStart = uint32_t(xlate::kRdramWindowSize - 16);
    EXPECT_EQ(fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, 1, 0, true, library_.get()), 0u);
    fb.addressStart = image.address;
    EXPECT_EQ(fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, change.height + 1, 0, true, library_.get()),
              0u);
}

TEST_F(FramebufferUploadTest, SnapshotUploadsClampToTheCapturedRows) {
    const Image image = {2, 0, 320, 8, 0x4000};
    Framebuffer fb;
    fb.addressStart = image.address;
    fb.siz = 2;
    fb.width = image.width;
    const std::vector<uint8_t> pixels = image.pixels();
    writeImage(rdram_, image, pixels);
    RAMSnapshot snapshot;
    snapshot.init();
    // Pair 1 captured rows 2 to 4 only; pair 3 nothing.
    ASSERT_TRUE(snapshot.addRegion(1, image.address + 2 * 640, rdram_.data() + image.address + 2 * 640, 3 * 640));
    EXPECT_EQ(
        fb.uploadRAMChanges(worker_.get(), snapshot, pool(), Framebuffer::kChangeColor, 0, 0, 2, 6, library_.get()),
        nullptr);
    const FramebufferChange* change =
        fb.uploadRAMChanges(worker_.get(), snapshot, pool(), Framebuffer::kChangeColor, 0, 3, 2, 6, library_.get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->kind, 0u);
    EXPECT_EQ(change->height, 32u);
    const Image captured = {2, 0, 320, 3, image.address + 2 * 640};
    expectDecoded(*change, captured, std::vector<uint8_t>(pixels.begin() + 2 * 640, pixels.begin() + 5 * 640));
    // Fewer bytes than a row: nothing to upload.
    ASSERT_TRUE(snapshot.addRegion(4, image.address, rdram_.data() + image.address, 100));
    EXPECT_EQ(
        fb.uploadRAMChanges(worker_.get(), snapshot, pool(), Framebuffer::kChangeDepth, 5, 4, 0, 8, library_.get()),
        nullptr);
}

} // namespace
} // namespace Glint::test
