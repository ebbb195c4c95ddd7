// The UI render interface's texture paths against a plain strata upload of
// the same pixels, in the same run: LoadTexture of a 512 x 512 PNG (the
// program's decoder, then its upload) and GenerateTexture of a 1024 x 1024
// atlas page. Each reports both times per call and their ratio.
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "headless_device.h"
#include "strata/render_interface.h"
#include "testsupport/files.h"
#include "testsupport/png_writer.h"
#include "xlateui/render_interface_glint.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What any caller of strata would write: staging buffer with 256-byte rows,
// one copy on a copy queue, a wait.
class PlainUpload {
public:
    // The queue, list and fence are made once here and reused by each upload, so a caller that
    // builds this object before its clock starts leaves their creation out of the time.
    explicit PlainUpload(strata::RenderDevice& device) : device_(device) {
        queue_ = device.createCommandQueue(strata::RenderCommandListType::COPY);
        list_ = queue_->createCommandList();
        fence_ = device.createCommandFence();
    }
    void upload(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
        // Rounds the row size up to the next multiple of 256. A width of 100 gives 400 bytes, then
        // 655 / 256 = 2, so 512; a width of 512 gives 2048, which is already a multiple and stays
        // as it is.
        const uint64_t pitch = (uint64_t(width) * 4 + 255) / 256 * 256;
        auto staging = device_.createBuffer({pitch * height, strata::RenderHeapType::UPLOAD});
        auto* mapped = static_cast<uint8_t*>(staging->map());
        for (uint32_t y = 0; y < height; y++) {
            // The source rows are packed tightly while the staging rows start pitch bytes apart,
            // so each row is copied by itself. One large copy would shift every row after the
            // first whenever the pitch is wider than the row.
            std::memcpy(mapped + pitch * y, rgba.data() + size_t(width) * 4 * y, size_t(width) * 4);
        }
        staging->unmap();
        strata::RenderTextureDesc desc;
        desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.format = strata::RenderFormat::R8G8B8A8_UNORM;
        // Texture and staging buffer are made per call and freed on return, so the caller's clock
        // counts allocation and release as well as the copy.
        auto texture = device_.createTexture(desc);
        list_->begin();
        const strata::RenderTextureBarrier barrier{texture.get(), strata::RenderTextureLayout::COPY_DEST};
        // The new texture has to be in the copy destination layout before the copy below is
        // recorded. It is left in that layout, since nothing samples it afterwards.
        list_->barriers(strata::RenderBarrierStages::COPY, nullptr, 0, &barrier, 1);
        strata::RenderTextureCopyLocation dst;
        dst.texture = texture.get();
        dst.type = strata::RenderTextureCopyType::SUBRESOURCE;
        dst.subresource = {0, 0};
        strata::RenderTextureCopyLocation src;
        src.buffer = staging.get();
        src.type = strata::RenderTextureCopyType::PLACED_FOOTPRINT;
        // The row length goes in as pixels, not bytes: a pitch of 2048 becomes 512, at four bytes
        // per pixel.
        src.placedFootprint = {strata::RenderFormat::R8G8B8A8_UNORM, width, height, 1, uint32_t(pitch / 4), 0};
        list_->copyTextureRegion(dst, src);
        list_->end();
        strata::RenderCommandList* lists[] = {list_.get()};
        queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
        // The wait must come before the return, because the staging buffer and the texture are
        // locals that the GPU copy still uses. It also lets the next call begin the same list
        // again, and puts the GPU's work inside the measured time.
        queue_->waitForCommandFence(fence_.get());
    }

private:
    strata::RenderDevice& device_;
    // Members are destroyed in reverse order, so the list goes before the queue that created it.
    std::unique_ptr<strata::RenderCommandQueue> queue_;
    std::unique_ptr<strata::RenderCommandList> list_;
    std::unique_ptr<strata::RenderCommandFence> fence_;
};

// A UI frame on a list that is recorded but never submitted, so released
// textures are freed between calls.
class IdleFrame {
public:
    explicit IdleFrame(strata::RenderDevice& device) {
        queue_ = device.createCommandQueue(strata::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
    }
    // The interface's start and end are handed the list while it is recording, so both must stay
    // between begin and end. No draw is made between them.
    void run(xlateui::RmlRenderInterface_Glint_impl& render) {
        list_->begin();
        render.start(list_.get(), 16, 16);
        render.end(list_.get(), nullptr);
        list_->end();
    }

private:
    std::unique_ptr<strata::RenderCommandQueue> queue_;
    std::unique_ptr<strata::RenderCommandList> list_;
};

// Fills the buffer from the byte index alone, so each run gets the same pixels. A byte is bits 13
// to 20 of the product: index 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
std::vector<uint8_t> pattern(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i++) {
        rgba[i] = uint8_t((i * 2654435761u) >> 13);
    }
    for (size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255; // the PNG is RGB
    }
    return rgba;
}

