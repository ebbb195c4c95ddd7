// Set-up on the machine's driver through the Direct3D 12 fallback, the
// objects it leaves running, the shut-down order, and the five results with
// their causes injected.
#include <gtest/gtest.h>

#include <SDL.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

#include "application_fixture.h"
#include "queues/shared_resources.h"
#include "rsp_rdp/rdp.h"
#include "shaders/shader_library.h"
#include "testsupport/files.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using API = UserConfiguration::GraphicsAPI;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Set-up runs once, then each group of checks looks at one product of it, and the explicit
// shutdown() at the end is watched step by step. Pointers the later lines dereference are tested
// with ASSERT, which ends the test instead of crashing it, while independent facts use EXPECT so
// that one run reports them all.
TEST_F(ApplicationTest, SetsUpThroughTheD3D12FallbackAndShutsDownInOrder) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The swap chain is expected further down to hold three textures with this setting.
    setUpApplication([](Application& a) { a.userConfig.displayBuffering = 1; });
    // Both captures end before the first expectation. GoogleTest prints its failures to stdout, so
    // a check made while the capture ran would have its message swallowed.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    // StartsWith demands that the device name is the very first output. The vendor and driver
    // lines are matched only up to 0x because their digits depend on the installed driver, and the
    // leading newline in each pattern makes the label begin a line.
    EXPECT_THAT(out, StartsWith("Device Name: llvmpipe"));
    EXPECT_THAT(out, HasSubstr("\nDevice Vendor: 0x"));
    EXPECT_THAT(out, HasSubstr("\nDriver Version: 0x"));
    // Xvfb's mode has no refresh rate, which is no failure: nothing is said.
    EXPECT_THAT(err, HasSubstr("[glintsetup] interpreter/state ok; creating window\n"
                               "[glintsetup] appWindow setup ok; detecting refresh rate\n"
                               "[glintsetup] refresh rate ok\n"
                               "[glintsetup] resolved API = 0\n"));
    EXPECT_THAT(err, HasSubstr("Unable to initialize a D3D12 device. Falling back to Vulkan.\n"));
    // The whole list is compared, so this fixes both the order and the number of requests: D3D12
    // once, then Vulkan once.
    EXPECT_EQ(interfacesAsked, (std::vector<std::string>{"D3D12", "Vulkan"}));
    // This holds the API set-up ended with, not the one it tried first. The field is a plain
    // uint32_t, hence the cast.
    EXPECT_EQ(app->chosenGraphicsAPI, static_cast<uint32_t>(API::Vulkan));

    // Six of the application's and one for each of the four upload processors.
    const std::vector<std::string> threads = glintThreadsOnceNamed("Glint Buffer", 6 + 4);
    // Only exact names are counted, so other renderer threads in the list do not disturb the sum
    // of 10.
    EXPECT_EQ(std::count(threads.begin(), threads.end(), "Glint Buffer"), 6 + 4);
    // This array and the names below are parallel: entry i of one belongs to entry i of the other.
    // A new worker needs an entry in both and a higher bound in the loop.
    const RenderWorker* workers[] = {app->framebufferGraphicsWorker.get(), app->textureDirectWorker.get(),
                                     app->textureCopyWorker.get(), app->workloadGraphicsWorker.get(),
                                     app->presentGraphicsWorker.get()};
    const char* names[] = {"Framebuffer Graphics", "Texture Direct", "Texture Copy", "Workload Graphics",
                           "Present Graphics"};
    for (int i = 0; i < 5; ++i) {
        // A missing worker ends the test here, before the next line would read its name through a
        // null pointer.
        ASSERT_NE(workers[i], nullptr) << names[i];
        EXPECT_EQ(workers[i]->name, names[i]);
    }
    ASSERT_NE(app->swapChain, nullptr);
    // The resize comes before the count is read. If it fails the test stops, since the texture
    // count would then say nothing about set-up.
    ASSERT_TRUE(app->swapChain->resize());
    EXPECT_EQ(app->swapChain->getTextureCount(), 3u);
    ASSERT_NE(app->shaderLibrary, nullptr);
    EXPECT_NE(app->shaderLibrary->idle.pipeline, nullptr);

    // What the raster shader cache and the stand-ins were handed.
    const ApplicationThreadCounts counts = applicationThreadCounts(app->threadCount);
    // The expected counts come from the application's own threadCount through
    // applicationThreadCounts, so the test holds on a machine with any number of cores. The same
    // result is compared with the texture cache's stream workers below.
    EXPECT_EQ(app->rasterShaderCache->threadCount, counts.shaderCompile);
    EXPECT_EQ(app->rasterShaderCache->uberThreadCount, counts.uberBuild);
    ASSERT_NE(app->rasterShaderCache->getUber(), nullptr);
    EXPECT_NE(app->rasterShaderCache->getUber()->pipelineLayout, nullptr);
    // The specialised build over the parsed modules; Vulkan needs no compiler.
    EXPECT_TRUE(static_cast<bool>(app->rasterShaderCache->build));
    // The module array is sparse: these six slots must be filled, while slot 4, checked after the
    // loop, must stay null. The streamed slot number tells which one failed.
    for (const uint32_t slot : {0u, 1u, 2u, 3u, 8u, 9u}) {
        EXPECT_NE(app->rasterShaderCache->spirvModules[slot], nullptr) << slot;
    }
    EXPECT_EQ(app->rasterShaderCache->spirvModules[4], nullptr);
    EXPECT_EQ(app->rasterShaderCache->shaderCompiler, nullptr);
    EXPECT_EQ(app->textureCache->streamWorkerCount(), counts.texture);
    EXPECT_EQ(app->textureCache->replacementMemoryBudget(),
              replacementMemoryBudget(app->device->getDescription().dedicatedVideoMemory));
    // From here on the comparisons are of addresses. The state and the queues hold raw pointers,
    // which must point at the very objects the application owns, and that is why the state and
    // both queues come down first in the shut-down list.
    EXPECT_EQ(app->state->external.device, app->device.get());
    EXPECT_NE(app->state->rdp->rdpList.rdpOnlyGBI, nullptr);
    // The same index means different uploaders on the two sides: slot 0 of the state is the
    // application's uploader 0, but slot 0 of the workload queue is the application's uploader 3.
    EXPECT_EQ(app->state->external.uploaders[0], app->bufferUploaders[0].get());
    EXPECT_EQ(app->workloadQueue->references.bufferUploaders[0], app->bufferUploaders[3].get());
    EXPECT_EQ(app->presentQueue->references.swapChain, app->swapChain.get());
    // Set-up leaves the user configuration marked as changed but not the resolution, so both flags
    // are checked to catch a set-up that raises the wrong one.
    EXPECT_TRUE(app->sharedResources->userConfigChanged);
    EXPECT_FALSE(app->sharedResources->resolutionChanged);
    EXPECT_EQ(app->sharedResources->refreshRate, app->appWindow->refreshRate());

    std::vector<std::string> steps;
    // The observer has to be in place before shutdown() starts, because it is the only record of
    // the order. It appends to the local list by reference.
    app->shutdownObserver = [&](const char* step) { steps.emplace_back(step); };
    app->shutdown();
    // Comparing the full list fails on a missing, extra or swapped step. Users go before what they
    // use: the state and queues before the buffer uploaders and shared resources, the swap chain
    // before the workload and present workers, and the shader library before the device.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"state", "workload queue", "present queue", "deinit hook", "buffer uploaders",
                                        "shared resources", "raster shader cache", "texture cache",
                                        "framebuffer and texture workers", "swap chain", "workload and present workers",
                                        "shader library", "device and interface", "file dialogs"}));
    // No waiting is done here, so shutdown() must have ended its threads by the time it returns.
    EXPECT_TRUE(glintThreads().empty());
}

