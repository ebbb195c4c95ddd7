// The filter, composition, post-processing, inspection and video-output
// programs on the test device against the same formulas written out here,
// over small images whose texels all differ.
#include <gtest/gtest.h>

#include "shaders/shader_records.h"
#include "shaders_fixture.h"

namespace Glint::test {
namespace {

// A float RGBA image with clamped texel reads.
struct Image {
    uint32_t width, height;
    std::vector<float> texels;

    // Fills the image with repeatable values: each channel gets one of 1000 steps from low to just
    // under high. With low -0.1 and high 1.2, a draw of 500 gives -0.1 + 1.3 x 0.5 = 0.55. The
    // seed sets the sequence, so images with different seeds can be told apart.
    Image(uint32_t w, uint32_t h, uint32_t seed, float low = 0.0f, float high = 1.0f)
        : width(w), height(h), texels(size_t(w) * h * 4) {
        for (size_t i = 0; i < texels.size(); i++) {
            texels[i] = low + (high - low) * float(initRand(uint32_t(i), seed) % 1000) / 1000.0f;
        }
    }
    // Coordinates outside the image read the nearest edge texel, so callers pass x - 1 or x + 1
    // unchecked. They are signed for that: -1 has to clamp to 0, not wrap to a large number.
    Color at(int64_t x, int64_t y) const {
        const size_t i =
            (size_t(std::clamp<int64_t>(y, 0, height - 1)) * width + size_t(std::clamp<int64_t>(x, 0, width - 1))) * 4;
        return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
    }
    // Nearest sample at normalized coordinates.
    Color nearest(float u, float v) const {
        return at(int64_t(std::floor(u * float(width))), int64_t(std::floor(v * float(height))));
    }
};

Color operator+(const Color& a, const Color& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

Color operator*(const Color& a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s, a[3] * s};
}

Color mixed(const Color& a, const Color& b, float t) {
    return a * (1.0f - t) + b * t;
}

class FilterProgramTest : public ShaderTest {
protected:
    std::unique_ptr<RenderTexture> upload(const Image& image) {
        return texture(RenderFormat::R32G32B32A32_FLOAT, image.width, image.height, image.texels.data());
    }
    std::vector<float> read(RenderTexture& output, uint32_t w, uint32_t h) {
        return readTexture<float>(output, RenderFormat::R32G32B32A32_FLOAT, w, h);
    }
};

// Each output pixel mixes four point samples taken around it, with offsets in output pixels. The
// axes shrink by different ratios, 2 to 1 and 1 to 1, so swapped sizes would show.
TEST_F(FilterProgramTest, BicubicMixesFourPointSamples) {
    const Image input(8, 4, 1);
    constexpr uint32_t W = 4, H = 4;
    auto source = upload(input);
    auto output = texture(RenderFormat::R32G32B32A32_FLOAT, W, H, nullptr);
    BicubicDescriptorSet set(library_->linearSamplers, library_->nearestSamplers, device_.get());
    set.descriptorSet->setTexture(set.gInput, source.get(), RenderTextureLayout::GENERAL);
    set.descriptorSet->setTexture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
    const BicubicCB constants = {{input.width, input.height}, {W, H}};
    dispatch(library_->bicubic, {set.descriptorSet.get()}, &constants, 1, 1);
    const auto result = read(*output, W, H);
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            // For x = 1 the near sample is at 0.886 / 4 x 8 = 1.77, texel 1, and the far one at
            // 2.25 / 4 x 8 = 4.5, texel 4. For x = 0 the near sample falls left of the image and
            // clamps to column 0.
            const auto tap = [&](float dx, float dy) { return input.nearest((x + dx) / W, (y + dy) / H); };
            const Color s00 = tap(-0.113636f, -0.113636f), s10 = tap(1.25f, -0.113636f);
            const Color s01 = tap(-0.113636f, 1.25f), s11 = tap(1.25f, 1.25f);
            // The mix favours the near sample on both axes: s00 weighs 0.916667 squared, about
            // 0.840, s01 and s10 about 0.076 each and s11 about 0.007, which add up to 1.
            const Color expected = mixed(mixed(s11, s01, 0.916667f), mixed(s10, s00, 0.916667f), 0.916667f);
            expectColor(&result[(y * W + x) * 4], expected, "pixel " + std::to_string(x) + "," + std::to_string(y),
                        1e-5f);
        }
    }
}

