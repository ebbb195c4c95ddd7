// The texture programs on the test device against the TMEM and pixel-format
// arithmetic written out on the CPU: TMEM decoding (texture_decode_reference.h),
// reading a colour target as another format, colour-depth copies and the
// texture copy.
#include <gtest/gtest.h>

#include "shaders/shader_records.h"
#include "shaders_fixture.h"
#include "texture_decode_reference.h"

namespace Glint::test {
namespace {

// Each byte is the low eight bits of initRand for its index and the seed, so the same count and
// seed give the same data on every run and a mismatch can be reproduced.
std::vector<uint8_t> patternBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> result(count);
    for (size_t i = 0; i < count; i++) {
        result[i] = uint8_t(initRand(uint32_t(i), seed));
    }
    return result;
}

using TextureProgramTest = ShaderTest;

TEST_F(TextureProgramTest, DecodeEveryFormatAndSizeWithAndWithoutPalettes) {
    constexpr uint32_t W = 8, H = 4;
    const std::vector<uint8_t> tmem = patternBytes(4096, 0x51);
    auto tmemTexture = texture(RenderFormat::R8_UINT, 4096, 0, tmem.data());
    auto output = texture(RenderFormat::R32G32B32A32_FLOAT, W, H, nullptr);
    TextureDecodeDescriptorSet set(device_.get());
    set.descriptorSet->setTexture(set.TMEM, tmemTexture.get(), RenderTextureLayout::GENERAL);
    set.descriptorSet->setTexture(set.RGBA32, output.get(), RenderTextureLayout::GENERAL);

    // The loops give 5 formats x 4 sizes x 3 palette types = 60 rows, and four odd rows follow, 64
    // in all. The last field, 11 or 3 or 0, is the palette number.
    std::vector<TextureDecodeCB> rows;
    for (uint32_t fmt = 0; fmt < 5; fmt++) {
        for (uint32_t siz = 0; siz < 4; siz++) {
            for (uint32_t tlut : {0u, 0x8000u, 0xC000u}) {
                // A tile just below the palette half: the 2 KiB mask wraps
                // its last rows to the start, the 4 KiB one does not.
                const uint32_t address = (fmt + siz) % 2 == 0 ? 0x7D8 : 0x0A0;
                rows.push_back({{W, H}, fmt, siz, address, siz == 3 ? 40u : 24u, tlut, 11});
            }
        }
    }
    rows.push_back({{W, H}, 2, 0, 0x7D8, 24, 0x4000, 11}); // unknown TLUT type
    rows.push_back({{W, H}, 2, 1, 0x0A0, 24, 0x4000, 3});
    rows.push_back({{W, H}, 0, 4, 0x0A0, 24, 0, 3}); // no such size
    // 0xFE8 is 4072, 24 bytes short of the 4096-byte end, so reading on from there has to continue
    // at byte 0.
    rows.push_back({{W, H}, 2, 0, 0xFE8, 24, 0, 0}); // wraps around the whole of TMEM

    // All rows share one descriptor set and one output texture, so each result must be read back
    // and compared before the next dispatch writes over it.
    for (const TextureDecodeCB& row : rows) {
        dispatch(library_->textureDecode, {set.descriptorSet.get()}, &row, 1, 1);
        const auto texels = readTexture<float>(*output, RenderFormat::R32G32B32A32_FLOAT, W, H);
        for (uint32_t y = 0; y < H; y++) {
            for (uint32_t x = 0; x < W; x++) {
                // Texels lie row by row with four floats each, hence (y * W + x) * 4. The 1e-6
                // tolerance is far below one 8-bit step, 1/255, so a neighbouring level still
                // fails.
                expectColor(&texels[(y * W + x) * 4], decodeTexel(tmem, row, x, y),
                            "fmt " + std::to_string(row.fmt) + " siz " + std::to_string(row.siz) + " tlut " +
                                std::to_string(row.tlut) + " at " + std::to_string(x) + "," + std::to_string(y),
                            1e-6f);
            }
        }
    }
    // The raw index of a 4-bit colour-index texel without a palette.
    const Color raw = decodeTexel(tmem, {{W, H}, 2, 0, 0, 8, 0, 11}, 1, 0);
    // This checks the CPU reference itself, not the device. Texel 1 sits in the low four bits of
    // byte 0 and palette 11 fills the high four, so the index lies between 176 and 191.
    EXPECT_FLOAT_EQ(raw[0], float((11 << 4) | (tmem[0] & 15)) / 255.0f);
}

// What a colour target reads as in another pixel format.
Color reinterpreted(const std::vector<uint8_t>& input, uint32_t inputWidth, const std::vector<uint8_t>& tlut,
                    const FbReinterpretCB& cb, uint32_t x, uint32_t y) {
    // Only the column is scaled, never the row. At a scale of 0.5 the outputs x = 0..7 read source
    // columns 0, 0, 1, 1, 2, 2, 3, 3.
    const uint32_t cx = uint32_t(std::floor(float(x) * cb.sampleScale));
    const Color c = unorm8(input, y * inputWidth + cx);
    // An 8-bit source value comes from red in an even source column and from green in an odd one.
    // The parity is that of cx, after scaling, not of the output x.
    const uint32_t v = roundEven(std::clamp((cx & 1) != 0 ? c[1] : c[0], 0.0f, 1.0f) * 255.0f);
    // The four cases exclude one another by their sizes and target formats, so a row meets one of
    // them at most; a row that meets none gets the sampled colour back.
    if (cb.srcFmt == 0 && cb.srcSiz == 2 && cb.dstSiz == 1 && cb.tlutFormat != 0) {
        // Dithering follows the source column plus the offset, so two outputs that share a source
        // texel also share its dither value and hence its 16-bit word.
        const uint32_t dx = cx + cb.ditherOffset[0], dy = y + cb.ditherOffset[1];
        // The random index is the offset position counted row by row. With width 8, offset {1, 2}
        // and source texel (3, 1) it is 3 * 8 + 4 = 28.
        const uint32_t random = initRand(cb.ditherRandomSeed, dy * cb.resolution[0] + dx);
        const uint32_t word = float4ToRGBA16(c, ditherAt(cb.ditherPattern, dx, dy, random), cb.usesHDR != 0);
        // The half of the word is picked by the output x, not by cx. At a scale of 0.5, x = 2 and
        // x = 3 both read column 1 and take its high and its low byte.
        const uint32_t index = (x & 1) == 0 ? word >> 8 : word & 0xFF;
        // Palette entries start at the upper half of the 4096 bytes and lie 8 bytes apart, so
        // index 255 is at 0x800 + 2040 = 4088, still inside. The constant holds the type plus one
        // because 0 means no palette: 0x8001 stands for type 0x8000, and 1 for type 0.
        return paletteColor(tlut, 0x800 + index * 8, cb.tlutFormat - 1);
    }
    if (cb.srcSiz == 1 && cb.dstSiz == 1 && (cb.dstFmt == 4 || cb.dstFmt == 2)) {
        return bytes(v, v, v, v);
    }
    // Multiplying by 17 spreads four bits over eight, so 15 becomes 255. A v of 0xA7 gives
    // intensity 10 * 17 = 170 and alpha 7 * 17 = 119.
    if (cb.srcSiz == 1 && cb.dstSiz == 1 && cb.dstFmt == 3) {
        return bytes((v >> 4) * 17, (v >> 4) * 17, (v >> 4) * 17, (v & 15) * 17);
    }
    if (cb.srcFmt == 0 && cb.srcSiz == 2 && cb.dstSiz == 2 && cb.dstFmt == 3) {
        const auto ten = [&](int i) { return roundEven(std::clamp(c[i] * 1023.0f, 0.0f, 1023.0f)); };
        // Red takes bits 22 to 31, green 12 to 21, blue 2 to 11 and alpha the lowest two. Alpha is
        // not rounded: anything above zero sets both bits, and only exact zero clears them.
        const uint32_t w = (ten(0) << 22) | (ten(1) << 12) | (ten(2) << 2) | (c[3] > 0.0f ? 3 : 0);
        // The upper half holds all of red and the top six bits of green; the lower half holds the
        // rest and becomes alpha. Pure red with alpha 0 packs to 0xFFC00000, giving intensity
        // 65472 / 65535 and alpha 0.
        const float i = float(w >> 16) / 65535.0f;
        return {i, i, i, float(w & 0xFFFF) / 65535.0f};
    }
    return c;
}

TEST_F(TextureProgramTest, ReinterpretEachCaseInItsOrder) {
    constexpr uint32_t W = 8, H = 4;
    std::vector<uint8_t> input = patternBytes(W * H * 4, 0x77);
    // Byte 3 is the alpha of texel 0, and byte 31 below is that of texel 7. They make sure the
    // zero side of the alpha test is reached, whatever the pattern holds.
    input[3] = 0; // a transparent texel for the intensity-alpha word
    input[7 * 4 + 3] = 0;
    const std::vector<uint8_t> tlut = patternBytes(4096, 0x99);
    auto inputTexture = texture(RenderFormat::R8G8B8A8_UNORM, W, H, input.data());
    auto tlutTexture = texture(RenderFormat::R8_UINT, 4096, 0, tlut.data());
    auto output = texture(RenderFormat::R32G32B32A32_FLOAT, W, H, nullptr);
    FbReinterpretDescriptorSet set(device_.get());
    set.descriptorSet->setTexture(set.gInputColor, inputTexture.get(), RenderTextureLayout::GENERAL);
    set.descriptorSet->setTexture(set.gInputTLUT, tlutTexture.get(), RenderTextureLayout::GENERAL);
    set.descriptorSet->setTexture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);

