// The application's per-frame entries, the function keys and the window
// listener, all but the listener on the "Gfx Thread".
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "application/application.h"
#include "interpreter/interpreter.h"
#include "queues/shared_resources.h"
#include "shaders/shader_library.h"
#include "utilities/file_dialog.h"

namespace Glint {

namespace {
// Runs the renderer's per-frame work: display lists go to the interpreter, the video registers are
// gathered for a screen update, and the F1 to F4 keys become debug toggles. Configuration is
// copied to the shared resources under their mutex, and the applied flag there tells a later
// display list call when an inspector change may be saved. The inspector lives in the present
// queue, and its toggle and both event routes take the inspector mutex before touching it. A
// sample count change drains both queues first, then rebuilds what depends on the count.
constexpr uint32_t kKeyDownMessage = 0x0100;
constexpr uint64_t kVirtualKeyF1 = 112;
constexpr int kScancodeF1 = SDL_SCANCODE_F1; // 58

// Once per process, even across applications.
std::once_flag inspectorEnvironmentChecked;
} // namespace

void Application::processDisplayLists(uint8_t* rdram, uint32_t startOffset, uint32_t endOffset, bool hle) {
    // While paused nothing is interpreted, but the interrupts are still raised so that a program
    // waiting on them can go on; the SP one belongs to HLE tasks.
    if (state->paused) {
        state->dpInterrupt();
        if (hle) {
            state->spInterrupt();
        }
        return;
    }
    if (hle) {
        displayListTimer.logAndRestart();
        interpreter->processDisplayLists(startOffset, rdram + startOffset);
        state->spInterrupt();
    } else {
        // An end offset of 0 is passed on as a null end pointer, not as the start of RDRAM.
        interpreter->processRDPLists(startOffset, rdram + startOffset, endOffset != 0 ? rdram + endOffset : nullptr);
    }
    if (state->configurationChangedByInspector) {
        // The flag is copied out so that saving runs without the shared mutex. If it is still
        // false, the changed flag stays set and a later call tries again.
        bool applied = false;
        {
            std::lock_guard lock(sharedResources->mutex);
            applied = sharedResources->userConfigApplied;
        }
        // Saved only once the workload thread has taken the change.
        if (applied) {
            saveConfiguration();
            state->configurationChangedByInspector = false;
        }
    }
}

void Application::updateScreen() {
    bool openInspector = false;
    if (presentQueue != nullptr) {
        // Without a present queue the once flag is left unspent, so the environment is still
        // checked at the first update that has one.
        std::call_once(inspectorEnvironmentChecked, [this, &openInspector] {
            if (std::getenv("BRX_INSPECTOR") != nullptr) {
                userConfig.developerMode = true;
                openInspector = true;
            }
        });
    }
    // After the forced developer mode: the inspector takes the window the
    // event route found.
    appWindow->installSdlEventFilter();
    // True only in the call that ran the check above, so the toggle opens the inspector once
    // instead of flipping it at every update.
    if (openInspector) {
        toggleDebugFeature(0);
        std::fprintf(stderr, "[brx][inspector] auto-opened (developer mode forced)\n");
    }
    screenUpdateTimer.logAndRestart();
    const auto cell = [this](int index) { return *core.viRegisters[index]; };
    VIRegisters vi;
    vi.status = cell(0);
    // The masks keep the low 24 bits of the origin, 12 of the width and 10 of the line values:
    // 0x80123456 becomes 0x123456.
    vi.origin = cell(1) & 0xFFFFFF;
    vi.width = cell(2) & 0xFFF;
    vi.intr = cell(3) & 0x3FF;
    vi.vCurrent = cell(4) & 0x3FF;
    vi.burst = cell(5);
    vi.vSync = cell(6) & 0x3FF;
    vi.hSync = cell(7);
    vi.leap = cell(8);
    vi.hStart = cell(9);
    vi.vStart = cell(10);
    vi.vBurst = cell(11);
    vi.xScale = cell(12);
    vi.yScale = cell(13);
    state->updateScreen(vi, false);
}

void Application::toggleDebugFeature(uint32_t kind) {
    switch (kind) {
        case 0: {
            if (!userConfig.developerMode) {
                std::printf("Inspector is not available: developer mode is not enabled in the configuration.\n");
                std::fflush(stdout);
                return;
            }
            // Held through shutdown and setup alike, so other holders of this mutex find either no
            // inspector or one that is fully set up.
            std::lock_guard lock(presentQueue->inspectorMutex);
            if (presentQueue->inspector != nullptr) {
                presentQueue->inspector->shutdown();
                presentQueue->inspector.reset();
                return;
            }
            auto inspector = std::make_unique<Inspector>();
            inspector->setup(device.get(), swapChain.get(), chosenGraphicsAPI, appWindow->sdlWindow);
            if (!userPaths.isEmpty()) {
                inspector->setIniPath(userPaths.inspectorLayoutPath.string().c_str());
            }
            presentQueue->inspector = std::move(inspector);
            inspectorCreated = true;
            return;
        }
        case 2:
            presentQueue->presentFromRAM.store(!presentQueue->presentFromRAM.load());
            return;
        case 3:
            textureCache->flipDebugSwitch();
            return;
        default: // 1 only consumes its key
            return;
    }
}

bool Application::wantsSdlEvents() {
    return userConfig.developerMode;
}

bool Application::sdlEventFilter(SDL_Event* event) {
    if (userConfig.developerMode && presentQueue != nullptr && state != nullptr && !FileDialog::isOpen()) {
        // The lock ends with this block, because the key check below can call toggleDebugFeature,
        // which takes the same mutex.
        std::lock_guard lock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr && presentQueue->inspector->processSDLEvent(event)) {
            return true;
        }
    }
    if (event->type == SDL_KEYDOWN) {
        const int scancode = event->key.keysym.scancode;
        // F1 to F4 are scancodes 58 to 61, so F3 gives 60 - 58 = 2, the kind that flips presenting
        // from RAM.
        if (scancode >= kScancodeF1 && scancode < kScancodeF1 + 4) {
            toggleDebugFeature(static_cast<uint32_t>(scancode - kScancodeF1));
            return true;
        }
    }
    return false;
}