// Each output pixel is the plain mean of a block of ResolutionScale texels, shifted by
// Misalignment. Both runs share the source, the output and the descriptor set; each has to
// overwrite the whole output, so no result carries over.
TEST_F(FilterProgramTest, BoxFilterAveragesClampedBlocks) {
    const Image input(6, 5, 2);
    constexpr uint32_t W = 3, H = 2;
    auto source = upload(input);
    auto output = texture(RenderFormat::R32G32B32A32_FLOAT, W, H, nullptr);
    BoxFilterDescriptorSet set(device_.get());
    set.descriptorSet->setTexture(set.gInput, source.get(), RenderTextureLayout::GENERAL);
    set.descriptorSet->setTexture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
    // The second misalignment steps left of the image, which as an unsigned
    // coordinate clamps to the last column.
    for (const BoxFilterCB& constants : {BoxFilterCB{{6, 5}, {2, 3}, {1, 0}}, BoxFilterCB{{6, 5}, {2, 2}, {-1, 1}}}) {
        dispatch(library_->boxFilter, {set.descriptorSet.get()}, &constants, 1, 1);
        const auto result = read(*output, W, H);
        // A negative coordinate goes to the last texel, not to the first as in at(). With a
        // misalignment of -1, output column 0 averages input columns 5 and 0.
        const auto index = [](int64_t c, int64_t last) { return c < 0 ? last : std::min(c, last); };
        for (uint32_t y = 0; y < H; y++) {
            for (uint32_t x = 0; x < W; x++) {
                Color sum = {};
                for (int j = 0; j < constants.ResolutionScale[1]; j++) {
                    for (int i = 0; i < constants.ResolutionScale[0]; i++) {
                        // The limits 5 and 4 are the last column and row of the 6 x 5 input. In
                        // the first run pixel (2, 1) covers columns 5 and 6 and rows 3 to 5, so
                        // column 6 reads 5 again and row 5 reads 4.
                        sum = sum +
                              input.at(
                                  index(int64_t(x) * constants.ResolutionScale[0] + i + constants.Misalignment[0], 5),
                                  index(int64_t(y) * constants.ResolutionScale[1] + j + constants.Misalignment[1], 4));
                    }
                }
                // Repeated edge texels count each time they are read, so the divisor stays the
                // full block, 6 in the first run and 4 in the second.
                const float n = float(constants.ResolutionScale[0] * constants.ResolutionScale[1]);
                expectColor(&result[(y * W + x) * 4], sum * (1.0f / n),
                            "misalignment " + std::to_string(constants.Misalignment[0]) + " pixel " +
                                std::to_string(x) + "," + std::to_string(y),
                            1e-5f);
            }
        }
    }
}

