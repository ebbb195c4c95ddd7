// The frame entries, the function keys, the SDL event route and the
// configuration hand-offs of a set-up application.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <thread>

#include "application_fixture.h"
#include "interpreter/interpreter.h"
#include "queues/shared_resources.h"
#include "rsp_rdp/rdp.h"

namespace Glint::test {
namespace {

using ::testing::HasSubstr;

// Only the type and the scancode are set; the key symbol, window id and repeat count stay zero, so
// the filter has to recognise a key by its scancode alone.
SDL_Event keyDown(SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    return event;
}

TEST_F(ApplicationTest, DisplayListEntriesAndInterrupts) {
    setUpApplication();
    State& state = *app->state;
    // While paused, the entry raises both interrupts itself and leaves the list uncounted, so a
    // console waiting for either one is not held up.
    state.paused = true;
    app->processDisplayLists(console.rdram.data(), 0x1000, 0, true);
    EXPECT_EQ(console.miInterrupt, State::kDPInterrupt | State::kSPInterrupt);
    EXPECT_EQ(ConsoleCore::interruptChecks, 2);
    EXPECT_EQ(state.displayListCounter, 0u);

    state.paused = false;
    // The paused call left both bits set. Without this the DP bit would still be there, and the
    // check below could not show that a running list raises only the SP bit here.
    console.miInterrupt = 0;
    app->processDisplayLists(console.rdram.data(), 0x1000, 0, true);
    EXPECT_EQ(state.displayListAddress, 0x1000u);
    EXPECT_EQ(console.miInterrupt, State::kSPInterrupt);

    // Half a command at the end of a span is kept for the next one; with end
    // 0 there is no span at all.
    console.miInterrupt = 0;
    app->processDisplayLists(console.rdram.data(), 0x2000, 0, false);
    EXPECT_EQ(state.displayListAddress, 0x2000u);
    EXPECT_EQ(state.rdp->rdpList.carryLength, 0u);
    // The span holds 0x2004 - 0x2000 = 4 bytes, half of an 8-byte RDP command, so all 4 are
    // carried over. With the last argument false, neither this call nor the one before it raises
    // an interrupt.
    app->processDisplayLists(console.rdram.data(), 0x2000, 0x2004, false);
    EXPECT_EQ(state.rdp->rdpList.carryLength, 4u);
    EXPECT_EQ(console.miInterrupt, 0u);
}

TEST_F(ApplicationTest, AnInspectorChangeIsSavedOnlyOnceTheWorkloadTookIt) {
    setUpApplication();
    // The flag is set by hand in place of an inspector edit. The first call must leave it alone
    // because the workload side has not yet reported the configuration as applied; the second
    // call, after userConfigApplied is set, clears it.
    app->state->configurationChangedByInspector = true;
    app->processDisplayLists(console.rdram.data(), 0, 0, true);
    EXPECT_TRUE(app->state->configurationChangedByInspector);
    app->sharedResources->userConfigApplied = true;
    app->processDisplayLists(console.rdram.data(), 0, 0, true);
    EXPECT_FALSE(app->state->configurationChangedByInspector);
}

TEST_F(ApplicationTest, FunctionKeysWithoutDeveloperMode) {
    setUpApplication();
    SDL_Event f1 = keyDown(SDL_SCANCODE_F1);
    ::testing::internal::CaptureStdout();
    // F1 counts as handled even though no inspector opens: the user gets the message instead. F5
    // below is not a key of the application and is passed on.
    EXPECT_TRUE(app->sdlEventFilter(&f1));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    SDL_Event f5 = keyDown(SDL_SCANCODE_F5);
    EXPECT_FALSE(app->sdlEventFilter(&f5));
    // The window-message route makes the same split, but identifies keys by Windows virtual-key
    // numbers instead of SDL scancodes.
    EXPECT_TRUE(app->windowMessageFilter(0x0100, 113, 0));  // F2
    EXPECT_FALSE(app->windowMessageFilter(0x0100, 116, 0)); // F5
    // No filter is installed, so pushed keys never reach the application.
    app->appWindow->installSdlEventFilter();
    EXPECT_FALSE(app->appWindow->eventFilterIsInstalled());
    EXPECT_EQ(app->appWindow->sdlWindow, nullptr);
}

TEST_F(ApplicationTest, PushedKeysReachTheFilterInDeveloperMode) {
    // Developer mode has to be on before set-up, because the window is attached there and the next
    // check expects the SDL window to be known already.
    setUpApplication([](Application& a) { a.userConfig.developerMode = true; });
    EXPECT_EQ(app->appWindow->sdlWindow, programWindow());
    app->appWindow->installSdlEventFilter();
    ASSERT_TRUE(app->appWindow->eventFilterIsInstalled());
    SDL_Event f3 = keyDown(SDL_SCANCODE_F3);
    // SDL runs the filter inside SDL_PushEvent on the calling thread and returns 0 when the filter
    // drops the event, 1 when it is queued. The effect of a key can therefore be checked right
    // after the push, with no event loop.
    EXPECT_EQ(SDL_PushEvent(&f3), 0); // consumed by the filter
    EXPECT_TRUE(app->presentQueue->presentFromRAM.load());
    SDL_Event f4 = keyDown(SDL_SCANCODE_F4);
    EXPECT_EQ(SDL_PushEvent(&f4), 0);
    EXPECT_EQ(app->textureCache->replacementsEnabled(), false);
    SDL_Event f1 = keyDown(SDL_SCANCODE_F1);
    EXPECT_EQ(SDL_PushEvent(&f1), 0);
    EXPECT_TRUE(app->inspectorCreated);
    EXPECT_NE(app->presentQueue->inspector, nullptr);
    // The same event again: F1 toggles, so the second press closes the inspector that the first
    // one opened.
    EXPECT_EQ(SDL_PushEvent(&f1), 0);
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    SDL_Event a = keyDown(SDL_SCANCODE_A);
    // A key the application does not use passes the filter and stays in SDL's queue. That queue
    // belongs to the whole process, so it is flushed to keep the event from later tests.
    EXPECT_EQ(SDL_PushEvent(&a), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The filter stays for the run; the application it serves is going.
    SDL_SetEventFilter(nullptr, nullptr);
}

// The only test that updates the screen: the inspector variable is read once
// per process.
TEST_F(ApplicationTest, ScreenUpdatesOpenTheInspectorOnceAndMaskTheVIWords) {
    setUpApplication();
    // Has to be set before the first updateScreen of the process; setting it later would have no
    // effect.
    setenv("BRX_INSPECTOR", "", 1);
    for (uint32_t& cell : console.vi) {
        // With all bits set, whatever is missing from lastVI afterwards was removed by the masks.
        cell = 0xFFFFFFFF;
    }
    ::testing::internal::CaptureStderr();
    app->updateScreen();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("[brx][inspector] auto-opened (developer mode forced)\n"));
    EXPECT_TRUE(app->userConfig.developerMode);
    EXPECT_NE(app->presentQueue->inspector, nullptr);
    // Developer mode came on after the attach: the event route still takes
    // the program's window, so keys reach the inspector (F1 closes it).
    EXPECT_EQ(app->appWindow->sdlWindow, programWindow());
    ASSERT_TRUE(app->appWindow->eventFilterIsInstalled());
    SDL_Event f1 = keyDown(SDL_SCANCODE_F1);
    EXPECT_EQ(SDL_PushEvent(&f1), 0);
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    // Opened again by key, so that the second update starts with an inspector present and must
    // neither announce another nor close this one.
    EXPECT_EQ(SDL_PushEvent(&f1), 0);
    EXPECT_NE(app->presentQueue->inspector, nullptr);
    const VIRegisters& vi = app->state->lastVI;
    // The second word is cut to 24 bits, the third to 12, and the fourth, fifth and seventh to 10;
    // for example 0xFFFFFFFF & 0xFFF = 0xFFF. The others keep all 32 bits.
    const VIRegisters expected{0xFFFFFFFF, 0xFFFFFF,   0xFFF,      0x3FF,      0x3FF,      0xFFFFFFFF, 0x3FF,
                               0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(vi, expected);
    ::testing::internal::CaptureStderr();
    app->updateScreen();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::Not(HasSubstr("auto-opened")));
    EXPECT_NE(app->presentQueue->inspector, nullptr);
    EXPECT_EQ(app->state->lastVI, expected);
    unsetenv("BRX_INSPECTOR");
    SDL_SetEventFilter(nullptr, nullptr);
}

TEST_F(ApplicationTest, SampleCountRebuildsOnlyWithSampleLocations) {
    setUpApplication();
    // The first half needs a device without sample locations, where the rebuild must change
    // nothing; the uber shader's unchanged address shows that. The second half switches the
    // capability on by hand.
    ASSERT_FALSE(app->device->getCapabilities().sampleLocations);
    RasterShaderCache& cache = *app->rasterShaderCache;
    const RasterShaderUber* firstUber = cache.getUber();
    app->rebuildForSampleCount();
    EXPECT_EQ(cache.getUber(), firstUber);
    // A compiled shader, to see the rebuild drop it.
    cache.build = [](const RasterShaderBuildInputs&) { return std::make_unique<RasterShader>(); };
    // The key values are arbitrary, since the build function above ignores its inputs. The shader
    // appears some time after the submit, hence the loop that waits for the count to rise.
    cache.submit({1, 2, 3, 4, 5});
    while (cache.shaderCount() == 0) {
        std::this_thread::yield();
    }

    // A device that reports sample locations.
    const_cast<strata::RenderDeviceCapabilities&>(app->device->getCapabilities()).sampleLocations = true;
    // Nothing was published: waiting for workload 0 returns at once.
    app->state->workloadId = 0;
    app->state->presentId = 5;
    {
        // The present queue has shown the State's last entry.
        std::lock_guard lock(app->presentQueue->presentedMutex);
        // Equal to the presentId set above, so the rebuild finds nothing left to wait for in the
        // present queue.
        app->presentQueue->presentedId = 5;
    }
    RenderTargetManager& targets = *app->sharedResources->renderTargetManager;
    // Puts one target into the shared manager, so that finding it empty after the rebuild proves
    // something.
    targets.get({0x100000, 320, 2, 1});
    app->rebuildForSampleCount();
    EXPECT_EQ(cache.shaderCount(), 0u);
    EXPECT_NE(cache.getUber(), firstUber);
    // Always one sample, without locations.
    EXPECT_EQ(cache.multisampling.sampleCount, 1u);
    EXPECT_FALSE(cache.multisampling.sampleLocationsEnabled);
    EXPECT_TRUE(app->sharedResources->presentFrames[0].stopped);
    EXPECT_TRUE(app->sharedResources->presentFrames[1].stopped);
    EXPECT_TRUE(targets.targets.empty());
    EXPECT_FALSE(targets.multisampling.sampleLocationsEnabled);
    // The managers differ on purpose in this test: the State's own one follows the device's
    // capability, while the shared one and the shader cache stay without sample locations.
    EXPECT_TRUE(app->state->renderTargetManager.multisampling.sampleLocationsEnabled);
    EXPECT_TRUE(cache.getUber()->isJoined());
    // The cast changed the device's own record, so the real value is put back before teardown uses
    // the device.
    const_cast<strata::RenderDeviceCapabilities&>(app->device->getCapabilities()).sampleLocations = false;
}

TEST_F(ApplicationTest, PublishingHandsTheConfigurationsOver) {
    setUpApplication();
    SharedResources& shared = *app->sharedResources;
    // Both flags start opposite to what publishing must leave, so the checks below cannot pass on
    // old values.
    shared.userConfigChanged = false;
    shared.userConfigApplied = true;
    app->userConfig.displayBuffering = 1;
    app->publishUserConfiguration(true);
    EXPECT_EQ(shared.userConfig, app->userConfig);
    EXPECT_TRUE(shared.userConfigChanged);
    EXPECT_TRUE(shared.resolutionChanged);
    // Publishing withdraws the earlier acknowledgement: the new configuration counts as applied
    // only when the workload side says so again.
    EXPECT_FALSE(shared.userConfigApplied);
    app->enhancementConfig.scaleLOD = true;
    app->publishEnhancementConfiguration();
    EXPECT_EQ(shared.enhancementConfig, app->enhancementConfig);
    shared.swapChainChanged = false;
    // Setting the size it already has must not raise the flag; one pixel more in width is enough
    // to do so.
    shared.setSwapChainSize(shared.swapChainWidth, shared.swapChainHeight);
    EXPECT_FALSE(shared.swapChainChanged);
    shared.setSwapChainSize(shared.swapChainWidth + 1, shared.swapChainHeight);
    EXPECT_TRUE(shared.swapChainChanged);
}

TEST(ApplicationConfigurations, Defaults) {
    const EmulatorConfiguration emulator;
    EXPECT_TRUE(emulator.postBlendNoise && emulator.renderToRAM && emulator.copyWithGPU);
    EXPECT_FALSE(emulator.postBlendNoiseNegative);
    const EnhancementConfiguration enhancement;
    EXPECT_EQ(enhancement.presentationMode, EnhancementConfiguration::PresentationMode::Console);
    EXPECT_TRUE(enhancement.reinterpretFixULS && enhancement.removeBlackBorders && enhancement.fixRectLR &&
                enhancement.fixBilerpMismatch && enhancement.framebufferFastPath);
    EXPECT_FALSE(enhancement.forceBranch || enhancement.scaleLOD);
    const SharedResources shared;
    // Fresh resources start as changed but not applied, so the first reader takes the
    // configuration even if nothing was published before.
    EXPECT_TRUE(shared.userConfigChanged && shared.resolutionChanged);
    EXPECT_FALSE(shared.userConfigApplied || shared.swapChainChanged);
    EXPECT_EQ(shared.resolutionScale.x, 1.0f);
}

} // namespace
} // namespace Glint::test
