// A device, the shader library, a render worker whose list is always open,
// a change pool and 1 MiB of RDRAM, with N64 images of every format the
// transfers handle and their expected decodings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_change_pool.h"
#include "shaders/shader_library.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"
#include "workload/workload.h"
#include "xlate/rdram.h"

namespace Glint::test {

// rows x width pixels of size code siz (fmt 5: depth) at an N64 address.
struct Image {
    uint32_t siz = 2;
    uint32_t fmt = 0;
    uint32_t width = 0;
    uint32_t rows = 0;
    uint32_t address = 0;

    uint32_t bytes() const { return rows * imageRowBytes(width, siz); }
    std::string name() const;
    // Console-order pixel bytes, never two rows alike; depth words keep
    // their two low bits clear, which the depth encoding does not hold.
    std::vector<uint8_t> pixels(uint32_t seed = 1) const;
};

// 16-bit RGBA, 32-bit RGBA, I8 and depth at widths 320, 319 and 13, from
// word-aligned and unaligned starts.
std::vector<Image> roundTripImages();

// Places console-order bytes into RDRAM at the image's address.
void writeImage(std::vector<uint8_t>& rdram, const Image& image, const std::vector<uint8_t>& pixels);

class FramebufferTest : public strata::test::VulkanTest {
protected:
    void SetUp() override;
    void TearDown() override;

    FramebufferChangePool& pool() { return *pool_; }
    // Ends, runs and waits for the worker's list, then begins it again.
    void flush();
    template <typename T>
    std::vector<T> readTexture(strata::RenderTexture& texture, strata::RenderFormat format, uint32_t width,
                               uint32_t height) {
        flush();
        const size_t count = size_t(width) * height * strata::RenderFormatSize(format) / sizeof(T);
        auto readback = device_->createBuffer({count * sizeof(T), strata::RenderHeapType::READBACK});
        submitCommands([&](strata::RenderCommandList& list) {
            strata::test::recordReadback(list, &texture, readback.get(), format, width, height);
        });
        return strata::test::readBack<T>(*readback, count);
    }
    // The change texture holds the image's pixels (only those listed, when
    // some are) as the decode makes them.
    void expectDecoded(const FramebufferChange& change, const Image& image, const std::vector<uint8_t>& pixels,
                       const std::vector<uint32_t>& only = {});

    std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<RenderWorker> worker_;
    std::unique_ptr<FramebufferChangePool> pool_;
    std::vector<uint8_t> rdram_;
};

} // namespace Glint::test