TEST_F(ApplicationTest, TheHooksRunAtSetUpAndShutDown) {
    // The hooks are lambdas without captures, which can name this list only because it has static
    // storage. An ordinary local would not compile.
    static std::vector<std::string> calls;
    // A static list survives the test body, so a repeated run in one process would otherwise start
    // with the entries of the last one.
    calls.clear();
    setRenderHooks(
        [](strata::RenderInterface* i, strata::RenderDevice* d) {
            // A null argument is recorded as a different text, so the comparison below fails and
            // shows the reason at once.
            calls.push_back(i != nullptr && d != nullptr ? "init" : "init without device");
        },
        nullptr, [] { calls.push_back("deinit"); });
    setUpApplication();
    EXPECT_EQ(calls, std::vector<std::string>{"init"});
    // The middle argument of setRenderHooks was null, and the draw hook must read back as null
    // rather than as one of its neighbours.
    EXPECT_EQ(getRenderDrawHook(), nullptr);
    app->shutdown();
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "deinit"}));
    // The hooks are set through a free function, outside the application, and would still be
    // called by later tests in this process.
    setRenderHooks(nullptr, nullptr, nullptr);
}

// An interface that opens no device.
class DevicelessInterface : public strata::RenderInterface {
public:
    // The interface itself exists, so set-up gets past that step and fails only when it asks for a
    // device.
    std::unique_ptr<strata::RenderDevice> createDevice(std::string_view) override { return nullptr; }
    const std::vector<std::string>& getDeviceNames() const override { return names; }
    const strata::RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }
    // The two getters return references, so what they return has to live in the object. Both
    // members keep their default values.
    std::vector<std::string> names;
    strata::RenderInterfaceCapabilities capabilities;
};

// One row of the failure table: the configured API and the injected faults, then the expected
// result, the text on stderr and the interfaces requested. An empty request list means set-up must
// stop before it asks for any interface.
struct ResultCase {
    const char* what;
    API configured;
    bool preloadFails;
    bool interfaceMissing;
    bool deviceMissing;
    Application::SetupResult result;
    const char* message;
    std::vector<std::string> asked;
};