bool Application::windowMessageFilter(uint32_t message, uint64_t wParam, int64_t lParam) {
    if (userConfig.developerMode && presentQueue != nullptr && state != nullptr && !FileDialog::isOpen()) {
        std::lock_guard lock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr &&
            presentQueue->inspector->processWindowMessage(message, wParam, lParam)) {
            return true;
        }
    }
    // The same four keys as virtual key codes 112 to 115: F4 gives 115 - 112 = 3.
    if (message == kKeyDownMessage && wParam >= kVirtualKeyF1 && wParam < kVirtualKeyF1 + 4) {
        toggleDebugFeature(static_cast<uint32_t>(wParam - kVirtualKeyF1));
        return true;
    }
    return false;
}

void Application::rebuildForSampleCount() {
    if (!device->getCapabilities().sampleLocations) {
        return;
    }
    // Submitted work may still use the old shaders and targets, so both queues catch up to the
    // current ids and synchronise before anything is destroyed.
    workloadQueue->waitForProcessed(state->workloadId);
    presentQueue->waitForPresented(state->presentId);
    workloadQueue->sync();
    presentQueue->sync();
    rasterShaderCache->clearQueue();
    rasterShaderCache->destroyAll();
    // Assigned before the shader library, the shader cache and the target manager are given it, so
    // all three agree on the sample count.
    multisampling = Multisampling(userConfig.msaaSampleCount(), true);
    shaderLibrary->setupMultisamplingShaders(*renderInterface, *device, multisampling);
    rasterShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, shaderLibrary.get(),
                             multisampling);
    // Both queues are synchronised: no lock is needed here.
    sharedResources->presentFrames[0].stopped = true;
    sharedResources->presentFrames[1].stopped = true;
    sharedResources->renderTargetManager->destroyAll();
    sharedResources->renderTargetManager->setMultisampling(multisampling);
    workloadQueue->resetForSampleCount();
    state->updateMultisampling();
    rasterShaderCache->getUber()->joinThreads();
}

void Application::publishUserConfiguration(bool resolutionChanged) {
    // Clearing the applied flag under the same lock as the copy keeps processDisplayLists from
    // taking an earlier acknowledgement for this change.
    std::lock_guard lock(sharedResources->mutex);
    sharedResources->userConfig = userConfig;
    sharedResources->userConfigChanged = true;
    sharedResources->resolutionChanged = resolutionChanged;
    sharedResources->userConfigApplied = false;
}

void Application::publishEnhancementConfiguration() {
    std::lock_guard lock(sharedResources->mutex);
    sharedResources->enhancementConfig = enhancementConfig;
}

void Application::setFullScreen(bool on) {
    appWindow->setFullScreen(on);
}

} // namespace Glint
