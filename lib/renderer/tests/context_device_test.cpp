// The bridge over a real application on the program's window: construction
// from the OS layer's settings, the settings changes, the scale and refresh
// rate it reports, a graphics task, and a failed set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "application_fixture.h"
#include "glint/glint_context.h"
#include "kestrel/graphics_config.h"
#include "queues/shared_resources.h"
#include "testsupport/files.h"

namespace xlateui::renderer::test {
namespace {

using Config = kestrel::renderer::GraphicsConfig;
using User = Glint::UserConfiguration;

// Record of what the callbacks installed in SetUp are told. The vectors keep every call in order,
// so a test can check how often a value was reported as well as the value itself.
struct Heard {
    int renderHooks = 0;
    std::vector<bool> msaaAvailability;
    std::vector<uint32_t> refreshRates;
};
// At namespace scope, so the callback lambdas reach it without capturing anything. SetUp clears it
// once per test, and it then adds up over every context that test builds.
Heard heard;

class ContextTest : public Glint::test::ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        dataHome = xlate::test::fresh_dir("context_data_home");
        // Must be set before a context is built, because construction places the application
        // folder under this directory. The final 1 replaces a value already in the environment.
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        heard = {};
        ContextCallbacks cb;
        cb.set_render_hooks = [] { heard.renderHooks++; };
        cb.set_msaa_availability = [](bool available) { heard.msaaAvailability.push_back(available); };
        cb.set_display_refresh_rate = [](uint32_t hz) { heard.refreshRates.push_back(hz); };
        // Installed before any makeContext call, since construction itself already fires the
        // render hook and multisampling callbacks.
        set_context_callbacks(cb);
    }
    void TearDown() override {
        // A context whose set-up failed holds no application, so only a valid one is shut down.
        // The context is then destroyed before the base fixture is torn down, because its
        // application points into console.rdram.
        if (context != nullptr && context->is_valid()) {
            context->shut_down();
        }
        context.reset();
        // The callbacks and the graphics configuration are process-wide; putting both back to
        // empty and default values keeps one test's settings out of the next.
        set_context_callbacks({});
        kestrel::renderer::set_graphics_config(Config{});
        ApplicationTest::TearDown();
        std::filesystem::remove_all(dataHome);
    }

    // Builds the context the way the program does: the constructor takes no Config, so the
    // settings have to be stored globally first. A Platform without createInterface counts as
    // "none given" and is replaced whole by the fixture's platform(), so a test passing its own
    // must fill in createInterface or its other hooks are dropped too.
    void makeContext(const Config& config, int32_t presentationMode = 0, bool developerMode = false,
                     Glint::Application::Platform p = {}) {
        kestrel::renderer::set_graphics_config(config);
        const kestrel::WindowHandle window{
            reinterpret_cast<void*>(Glint::test::nativeHandleOf(Glint::test::programWindow())), 0};
        context = std::make_unique<GlintContext>(console.rdram.data(), window, presentationMode, developerMode,
                                                 p.createInterface ? std::move(p) : platform());
    }

    // Dereferences a pointer that is null after a failed set-up, so tests assert is_valid() before
    // using this or shared().
    Glint::Application& app() { return *context->application; }
    Glint::SharedResources& shared() { return *context->application->sharedResources; }

    std::filesystem::path dataHome;
    std::unique_ptr<GlintContext> context;
};

// Names an API explicitly, so that tests do not depend on what an automatic choice (api_option 0)
// would pick.
Config vulkanConfig() {
    Config config;
    config.api_option = 2;
    return config;
}

