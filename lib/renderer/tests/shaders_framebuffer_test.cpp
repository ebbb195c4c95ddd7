// The framebuffer and texture programs on the test device against the same
// arithmetic written out here: N64 words into change textures, textures back
// into words, and TMEM decoding.
#include <gtest/gtest.h>

#include "shaders/shader_records.h"
#include "shaders_fixture.h"

namespace Glint::test {
namespace {

using FramebufferProgramTest = ShaderTest;

// Runs the same words through the program twice, first as 5551 colours and then as depth, checking
// the flag of each pixel but the decoded value only where the word changed.
TEST_F(FramebufferProgramTest, UploadCompareDecodesAndCountsOnlyChangedWords) {
    constexpr uint32_t W = 4, H = 2;
    // Byte-swapped as RDRAM holds them; equal words at 1, 2 and 6.
    const std::vector<uint16_t> current = {0x0000, 0x3412, 0xFFFF, 0x0100, 0x0000, 0x0000, 0xCDAB, 0x0000};
    std::vector<uint16_t> next = {0x01F8, 0x3412, 0xFFFF, 0x3E07, 0xC107, 0x0100, 0xCDAB, 0xFEFF};
    auto nextBuffer = formatted(next), currentBuffer = formatted(current);
    // Starting above zero tells adding from overwriting: a program that merely stored its count
    // would leave 5 after the first pass, not 10.
    auto count = storage(std::vector<uint32_t>{5});
    // Decoded colours and depths lie between 0 and 1, so a changed pixel that the program fails to
    // write keeps -1 and is caught.
    const std::vector<float> zero(W * H * 4, -1.0f);
    auto color = texture(RenderFormat::R32G32B32A32_FLOAT, W, H, zero.data());
    auto depth = texture(RenderFormat::R32_FLOAT, W, H, zero.data());
    // 7 is neither valid flag, so the first pass must write 0 for unchanged pixels as well as 1
    // for changed ones.
    const std::vector<uint8_t> marks(W * H, 7);
    auto changed = texture(RenderFormat::R8_UINT, W, H, marks.data());
    FbChangesUploadDescriptorSet input(device_.get());
    input.descriptorSet->setBuffer(input.gNewInput, nextBuffer.get(), 0, nullptr,
                                   view(*nextBuffer, RenderFormat::R16_UINT));
    input.descriptorSet->setBuffer(input.gCurInput, currentBuffer.get(), 0, nullptr,
                                   view(*currentBuffer, RenderFormat::R16_UINT));
    input.descriptorSet->setBuffer(input.gOutputCount, count.get());
    FbChangesOutputDescriptorSet output(device_.get());
    output.descriptorSet->setTexture(output.gOutputChangeColor, color.get(), RenderTextureLayout::GENERAL);
    output.descriptorSet->setTexture(output.gOutputChangeDepth, depth.get(), RenderTextureLayout::GENERAL);
    output.descriptorSet->setTexture(output.gOutputChangeBoolean, changed.get(), RenderTextureLayout::GENERAL);

    // 0 selects the colour decoding and 5 the depth decoding. The textures and the counter are not
    // reset in between.
    for (uint32_t fmt : {0u, 5u}) {
        const FbCommonCB constants = {{0, 0}, {W, H}, fmt, 2, 0, 0, 0};
        dispatch(library_->fbChangesUploadCompare, {input.descriptorSet.get(), output.descriptorSet.get()}, &constants,
                 1, 1);
        const auto colors = readTexture<float>(*color, RenderFormat::R32G32B32A32_FLOAT, W, H);
        const auto depths = readTexture<float>(*depth, RenderFormat::R32_FLOAT, W, H);
        const auto flags = readTexture<uint8_t>(*changed, RenderFormat::R8_UINT, W, H);
        for (uint32_t i = 0; i < W * H; i++) {
            // Swapping bytes does not affect equality, so the raw words can be compared directly.
            const bool differs = next[i] != current[i];
            EXPECT_EQ(flags[i], differs ? 1 : 0) << "pixel " << i;
            // Back to the order the decoders expect: 0x01F8 becomes 0xF801, which is red 31, green
            // 0, blue 0 and alpha 1.
            const uint32_t word = uint32_t((next[i] >> 8) | ((next[i] & 0xFF) << 8));
            if (differs && fmt == 0) {
                expectColor(&colors[i * 4], rgba5551(word), "5551 word " + std::to_string(word));
            } else if (differs) {
                // The tolerance is finer than one 18-bit depth step, 1 / 262143 or about 3.8e-6.
                EXPECT_NEAR(depths[i], depthOfWord(word), 1e-6f) << "depth word " << word;
            }
        }
        // Five of the eight words differ; the counter started at 5 and each pass adds them.
        EXPECT_EQ(readBuffer<uint32_t>(*count, 1)[0], fmt == 0 ? 10u : 15u);
    }
    // Decoding ignores the two lowest bits and encoding leaves them clear, so 0xFFFF and 0xFFFC
    // both stand for depth 1.
    EXPECT_FLOAT_EQ(depthOfWord(0xFFFF), 1.0f);
    EXPECT_EQ(wordOfDepth(1.0f), 0xFFFCu);
}

TEST_F(FramebufferProgramTest, WriteColorDithersWithEachPatternAndWriteDepthEncodes) {
    constexpr uint32_t W = 8, H = 4;
    std::vector<uint8_t> texels(W * H * 4);
    std::vector<float> depths(W * H);
    for (uint32_t i = 0; i < W * H; i++) {
        // The casts wrap at 256. Alpha steps by 37, so its remainder modulo 8, which decides the
        // stored alpha bit, takes all eight values.
        texels[i * 4] = uint8_t(i * 7 + 3);
        texels[i * 4 + 1] = uint8_t(250 - i * 5);
        texels[i * 4 + 2] = uint8_t(i * 11);
        texels[i * 4 + 3] = uint8_t(i * 37);
        // The first two pixels pin both ends of the depth range; the others run from 2/37 to
        // 31/37.
        depths[i] = i == 0 ? 1.0f : i == 1 ? 0.0f : float(i) / 37.0f;
    }
    auto colorTexture = texture(RenderFormat::R8G8B8A8_UNORM, W, H, texels.data());
    auto depthTexture = texture(RenderFormat::R32_FLOAT, W, H, depths.data());
    // The upper half of the fill is not zero, so a 16-bit result must also clear the high bits of
    // its 32-bit element.
    auto words = formatted(std::vector<uint32_t>(W * H, 0xDEADBEEF));
    FbWriteBufferDescriptorSet output(device_.get());
    output.descriptorSet->setBuffer(output.gOutput, words.get(), 0, nullptr, view(*words, RenderFormat::R32_UINT));
    FbWriteTextureDescriptorSet colorInput(device_.get()), depthInput(device_.get());
    colorInput.descriptorSet->setTexture(colorInput.gInput, colorTexture.get(), RenderTextureLayout::GENERAL);
    depthInput.descriptorSet->setTexture(depthInput.gInput, depthTexture.get(), RenderTextureLayout::GENERAL);

    constexpr uint32_t kSeed = 0x1234;
    // Pattern 2 takes the low three bits of the random value, seeded per pixel with its row-major
    // index; pattern 3 adds nothing.
    for (uint32_t pattern : {0u, 1u, 2u, 3u}) {
        const FbCommonCB constants = {{0, 0}, {W, H}, 0, 2, pattern, kSeed, 0};
        dispatch(library_->fbWriteColor, {output.descriptorSet.get(), colorInput.descriptorSet.get()}, &constants, 1,
                 1);
        const auto result = readBuffer<uint32_t>(*words, W * H);
        for (uint32_t y = 0; y < H; y++) {
            for (uint32_t x = 0; x < W; x++) {
                const uint32_t i = y * W + x;
                // Pixel 1 under pattern 0 holds 10, 245, 11, 37 and gets dither 6. The channels
                // become 16, 251 and 17, shifted down to 2, 31 and 2, and alpha gives 1, so the
                // word is 0x17C5 and is stored as 0xC517.
                const uint32_t word =
                    float4ToRGBA16(unorm8(texels, i), ditherAt(pattern, x, y, initRand(kSeed, i)), false);
                EXPECT_EQ(result[i], ((word & 0xFF) << 8) | (word >> 8)) << "pattern " << pattern << " pixel " << i;
            }
        }
    }
    // The 3 in place of 2 selects 32-bit output. The dither pattern is 0 here, yet the texel bytes
    // must come through unchanged.
    const FbCommonCB rgba32 = {{0, 0}, {W, H}, 0, 3, 0, 0, 0};
    dispatch(library_->fbWriteColor, {output.descriptorSet.get(), colorInput.descriptorSet.get()}, &rgba32, 1, 1);
    auto result = readBuffer<uint32_t>(*words, W * H);
    for (uint32_t i = 0; i < W * H; i++) {
        // Red most significant, then byte-reversed into RDRAM order: the texel's own bytes.
        uint32_t bytes;
        std::memcpy(&bytes, &texels[i * 4], 4);
        EXPECT_EQ(result[i], bytes) << "pixel " << i;
    }
    const FbCommonCB depthConstants = {{0, 0}, {W, H}, 5, 2, 0, 0, 0};
    dispatch(library_->fbWriteDepth, {output.descriptorSet.get(), depthInput.descriptorSet.get()}, &depthConstants, 1,
             1);
    result = readBuffer<uint32_t>(*words, W * H);
    for (uint32_t i = 0; i < W * H; i++) {
        // Depth 2/37 rounds to the 18-bit value 14170, which has no leading ones, so the exponent
        // is 0 and the mantissa 14170 >> 6 = 221. The word is 0x0374, stored as 0x7403.
        const uint32_t word = wordOfDepth(depths[i]);
        EXPECT_EQ(result[i], ((word & 0xFF) << 8) | (word >> 8)) << "depth " << depths[i];
    }
    // A literal for depth 1, 0xFFFC with its bytes swapped, so this check does not lean on
    // wordOfDepth.
    EXPECT_EQ(result[0], 0xFCFFu);
}

} // namespace
} // namespace Glint::test