// Every texel is a weighted sum of itself and its right, lower and lower-right neighbours. On the
// last column and row the neighbours outside the image weigh 0, and the remaining weights make up
// 1.
TEST_F(FilterProgramTest, TextureFilterWeighsByCornerEdgeAndInside) {
    const Image input(5, 4, 3);
    const uint32_t W = input.width, H = input.height;
    auto source = upload(input);
    auto output = texture(RenderFormat::R32G32B32A32_FLOAT, W, H, nullptr);
    TextureFilterDescriptorSet set(library_->linearSamplers, library_->nearestSamplers, device_.get());
    set.descriptorSet->setTexture(set.gInput, source.get(), RenderTextureLayout::GENERAL);
    set.descriptorSet->setTexture(set.gOutput, output.get(), RenderTextureLayout::GENERAL);
    const TextureCB constants = {{W, H}, {1.0f / W, 1.0f / H}};
    dispatch(library_->textureFilter, {set.descriptorSet.get()}, &constants, 1, 1);
    const auto result = read(*output, W, H);
    const uint32_t w = W - 1, h = H - 1;
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            // Order: here, right, below, below right. Within rounding each set is a product of one
            // pair per axis: (0.613017, 0.386983) at the first coordinate, (0.720990, 0.279010)
            // inside and (1, 0) at the last. Inside the image 0.720990 x 0.720990 = 0.519827 and
            // 0.720990 x 0.279010 = 0.201164; at the top left corner 0.613017 x 0.386983 =
            // 0.237227. A changed pair therefore touches several of these rows.
            std::array<float, 4> weights;
            if (x > 0 && x < w && y > 0 && y < h) {
                weights = {0.519827f, 0.201164f, 0.201164f, 0.077847f};
            } else if (x == 0 && y == 0) {
                weights = {0.375790f, 0.237227f, 0.237227f, 0.149756f};
            } else if (x == w && y == 0) {
                weights = {0.613017f, 0, 0.386983f, 0};
            } else if (x == 0 && y == h) {
                weights = {0.613017f, 0.386983f, 0, 0};
            } else if (x == w && y == h) {
                weights = {1, 0, 0, 0};
            } else if (x == 0) {
                weights = {0.441979f, 0.279010f, 0.171038f, 0.107972f};
            } else if (x == w) {
                weights = {0.720990f, 0, 0.279010f, 0};
            } else if (y == 0) {
                weights = {0.441979f, 0.171038f, 0.279010f, 0.107972f};
            } else {
                weights = {0.720990f, 0.279010f, 0, 0};
            }
            // An offset of 0.113017 stays inside the texel itself and 1.5 is the centre of the
            // next one, so rounding cannot tip the floor into a neighbour. Past the last column or
            // row the tap clamps, but its weight is 0.
            const auto tap = [&](float dx, float dy) { return input.nearest((x + dx) / W, (y + dy) / H); };
            // The load's weight is 0 wherever (x + 1, y + 1) leaves the image.
            const Color load = weights[3] != 0.0f ? input.at(x + 1, y + 1) : Color{};
            const Color expected = tap(0.113017f, 0.113017f) * weights[0] + tap(1.5f, 0.113017f) * weights[1] +
                                   tap(0.113017f, 1.5f) * weights[2] + load * weights[3];
            expectColor(&result[(y * W + x) * 4], expected, "texel " + std::to_string(x) + "," + std::to_string(y),
                        1e-5f);
        }
    }
}

// Alpha passes through unchanged. The colours must not be negative: pow of a negative number with
// a fractional exponent is NaN.
Color gammaOf(const Color& c, float exponent) {
    return {std::pow(c[0], exponent), std::pow(c[1], exponent), std::pow(c[2], exponent), c[3]};
}