    // resolution, sampleScale, srcSiz, srcFmt, dstSiz, dstFmt, tlutFormat, pattern, seed, offset, usesHDR
    const FbReinterpretCB rows[] = {
        {{W, H}, 1.0f, 2, 0, 1, 2, 0x8001, 0, 0, {1, 2}, 0}, // 16-bit RGBA through an RGBA palette
        {{W, H}, 0.5f, 2, 0, 1, 2, 0xC001, 1, 0, {3, 0}, 0}, // through an intensity-alpha palette
        {{W, H}, 1.0f, 2, 0, 1, 2, 0xC001, 2, 0xBEEF, {0, 1}, 1},
        {{W, H}, 1.0f, 2, 0, 1, 2, 1, 3, 0, {0, 0}, 0},      // a TLUT type of 0: opaque black
        {{W, H}, 1.0f, 1, 0, 1, 4, 0, 0, 0, {0, 0}, 0},      // 8-bit intensity
        {{W, H}, 0.5f, 1, 0, 1, 2, 0x8001, 0, 0, {0, 0}, 0}, // 8-bit source: index, no palette
        {{W, H}, 1.0f, 1, 3, 1, 3, 0, 0, 0, {0, 0}, 0},      // 8-bit intensity-alpha
        {{W, H}, 1.0f, 2, 0, 2, 3, 0, 0, 0, {0, 0}, 0},      // 16-bit intensity-alpha
        {{W, H}, 1.0f, 2, 0, 1, 4, 0, 0, 0, {0, 0}, 0},      // no palette: unchanged
        {{W, H}, 1.0f, 2, 3, 2, 3, 0, 0, 0, {0, 0}, 0},      // not RGBA: unchanged
        {{W, H}, 0.5f, 2, 0, 2, 0, 0x8001, 0, 0, {0, 0}, 0}, // same size and format: unchanged
    };
    // The rows carry no name, so a failure reports this index, counted from 0 in the order of the
    // table.
    int rowIndex = 0;
    for (const FbReinterpretCB& row : rows) {
        dispatch(library_->fbReinterpret, {set.descriptorSet.get()}, &row, 1, 1);
        const auto texels = readTexture<float>(*output, RenderFormat::R32G32B32A32_FLOAT, W, H);
        for (uint32_t y = 0; y < H; y++) {
            for (uint32_t x = 0; x < W; x++) {
                // The 16-bit results differ by steps of 1/65535, about 1.5e-5, so a tolerance of
                // 1e-6 still tells neighbouring words apart.
                expectColor(&texels[(y * W + x) * 4], reinterpreted(input, W, tlut, row, x, y),
                            "row " + std::to_string(rowIndex) + " at " + std::to_string(x) + "," + std::to_string(y),
                            1e-6f);
            }
        }
        rowIndex++;
    }
}