TEST_F(ApplicationTest, EachFailureGivesItsResultAndText) {
    // The last two rows differ only in the configured API. Automatic goes on to Vulkan when D3D12
    // has no device, whereas an explicit D3D12 ends after that one request.
    const ResultCase cases[] = {
        {"preload",
         API::Automatic,
         true,
         false,
         false,
         Application::SetupLibrariesMissing,
         "Failed to load dynamic libraries. Make sure the dependencies are next to the program.\n",
         {}},
        {"metal",
         API::Metal,
         false,
         false,
         false,
         Application::SetupInvalidGraphicsAPI,
         "Metal is not supported on this platform. Please select a different Graphics API.\n",
         {}},
        {"unknown",
         static_cast<API>(7),
         false,
         false,
         false,
         Application::SetupInvalidGraphicsAPI,
         "Unknown Graphics API specified in configuration.\n",
         {}},
        {"no interface",
         API::Automatic,
         false,
         true,
         false,
         Application::SetupGraphicsAPIUnavailable,
         "Unable to initialize graphics API.\n",
         {"D3D12", "Vulkan"}},
        {"no device",
         API::Automatic,
         false,
         false,
         true,
         Application::SetupNoCompatibleDevice,
         "Unable to find compatible graphics device.\n",
         {"D3D12", "Vulkan"}},
        {"explicit d3d12 without device",
         API::D3D12,
         false,
         false,
         true,
         Application::SetupNoCompatibleDevice,
         "Unable to find compatible graphics device.\n",
         {"D3D12"}},
    };
    // Each Application below is built from this core, so the window is set once before the loop.
    console.core.window = nativeHandleOf(programWindow());
    for (const ResultCase& c : cases) {
        // The platform's lambdas refer to this list and to the row. It is declared before the
        // application and so is destroyed after it.
        std::vector<std::string> asked;
        Application::Platform p = platform();
        p.preloadLibraries = [&] { return !c.preloadFails; };
        p.createInterface = [&](API api) -> std::unique_ptr<strata::RenderInterface> {
            asked.emplace_back(api == API::D3D12 ? "D3D12" : "Vulkan");
            if (c.interfaceMissing) {
                return nullptr;
            }
            return std::make_unique<DevicelessInterface>();
        };
        Application application(console.core, AppConfiguration{}, p);
        // The choice is written after construction and before setup(), which is where it takes
        // effect.
        application.userConfig.graphicsAPI = c.configured;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(application.setup(0), c.result) << c.what;
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Only a substring is asked for, as set-up may write progress lines to the same stream
        // before the message.
        EXPECT_THAT(err, HasSubstr(c.message)) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(application.device, nullptr) << c.what;
        // Loading the libraries comes before everything else: when it fails, neither the state nor
        // the window may have been made.
        if (c.preloadFails) {
            EXPECT_EQ(application.state, nullptr);
            EXPECT_EQ(application.appWindow, nullptr);
        }
    }
}

// Without a window nothing could be presented: set-up stops before any
// interface exists and says why.
TEST_F(ApplicationTest, AWindowThatCannotBeMadeStopsSetUp) {
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // which matters in a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so quitting SDL and pointing DISPLAY at a server that is
    // not there leaves the parent's later tests alone. The child reports through its exit code: 0
    // needs both the expected result and no interface request.
    EXPECT_EXIT(
        {
            SDL_Quit();
            setenv("DISPLAY", ":9999", 1);
            int asked = 0;
            Application::Platform p = platform();
            p.createInterface = [&](API) -> std::unique_ptr<strata::RenderInterface> {
                // Any request makes the count nonzero and turns the child's exit code into 1.
                ++asked;
                return nullptr;
            };
            Application application(console.core, AppConfiguration{}, p);
            const auto result = application.setup(0);
            std::_Exit(result == Application::SetupGraphicsAPIUnavailable && asked == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Unable to create the renderer's window: ");
}

TEST(ApplicationConstruction, AFolderThatCannotBeMadeThrows) {
    const std::filesystem::path base = xlate::test::fresh_dir("glint_application_folder");
    { std::ofstream(base / "file") << "x"; }
    AppConfiguration blocked;
    // The parent of this folder is a regular file, so creating it fails whatever rights the user
    // running the test has.
    blocked.folder = base / "file" / "glint";
    ConsoleCore console;
    EXPECT_THROW(Application(console.core, blocked), std::filesystem::filesystem_error);
    AppConfiguration fresh;
    // Neither a nor b exists yet, so the constructor has to create both levels. setup() is not
    // called, which shows that the folder is made during construction.
    fresh.folder = base / "a" / "b";
    Application application(console.core, fresh);
    EXPECT_TRUE(std::filesystem::is_directory(fresh.folder));
    EXPECT_EQ(application.userPaths.folder, fresh.folder);
}

} // namespace
} // namespace Glint::test