// Light is applied only where the diffuse alpha is above a tiny threshold. Elsewhere the pixel is
// the diffuse colour with gamma alone, and the reflection, refraction and transparent images are
// not added either.
TEST_F(FilterProgramTest, ComposeLightsTheDiffuseOnlyWhereItsAlphaCounts) {
    constexpr uint32_t W = 4, H = 2;
    Image diffuse(W, H, 4);
    const float alphas[W * H] = {0.0f, 0.25f, 1.0f, 0.5f, 0.75f, 0.0f, 0.125f, 1.0f};
    for (uint32_t i = 0; i < W * H; i++) {
        diffuse.texels[i * 4 + 3] = alphas[i];
    }
    const Image direct(W, H, 5, 0.0f, 2.0f), indirect(W, H, 6), reflection(W, H, 7, 0.0f, 0.25f);
    const Image refraction(W, H, 8, 0.0f, 0.25f), transparent(W, H, 9, 0.0f, 0.25f);
    // Its own random content would show in the result if the program used it; the expected colours
    // leave it out.
    auto unused = upload(Image(W, H, 10));
    auto d = upload(diffuse), dl = upload(direct), il = upload(indirect), rl = upload(reflection);
    auto rr = upload(refraction), tr = upload(transparent);
    auto target = texture(RenderFormat::R32G32B32A32_FLOAT, W, H, nullptr, RenderTextureFlags::RENDER_TARGET);
    ComposeDescriptorSet set(library_->linearSamplers, library_->nearestSamplers, device_.get());
    RenderDescriptorSet& s = *set.descriptorSet;
    s.setTexture(set.gComposeUnused, unused.get(), RenderTextureLayout::GENERAL);
    s.setTexture(set.gDiffuse, d.get(), RenderTextureLayout::GENERAL);
    s.setTexture(set.gDirectLight, dl.get(), RenderTextureLayout::GENERAL);
    s.setTexture(set.gIndirectLight, il.get(), RenderTextureLayout::GENERAL);
    s.setTexture(set.gReflection, rl.get(), RenderTextureLayout::GENERAL);
    s.setTexture(set.gRefraction, rr.get(), RenderTextureLayout::GENERAL);
    s.setTexture(set.gTransparent, tr.get(), RenderTextureLayout::GENERAL);
    draw(library_->compose, {set.descriptorSet.get()}, nullptr, target.get(), W, H);
    const auto result = read(*target, W, H);
    for (uint32_t y = 0; y < H; y++) {
        for (uint32_t x = 0; x < W; x++) {
            const Color c = diffuse.at(x, y);
            Color expected = gammaOf(c, 0.454545f);
            if (c[3] > 0.000001f) {
                const Color light = direct.at(x, y) + indirect.at(x, y);
                const Color lit = gammaOf({c[0] * light[0], c[1] * light[1], c[2] * light[2], 0}, 0.454545f);
                // Gamma comes before the blend, not after. Diffuse 0.25 under a light of 2 at
                // alpha 0.25: the plain colour is 0.25^0.4545 = 0.533, the lit one 0.5^0.4545 =
                // 0.730, and the blend 0.75 x 0.533 + 0.25 x 0.730 = 0.582. The three layers are
                // added after that, with no gamma of their own.
                expected =
                    mixed(expected, lit, c[3]) + reflection.at(x, y) + refraction.at(x, y) + transparent.at(x, y);
            }
            expected[3] = 1.0f;
            expectColor(&result[(y * W + x) * 4], expected, "pixel " + std::to_string(x) + "," + std::to_string(y),
                        2e-5f);
        }
    }
}

// 8-bit colours read back from a target, as floats.
std::vector<float> unitColors(const std::vector<uint8_t>& bytes) {
    std::vector<float> result(bytes.size());
    for (size_t i = 0; i < bytes.size(); i++) {
        result[i] = bytes[i] / 255.0f;
    }
    return result;
}

