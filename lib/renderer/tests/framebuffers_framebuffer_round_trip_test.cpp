// RDRAM through a render target and back: rows decoded into a change
// texture, drawn into a target, encoded again and written into RDRAM, which
// must come back byte for byte with every byte around the image untouched.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framebuffers/render_target.h"
#include "framebuffers_framebuffer_fixture.h"

namespace Glint::test {
namespace {

class FramebufferRoundTripTest : public FramebufferTest {
protected:
    // The image's pixels into RDRAM, through a change texture into a new
    // target, then back into a copy of RDRAM filled with 0xA5; returns that copy.
    std::vector<uint8_t> roundTrip(const Image& image, const std::vector<uint8_t>& pixels,
                                   const Multisampling& multisampling = {}) {
        writeImage(rdram_, image, pixels);
        Framebuffer fb;
        fb.addressStart = image.address;
        fb.siz = uint8_t(image.siz);
        fb.width = image.width;
        fb.ditherCounts[3] = 1; // dithering disabled: the encoding is exact
        const bool depth = image.fmt == 5;
        RenderTarget target(image.address, depth ? RenderTarget::kDepth : RenderTarget::kColor, multisampling, false);
        target.resize(worker_.get(), image.width, image.rows);
        FramebufferChange& change = pool().use(worker_.get(), depth, image.width, image.rows, false);
        EXPECT_EQ(
            fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, image.rows, image.fmt, false, library_.get()),
            image.width * image.rows);
        fb.drawChanges(worker_.get(), &target, library_.get());
        EXPECT_TRUE(fb.changes.pendingDraws.empty());
        EXPECT_TRUE(
            fb.copyTargetToReadback(worker_.get(), &target, image.width, 0, image.rows, image.fmt, 7, library_.get()));
        flush();
        std::vector<uint8_t> result(rdram_.size(), 0xA5);
        EXPECT_TRUE(fb.copyReadbackToRAM(result.data(), image.width, 0, image.rows));
        // One readback, consumed.
        EXPECT_FALSE(fb.copyReadbackToRAM(result.data(), image.width, 0, image.rows));
        return result;
    }