// One full-screen copy of `input` into a colour target with a depth target,
// returning both read back.
class CopyProgramTest : public ShaderTest {
protected:
    // Eight pixels in all: the tests below supply eight texels or eight depths, one for each pixel
    // in row order.
    static constexpr uint32_t W = 4, H = 2;

    struct Targets {
        std::vector<uint8_t> color;
        std::vector<float> depth;
    };

    // Without a depth target, depth stays null and is passed to the draw as such, and the depth
    // list of the result comes back empty.
    Targets copy(const PipelineEntry& entry, RenderTexture& input, uint32_t usesHDR, bool withDepth) {
        // The colour target starts out filled with 0x5A, so a pixel that the draw leaves untouched
        // shows up as a wrong value instead of a plausible zero.
        const std::vector<uint8_t> marked(W * H * 4, 0x5A);
        auto color = texture(RenderFormat::R8G8B8A8_UNORM, W, H, marked.data(), RenderTextureFlags::RENDER_TARGET);
        auto depth =
            withDepth ? texture(RenderFormat::D32_FLOAT, W, H, nullptr, RenderTextureFlags::DEPTH_TARGET) : nullptr;
        RenderTargetCopyDescriptorSet set(device_.get());
        set.descriptorSet->setTexture(set.gInput, &input, RenderTextureLayout::GENERAL);
        const RenderTargetCopyCB constants = {usesHDR};
        draw(entry, {set.descriptorSet.get()}, &constants, color.get(), W, H, depth.get());
        Targets result = {readTexture<uint8_t>(*color, RenderFormat::R8G8B8A8_UNORM, W, H), {}};
        if (withDepth) {
            result.depth = readTexture<float>(*depth, RenderFormat::D32_FLOAT, W, H);
        }
        // Both targets are local and go away on return, while the fixture keeps plain pointers to
        // its textures. Their entries are dropped first, so that the list holds no pointer to a
        // destroyed texture.
        std::erase_if(shaderTextures_,
                      [&](RenderTexture* texture) { return texture == color.get() || texture == depth.get(); });
        return result;
    }
};