TEST_F(ContextTest, ConstructionTranslatesTheSettingsAndProbesMultisampling) {
    Config config = vulkanConfig();
    config.res_option = 1;
    config.ds_option = 2;
    config.hpfb_option = 2;
    makeContext(config, 2, true);

    ASSERT_TRUE(context->is_valid());
    EXPECT_EQ(context->get_setup_result(), kestrel::renderer::SetupResult::Ready);
    EXPECT_EQ(context->get_chosen_api(), kestrel::renderer::GraphicsApi::Vulkan);
    // Exactly one entry: the requested API was tried once and no other was asked for.
    EXPECT_EQ(interfacesAsked, std::vector<std::string>{"Vulkan"});
    EXPECT_EQ(heard.renderHooks, 1);

    // The renderer's folder is "glint" in the per-user data folder, and it
    // keeps no configuration file: the program's settings are the source.
    EXPECT_EQ(app().appId, "glint");
    EXPECT_EQ(app().appFolder, dataHome / "glint");
    EXPECT_TRUE(std::filesystem::is_directory(dataHome / "glint"));
    EXPECT_FALSE(app().useConfigurationFile);
    EXPECT_FALSE(std::filesystem::exists(dataHome / "glint" / "glint.json"));

    const User& user = app().userConfig;
    EXPECT_EQ(user.graphicsAPI, User::GraphicsAPI::Vulkan);
    EXPECT_TRUE(user.developerMode);
    EXPECT_EQ(user.resolution, User::Resolution::Manual);
    // The multiplier is the chosen scale times the downsampling factor: res_option 1 gives 2x and
    // ds_option 2 doubles it, so 2 * 2 = 4.0.
    EXPECT_EQ(user.resolutionMultiplier, 4.0);
    EXPECT_EQ(user.downsampleMultiplier, 2);
    EXPECT_EQ(user.internalColorFormat, User::InternalColorFormat::Standard);
    EXPECT_EQ(user.displayBuffering, 1);
    EXPECT_TRUE(app().enhancementConfig.forceBranch);
    EXPECT_TRUE(app().enhancementConfig.scaleLOD);
    EXPECT_EQ(app().enhancementConfig.presentationMode,
              Glint::EnhancementConfiguration::PresentationMode::PresentEarly);

    // The console core: the host's RDRAM and the OS layer's VI block.
    const kestrel::renderer::ViRegisters* vi = kestrel::renderer::get_vi_registers();
    EXPECT_EQ(app().core.rdram, console.rdram.data());
    // Addresses are compared, not values: the core must point at the OS layer's own registers, so
    // that what is written there is seen without copying.
    EXPECT_EQ(app().core.viRegisters[0], &vi->status);
    EXPECT_EQ(app().core.viRegisters[1], &vi->origin);
    EXPECT_EQ(app().core.viRegisters[13], &vi->y_scale);
    EXPECT_NE(app().core.miInterrupt, app().core.dpcRegisters[0]);

    const strata::RenderDevice& device = *app().device;
    const bool locations = device.getCapabilities().sampleLocations;
    // The expected level is worked out from the device in use, so the test holds on differing
    // hardware. The masks are ANDed because a sample count is usable only if colour and depth both
    // offer it: 0b1111 & 0b0111 leaves 0b0111.
    const uint32_t level =
        msaa_support_level_of(locations, device.getSampleCountsSupported(strata::RenderFormat::R8G8B8A8_UNORM) &
                                             device.getSampleCountsSupported(strata::RenderFormat::D32_FLOAT));
    EXPECT_EQ(get_msaa_support_level(), level);
    // Availability follows the sample locations capability alone, not the level, and is reported
    // once per construction.
    EXPECT_EQ(heard.msaaAvailability, std::vector<bool>{locations});
}

TEST_F(ContextTest, SettingsChangesPublishWhatChanged) {
    Config applied = vulkanConfig();
    applied.res_option = 1; // Original2x
    makeContext(applied);
    ASSERT_TRUE(context->is_valid());
    // Resets both change flags under the mutex that guards them, so that a flag found set
    // afterwards comes from the step just made.
    const auto clearFlags = [&] {
        std::lock_guard lock(shared().mutex);
        shared().userConfigChanged = false;
        shared().resolutionChanged = false;
    };

    clearFlags();
    // Equal old and new settings return false and publish nothing.
    EXPECT_FALSE(context->apply_graphics_config(applied, applied));
    EXPECT_FALSE(shared().userConfigChanged);

    Config rate = applied;
    rate.rr_manual_value = 75;
    EXPECT_TRUE(context->apply_graphics_config(applied, rate));
    EXPECT_TRUE(shared().userConfigChanged);
    // A new refresh rate needs no resized targets, so only the general flag goes up; the
    // multisampling change below raises both.
    EXPECT_FALSE(shared().resolutionChanged);
    EXPECT_EQ(shared().userConfig.refreshRateTarget, 75);
    applied = rate;

    clearFlags();
    Config msaa = applied;
    msaa.msaa_option = 1;
    EXPECT_TRUE(context->apply_graphics_config(applied, msaa));
    EXPECT_TRUE(shared().userConfigChanged);
    EXPECT_TRUE(shared().resolutionChanged);
    EXPECT_EQ(shared().userConfig.antialiasing, User::Antialiasing::MSAA2X);
    applied = msaa;

    // Auto keeps the Original2x multiplier; the scale then follows the swap
    // chain's height.
    EXPECT_EQ(context->get_resolution_scale(), 2.0f);
    Config automatic = applied;
    automatic.res_option = 2;
    EXPECT_TRUE(context->apply_graphics_config(applied, automatic));
    EXPECT_EQ(app().userConfig.resolution, User::Resolution::WindowIntegerScale);
    EXPECT_EQ(app().userConfig.resolutionMultiplier, 2.0);
    shared().swapChainHeight = 960;
    // The stored multiplier is still 2.0, but in this mode the height decides: 960 / 240 = 4.
    EXPECT_EQ(context->get_resolution_scale(), 4.0f);
    applied = automatic;

    // Reported as taken; the API and developer mode wait for the next start.
    Config api = applied;
    api.api_option = 1;
    api.developer_mode = true;
    EXPECT_TRUE(context->apply_graphics_config(applied, api));
    EXPECT_EQ(app().userConfig.graphicsAPI, User::GraphicsAPI::Vulkan);
    EXPECT_FALSE(app().userConfig.developerMode);
}