// The expected colour blurs along the flow, cuts negatives, scales by exposure over average
// luminance, then maps black to white onto 0 to 1. One run has two blur samples and one has none,
// where the flow must have no effect.
TEST_F(FilterProgramTest, PostProcessBlursAlongTheFlowThenExposesAndMapsTheRange) {
    constexpr uint32_t W = 4, H = 4;
    Image input(W, H, 11, -0.1f, 1.2f);
    // Rows 0 and 1 move two pixels right and down, rows 2 and 3 stand still.
    Image flow(W, H, 12);
    for (uint32_t i = 0; i < W * H; i++) {
        const bool moving = i < 2 * W;
        // Row 0 moves along x only and row 1 along y only, so swapped flow components would sample
        // the wrong neighbour. The other two channels keep their random values, which the expected
        // colour does not use.
        flow.texels[i * 4] = moving && i < W ? 2.0f : 0.0f;
        flow.texels[i * 4 + 1] = moving && i >= W ? 2.0f : 0.0f;
    }
    const float luma = 0.5f;
    auto in = upload(input), fl = upload(flow);
    auto lumaTexture = texture(RenderFormat::R32_FLOAT, 1, 1, &luma);
    for (const uint32_t blurSamples : {2u, 0u}) {
        RaytracingParams params = {};
        params.resolution[0] = W;
        params.resolution[1] = H;
        params.motionBlurStrength = 1.0f;
        params.motionBlurSamples = blurSamples;
        params.tonemapExposure = 0.8f;
        params.tonemapWhite = 1.5f;
        params.tonemapBlack = 0.1f;
        auto constants = buffer(&params, sizeof(params), RenderBufferFlags::CONSTANT);
        const std::vector<uint8_t> marked(W * H * 4, 0x40);
        auto target = texture(RenderFormat::R8G8B8A8_UNORM, W, H, marked.data(), RenderTextureFlags::RENDER_TARGET);
        PostProcessDescriptorSet set(library_->linearSamplers, library_->nearestSamplers, device_.get());
        set.descriptorSet->setBuffer(set.RtParams, constants.get());
        set.descriptorSet->setTexture(set.gInput, in.get(), RenderTextureLayout::GENERAL);
        set.descriptorSet->setTexture(set.gFlow, fl.get(), RenderTextureLayout::GENERAL);
        set.descriptorSet->setTexture(set.gLumaAvg, lumaTexture.get(), RenderTextureLayout::GENERAL);
        draw(library_->postProcess, {set.descriptorSet.get()}, nullptr, target.get(), W, H);
        const auto result = unitColors(readTexture<uint8_t>(*target, RenderFormat::R8G8B8A8_UNORM, W, H));
        for (uint32_t y = 0; y < H; y++) {
            for (uint32_t x = 0; x < W; x++) {
                const Color f = flow.at(x, y);
                Color rgb = input.at(x, y);
                if (blurSamples > 0 && (f[0] != 0 || f[1] != 0)) {
                    // Half the flow back, then forward in two steps: one texel back and here.
                    const int dx = f[0] != 0 ? 1 : 0, dy = f[1] != 0 ? 1 : 0;
                    rgb = (input.at(int64_t(x) - dx, int64_t(y) - dy) + input.at(x, y)) * 0.5f;
                }
                Color expected;
                for (int c = 0; c < 3; c++) {
                    // A colour of 0.5 becomes 0.5 x 0.8 / 0.5 = 0.8, then (0.8 - 0.1) / 1.4 = 0.5.
                    // Anything above 0.9375 passes the white point and is capped. The floor at 0
                    // is applied after blurring, so a negative texel still lowers its mean.
                    const float exposed = std::max(rgb[c], 0.0f) * params.tonemapExposure / luma;
                    expected[c] = std::clamp((exposed - 0.1f) / (1.5f - 0.1f), 0.0f, 1.0f);
                }
                expected[3] = 1.0f;
                expectColor(&result[(y * W + x) * 4], expected,
                            "samples " + std::to_string(blurSamples) + " pixel " + std::to_string(x) + "," +
                                std::to_string(y),
                            0.6f / 255.0f);
            }
        }
        // Both objects die at the end of this pass, so their pointers are taken out of the
        // fixture's lists, which outlive them.
        std::erase(shaderTextures_, target.get());
        std::erase(shaderBuffers_, constants.get());
    }
}

// Predicts the colour shown for an instance: the id seeds the generator, and each channel advances
// it and takes the low 24 bits over 2^24, giving 0 up to but not including 1. The multiplication
// relies on unsigned wrap-around at 32 bits, and the constants must match the program's.
Color instanceColor(int32_t id) {
    uint32_t x = initRand(uint32_t(id), 0);
    Color c = {0, 0, 0, 1};
    for (int k = 0; k < 3; k++) {
        x = x * 1664525u + 1013904223u;
        c[k] = float(x & 0xFFFFFF) / 16777216.0f;
    }
    return c;
}