    static void expectSameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        uint32_t wrong = 0;
        for (size_t i = 0; i < actual.size(); i++) {
            if (actual[i] != expected[i] && wrong++ < 5) {
                ADD_FAILURE() << "host byte " << i << ": " << int(actual[i]) << " for " << int(expected[i]);
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
};

TEST_F(FramebufferRoundTripTest, EveryFormatAndWidthComesBackExactly) {
    for (const Image& image : roundTripImages()) {
        SCOPED_TRACE(image.name());
        const std::vector<uint8_t> pixels = image.pixels(3);
        std::vector<uint8_t> expected(rdram_.size(), 0xA5);
        writeImage(expected, image, pixels);
        expectSameBytes(roundTrip(image, pixels), expected);
    }
}

// A multisampled colour target is read through its resolved texture, a
// multisampled depth target through sample 0 of its own.
TEST_F(FramebufferRoundTripTest, MultisampledTargetsComeBackExactly) {
    Multisampling four;
    four.sampleCount = 4;
    library_->setupMultisamplingShaders(*interface_, *device_, four);
    const Image images[] = {{2, 0, 319, 6, 0x1002}, {3, 0, 13, 5, 0x1000}, {2, 5, 320, 6, 0x1000}};
    for (const Image& image : images) {
        SCOPED_TRACE(image.name());
        const std::vector<uint8_t> pixels = image.pixels(11);
        std::vector<uint8_t> expected(rdram_.size(), 0xA5);
        writeImage(expected, image, pixels);
        expectSameBytes(roundTrip(image, pixels, four), expected);
    }
}

// Write-backs of 1 to 3 bytes inside one RDRAM word and across two.
TEST_F(FramebufferRoundTripTest, ShortWriteBacksKeepTheRestOfTheirWords) {
    const Image images[] = {
        {2, 0, 1, 1, 0x2000}, {2, 0, 1, 1, 0x2001}, {1, 4, 1, 1, 0x2002}, {1, 4, 3, 1, 0x2001}, {1, 4, 3, 1, 0x2003}};
    for (const Image& image : images) {
        SCOPED_TRACE(image.name());
        const std::vector<uint8_t> pixels = image.pixels(5);
        std::vector<uint8_t> expected(rdram_.size(), 0xA5);
        writeImage(expected, image, pixels);
        expectSameBytes(roundTrip(image, pixels), expected);
    }
}

// Rows uploaded in two parts are drawn at their own rows; a write-back of
// rows 2 to 5 touches no other row.
TEST_F(FramebufferRoundTripTest, RowRangesLandAtTheirRows) {
    const Image image = {2, 0, 13, 8, 0x1002};
    const std::vector<uint8_t> pixels = image.pixels(13);
    writeImage(rdram_, image, pixels);
    Framebuffer fb;
    fb.addressStart = image.address;
    fb.siz = 2;
    fb.width = image.width;
    fb.ditherCounts[3] = 1;
    RenderTarget target(image.address, RenderTarget::kColor, Multisampling{}, false);
    target.resize(worker_.get(), image.width, image.rows);
    for (uint32_t firstRow : {0u, 4u}) {
        FramebufferChange& change = pool().use(worker_.get(), false, image.width, 4, false);
        ASSERT_EQ(fb.uploadRAMRows(worker_.get(), change, rdram_.data(), firstRow, 4, 0, true, library_.get()), 52u);
    }
    EXPECT_EQ(fb.changes.pendingDraws.size(), 2u);
    fb.drawChanges(worker_.get(), &target, library_.get());
    ASSERT_TRUE(fb.copyTargetToReadback(worker_.get(), &target, image.width, 2, 6, 0, 0, library_.get()));
    flush();
    std::vector<uint8_t> result(rdram_.size(), 0xA5);
    ASSERT_TRUE(fb.copyReadbackToRAM(result.data(), image.width, 2, 6));
    std::vector<uint8_t> expected(rdram_.size(), 0xA5);
    const uint32_t rowBytes = 26;
    copyConsoleOrderToRDRAM(expected.data(), image.address + 2 * rowBytes, pixels.data() + 2 * rowBytes, 4 * rowBytes);
    expectSameBytes(result, expected);
}

// A write-back reaching past the latest upload moves to a larger entry that
// first takes the old one's rows: the GPU copy stays whole, so uploading the
// written-back RDRAM again finds nothing changed.
TEST_F(FramebufferRoundTripTest, GrowingWriteBackKeepsTheGPUCopyComplete) {
    const Image image = {2, 0, 40, 20, 0x3000};
    writeImage(rdram_, image, image.pixels(9));
    Framebuffer fb;
    fb.addressStart = image.address;
    fb.siz = 2;
    fb.width = image.width;
    fb.ditherCounts[3] = 1;
    RenderTarget target(image.address, RenderTarget::kColor, Multisampling{}, false);
    target.resize(worker_.get(), image.width, image.rows);
    FramebufferChange& change = pool().use(worker_.get(), false, image.width, image.rows, false);
    ASSERT_EQ(fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, image.rows, 0, false, library_.get()), 800u);
    fb.drawChanges(worker_.get(), &target, library_.get());
    flush();
    fb.changes.reset();

    // Upload rows 0-9 only; write back rows 10-19.
    ASSERT_EQ(fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, 10, 0, true, library_.get()), 400u);
    const uint32_t before = fb.changes.entriesUsed;
    ASSERT_TRUE(fb.copyTargetToReadback(worker_.get(), &target, image.width, 10, 20, 0, 0, library_.get()));
    EXPECT_EQ(fb.changes.entriesUsed, before + 1);
    flush();
    ASSERT_TRUE(fb.copyReadbackToRAM(rdram_.data(), image.width, 10, 20));
    EXPECT_EQ(fb.uploadRAMRows(worker_.get(), change, rdram_.data(), 0, image.rows, 0, false, library_.get()), 0u);

    // Rows the target does not have are not written back.
    EXPECT_FALSE(fb.copyTargetToReadback(worker_.get(), &target, image.width, 0, image.rows + 1, 0, 0, library_.get()));
    EXPECT_FALSE(fb.copyReadbackToRAM(rdram_.data(), image.width, 0, image.rows + 1));
}

} // namespace
} // namespace Glint::test
