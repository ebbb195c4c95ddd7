// A present queue on a real window: an X server of the tests' own, an SDL
// window, the Vulkan device presenting into it through a swap chain double
// that can report a refresh rate, an empty window and count present waits,
// and screenshots of the window taken with xwd and read with ImageMagick.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "shaders/shader_library.h"
#include "vulkan_fixture.h"
#include "window/application_window.h"
#include "workers/render_worker.h"

struct SDL_Window;

namespace Glint::test {

// Forwards to the real swap chain except for what a test sets.
class SwapChainDouble : public strata::RenderSwapChain {
public:
    explicit SwapChainDouble(std::unique_ptr<strata::RenderSwapChain> real) : real_(std::move(real)) {}

    bool present(uint32_t index, strata::RenderCommandSemaphore* const* waits, uint32_t count) override {
        presents.fetch_add(1);
        return real_->present(index, waits, count);
    }
    void wait() override { waits.fetch_add(1); }
    bool resize() override { return real_->resize(); }
    bool needsResize() const override { return real_->needsResize(); }
    void setVsyncEnabled(bool enabled) override { real_->setVsyncEnabled(enabled); }
    bool isVsyncEnabled() const override { return real_->isVsyncEnabled(); }
    uint32_t getWidth() const override { return real_->getWidth(); }
    uint32_t getHeight() const override { return real_->getHeight(); }
    strata::RenderTexture* getTexture(uint32_t index) override { return real_->getTexture(index); }
    uint32_t getTextureCount() const override { return real_->getTextureCount(); }
    bool acquireTexture(strata::RenderCommandSemaphore* semaphore, uint32_t* index) override {
        acquires.fetch_add(1);
        if (failAcquires.load() > 0) {
            failAcquires.fetch_sub(1);
            return false;
        }
        return real_->acquireTexture(semaphore, index);
    }
    strata::RenderWindow getWindow() const override { return real_->getWindow(); }
    bool isEmpty() const override { return empty.load() || real_->isEmpty(); }
    uint32_t getRefreshRate() const override { return refreshRate.load(); }

    std::atomic<bool> empty{false};
    std::atomic<uint32_t> refreshRate{0};
    std::atomic<uint32_t> waits{0};
    std::atomic<uint32_t> presents{0};
    std::atomic<uint32_t> acquires{0};
    // This many acquires fail before the real swap chain is asked again.
    std::atomic<uint32_t> failAcquires{0};

private:
    std::unique_ptr<strata::RenderSwapChain> real_;
};

// A 16-bit 320 x 240 picture whose framebuffer starts at `address`.
VIRegisters pictureVI(uint32_t address);

inline constexpr uint32_t kPictureWidth = 320;
inline constexpr uint32_t kPictureHeight = 240;

class PresentQueueTest : public strata::test::VulkanTest {
protected:
    static constexpr int kWindowWidth = 320;
    static constexpr int kWindowHeight = 240;

    void SetUp() override;
    void TearDown() override;

    // A new queue, swap chain and shared resources for the next case: the
    // shut-down drain of a queue keeps the image it acquired.
    void restart();
    // A new ApplicationWindow over the window, reading windowRate.
    void attachWindow();
    // Starts the thread; a workload queue may be given.
    void startQueue(WorkloadQueue* workloadQueue = nullptr);
    // Fills the next entry and publishes it; returns its present id.
    uint64_t publish(const std::function<void(PresentEntry&)>& fill);
    void waitForPresented(uint64_t presentId);
    // A framebuffer known to the shared side with a 320 x 240 colour target
    // cleared to the colour.
    Framebuffer& colourFramebuffer(uint32_t address, const float colour[4]);
    // Clears the target's texture to the colour on the worker.
    static void clearTarget(RenderWorker& worker, RenderTarget& target, const float colour[4]);
    // The window's pixel as "RRGGBB", from an xwd screenshot.
    std::string pixel(int x, int y);
    // Until the pixel is `want` (a present reaches the screen a little
    // after it was queued), at most three seconds; the last one seen.
    std::string waitForPixel(int x, int y, const std::string& want);

    void makeSwapChain();

    SDL_Window* window = nullptr;
    void* display = nullptr;
    uint64_t windowId = 0;
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<ShaderLibrary> library;
    SwapChainDouble* swapChain = nullptr;
    std::unique_ptr<SwapChainDouble> swapChainOwner;
    std::unique_ptr<SharedResources> shared;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::atomic<uint32_t> windowRate{60};
    std::unique_ptr<PresentQueue> queue;
    uint64_t nextPresentId = 1;
    std::string folder; // a scratch folder for screenshots
};

} // namespace Glint::test