// The buffers are bound once and only the constants change between passes, so a mode that reads
// the wrong buffer shows another image's random values.
TEST_F(FilterProgramTest, VisualizationShowsEachBufferAndGreyForAnyOtherMode) {
    constexpr uint32_t W = 4, H = 2;
    RasterDescriptorSet set(library_->linearSamplers, library_->nearestSamplers, device_->getCapabilities().raytracing,
                            device_.get());
    // Buffers in the order of modes 1 to 16, mode 5 and 13 aside.
    const uint32_t RasterDescriptorSet::*const members[] = {&RasterDescriptorSet::gShadingPosition,
                                                            &RasterDescriptorSet::gShadingNormal,
                                                            &RasterDescriptorSet::gShadingSpecular,
                                                            &RasterDescriptorSet::gDiffuse,
                                                            &RasterDescriptorSet::gInstanceId,
                                                            &RasterDescriptorSet::gDirectLightAccum,
                                                            &RasterDescriptorSet::gFilteredDirectLight,
                                                            &RasterDescriptorSet::gIndirectLightAccum,
                                                            &RasterDescriptorSet::gFilteredIndirectLight,
                                                            &RasterDescriptorSet::gReflection,
                                                            &RasterDescriptorSet::gRefraction,
                                                            &RasterDescriptorSet::gTransparent,
                                                            &RasterDescriptorSet::gFlow,
                                                            &RasterDescriptorSet::gReactiveMask,
                                                            &RasterDescriptorSet::gLockMask,
                                                            &RasterDescriptorSet::gDepth};
    std::vector<Image> images;
    std::vector<std::unique_ptr<RenderTexture>> textures;
    const std::vector<int32_t> ids = {-1, 0, 7, 123456, -5, 3, 99, 2};
    for (uint32_t mode = 1; mode <= 16; mode++) {
        // An image is made for mode 5 as well, though it is not uploaded, so images[mode - 1] fits
        // every mode. Mode 2 spans -1 to 1 because its values are signed.
        images.emplace_back(W, H, 20 + mode, mode == 2 ? -1.0f : 0.0f, 1.0f);
        textures.push_back(mode == 5 ? texture(RenderFormat::R32_SINT, W, H, ids.data()) : upload(images.back()));
        set.descriptorSet->setTexture(set.*members[mode - 1], textures.back().get(), RenderTextureLayout::GENERAL);
    }
    const Color marked = {0x40 / 255.0f, 0x40 / 255.0f, 0x40 / 255.0f, 0x40 / 255.0f};
    // 0, 17 and -3 lie outside 1 to 16 and expect the grey of any other mode; 13 is left out of
    // the run.
    for (const int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, -3}) {
        RaytracingParams params = {};
        params.resolution[0] = W;
        params.resolution[1] = H;
        params.visualizationMode = mode;
        auto constants = buffer(&params, sizeof(params), RenderBufferFlags::CONSTANT);
        set.descriptorSet->setBuffer(set.RtParams, constants.get());
        const std::vector<uint8_t> bytes(W * H * 4, 0x40);
        auto target = texture(RenderFormat::R8G8B8A8_UNORM, W, H, bytes.data(), RenderTextureFlags::RENDER_TARGET);
        draw(library_->visualization, {set.descriptorSet.get()}, nullptr, target.get(), W, H);
        const auto result = unitColors(readTexture<uint8_t>(*target, RenderFormat::R8G8B8A8_UNORM, W, H));
        for (uint32_t y = 0; y < H; y++) {
            for (uint32_t x = 0; x < W; x++) {
                Color expected = {0.5f, 0.5f, 0.5f, 1.0f};
                if (mode >= 1 && mode <= 16 && mode != 5) {
                    const Color c = images[mode - 1].at(x, y);
                    const bool gamma = mode == 4 || (mode >= 6 && mode <= 9);
                    const bool grey = mode >= 14;
                    // Mode 2 moves -1 to 1 onto 0 to 1, so 0 shows as 0.5. Modes 4 and 6 to 9 get
                    // gamma, modes 14 to 16 spread the first channel over all three, and the rest
                    // appear as stored.
                    expected = mode == 2 ? Color{c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f, c[2] * 0.5f + 0.5f, 1}
                               : gamma   ? gammaOf(c, 1.0f / 2.2f)
                               : grey    ? Color{c[0], c[0], c[0], 1}
                                         : c;
                    expected[3] = 1.0f;
                } else if (mode == 5) {
                    // A negative id is transparent: the target keeps what it had.
                    const int32_t id = ids[y * W + x];
                    expected = id < 0 ? marked : instanceColor(id);
                }
                expectColor(&result[(y * W + x) * 4], expected,
                            "mode " + std::to_string(mode) + " pixel " + std::to_string(x) + "," + std::to_string(y),
                            0.6f / 255.0f);
            }
        }
        std::erase(shaderTextures_, target.get());
        std::erase(shaderBuffers_, constants.get());
    }
}

