// The renderer: owns the display-list interpreter and State, the window
// attachment, the render interface and device, the swap chain, five render
// workers, six buffer uploaders, the shader library, the raster shader and
// texture caches, the workload and present queues and the shared resources.
// Constructed, set up, shut down and destroyed on the OS layer's "Gfx Thread",
// which also calls the frame entries; the listener operations run on the
// thread that pumps the window's events.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "glint/render_hooks.h"
#include "queues/present_queue.h"
#include "queues/workload_queue.h"
#include "raster/raster_shader_cache.h"
#include "raster/shader_compiler.h"
#include "state/state.h"
#include "strata/render_interface.h"
#include "textures/texture_cache.h"
#include "utilities/emulator_configuration.h"
#include "utilities/profiling_timer.h"
#include "utilities/user_configuration.h"
#include "utilities/user_paths.h"
#include "window/application_window.h"

namespace Glint {

class BufferUploader;
class Interpreter;
class ShaderLibrary;
struct RenderWorker;
struct SharedResources;

// Where set-up gets its libraries and render interfaces from; tests replace
// these to inject failures.
struct ApplicationPlatform {
    std::function<bool()> preloadLibraries;
    std::function<UserConfiguration::GraphicsAPI(UserConfiguration::GraphicsAPI)> resolveAPI;
    std::function<std::unique_ptr<strata::RenderInterface>(UserConfiguration::GraphicsAPI)> createInterface;
    static ApplicationPlatform host();
};

struct AppConfiguration {
    std::string appId = std::string(kUserFolderName);
    std::filesystem::path folder; // used when useAppDataFolder is false
    bool useAppDataFolder = false;
    bool useConfigurationFile = false;
};

// What a device calls for before it is used; decided on its description.
struct DeviceWorkarounds {
    bool fallBackToVulkan = false;
    bool hardwareResolve = true;
};
DeviceWorkarounds deviceWorkarounds(const strata::RenderDeviceDescription& description, bool preferHDR,
                                    const UserConfiguration& configured, UserConfiguration::GraphicsAPI chosen);

// Two thirds of the dedicated video memory, at least 512 MiB.
uint64_t replacementMemoryBudget(uint64_t dedicatedVideoMemory);

struct ApplicationThreadCounts {
    uint32_t shaderCompile;
    uint32_t uberBuild;
    uint32_t texture;
};
ApplicationThreadCounts applicationThreadCounts(uint32_t hardwareThreads);

class Application : public ApplicationWindow::Listener {
public:
    // The host's record: its window (0: the application makes one), the
    // console memories and registers, and the interrupt check.
    struct Core {
        uint64_t window = 0;
        uint8_t* headerBlock = nullptr; // 64 bytes of ROM header
        uint8_t* rdram = nullptr;
        uint8_t* dmem = nullptr;
        uint8_t* imem = nullptr;
        uint32_t* miInterrupt = nullptr;
        uint32_t* dpcRegisters[8] = {};
        uint32_t* viRegisters[14] = {}; // status .. y_scale, in register order
        void (*checkInterrupts)() = nullptr;
    };

    enum SetupResult : uint32_t {
        SetupSuccess = 0,
        SetupLibrariesMissing = 1,
        SetupInvalidGraphicsAPI = 2,
        SetupGraphicsAPIUnavailable = 3,
        SetupNoCompatibleDevice = 4,
    };

    using Platform = ApplicationPlatform;

    // A failed folder creation throws std::filesystem::filesystem_error.
    Application(const Core& core, const AppConfiguration& configuration, Platform platform = Platform::host());
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    SetupResult setup(uint32_t windowThreadId);
    void shutdown();

    bool loadConfiguration() { return Glint::loadConfiguration(useConfigurationFile, userPaths, userConfig); }
    bool saveConfiguration() { return Glint::saveConfiguration(useConfigurationFile, userPaths, userConfig); }

    void processDisplayLists(uint8_t* rdram, uint32_t startOffset, uint32_t endOffset, bool hle);
    void updateScreen();
    void toggleDebugFeature(uint32_t kind);
    void rebuildForSampleCount();
    void publishUserConfiguration(bool resolutionChanged);
    void publishEnhancementConfiguration();
    void setFullScreen(bool on);

    bool wantsSdlEvents() override;
    bool sdlEventFilter(SDL_Event* event) override;
    bool windowMessageFilter(uint32_t message, uint64_t wParam, int64_t lParam) override;

    // Called with each shut-down step's name as it completes.
    std::function<void(const char* step)> shutdownObserver;

    Core core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    std::string appId;
    std::filesystem::path appFolder;
    bool useAppDataFolder = false;
    bool useConfigurationFile = false;
    uint32_t chosenGraphicsAPI = 0;
    bool inspectorCreated = false;
    UserPaths userPaths;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<State> state;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::unique_ptr<strata::RenderDevice> device;
    std::unique_ptr<strata::RenderSwapChain> swapChain;
    std::unique_ptr<RenderWorker> framebufferGraphicsWorker;
    std::array<std::unique_ptr<BufferUploader>, 6> bufferUploaders;
    std::unique_ptr<RenderWorker> textureDirectWorker;
    std::unique_ptr<RenderWorker> textureCopyWorker;
    std::unique_ptr<RenderWorker> workloadGraphicsWorker;
    std::unique_ptr<RenderWorker> presentGraphicsWorker;
    std::unique_ptr<ShaderCompiler> shaderCompiler; // the DXIL build's, outlives the cache
    std::unique_ptr<RasterShaderCache> rasterShaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<SharedResources> sharedResources;
    std::unique_ptr<strata::RenderInterface> renderInterface;
    uint32_t threadCount = 1;
    ProfilingTimer displayListTimer{120};
    ProfilingTimer screenUpdateTimer{120};

private:
    SetupResult createInterfaceAndDevice();
    bool createFor(UserConfiguration::GraphicsAPI api, SetupResult& failure);
    SetupResult applyWorkarounds(bool& hardwareResolve);
    void createRenderObjects(bool usesHDR, bool hardwareResolve);
    void fillSharedResources(const Multisampling& multisampling, bool usesHDR);
    // Points the raster shader cache at the specialised build.
    void useSpecialisedBuild(strata::RenderShaderFormat shaderFormat);
    void step(const char* name);

    Platform platform;
    Multisampling multisampling;
    bool fileDialogReady = false;
};

} // namespace Glint
