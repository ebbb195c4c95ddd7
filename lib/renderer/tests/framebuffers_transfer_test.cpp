// Row sizes, the RDRAM byte order in both directions at any start and length,
// the dither choice, target sizing and keys.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framebuffers/framebuffer_transfer.h"
#include "framebuffers/render_target_sizing.h"

namespace Glint::test {

namespace {

// RDRAM filled so that the byte at N64 address A is (A * 7 + 1) & 0xFF.
std::vector<uint8_t> makeRDRAM(size_t size) {
    // The size must be a multiple of four: the index a ^ 3 stays inside the same 32-bit word, so a
    // partial last word would be written past the end.
    std::vector<uint8_t> rdram(size);
    for (size_t a = 0; a < size; ++a) {
        // Within each 32-bit word the bytes are stored in reverse, so N64 address 4 is at index 7
        // and address 5 at index 6.
        rdram[a ^ 3] = static_cast<uint8_t>(a * 7 + 1);
    }
    return rdram;
}

TEST(FramebufferTransfer, ImageRowBytes) {
    // The size code doubles the pixel from 4 bits upwards: 320 pixels take 160 bytes at code 0 and
    // 1280 at code 3.
    const uint32_t expected[4] = {160, 320, 640, 1280};
    for (uint32_t siz = 0; siz < 4; ++siz) {
        EXPECT_EQ(imageRowBytes(320, siz), expected[siz]) << siz;
    }
}

// A copy can begin and end inside a word, and both ends need their bytes swapped one lane at a
// time. The cases cover a start at each offset within a word, an empty copy and one that never
// reaches a word boundary.
TEST(FramebufferTransfer, ConsoleOrderAtAnyStartAndLength) {
    struct Case {
        uint32_t address;
        size_t length;
    };
    // 16-bit rows of 319 and 13 pixels, unaligned starts, short copies.
    const std::vector<Case> cases = {{0, 640}, {0, 638}, {2, 638}, {1, 26}, {3, 1},    {2, 2},
                                     {1, 3},   {0, 3},   {4, 4},   {5, 0},  {6, 1280}, {7, 9}};
    const std::vector<uint8_t> rdram = makeRDRAM(4096);
    for (const Case& c : cases) {
        // The extra byte is a guard: a copy that rounds its length up to whole words would
        // overwrite the 0xEE.
        std::vector<uint8_t> out(c.length + 1, 0xEE);
        copyRDRAMToConsoleOrder(out.data(), rdram.data(), c.address, c.length);
        for (size_t i = 0; i < c.length; ++i) {
            ASSERT_EQ(out[i], static_cast<uint8_t>((c.address + i) * 7 + 1)) << c.address << "+" << i;
        }
        EXPECT_EQ(out[c.length], 0xEE) << "no byte past the end";

        // Back into a blank RDRAM: only the range is written, every byte in its lane.
        std::vector<uint8_t> back(4096, 0x55);
        copyConsoleOrderToRDRAM(back.data(), c.address, out.data(), c.length);
        for (size_t a = 0; a < 4096; ++a) {
            const bool inside = a >= c.address && a < c.address + c.length;
            const uint8_t want = inside ? static_cast<uint8_t>(a * 7 + 1) : 0x55;
            // Checks the whole memory, so a write that spills into a neighbouring word fails here
            // as well as a wrong byte within the range.
            ASSERT_EQ(back[a ^ 3], want) << c.address << "/" << c.length << " at " << a;
        }
    }
}

TEST(FramebufferTransfer, ShortWriteKeepsTheRestOfItsWord) {
    std::vector<uint8_t> rdram = makeRDRAM(16);
    const uint8_t bytes[2] = {0xAB, 0xCD};
    // Addresses 4 and 5 are at indices 7 and 6 of the array. The other half of that word,
    // addresses 6 and 7, must keep its old values 43 and 50, so the word cannot simply be
    // replaced.
    copyConsoleOrderToRDRAM(rdram.data(), 4, bytes, 2);
    EXPECT_EQ(rdram[4 ^ 3], 0xAB);
    EXPECT_EQ(rdram[5 ^ 3], 0xCD);
    EXPECT_EQ(rdram[6 ^ 3], static_cast<uint8_t>(6 * 7 + 1));
    EXPECT_EQ(rdram[7 ^ 3], static_cast<uint8_t>(7 * 7 + 1));
}

TEST(FramebufferTransfer, DominantDitherPattern) {
    struct Case {
        uint32_t counts[4];
        uint32_t expected;
    };
    // A tie goes to the lowest index: counts of 1, 2, 2, 0 give pattern 1, and no counts at all
    // give 0.
    const std::vector<Case> cases = {{{0, 0, 0, 0}, 0}, {{3, 3, 0, 0}, 0}, {{1, 2, 2, 0}, 1},
                                     {{0, 0, 0, 9}, 3}, {{5, 0, 5, 5}, 0}, {{0, 0, 4, 1}, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(dominantDitherPattern(c.counts), c.expected);
    }
}

TEST(RenderTargetSizing, ScaledSizes) {
    struct Case {
        uint32_t w, h;
        ResolutionScale scale;
        ScaledSize expected;
    };
    // A scale of 2.6 turns 320 into 832. Scaling by 100 would give 32000 x 24000, and both sides
    // are held at 16384. An empty image still becomes 1 x 1, so a target always has some size.
    const std::vector<Case> cases = {
        {320, 240, {2, 2}, {640, 480, 0}}, {320, 240, {2.6f, 3}, {832, 720, 2}},
        {1, 1, {1, 1}, {1, 1, 0}},         {320, 240, {100, 100}, {16384, 16384, 0}},
        {0, 0, {1, 1}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        const ScaledSize s = computeScaledSize(c.w, c.h, c.scale);
        EXPECT_EQ(s.width, c.expected.width) << c.scale.x;
        EXPECT_EQ(s.height, c.expected.height) << c.scale.x;
        EXPECT_EQ(s.misalignX, c.expected.misalignX) << c.scale.x;
    }
}

TEST(RenderTargetSizing, EvenScaledWidth) {
    struct Case {
        float x;
        float expected;
    };
    // The x scale is raised until the scaled width is an even whole number: 320 * 1.503 is 480.96,
    // which goes up to 482, and 482 / 320 is 1.50625. Scales of 1.5 and 2 already give 480 and 640
    // and stay as they are.
    const std::vector<Case> cases = {{1.5f, 1.5f}, {1.503f, 1.50625f}, {2.0f, 2.0f}};
    for (const Case& c : cases) {
        const ResolutionScale s = fixResolutionScale(320, {c.x, 7.0f, 3.0f, 4.0f});
        EXPECT_FLOAT_EQ(s.x, c.expected) << c.x;
        // Only x is adjusted; y and z come back unchanged.
        EXPECT_EQ(s.y, 7.0f);
        EXPECT_EQ(s.z, 3.0f);
    }
}

TEST(RenderTargetSizing, KeysAndFormats) {
    const RenderTargetKey a{0x100000, 320, 2, 1};
    RenderTargetKey wider = a;
    wider.width = 640;
    RenderTargetKey depth = a;
    depth.kind = 2;
    EXPECT_NE(a.hash(), wider.hash());
    EXPECT_NE(a.hash(), depth.hash());
    // A copy must hash alike, or a lookup with an equal key would miss its target.
    EXPECT_EQ(a.hash(), RenderTargetKey(a).hash());
    EXPECT_FALSE(a.isNull());
    // A zero width or a zero last field is enough to make a key null, whatever the address says.
    EXPECT_TRUE((RenderTargetKey{0x100000, 0, 2, 1}).isNull());
    EXPECT_TRUE((RenderTargetKey{0x100000, 320, 2, 0}).isNull());
    // The flag chooses 16 bits a channel over 8.
    EXPECT_EQ(colorBufferFormat(true), strata::RenderFormat::R16G16B16A16_UNORM);
    EXPECT_EQ(colorBufferFormat(false), strata::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(depthBufferFormat(), strata::RenderFormat::D32_FLOAT);
}

} // namespace

} // namespace Glint::test