// The 5 x 4 picture sits in the top left of an 8 x 6 texture and is shown at 10 x 8, two target
// pixels a texel each way. Sampling by texture size instead of picture size, or past the picture's
// edge, would bring in the red.
TEST_F(FilterProgramTest, VideoInterfaceShowsOnlyThePictureOfALargerTexture) {
    constexpr uint32_t TW = 8, TH = 6, PW = 5, PH = 4, W = 10, H = 8;
    std::vector<uint8_t> texels(TW * TH * 4);
    for (uint32_t y = 0; y < TH; y++) {
        for (uint32_t x = 0; x < TW; x++) {
            const uint32_t i = (y * TW + x) * 4;
            const bool picture = x < PW && y < PH;
            for (uint32_t c = 0; c < 4; c++) {
                // Beyond the picture the texture holds bright red.
                texels[i + c] = picture ? uint8_t(initRand(i + c, 0x71)) : uint8_t(c == 0 || c == 3 ? 255 : 0);
            }
        }
    }
    auto input = texture(RenderFormat::R8G8B8A8_UNORM, TW, TH, texels.data());
    const auto texel = [&](int64_t x, int64_t y) {
        return unorm8(texels,
                      size_t(std::clamp<int64_t>(y, 0, TH - 1)) * TW + size_t(std::clamp<int64_t>(x, 0, TW - 1)));
    };
    // The linear flag picks the expected formula, not the sampler: the pixel program uses a linear
    // sampler but is expected to give single texels.
    struct Row {
        const PipelineEntry& entry;
        const RenderSampler* sampler;
        bool linear;
        const char* name;
    };
    const Row rows[] = {
        {library_->videoInterfaceNearest, library_->nearestSamplers.borderBorder.get(), false, "nearest"},
        {library_->videoInterfaceLinear, library_->linearSamplers.borderBorder.get(), true, "linear"},
        // Two target pixels per source pixel: the edge smoothing lands every
        // pixel on its source texel's centre.
        {library_->videoInterfacePixel, library_->linearSamplers.borderBorder.get(), false, "pixel"},
    };
    for (const Row& row : rows) {
        auto target =
            strata::test::makeTexture(*device_, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlags::RENDER_TARGET, W, H);
        VideoInterfaceDescriptorSet set(row.sampler, device_.get());
        set.descriptorSet->setTexture(set.gInput, input.get(), RenderTextureLayout::GENERAL);
        const VideoInterfaceCB constants = {{float(PW), float(PH)}, {float(TW), float(TH)}, 2.0f};
        draw(row.entry, {set.descriptorSet.get()}, &constants, target.get(), W, H);
        const auto result = unitColors(readTexture<uint8_t>(*target, RenderFormat::B8G8R8A8_UNORM, W, H));
        for (uint32_t y = 0; y < H; y++) {
            for (uint32_t x = 0; x < W; x++) {
                // In texels of the source; the sample is kept half a texel inside the picture.
                const float qx = std::clamp((x + 0.5f) / W * PW, 0.5f, PW - 0.5f);
                const float qy = std::clamp((y + 0.5f) / H * PH, 0.5f, PH - 0.5f);
                Color c;
                if (row.linear) {
                    // Texel centres lie at half coordinates, so the pair to mix is found half a
                    // texel back. For x = 2, qx = 1.25 and u = 0.75: a quarter of texel 0 and
                    // three quarters of texel 1. At the right edge u = 4, so texel 5, which is
                    // red, gets weight 0.
                    const float u = qx - 0.5f, v = qy - 0.5f;
                    const int64_t i = int64_t(std::floor(u)), j = int64_t(std::floor(v));
                    c = mixed(mixed(texel(i, j), texel(i + 1, j), u - i),
                              mixed(texel(i, j + 1), texel(i + 1, j + 1), u - i), v - j);
                } else {
                    c = texel(int64_t(qx), int64_t(qy));
                }
                // Colours leave the program squared, 0.5 as 0.25, and alpha is 1 whatever the
                // source held.
                const Color expected = {c[0] * c[0], c[1] * c[1], c[2] * c[2], 1.0f};
                const float* bgra = &result[(y * W + x) * 4];
                const float actual[4] = {bgra[2], bgra[1], bgra[0], bgra[3]};
                expectColor(actual, expected,
                            std::string(row.name) + " pixel " + std::to_string(x) + "," + std::to_string(y),
                            (row.linear ? 1.5f : 0.6f) / 255.0f);
            }
        }
    }
}

} // namespace
} // namespace Glint::test
