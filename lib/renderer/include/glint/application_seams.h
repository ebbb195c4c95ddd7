// What the application reaches of the display-list State, the raster shader
// cache, the texture cache, the workload and present queues and the
// inspector, while those parts are written elsewhere. Each
// type carries the real one's construction and set-up signatures and the
// fields the application touches, so the real type replaces it unchanged.
// None of them draws: the State keeps what the interpreter needs and counts
// the hand-offs it would make; the texture cache holds no textures (every
// lookup misses, the budget is kept); the queues start no thread; the
// inspector is absent and consumes no input.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "glint/framebuffer_manager.h"
#include "glint/interpreter_state.h"
#include "glint/multisampling.h"
#include "glint/render_target_manager.h"
#include "glint/vi.h"
#include "strata/render_interface.h"

namespace Glint {

class Application;
class ApplicationWindow;
class BufferUploader;
class Interpreter;
class ProfilingTimer;
class ShaderLibrary;
struct EmulatorConfiguration;
struct EnhancementConfiguration;
struct RenderWorker;
struct SharedResources;
struct UserConfiguration;

class Inspector {
public:
    void setup(strata::RenderDevice*, strata::RenderSwapChain*, uint32_t, void*) {}
    void shutdown() {}
    void setIniPath(const char*) {}
    bool processWindowMessage(uint32_t, uint64_t, int64_t) { return false; }
    bool processSDLEvent(const void*) { return false; }
};

class RasterShaderUber {
public:
    void joinThreads() { ++joins; }
    uint32_t joins = 0;
};

class RasterShaderCache {
public:
    RasterShaderCache(uint32_t compileThreadCount, uint32_t uberThreadCount);
    void setup(strata::RenderDevice* device, strata::RenderShaderFormat shaderFormat, const ShaderLibrary* library,
               const Multisampling& multisampling);
    void clearQueue() { ++clearQueueCalls; }
    void destroyAll() { ++destroyAllCalls; }

    uint32_t compileThreadCount;
    uint32_t uberThreadCount;
    std::unique_ptr<RasterShaderUber> shaderUber = std::make_unique<RasterShaderUber>();
    Multisampling multisampling;
    uint32_t setupCalls = 0;
    uint32_t clearQueueCalls = 0;
    uint32_t destroyAllCalls = 0;
};

class TextureCache {
public:
    TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t threadCount,
                 const ShaderLibrary* library);
    void setReplacementMemoryBudget(uint64_t bytes) { replacementMemoryBudget = bytes; }

    uint32_t threadCount;
    uint64_t replacementMemoryBudget = 0;
    uint8_t debugSwitch = 0; // flipped by F4
};

class PresentQueue;

class WorkloadQueue {
public:
    struct External {
        strata::RenderDevice* device = nullptr;
        RenderWorker* workloadGraphicsWorker = nullptr;
        BufferUploader* uploaders[3] = {};
        PresentQueue* presentQueue = nullptr;
        SharedResources* sharedResources = nullptr;
        RasterShaderCache* rasterShaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        uint32_t graphicsAPI = 0;
    };

    void setup(const External& external) { ext = external; }
    void waitForProcessed(uint64_t id) { lastWaitedId = id; }
    void sync() { ++syncCalls; }
    // Drops what depends on the sample count (the next workload rebuilds it).
    void resetSampleCountResources() { ++sampleCountResets; }

    External ext;
    uint64_t lastWaitedId = 0;
    uint32_t syncCalls = 0;
    uint32_t sampleCountResets = 0;
};

class PresentQueue {
public:
    struct External {
        ApplicationWindow* appWindow = nullptr;
        strata::RenderDevice* device = nullptr;
        strata::RenderSwapChain* swapChain = nullptr;
        RenderWorker* presentGraphicsWorker = nullptr;
        WorkloadQueue* workloadQueue = nullptr;
        SharedResources* sharedResources = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        uint32_t graphicsAPI = 0;
    };

    void setup(const External& external) { ext = external; }
    void waitForPresented(uint64_t id) { lastWaitedId = id; }
    void sync() { ++syncCalls; }

    External ext;
    std::mutex inspectorMutex;
    std::unique_ptr<Inspector> inspector; // guarded by inspectorMutex
    std::atomic<bool> presentFromRAM{false};
    uint64_t lastWaitedId = 0;
    uint32_t syncCalls = 0;
};

class State {
public:
    struct External {
        Application* app = nullptr;
        ApplicationWindow* appWindow = nullptr;
        Interpreter* interpreter = nullptr;
        strata::RenderDevice* device = nullptr;
        strata::RenderSwapChain* swapChain = nullptr;
        RenderWorker* framebufferGraphicsWorker = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        BufferUploader* uploaders[3] = {};
        WorkloadQueue* workloadQueue = nullptr;
        PresentQueue* presentQueue = nullptr;
        SharedResources* sharedResources = nullptr;
        RasterShaderCache* rasterShaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        EmulatorConfiguration* emulatorConfig = nullptr;
        EnhancementConfiguration* enhancementConfig = nullptr;
        UserConfiguration* userConfig = nullptr;
        ProfilingTimer* displayListTimer = nullptr;
        ProfilingTimer* screenUpdateTimer = nullptr;
        uint32_t graphicsAPI = 0;
    };

    // MI interrupt bits the console's RSP and RDP raise.
    static constexpr uint32_t kSPInterrupt = 0x01;
    static constexpr uint32_t kDPInterrupt = 0x20;

    State(uint8_t* rdram, uint32_t* miInterrupt, void (*checkInterrupts)());
    void setup(const External& external);
    void dpInterrupt();
    void spInterrupt();
    void updateScreen(const VIRegisters& registers, bool force);
    void updateMultisampling() { ++multisamplingUpdates; }
    void setRDPGBI() { rdpGBISet = true; }

    uint8_t* rdram;
    uint32_t* miInterrupt;
    void (*checkInterrupts)();
    External ext;
    bool setUp = false;
    bool paused = false;                          // the debugger's "Pause (F4)"
    bool configurationChangedByInspector = false; // cleared once the change is saved
    uint64_t lastWorkloadId = 0;
    uint64_t lastPresentId = 0;
    bool rdpGBISet = false;
    uint32_t multisamplingUpdates = 0;
    uint32_t screenUpdates = 0;
    VIRegisters lastScreen;

    // What the interpreter keeps here.
    DisplayListStack displayListStack;
    RDPListState rdp;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    uint64_t profilingStart = 0;
    double profilingTotalMs = 0.0;
};

} // namespace Glint