TEST_F(CopyProgramTest, ColorToDepthReadsTheColourAsADepthWord) {
    // Black with a clear alpha bit is word 0, white with alpha 1 word 0xFFFF.
    const std::vector<uint8_t> texels = {0,   0,   0,   0,   255, 255, 255, 255, 200, 17, 90, 4,  3,   250, 64, 5,
                                         128, 128, 128, 131, 77,  160, 9,   6,   255, 0,  33, 12, 240, 240, 8,  255};
    auto input = texture(RenderFormat::R8G8B8A8_UNORM, W, H, texels.data());
    for (uint32_t usesHDR : {0u, 1u}) {
        const Targets out = copy(library_->renderTargetCopyColorToDepth, *input, usesHDR, true);
        for (uint32_t i = 0; i < W * H; i++) {
            const uint32_t word = float4ToRGBA16(unorm8(texels, i), 0, usesHDR != 0);
            // The factor is 1 / 262143, so a z of 262143 maps to depth 1. One step of z is about
            // 3.8e-6, and the tolerance of 1e-6 therefore catches a z that is off by one.
            EXPECT_NEAR(out.depth[i], float(zOfWord(word)) * 3.8147118e-6f, 1e-6f)
                << "texel " << i << " usesHDR " << usesHDR;
            // The target held 0x5A before the draw, so an alpha of 0 shows that the pixel was
            // written.
            EXPECT_EQ(out.color[i * 4 + 3], 0) << "texel " << i;
        }
        // The two ends are checked against plain numbers as well, so a mistake shared by the
        // shader and the reference arithmetic would not pass unnoticed.
        EXPECT_EQ(out.depth[0], 0.0f);
        EXPECT_NEAR(out.depth[1], 1.0f, 1e-6f);
    }
}

