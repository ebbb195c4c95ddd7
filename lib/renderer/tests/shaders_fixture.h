// Runs the shader library's passes on the test device: buffers and textures
// filled from the host, one compute dispatch or full-screen draw, and the
// results read back, so each program can be compared with a reference
// computed on the CPU.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shaders/descriptor_sets.h"
#include "shaders/shader_library.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"

namespace Glint::test {

using namespace strata;

// The random value and dither value of the framebuffer programs, on the CPU.
inline uint32_t initRand(uint32_t a, uint32_t b) {
    static constexpr uint32_t key[4] = {0x6B8F0A13u, 0x2D4C9E71u, 0xF1358A27u, 0x93C6E05Bu};
    uint32_t v0 = a, v1 = b, sum = 0;
    for (int n = 0; n < 16; n++) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
        v1 += ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
    }
    return v0;
}

inline uint32_t roundEven(float v) {
    return uint32_t(std::nearbyint(v));
}

using Color = std::array<float, 4>;

inline Color rgba5551(uint32_t w) {
    const auto expand = [](uint32_t c) { return float((c << 3) | (c >> 2)) / 255.0f; };
    return {expand((w >> 11) & 31), expand((w >> 6) & 31), expand((w >> 1) & 31), float(w & 1)};
}

// The 18-bit value of an N64 depth word, and the word of a depth.
inline uint32_t zOfWord(uint32_t word) {
    const uint32_t e = (word >> 13) & 7, m = (word >> 2) & 0x7FF;
    return (m << (6 - std::min(6u, e))) + (0x40000 - (0x40000 >> e));
}

inline float depthOfWord(uint32_t word) {
    return float(zOfWord(word)) / 262143.0f;
}

inline uint32_t wordOfDepth(float d) {
    const uint32_t z = roundEven(d * 262143.0f);
    uint32_t ones = 0;
    while (ones < 18 && (z & (0x20000u >> ones)) != 0) {
        ones++;
    }
    const uint32_t e = std::min(ones, 7u);
    return (e << 13) | (((z >> (6 - std::min(6u, e))) << 2) & 0x1FFC);
}

inline uint32_t ditherAt(uint32_t pattern, uint32_t x, uint32_t y, uint32_t random) {
    static constexpr uint32_t magic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    static constexpr uint32_t bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};
    const uint32_t cell = (y & 3) * 4 + (x & 3);
    return pattern == 0 ? magic[cell] : pattern == 1 ? bayer[cell] : pattern == 2 ? random & 7 : 0;
}

inline uint32_t float4ToRGBA16(const Color& c, uint32_t dither, bool usesHDR) {
    const auto channel = [&](int i) {
        return std::min<uint32_t>(roundEven(std::clamp(c[i] * 255.0f, 0.0f, 255.0f)) + dither, 255) >> 3;
    };
    const uint32_t alpha = roundEven(c[3] * (usesHDR ? 65535.0f : 255.0f));
    return (channel(0) << 11) | (channel(1) << 6) | (channel(2) << 1) | (((alpha % 8) >> 2) & 1);
}

// Texel i of 8-bit RGBA bytes as colours.
inline Color unorm8(const std::vector<uint8_t>& texels, size_t i) {
    return {texels[i * 4] / 255.0f, texels[i * 4 + 1] / 255.0f, texels[i * 4 + 2] / 255.0f, texels[i * 4 + 3] / 255.0f};
}

inline void expectColor(const float* actual, const Color& expected, const std::string& what,
                        float tolerance = 0.5f / 255.0f) {
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
    }
}

class ShaderTest : public strata::test::VulkanTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<RenderBuffer> buffer(const void* data, uint64_t size, RenderBufferFlags flags);
    template <typename T>
    std::unique_ptr<RenderBuffer> buffer(const std::vector<T>& values, RenderBufferFlags flags) {
        return buffer(values.data(), values.size() * sizeof(T), flags);
    }
    // A storage buffer for structured and byte-address bindings.
    template <typename T>
    std::unique_ptr<RenderBuffer> storage(const std::vector<T>& values) {
        return buffer(values, RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS);
    }
    // A typed buffer for formatted bindings, and its view.
    template <typename T>
    std::unique_ptr<RenderBuffer> formatted(const std::vector<T>& values) {
        return buffer(values,
                      RenderBufferFlags::FORMATTED | RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS);
    }
    // A typed view kept until the test ends.
    const RenderBufferFormattedView* view(RenderBuffer& buffer, RenderFormat format) {
        views_.push_back(buffer.createBufferFormattedView(format));
        return views_.back().get();
    }

    // A 2D (or 1D when height is 0) texture with `texels` uploaded, usable
    // by shaders for reading and writing (depth targets only for reading).
    std::unique_ptr<RenderTexture> texture(RenderFormat format, uint32_t width, uint32_t height, const void* texels,
                                           RenderTextureFlags extraFlags = RenderTextureFlags::NONE,
                                           uint32_t sampleCount = 1);
    template <typename T>
    std::vector<T> readBuffer(RenderBuffer& source, size_t count);
    template <typename T>
    std::vector<T> readTexture(RenderTexture& source, RenderFormat format, uint32_t width, uint32_t height);

    // Binds the entry's layout, pipeline, sets and constants and dispatches.
    void dispatch(const PipelineEntry& entry, std::vector<const RenderDescriptorSet*> sets, const void* constants,
                  uint32_t x, uint32_t y = 1);
    // Draws the entry's full-screen triangle into `target` (and `depth`).
    void draw(const PipelineEntry& entry, std::vector<const RenderDescriptorSet*> sets, const void* constants,
              RenderTexture* target, uint32_t width, uint32_t height, RenderTexture* depth = nullptr);

    std::unique_ptr<ShaderLibrary> library_;
    std::vector<std::unique_ptr<RenderBufferFormattedView>> views_;
    std::vector<RenderTexture*> shaderTextures_;
    std::vector<RenderBuffer*> shaderBuffers_;
};

template <typename T>
std::vector<T> ShaderTest::readBuffer(RenderBuffer& source, size_t count) {
    auto readback = device_->createBuffer({count * sizeof(T), RenderHeapType::READBACK});
    submitCommands([&](RenderCommandList& list) {
        const RenderBufferBarrier copies[] = {{&source, RenderBufferAccess::READ},
                                              {readback.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
        list.copyBufferRegion({readback.get(), 0}, {&source, 0}, count * sizeof(T));
        const RenderBufferBarrier host = {readback.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
    });
    return strata::test::readBack<T>(*readback, count);
}

template <typename T>
std::vector<T> ShaderTest::readTexture(RenderTexture& source, RenderFormat format, uint32_t width, uint32_t height) {
    const size_t count = size_t(width) * height * RenderFormatSize(format) / sizeof(T);
    auto readback = device_->createBuffer({count * sizeof(T), RenderHeapType::READBACK});
    submitCommands([&](RenderCommandList& list) {
        strata::test::recordReadback(list, &source, readback.get(), format, width, height);
    });
    return strata::test::readBack<T>(*readback, count);
}

} // namespace Glint::test
