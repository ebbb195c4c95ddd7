// The inspector frame the State builds on its own thread: once per full
// sync in developer mode, before the recorded workload is handed over, and
// once per screen update while paused. The frame itself (the free camera,
// picking, the call popup, the "Game editor") is the inspector's; it runs
// under the present queue's inspector lock, so the present thread draws
// either the last finished frame or this one whole. What the window changed
// is published to the other threads after both inspector locks are given
// back.
#include <mutex>

#include "inspector/draw_call_picking.h"
#include "inspector/game_editor.h"
#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "state/state.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "window/application_window.h"

namespace Glint {

// Copies each changed configuration group into the shared resources for the other threads, one
// lock per group. The result is separate from the flags in changes: it only says whether the
// sample count differs from the one taken before the frame, so 4 before and 8 now gives true and
// the caller has to rebuild. configurationSaveRequest is only ever raised here, so a request that
// is already pending survives a frame without changes.
bool publishInspectorChanges(const GameEditorChanges& changes, uint32_t sampleCountBefore,
                             UserConfiguration& userConfig, const EnhancementConfiguration& enhancementConfig,
                             const EmulatorConfiguration& emulatorConfig, SharedResources& shared,
                             bool& configurationSaveRequest) {
    const bool rebuild = userConfig.msaaSampleCount() != sampleCountBefore;
    if (changes.userConfiguration) {
        configurationSaveRequest = true;
        // Validation works on the live configuration through the reference and comes before the
        // copy, so State and the other threads end up with the same corrected values.
        userConfig.validate();
        // The settings and their flags change under one lock. Otherwise a reader could see
        // userConfigChanged together with the old settings.
        std::lock_guard lock(shared.mutex);
        shared.userConfig = userConfig;
        shared.userConfigChanged = true;
        shared.resolutionChanged = changes.resolution;
        shared.userConfigApplied = false;
    }
    if (changes.enhancementConfiguration) {
        std::lock_guard lock(shared.mutex);
        shared.enhancementConfig = enhancementConfig;
    }
    if (changes.emulatorConfiguration) {
        std::lock_guard lock(shared.mutex);
        shared.emulatorConfig = emulatorConfig;
    }
    return rebuild;
}

// Collects what the editor shows and edits, mostly as pointers to the live objects, so an edit
// lands in them directly. It is built anew for each frame, because the current VI and the shown
// workload move on between frames; the result should not be kept past the frame.
GameEditorContext State::gameEditorContext() {
    GameEditorContext c;
    c.userConfig = external.userConfig;
    c.emulatorConfig = external.emulatorConfig;
    c.enhancementConfig = external.enhancementConfig;
    c.device = external.device;
    c.swapChain = external.swapChain;
    // The hardware-resolve switch is flipped in place, as the application's
    // own settings refresh does.
    c.shaderLibrary = const_cast<ShaderLibrary*>(external.shaderLibrary);
    c.textureCache = external.textureCache;
    c.rasterShaderCache = external.rasterShaderCache;
    c.graphicsAPI = external.graphicsAPI;
    c.displayRefreshRate = external.appWindow != nullptr ? external.appWindow->refreshRate() : 0;
    using T = EditorTimer;
    // The enum value is the index into c.timers, so a timer is found by its kind and not by the
    // order of these calls. Kinds whose queue is absent are not assigned and keep the context's
    // initial value.
    const auto timer = [&c](T which, const ProfilingTimer* t) { c.timers[static_cast<std::size_t>(which)] = t; };
    if (external.presentQueue != nullptr) {
        timer(T::Present, &external.presentQueue->presentTimer);
    }
    if (WorkloadQueue* workloads = external.workloadQueue; workloads != nullptr) {
        timer(T::RendererCPU, &workloads->rendererCpuTimer);
        timer(T::RendererGPU, &workloads->rendererGpuTimer);
        timer(T::Matching, &workloads->matchingTimer);
        timer(T::Workload, &workloads->workloadTimer);
        c.ubershadersOnly = &workloads->ubershadersOnly;
        c.ubershadersVisible = &workloads->ubershadersVisible;
    }
    timer(T::DisplayListAPI, external.displayListTimer);
    timer(T::DisplayListCPU, &displayListTimer);
    timer(T::UpdateScreenAPI, external.screenUpdateTimer);
    timer(T::UpdateScreenVIChanged, &viChangedTimer);
    timer(T::UpdateScreenCPU, &updateScreenTimer);
    c.textureDumpFolder = &tmemHasher.dumpFolder;
    c.dumpedTextureHashes = &tmemHasher.dumpedHashes;
    c.debugger = &debugger;
    c.paused = &paused;
    c.viewFramebuffer = &debugFramebufferIndex;
    c.viewedFramebufferAddress = &debugFramebufferAddress;
    c.debuggerView = &debuggerView;
    c.vi = &viHistory.current();
    c.workload = &shownWorkload();
    c.framebufferManager = &framebufferManager;
    c.presetEditor = &presetEditor;
    return c;
}

// Builds one editor frame and then publishes its edits. Nothing happens outside developer mode, or
// while the present queue has no inspector.
void State::inspect() {
    PresentQueue* queue = external.presentQueue;
    if (queue == nullptr || external.userConfig == nullptr || !external.userConfig->developerMode) {
        return;
    }
    GameEditorChanges changes;
    // Taken before the frame, since the editor changes userConfig in place and the old count could
    // not be recovered afterwards.
    const uint32_t sampleCountBefore = external.userConfig->msaaSampleCount();
    {
        // The inspector pointer is tested under the same lock that covers the frame, so it cannot
        // change between the test and its use by a thread that respects the mutex.
        std::lock_guard lock(queue->inspectorMutex);
        if (queue->inspector == nullptr) {
            return;
        }
        GameEditorContext context = gameEditorContext();
        // The frame needs a bool to refer to. Without inspectorCreated it gets this local one, and
        // whatever is written there is dropped with the block.
        bool unusedOpened = false;
        EditorFrame frame{*queue->inspector, context,
                          external.inspectorCreated != nullptr ? *external.inspectorCreated : unusedOpened, lastCursor,
                          [this](float mx, float my, float& cx, float& cy) { return pickingCursor(mx, my, cx, cy); }};
        changes = buildEditorFrame(frame);
    }
    // Only publishing needs these three, so the test comes after the frame and the window is still
    // drawn without them.
    if (external.sharedResources == nullptr || external.enhancementConfig == nullptr ||
        external.emulatorConfig == nullptr) {
        return;
    }
    const bool rebuild =
        publishInspectorChanges(changes, sampleCountBefore, *external.userConfig, *external.enhancementConfig,
                                *external.emulatorConfig, *external.sharedResources, configurationChangedByInspector);
    // Runs once the locks taken above are released, so the callback may take them itself.
    if (rebuild && external.rebuildForSampleCount) {
        external.rebuildForSampleCount();
    }
}

// The cursor keeps counting and is wrapped to the ring here: with 4 workloads, cursor 6 gives slot
// 2. The ring must not be empty. Without a queue the workload being recorded is shown instead.
Workload& State::shownWorkload() {
    if (external.workloadQueue == nullptr) {
        return recordingWorkload();
    }
    WorkloadQueue& workloads = *external.workloadQueue;
    return workloads.workloads[lastWorkloadCursor % workloads.workloads.size()];
}

// The mouse over the presented picture, as the VI blit places it.
bool State::pickingCursor(float mouseX, float mouseY, float& cursorX, float& cursorY) const {
    // On this path cursorX and cursorY are left untouched, so a caller must test the result before
    // reading them.
    if (external.sharedResources == nullptr || external.swapChain == nullptr) {
        return false;
    }
    ResolutionScale scale;
    bool removeBlackBorders = false;
    {
        SharedResources& shared = *external.sharedResources;
        // The editor frame can call this while inspectorMutex is held, which makes the order
        // inspectorMutex first, then shared.mutex. Code that holds shared.mutex must not wait for
        // the inspector lock. The values are copied out so the geometry is computed without the
        // lock.
        std::lock_guard lock(shared.mutex);
        scale = shared.resolutionScale;
        removeBlackBorders = shared.enhancementConfig.removeBlackBorders;
    }
    // userConfig is not tested here; inspect() has done that before it hands out the callback. A
    // multiplier of 0 or less counts as 1 below, as -1 cast to unsigned would become 4294967295.
    const int32_t divisor = external.userConfig->downsampleMultiplier;
    const VIRegisters& vi = viHistory.current();
    const VIOutputViewport output =
        computeVIOutputViewport(external.swapChain->getWidth(), external.swapChain->getHeight(), vi, scale.x, scale.y,
                                uint32_t(divisor < 1 ? 1 : divisor), removeBlackBorders);
    const VIResolution video = vi.videoResolution();
    return gameScreenCursor(output.viewport, video.width, video.height, scale.x, scale.y, mouseX, mouseY, cursorX,
                            cursorY);
}

} // namespace Glint