// The arguments are totals over all iterations. Totals of 30 and 20 ms over 10 iterations give 3
// ms, 2 ms and a ratio of 1.5; the iteration count cancels out of the ratio.
void report(benchmark::State& state, double interfaceMs, double plainMs) {
    const double n = static_cast<double>(state.iterations());
    state.counters["interface_ms"] = interfaceMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["interface_vs_plain"] = interfaceMs / plainMs;
}

// Each iteration: one texture made through the interface (make; false skips
// the run with `failure`) and released, an idle frame that frees it, then
// the plain upload of the same pixels; both times are reported.
void timeAgainstPlainUpload(benchmark::State& state, xlateui::RmlRenderInterface_Glint_impl& render,
                            strata::RenderDevice& device, const std::vector<uint8_t>& rgba, uint32_t size,
                            const std::function<bool(xlateui::doc::TextureHandle&)>& make, const char* failure) {
    PlainUpload plain(device);
    IdleFrame frame(device);
    double interfaceMs = 0;
    double plainMs = 0;
    // Timing is not paused inside the loop, so the library's own time per iteration covers both
    // uploads and the idle frame. Only the counters tell them apart.
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        xlateui::doc::TextureHandle handle = 0;
        if (!make(handle)) {
            state.SkipWithError(failure);
            return;
        }
        interfaceMs += millisecondsSince(start);
        // The interface's time has already been added, so neither the release nor the idle frame
        // counts towards it, and start is set again before the plain upload.
        render.ReleaseTexture(handle);
        frame.run(render);
        start = Clock::now();
        plain.upload(rgba, size, size);
        plainMs += millisecondsSince(start);
    }
    report(state, interfaceMs, plainMs);
}

void BM_UiLoadTexturePng512(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    constexpr uint32_t kSize = 512;
    const std::vector<uint8_t> rgba = pattern(kSize, kSize);
    xlate::test::RgbImage image = xlate::test::make_rgb_image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; y++) {
        for (uint32_t x = 0; x < kSize; x++) {
            // Four bytes per pixel in row order: x = 1, y = 1 starts at (512 + 1) * 4 = 2052. The
            // alpha byte p[3] is dropped.
            const uint8_t* p = &rgba[(size_t(y) * kSize + x) * 4];
            image.set(x, y, p[0], p[1], p[2]);
        }
    }
    const std::filesystem::path file = xlate::test::fresh_dir("ui_render_bench") / "page.png";
    if (xlate::test::write_png(file, image) != xlate::test::PngError::None) {
        state.SkipWithError("the PNG could not be written");
        return;
    }
    const std::vector<uint8_t> png = xlate::test::read_bytes(file);
    // The encoded bytes are in memory by now, so the directory can go and no disk access falls
    // inside the timed loop.
    std::filesystem::remove_all(file.parent_path());
    auto render = xlateui::RmlRenderInterface_Glint_impl::create(shared.interface.get(), shared.device.get());
    if (render == nullptr) {
        state.SkipWithError("no UI render interface");
        return;
    }
    // Queued once, under the name that LoadTexture asks for in each iteration, so the image has to
    // remain loadable after its texture was released.
    render->queue_image_from_bytes("page", std::vector<char>(png.begin(), png.end()));
    timeAgainstPlainUpload(
        state, *render, *shared.device, rgba, kSize,
        [&](xlateui::doc::TextureHandle& handle) {
            xlateui::doc::Vector2i size;
            // A load that succeeds with another width also counts as a failure, which stops the
            // run instead of timing the wrong image.
            return render->LoadTexture(handle, size, "page") && size.x == int(kSize);
        },
        "LoadTexture failed");
}
BENCHMARK(BM_UiLoadTexturePng512)->Unit(benchmark::kMillisecond);

void BM_UiGenerateTexturePage1024(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    constexpr uint32_t kSize = 1024;
    const std::vector<uint8_t> rgba = pattern(kSize, kSize);
    auto render = xlateui::RmlRenderInterface_Glint_impl::create(shared.interface.get(), shared.device.get());
    if (render == nullptr) {
        state.SkipWithError("no UI render interface");
        return;
    }
    timeAgainstPlainUpload(
        state, *render, *shared.device, rgba, kSize,
        [&](xlateui::doc::TextureHandle& handle) {
            // Hands over the same raw pixels that the plain upload reads, 1024 * 1024 * 4 bytes or
            // 4 MiB, so no decoding is part of this comparison.
            return render->GenerateTexture(handle, rgba.data(), {int(kSize), int(kSize)});
        },
        "GenerateTexture failed");
}
BENCHMARK(BM_UiGenerateTexturePage1024)->Unit(benchmark::kMillisecond);

} // namespace
