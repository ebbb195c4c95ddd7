// What the application, the State, the workload thread and the present
// thread share. Locks, in the order they may be taken: renderMutex, then
// targetsMutex, then mutex; presentFramesMutex is taken alone.
//   mutex: the fields from swapChainWidth to gameFrameRate. refreshRate and
//     swapChainHeight are atomic as well: the renderer context reads them
//     without the lock.
//   targetsMutex: addressSet, interpolationTargets and render-target
//     rebuilds.
//   presentFramesMutex with presentFramesCondition: presentFrames and
//     presentFramesIndex.
//   renderMutex: held by the workload thread for a whole output frame and by
//     the present thread around its framebuffer work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "framebuffers/render_target_sizing.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"

namespace Glint {

// One workload's output frames as the present thread shows them. The two
// records are the newest workload's (presentFramesIndex) and the one before;
// an entry takes the record of the workload that drew the image it shows,
// which need not be the newest: the workload thread may take the next
// workload before the present thread reaches the entry.
struct PresentFrames {
    uint32_t presentedCount = 0;
    uint32_t readyCount = 0;
    uint32_t frameCount = 0;
    bool stopped = false;
    uint64_t workloadId = 0;
    // Set by the present thread while it shows the record's frames.
    bool showing = false;
    // The colour images of the workload's pairs that may be interpolated,
    // newest first: the present thread marks the shown one displayed.
    std::vector<uint32_t> frameAddresses;
};

struct SharedResources {
    SharedResources() = default;
    // Interpolation targets first, then the address lists, then the managers.
    ~SharedResources();
    SharedResources(const SharedResources&) = delete;
    SharedResources& operator=(const SharedResources&) = delete;

    // Stores the size and sets swapChainChanged when it differs. Under mutex.
    void setSwapChainSize(uint32_t width, uint32_t height);

    uint32_t swapChainWidth = 0;
    std::atomic<uint32_t> swapChainHeight{0};
    std::atomic<uint32_t> refreshRate{0};
    ResolutionScale resolutionScale;
    uint32_t targetRate = 0;
    UserConfiguration userConfig;
    EnhancementConfiguration enhancementConfig;
    EmulatorConfiguration emulatorConfig;
    bool swapChainChanged = false;
    bool userConfigChanged = true;
    bool resolutionChanged = true;
    bool userConfigApplied = false;
    uint32_t gameFrameRate = 0;
    std::mutex mutex;

    std::unique_ptr<FramebufferManager> framebufferManager = std::make_unique<FramebufferManager>();
    std::unique_ptr<RenderTargetManager> renderTargetManager = std::make_unique<RenderTargetManager>();

    std::unordered_set<uint32_t> addressSet;
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;
    std::mutex targetsMutex;

    PresentFrames presentFrames[2];
    uint32_t presentFramesIndex = 0;
    std::mutex presentFramesMutex;
    std::condition_variable presentFramesCondition;

    std::mutex renderMutex;
};

} // namespace Glint