TEST_F(ContextTest, ScaleAndRefreshRateAreReadFromTheSharedResources) {
    makeContext(vulkanConfig());
    ASSERT_TRUE(context->is_valid());
    app().userConfig.resolution = User::Resolution::WindowIntegerScale;
    // One line over 240 shows that the scale rounds up: 241 / 240 becomes 2, not 1.
    shared().swapChainHeight = 241;
    EXPECT_EQ(context->get_resolution_scale(), 2.0f);

    // Each new rate is reported once; 0 (no rate known) is kept, not reported.
    const uint32_t rates[] = {0, 75, 75, 0, 0, 60};
    for (const uint32_t rate : rates) {
        shared().refreshRate = rate;
        // The rate is passed on during this call, so it has to follow each store. Of the six
        // values only the first 75 and the 60 reach the callback.
        context->update_screen();
        EXPECT_EQ(context->lastRefreshRate, rate);
        EXPECT_EQ(context->get_display_framerate(), static_cast<int>(rate));
    }
    EXPECT_EQ(heard.refreshRates, (std::vector<uint32_t>{75, 60}));
}

// A graphics task whose microcode is unknown: the list runs (and ends at
// once) and the task raises the SP interrupt, which the OS layer answers.
TEST_F(ContextTest, AGraphicsTaskRunsItsListAndRaisesTheSpInterrupt) {
    makeContext(vulkanConfig());
    ASSERT_TRUE(context->is_valid());
    *app().core.miInterrupt = 0;
    kestrel::OSTask task{};
    task.type = kestrel::kTaskTypeGraphics;
    task.ucode = 0x80100000;
    task.ucode_data = 0x80101000;
    task.data_ptr = 0x80200000;
    context->process_display_list(&task);
    // Read straight after the call with no waiting, so the interrupt must be raised before
    // process_display_list returns. Only the SP bit is tested; others may be set as well.
    EXPECT_NE(*app().core.miInterrupt & Glint::State::kSPInterrupt, 0u);
}

// Each case stops set-up at a different stage: loading libraries, checking the API, creating the
// interface. The "automatic" case shows that libraries are loaded before the choice is resolved,
// as the chosen API is still Automatic.
TEST_F(ContextTest, AFailedSetUpKeepsItsResultAndTheApiItReached) {
    struct Case {
        const char* what;
        int32_t api;
        bool preloadFails;
        kestrel::renderer::SetupResult result;
        kestrel::renderer::GraphicsApi chosen;
    };
    const Case cases[] = {
        {"libraries", 2, true, kestrel::renderer::SetupResult::LibraryLoadFailed,
         kestrel::renderer::GraphicsApi::Vulkan},
        {"libraries, automatic", 0, true, kestrel::renderer::SetupResult::LibraryLoadFailed,
         kestrel::renderer::GraphicsApi::Automatic},
        {"metal", 3, false, kestrel::renderer::SetupResult::ApiUnsupported, kestrel::renderer::GraphicsApi::Metal},
        {"no interface", 2, false, kestrel::renderer::SetupResult::ApiInitFailed,
         kestrel::renderer::GraphicsApi::Vulkan},
    };
    for (const Case& c : cases) {
        Glint::Application::Platform p = platform();
        p.preloadLibraries = [&] { return !c.preloadFails; };
        // Returns null to make interface creation fail, yet is itself a non-empty function, so
        // makeContext keeps this platform and its preloadLibraries hook.
        p.createInterface = [](User::GraphicsAPI) -> std::unique_ptr<strata::RenderInterface> { return nullptr; };
        Config config;
        config.api_option = c.api;
        ::testing::internal::CaptureStderr();
        makeContext(config, 0, false, p);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(context->is_valid()) << c.what;
        // Construction completes without an application, which is why this test stays away from
        // app() and shared().
        EXPECT_EQ(context->application, nullptr) << c.what;
        EXPECT_EQ(context->get_setup_result(), c.result) << c.what;
        EXPECT_EQ(context->get_chosen_api(), c.chosen) << c.what;
        context.reset();
    }
    // Checked after the loop, so it covers all the cases: a failed set-up never gets as far as
    // reporting multisampling.
    EXPECT_TRUE(heard.msaaAvailability.empty());
}

} // namespace
} // namespace xlateui::renderer::test
