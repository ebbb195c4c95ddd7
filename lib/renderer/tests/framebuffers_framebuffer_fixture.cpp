/*
 * Makes reproducible pixel bytes for test images, places them in a 1 MiB RDRAM buffer, and works
 * out on the CPU what a change texture should hold after the GPU decode. SetUp leaves the worker's
 * list recording, so tests can record uploads at once; flush submits that work, waits for it and
 * reopens the list. expectDecoded reads the texture through readTexture, which flushes first, and
 * compares it with values computed from the console-order bytes.
 */
#include "framebuffers_framebuffer_fixture.h"

#include <algorithm>

namespace Glint::test {

std::string Image::name() const {
    return "siz " + std::to_string(siz) + " fmt " + std::to_string(fmt) + " " + std::to_string(width) + "x" +
           std::to_string(rows) + " at " + std::to_string(address);
}

std::vector<uint8_t> Image::pixels(uint32_t seed) const {
    std::vector<uint8_t> result(bytes());
    uint32_t state = seed * 0x9E3779B9u + width * 31 + siz;
    for (size_t i = 0; i < result.size(); i++) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        result[i] = uint8_t(state >> 24);
        if (fmt == 5 && i % 2 == 1) {
            result[i] &= 0xFC;
        }
    }
    return result;
}

std::vector<Image> roundTripImages() {
    // Starts are multiples of the pixel size but not always of a 4-byte word; the largest image,
    // 153600 bytes from 0x1000, still fits the buffer.
    return {{2, 0, 320, 240, 0x1000}, {2, 0, 319, 7, 0x1000}, {2, 0, 13, 5, 0x1000},  {2, 0, 13, 5, 0x1002},
            {3, 0, 320, 6, 0x1000},   {3, 0, 13, 5, 0x1000},  {1, 4, 320, 6, 0x1000}, {1, 4, 319, 5, 0x1001},
            {1, 4, 13, 5, 0x1003},    {2, 5, 320, 6, 0x1000}, {2, 5, 319, 5, 0x1002}, {2, 5, 13, 5, 0x1000}};
}

void writeImage(std::vector<uint8_t>& rdram, const Image& image, const std::vector<uint8_t>& pixels) {
    copyConsoleOrderToRDRAM(rdram.data(), image.address, pixels.data(), pixels.size());
}

void FramebufferTest::SetUp() {
    VulkanTest::SetUp();
    library_ = std::make_unique<ShaderLibrary>(false, false);
    library_->setupCommonShaders(*interface_, *device_);
    library_->setupMultisamplingShaders(*interface_, *device_, Multisampling{});
    worker_ = std::make_unique<RenderWorker>(device_.get(), "Framebuffer Test", strata::RenderCommandListType::DIRECT);
    worker_->commandList->begin();
    pool_ = std::make_unique<FramebufferChangePool>();
    rdram_.assign(1 << 20, 0);
}

void FramebufferTest::TearDown() {
    // A list still recording may be destroyed; one that was submitted has
    // been waited for.
    pool_.reset();
    worker_.reset();
    library_.reset();
    VulkanTest::TearDown();
}

void FramebufferTest::flush() {
    worker_->commandList->end();
    worker_->execute();
    // A failed wait returns here, leaving the list closed.
    ASSERT_TRUE(worker_->wait());
    worker_->commandList->begin();
}

namespace {

uint32_t expand5(uint32_t c) {
    // The top bits refill the low ones, so 31 gives 255 and 16 gives 132.
    return (c << 3) | (c >> 2);
}

float depthOfWord(uint32_t word) {
    const uint32_t e = (word >> 13) & 7, m = (word >> 2) & 0x7FF;
    // A larger exponent means a higher base and finer steps: e = 0 covers 0 to 131008 in steps of
    // 64, e = 1 starts at 131072, and word 0xFFFC gives 260096 + 2047 = 262143, depth 1.0.
    const uint32_t z = (m << (6 - std::min(6u, e))) + (0x40000 - (0x40000 >> e));
    return float(z) / 262143.0f;
}

} // namespace

void FramebufferTest::expectDecoded(const FramebufferChange& change, const Image& image,
                                    const std::vector<uint8_t>& pixels, const std::vector<uint32_t>& only) {
    std::vector<uint32_t> indices = only;
    if (indices.empty()) {
        for (uint32_t i = 0; i < image.width * image.rows; i++) {
            indices.push_back(i);
        }
    }
    // Tested before siz, since depth images also have siz 2.
    if (image.fmt == 5) {
        const auto depths =
            readTexture<float>(*change.valueTexture, strata::RenderFormat::R32_FLOAT, change.width, change.height);
        uint32_t wrong = 0;
        for (uint32_t i : indices) {
            const uint32_t word = (uint32_t(pixels[i * 2]) << 8) | pixels[i * 2 + 1];
            // Texture rows are wider than the image when its width is rounded up: at width 13 in a
            // 32-texel texture, pixel 14 is texel 33.
            const float actual = depths[(i / image.width) * change.width + i % image.width];
            // Mismatches past the fifth are still counted but not printed.
            if (actual != depthOfWord(word) && wrong++ < 5) {
                ADD_FAILURE() << "depth pixel " << i << " word " << word << " gave " << actual;
            }
        }
        EXPECT_EQ(wrong, 0u);
        return;
    }
    const auto texels =
        readTexture<uint8_t>(*change.valueTexture, strata::RenderFormat::R8G8B8A8_UNORM, change.width, change.height);
    uint32_t wrong = 0;
    for (uint32_t i : indices) {
        uint32_t expected[4];
        if (image.siz == 2) {
            const uint32_t w = (uint32_t(pixels[i * 2]) << 8) | pixels[i * 2 + 1];
            expected[0] = expand5((w >> 11) & 31);
            expected[1] = expand5((w >> 6) & 31);
            expected[2] = expand5((w >> 1) & 31);
            expected[3] = (w & 1) * 255;
        } else if (image.siz == 3) {
            for (int c = 0; c < 4; c++) {
                expected[c] = pixels[i * 4 + c];
            }
        } else {
            // The single intensity byte is expected in all four channels, alpha included.
            std::fill(std::begin(expected), std::end(expected), pixels[i]);
        }
        const uint8_t* actual = &texels[((i / image.width) * change.width + i % image.width) * 4];
        for (int c = 0; c < 4; c++) {
            if (actual[c] != expected[c] && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << i << " channel " << c << ": " << int(actual[c]) << " for " << expected[c];
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace Glint::test
