// The application's construction, its ordered set-up and shut-down, the
// device workarounds and the render hooks.
#include "application/application.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include "commands/gbi_tables.h"
#include "interpreter/interpreter.h"
#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "shaders/shader_library.h"
#include "utilities/file_dialog.h"
#include "utilities/shader_compiler_preload.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"

namespace Glint {

using API = UserConfiguration::GraphicsAPI;

namespace {
// Driver versions as four 16-bit parts, most significant first.
constexpr uint64_t driverVersion(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    // Parts are not masked, so each must stay below 65536 or it spills into the one above. Packed
    // this way, versions compare as plain integers, part by part from the left: 31.0.101.2116
    // becomes 0x001F000000650844.
    return a << 48 | b << 32 | c << 16 | d;
}
// The AMD and Intel minimums are the first versions accepted. The first NVIDIA bound is the first
// version with hardware resolve turned off, and the last one is the newest version still counted
// as old.
constexpr uint64_t kAmdMinimum = driverVersion(24, 20, 11016, 5);
constexpr uint64_t kIntelMinimum = driverVersion(31, 0, 101, 2116);
constexpr uint64_t kNvidiaResolveBroken = driverVersion(32, 0, 15, 6590);
constexpr uint64_t kNvidiaLastOld = driverVersion(30, 0, 14, 7514);
constexpr uint64_t kMinimumBudget = 0x20000000; // 512 MiB

// A case-sensitive search for either spelling of the name. Whatever follows the 7 is accepted, so
// "AMD Radeon RX 7900 XTX" matches.
bool amdRx7000(const std::string& name) {
    return name.find("AMD Radeon RX 7") != std::string::npos || name.find("AMD Radeon(TM) RX 7") != std::string::npos;
}
} // namespace

// Works on plain values and touches no device, so the rules can be checked with made-up
// descriptions. The version tests assume the description packs its driver version as
// driverVersion() does.
DeviceWorkarounds deviceWorkarounds(const strata::RenderDeviceDescription& description, bool preferHDR,
                                    const UserConfiguration& configured, API chosen) {
    DeviceWorkarounds result;
    // Every setting but Disabled starts with hardware resolve on. The NVIDIA case below can still
    // turn it off when the setting is Automatic.
    result.hardwareResolve = configured.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
    // The vendor rules concern D3D12 alone. With another API only the user's resolve setting
    // counts, and no fallback is asked for.
    if (chosen != API::D3D12) {
        return result;
    }
    const uint64_t version = description.driverVersion;
    const bool automatic = configured.graphicsAPI == API::Automatic;
    switch (description.vendorId) {
        case 0x1002:
            // Too old a driver falls back even when the user picked D3D12 by name. The RX 7000
            // rule is narrower: the API and the colour format must both be Automatic and the
            // device must prefer HDR, so an explicit choice of either keeps D3D12.
            result.fallBackToVulkan =
                version < kAmdMinimum ||
                (automatic && configured.internalColorFormat == UserConfiguration::InternalColorFormat::Automatic &&
                 amdRx7000(description.name) && preferHDR);
            break;
        case 0x8086:
            result.fallBackToVulkan = version < kIntelMinimum;
            break;
        case 0x10DE:
            // Adding one to both sides gives the same answer as comparing the versions directly,
            // except for an all-ones version: that wraps to 0 and fails the test, which leaves
            // hardware resolve on.
            if (configured.hardwareResolve == UserConfiguration::HardwareResolve::Automatic &&
                version + 1 >= kNvidiaResolveBroken + 1) {
                result.hardwareResolve = false;
            }
            // The bound is inclusive, and an explicit D3D12 choice is kept however old the driver.
            // This range lies wholly below the resolve one above, so no version meets both.
            result.fallBackToVulkan = automatic && version <= kNvidiaLastOld;
            break;
        default:
            break;
    }
    return result;
}

// Multiplying before dividing loses less to rounding. 8 GiB gives about 5.3 GiB; 768 MiB gives
// exactly the 512 MiB floor, and anything smaller, down to 0, is raised to it.
uint64_t replacementMemoryBudget(uint64_t dedicatedVideoMemory) {
    const uint64_t twoThirds = 2 * dedicatedVideoMemory / 3;
    return twoThirds > kMinimumBudget ? twoThirds : kMinimumBudget;
}

// The values follow the field order of ApplicationThreadCounts. 16 threads give 8, 14 and 4, so
// the pools together may exceed the hardware; 3 or fewer give 1 each. The t > 2 test also keeps
// the unsigned subtraction from wrapping for 0 or 1.
ApplicationThreadCounts applicationThreadCounts(uint32_t t) {
    return {std::max(t / 2, 1u), t > 2 ? t - 2 : 1u, std::max(t / 4, 1u)};
}

ApplicationPlatform ApplicationPlatform::host() {
    ApplicationPlatform platform;
    platform.preloadLibraries = preloadShaderCompilerLibraries;
    platform.resolveAPI = resolveGraphicsAPI;
    // Anything but D3D12 makes a Vulkan interface, so unsupported values have to be turned away
    // earlier, as createFor does. A null result is allowed for by the callers.
    platform.createInterface = [](API api) -> std::unique_ptr<strata::RenderInterface> {
        return api == API::D3D12 ? strata::createD3D12Interface() : strata::createVulkanInterface();
    };
    return platform;
}

// Makes no window, interface or device; those wait for setup(). Inside this body the name platform
// means the parameter, already moved from, and not the member.
Application::Application(const Core& core, const AppConfiguration& configuration, Platform platform)
    : core(core), appId(configuration.appId), appFolder(configuration.folder),
      useAppDataFolder(configuration.useAppDataFolder), useConfigurationFile(configuration.useConfigurationFile),
      platform(std::move(platform)) {
    // Dialogs need their thread prepared; a thread set up otherwise is fine.
    fileDialogReady = FileDialog::initialize();
    // hardware_concurrency() may return 0 when the count is unknown, so at least one thread is
    // assumed.
    threadCount = std::max(std::thread::hardware_concurrency(), 1u);
    if (useAppDataFolder) {
        appFolder = getLocalAppDataFolder(appId);
    }
    userPaths.set(appFolder);
    // An empty folder is left alone, since there is no path to create.
    if (!appFolder.empty() && !std::filesystem::is_directory(appFolder)) {
        std::filesystem::create_directories(appFolder); // throws with the file-system error
    }
}

Application::~Application() {
    // What shut-down released is gone; after a failed set-up this releases
    // what it had made, children before parents.
    if (device != nullptr || renderInterface != nullptr || state != nullptr) {
        // shutdown() clears all three tested pointers, so after an explicit shut-down this is not
        // run a second time.
        shutdown();
    }
    // The window outlives shutdown() because the swap chain was created on it. It is detached
    // before being destroyed because it holds this object as its listener.
    if (appWindow != nullptr) {
        appWindow->detach();
    }
    appWindow.reset();
    interpreter.reset();
    // Reached with the flag still set when shutdown() never ran, for instance when set-up failed
    // on the libraries. Otherwise shutdown() has cleared it.
    if (fileDialogReady) {
        FileDialog::shutdown();
    }
}

// Returns false, with failure filled in, only for an API that cannot be used here. A null
// interface or device still returns true, so callers must look at the members afterwards.
bool Application::createFor(API api, SetupResult& failure) {
    if (api == API::Metal) {
        std::fprintf(stderr, "Metal is not supported on this platform. Please select a different Graphics API.\n");
        failure = SetupInvalidGraphicsAPI;
        return false;
    }
    // Automatic is refused here too, so it has to be resolved to a real API first.
    if (api != API::D3D12 && api != API::Vulkan) {
        std::fprintf(stderr, "Unknown Graphics API specified in configuration.\n");
        failure = SetupInvalidGraphicsAPI;
        return false;
    }
    // One interface at a time: the Vulkan entry points are process-wide.
    device.reset();
    // The explicit reset matters: plain assignment would build the new interface while the old one
    // was still alive. The device goes before the interface that made it.
    renderInterface.reset();
    renderInterface = platform.createInterface(api);
    std::fprintf(stderr, "[glintsetup] render interface created = %p; creating device\n",
                 static_cast<void*>(renderInterface.get()));
    if (renderInterface != nullptr) {
        device = renderInterface->createDevice("");
        std::fprintf(stderr, "[glintsetup] createDevice -> %p\n", static_cast<void*>(device.get()));
    }
    return true;
}

// Tries the chosen API and, for an Automatic setting, the other one once. Success means only that
// the APIs were valid; setup() still checks whether an interface and a device came out of it.
Application::SetupResult Application::createInterfaceAndDevice() {
    SetupResult failure = SetupSuccess;
    if (!createFor(static_cast<API>(chosenGraphicsAPI), failure)) {
        return failure;
    }
    // This tests the user's setting, because chosenGraphicsAPI has already been resolved to a real
    // API. A user who named an API gets an error instead of a silent switch.
    if (userConfig.graphicsAPI == API::Automatic && device == nullptr) {
        if (chosenGraphicsAPI == static_cast<uint32_t>(API::D3D12)) {
            std::fprintf(stderr, "Unable to initialize a D3D12 device. Falling back to Vulkan.\n");
            chosenGraphicsAPI = static_cast<uint32_t>(API::Vulkan);
        } else {
            std::fprintf(stderr, "Unable to initialize a Vulkan device. Falling back to D3D12.\n");
            chosenGraphicsAPI = static_cast<uint32_t>(API::D3D12);
        }
        renderInterface.reset();
        if (!createFor(static_cast<API>(chosenGraphicsAPI), failure)) {
            return failure;
        }
    }
    return SetupSuccess;
}

namespace {
// The interface is tested first, since without one there can be no device and the error would name
// the wrong cause. When both exist, result is left untouched, which applyWorkarounds relies on.
bool reportDeviceOrInterfaceMissing(const strata::RenderInterface* renderInterface, const strata::RenderDevice* device,
                                    Application::SetupResult& result) {
    if (renderInterface == nullptr) {
        std::fprintf(stderr, "Unable to initialize graphics API.\n");
        result = Application::SetupGraphicsAPIUnavailable;
        return true;
    }
    if (device == nullptr) {
        std::fprintf(stderr, "Unable to find compatible graphics device.\n");
        result = Application::SetupNoCompatibleDevice;
        return true;
    }
    return false;
}

void printDescription(const strata::RenderDeviceDescription& description) {
    std::printf("Device Name: %s\n", description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", description.vendorId);
    // The cast matches %llx on platforms where uint64_t is unsigned long. The packed value is
    // printed, so 31.0.101.2116 reads 0x1f000000650844.
    std::printf("Driver Version: 0x%llx\n", static_cast<unsigned long long>(description.driverVersion));
    std::fflush(stdout);
}
} // namespace

// Needs a device, which setup() has checked by then. After a fallback the members hold the Vulkan
// pair, while hardwareResolve keeps the answer worked out for the D3D12 device.
Application::SetupResult Application::applyWorkarounds(bool& hardwareResolve) {
    const DeviceWorkarounds workarounds = deviceWorkarounds(
        device->getDescription(), device->getCapabilities().preferHDR, userConfig, static_cast<API>(chosenGraphicsAPI));
    hardwareResolve = workarounds.hardwareResolve;
    if (!workarounds.fallBackToVulkan) {
        return SetupSuccess;
    }
    std::printf("Falling back to Vulkan due to device workaround.\n");
    std::fflush(stdout);
    device.reset();
    renderInterface.reset();
    renderInterface = platform.createInterface(API::Vulkan);
    SetupResult result = SetupSuccess;
    // Returns before createDevice is called through a null interface; two null arguments select
    // the graphics-API error.
    if (renderInterface == nullptr) {
        reportDeviceOrInterfaceMissing(nullptr, nullptr, result);
        return result;
    }
    // Updated before render objects exist, because the swap chain's latency, both queues and the
    // State take the API from here.
    chosenGraphicsAPI = static_cast<uint32_t>(API::Vulkan);
    device = renderInterface->createDevice("");
    // The return value can be ignored: result stays SetupSuccess unless something is missing.
    reportDeviceOrInterfaceMissing(renderInterface.get(), device.get(), result);
    return result;
}

// Each early return leaves whatever was made in its member, for the destructor to release. The
// order matters: configuration before the API choice, window before the device, and the final
// device before anything is built on it.
Application::SetupResult Application::setup(uint32_t windowThreadId) {
    if (!platform.preloadLibraries()) {
        std::fprintf(stderr, "Failed to load dynamic libraries. Make sure the dependencies are next to the program.\n");
        return SetupLibrariesMissing;
    }
    // When nothing could be loaded, the configuration as it stands is written out. A failed save
    // does not stop set-up.
    if (!loadConfiguration()) {
        saveConfiguration();
    }
    // The interpreter and the State point at each other. The State goes first, in shutdown(), and
    // the interpreter only in the destructor.
    interpreter = std::make_unique<Interpreter>(gbiTableBuilders());
    state = std::make_unique<State>(core.rdram, core.miInterrupt, core.checkInterrupts);
    interpreter->setState(state.get());
    std::fprintf(stderr, "[glintsetup] interpreter/state ok; creating window\n");

    appWindow = std::make_unique<ApplicationWindow>();
    // The thread id is used only for a window supplied by the host.
    if (core.window != 0) {
        appWindow->attach(core.window, this, windowThreadId);
    } else if (!appWindow->create("Glint", this)) {
        // Nothing can be presented without a window: stop before any device exists.
        std::fprintf(stderr, "Unable to create the renderer's window: %s\n", appWindow->error().c_str());
        return SetupGraphicsAPIUnavailable;
    }
    std::fprintf(stderr, "[glintsetup] appWindow setup ok; detecting refresh rate\n");
    // Must come before createRenderObjects, which copies the rate into the shared resources.
    appWindow->detectRefreshRate();
    std::fprintf(stderr, "[glintsetup] refresh rate ok\n");

    chosenGraphicsAPI = static_cast<uint32_t>(platform.resolveAPI(userConfig.graphicsAPI));
    std::fprintf(stderr, "[glintsetup] resolved API = %d\n", static_cast<int>(chosenGraphicsAPI));
    if (device == nullptr) {
        if (const SetupResult failure = createInterfaceAndDevice(); failure != SetupSuccess) {
            return failure;
        }
    }
    SetupResult result = SetupSuccess;
    if (reportDeviceOrInterfaceMissing(renderInterface.get(), device.get(), result)) {
        return result;
    }
    printDescription(device->getDescription());
    bool hardwareResolve = true;
    if (const SetupResult failure = applyWorkarounds(hardwareResolve); failure != SetupSuccess) {
        return failure;
    }
    // Decided after the workarounds, since a fallback replaces the device and preferHDR must come
    // from the one that stays.
    bool usesHDR = false;
    switch (userConfig.internalColorFormat) {
        case UserConfiguration::InternalColorFormat::High:
            usesHDR = true;
            break;
        case UserConfiguration::InternalColorFormat::Automatic:
            usesHDR = device->getCapabilities().preferHDR;
            break;
        default:
            break;
    }
    // Called once the device is final, so the UI never holds one that a fallback then destroys.
    if (RenderInitHook hook = getRenderInitHook()) {
        hook(renderInterface.get(), device.get());
    }
    createRenderObjects(usesHDR, hardwareResolve);
    return SetupSuccess;
}

// Builds from the bottom up: each object exists before another borrows its raw pointer. The State
// is connected last, when everything it is handed is in place.
void Application::createRenderObjects(bool usesHDR, bool hardwareResolve) {
    using Type = strata::RenderCommandListType;
    for (auto& uploader : bufferUploaders) {
        uploader = std::make_unique<BufferUploader>(device.get());
    }
    framebufferGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Framebuffer Graphics", Type::DIRECT);
    textureDirectWorker = std::make_unique<RenderWorker>(device.get(), "Texture Direct", Type::DIRECT);
    textureCopyWorker = std::make_unique<RenderWorker>(device.get(), "Texture Copy", Type::COPY);
    workloadGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Workload Graphics", Type::DIRECT);
    presentGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Present Graphics", Type::DIRECT);

    const bool vulkan = chosenGraphicsAPI == static_cast<uint32_t>(API::Vulkan);
    const bool presentWait = device->getCapabilities().presentWait;
    strata::RenderSwapChainDesc desc;
    desc.window = appWindow->renderWindow();
    desc.format = strata::RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = userConfig.displayBuffering == 1 ? 3 : 2;
    desc.usePresentWait = presentWait;
    // A latency limit is set only with present wait: 2 frames on Vulkan, 1 on D3D12. Without it
    // the field is 0.
    desc.maxFrameLatency = presentWait ? (vulkan ? 2 : 1) : 0;
    swapChain = presentGraphicsWorker->commandQueue->createSwapChain(desc);

    const uint32_t sampleCount = userConfig.msaaSampleCount();
    // Each supported count is a bit of its own value, and a count must suit both colour and depth.
    // With colour 1|2|4|8 and depth 1|2|4 the mask is 7, so 8 samples give 7 & 8 = 0 and
    // antialiasing is turned off.
    const strata::RenderSampleCounts supported =
        device->getSampleCountsSupported(RenderTarget::colorBufferFormat(usesHDR)) &
        device->getSampleCountsSupported(RenderTarget::depthBufferFormat());
    if ((supported & sampleCount) == 0) {
        userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    }
    // The count is read again because the fallback above may have changed it. Shaders, raster
    // cache and render targets must all receive this same value.
    multisampling = Multisampling(userConfig.msaaSampleCount(), device->getCapabilities().sampleLocations);

    shaderLibrary = std::make_unique<ShaderLibrary>(usesHDR, hardwareResolve);
    shaderLibrary->setupCommonShaders(*renderInterface, *device);
    shaderLibrary->setupMultisamplingShaders(*renderInterface, *device, multisampling);

    const ApplicationThreadCounts counts = applicationThreadCounts(threadCount);
    const strata::RenderShaderFormat shaderFormat = renderInterface->getCapabilities().shaderFormat;
    rasterShaderCache = std::make_unique<RasterShaderCache>(counts.shaderCompile, counts.uberBuild);
    rasterShaderCache->setup(device.get(), shaderFormat, shaderLibrary.get(), multisampling);
    useSpecialisedBuild(shaderFormat);
    textureCache = std::make_unique<TextureCache>(textureDirectWorker.get(), textureCopyWorker.get(), counts.texture,
                                                  shaderLibrary.get());
    textureCache->setReplacementMemoryBudget(replacementMemoryBudget(device->getDescription().dedicatedVideoMemory));

    // Both queues are created before either is set up, since each is given a pointer to the other.
    workloadQueue = std::make_unique<WorkloadQueue>();
    presentQueue = std::make_unique<PresentQueue>();
    fillSharedResources(multisampling, usesHDR);

    WorkloadQueue::References workload;
    workload.device = device.get();
    workload.workloadWorker = workloadGraphicsWorker.get();
    // Uploaders 3 to 5 belong to the workload queue; 0 to 2 go to the State further down, so the
    // two never share one.
    for (size_t i = 0; i < 3; ++i) {
        workload.bufferUploaders[i] = bufferUploaders[3 + i].get();
    }
    workload.presentQueue = presentQueue.get();
    workload.sharedResources = sharedResources.get();
    workload.rasterShaderCache = rasterShaderCache.get();
    workload.textureCache = textureCache.get();
    workload.shaderLibrary = shaderLibrary.get();
    workload.graphicsAPI = chosenGraphicsAPI;
    workloadQueue->setup(workload);

    PresentQueue::References present;
    present.window = appWindow.get();
    present.device = device.get();
    present.swapChain = swapChain.get();
    present.presentWorker = presentGraphicsWorker.get();
    present.workloadQueue = workloadQueue.get();
    present.sharedResources = sharedResources.get();
    present.shaderLibrary = shaderLibrary.get();
    present.graphicsAPI = chosenGraphicsAPI;
    presentQueue->setup(present);

    State::ExternalContext external;
    // The State receives pointers to members of this object, and a callback capturing it. The
    // application must therefore stay at one address and outlive the State.
    external.app = this;
    external.appWindow = appWindow.get();
    external.interpreter = interpreter.get();
    external.device = device.get();
    external.swapChain = swapChain.get();
    external.framebufferGraphicsWorker = framebufferGraphicsWorker.get();
    external.shaderLibrary = shaderLibrary.get();
    for (size_t i = 0; i < 3; ++i) {
        external.uploaders[i] = bufferUploaders[i].get();
    }
    external.workloadQueue = workloadQueue.get();
    external.presentQueue = presentQueue.get();
    external.sharedResources = sharedResources.get();
    external.rasterShaderCache = rasterShaderCache.get();
    external.textureCache = textureCache.get();
    external.emulatorConfig = &emulatorConfig;
    external.enhancementConfig = &enhancementConfig;
    external.userConfig = &userConfig;
    external.displayListTimer = &displayListTimer;
    external.screenUpdateTimer = &screenUpdateTimer;
    external.graphicsAPI = chosenGraphicsAPI;
    external.inspectorCreated = &inspectorCreated;
    external.rebuildForSampleCount = [this] { rebuildForSampleCount(); };
    state->setup(external);
    state->setRDPGBI(*interpreter->gbiManager().getRDPOnlyGBI());
}

void Application::useSpecialisedBuild(strata::RenderShaderFormat shaderFormat) {
    // The compiler is owned here and only lent to the cache, so it must not be released first.
    if (shaderFormat == strata::RenderShaderFormat::DXIL) {
        shaderCompiler = std::make_unique<ShaderCompiler>();
        rasterShaderCache->shaderCompiler = shaderCompiler.get();
    } else if (shaderFormat == strata::RenderShaderFormat::SPIRV &&
               !RasterShader::parseSpirvModules(rasterShaderCache->spirvModules)) {
        // The build checks the embedded modules, so this needs a broken build.
        std::fprintf(stderr, "The raster modules did not parse; every draw takes the ubershader\n");
        // Leaves without setting build, so no specialised pipelines are made. Set-up goes on
        // regardless.
        return;
    }
    rasterShaderCache->build = RasterShader::build;
}

void Application::fillSharedResources(const Multisampling& ms, bool usesHDR) {
    sharedResources = std::make_unique<SharedResources>();
    SharedResources& shared = *sharedResources;
    {
        // The lock is dropped before setSwapChainSize and taken again after it. Don't merge the
        // two blocks without checking whether that call takes the same mutex.
        std::lock_guard lock(shared.mutex);
        shared.userConfig = userConfig;
        shared.userConfigChanged = true;
        shared.resolutionChanged = false;
        shared.userConfigApplied = false;
        shared.emulatorConfig = emulatorConfig;
        shared.enhancementConfig = enhancementConfig;
    }
    shared.setSwapChainSize(swapChain->getWidth(), swapChain->getHeight());
    {
        std::lock_guard lock(shared.mutex);
        shared.refreshRate = appWindow->refreshRate();
    }
    // These must match the values the shader library was built with, or pipelines and render
    // targets would disagree on sample count or colour format.
    shared.renderTargetManager->setMultisampling(ms);
    shared.renderTargetManager->setUsesHDR(usesHDR);
}

void Application::step(const char* name) {
    // Calling an empty std::function throws, so the observer stays optional.
    if (shutdownObserver) {
        shutdownObserver(name);
    }
}

// Also works after a partial set-up, since resetting an empty pointer does nothing; most steps are
// reported even when there was nothing to release.
void Application::shutdown() {
    // The State and both queue threads stop before anything they use goes.
    state.reset();
    step("state");
    workloadQueue.reset();
    step("workload queue");
    presentQueue.reset();
    step("present queue");
    // By now the queues are gone, so no frame can still be drawing the UI, while the device is
    // alive for the hook to release its objects. Without a device both the hook and its step are
    // skipped.
    if (device != nullptr) {
        if (RenderDeinitHook hook = getRenderDeinitHook()) {
            hook();
        }
        step("deinit hook");
    }
    for (auto& uploader : bufferUploaders) {
        uploader.reset();
    }
    step("buffer uploaders");
    sharedResources.reset();
    step("shared resources");
    rasterShaderCache.reset();
    shaderCompiler.reset();
    step("raster shader cache");
    textureCache.reset();
    step("texture cache");
    // These follow the State and the texture cache, which held pointers to them.
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    step("framebuffer and texture workers");
    // The swap chain goes before the queue it presents on.
    swapChain.reset();
    step("swap chain");
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    step("workload and present workers");
    // The queues and both caches borrowed the library, so it outlasts them, but its shaders were
    // created on the device and must go before it.
    shaderLibrary.reset();
    step("shader library");
    device.reset();
    renderInterface.reset();
    step("device and interface");
    if (fileDialogReady) {
        FileDialog::shutdown();
        // Cleared so the destructor does not shut the dialogs down a second time.
        fileDialogReady = false;
    }
    step("file dialogs");
}

} // namespace Glint