TEST_F(CopyProgramTest, DepthToColorUnpacksTheDepthWordAsRGBA5551) {
    // Besides both ends, the list has values just under 1.0 and small ones.
    const std::vector<float> depths = {1.0f, 0.0f, 0.5f, 0.999f, 0.25f, 0.9995f, 0.03125f, 0.75f};
    auto input = texture(RenderFormat::R32_FLOAT, W, H, depths.data());
    const Targets out = copy(library_->renderTargetCopyDepthToColor, *input, 0, false);
    for (uint32_t i = 0; i < W * H; i++) {
        const Color expected = rgba5551(wordOfDepth(depths[i]));
        for (int c = 0; c < 4; c++) {
            // Five-bit channels are widened through floats: 30 / 31 * 255 is 246.8, which rounds
            // to 247.
            EXPECT_EQ(out.color[i * 4 + c], roundEven(expected[c] * 255.0f)) << "depth " << depths[i] << " " << c;
        }
    }
    // Depth 1.0 is word 0xFFFC: red and green 31, blue 30, alpha clear.
    EXPECT_EQ(std::vector<uint8_t>(out.color.begin(), out.color.begin() + 4), (std::vector<uint8_t>{255, 255, 247, 0}));
}

TEST_F(CopyProgramTest, TextureCopyScalesAndScrollsTheTexelLookup) {
    constexpr uint32_t SW = 8, SH = 8;
    const std::vector<uint8_t> source = patternBytes(SW * SH * 4, 0x33);
    auto input = texture(RenderFormat::R8G8B8A8_UNORM, SW, SH, source.data());
    auto target = texture(RenderFormat::R8G8B8A8_UNORM, W, H, nullptr, RenderTextureFlags::RENDER_TARGET);
    TextureCopyDescriptorSet set(device_.get());
    set.descriptorSet->setTexture(set.gInput, input.get(), RenderTextureLayout::GENERAL);
    // Pixel centres (x + 0.5) / 4, (y + 0.5) / 2: texel (2x + 1, y + 3).
    const TextureCopyCB constants = {{0.25f, 2.5f}, {8.0f, 2.0f}};
    // The first pair of constants is added after the second has scaled the coordinate. The last
    // pixel, (3, 1), gives 0.875 * 8 + 0.25 = 7.25 and 0.75 * 2 + 2.5 = 4, so column 7 of row 4,
    // still inside the 8 x 8 source.
    draw(library_->textureCopy, {set.descriptorSet.get()}, &constants, target.get(), W, H);
    const auto result = readTexture<uint8_t>(*target, RenderFormat::R8G8B8A8_UNORM, W, H);
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            const uint32_t from = ((y + 3) * SW + 2 * x + 1) * 4;
            // Comparing the four bytes as one vector makes a failure print the whole pixel on both
            // sides.
            EXPECT_EQ(std::vector<uint8_t>(result.begin() + (y * W + x) * 4, result.begin() + (y * W + x) * 4 + 4),
                      std::vector<uint8_t>(source.begin() + from, source.begin() + from + 4))
                << "pixel " << x << "," << y;
        }
    }
}

} // namespace
} // namespace Glint::test
