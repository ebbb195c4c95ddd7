// Making the renderer context, the start-up error texts and the graphics API
// names.
#include <string>

#include <gtest/gtest.h>

#include "kestrel/kestrel.h"
#include "kestrel/renderer_context.h"
#include "testsupport/recording_renderer.h"
#include "testsupport/rdram_fixture.h"

namespace kestrel::test {

namespace {

using kestrel::renderer::get_graphics_api_name;
using xlate::test::recording_factory;
using xlate::test::renderer_log;

// Checks the texts a failed renderer start shows, the names of the graphics APIs and the call that
// makes the renderer context. Error texts pass through a callback into g_shown, and API names come
// from a built-in table unless a registered callback supplies them. The factory tests go through
// the same registration: a recording factory logs what it was given, and child processes show the
// exits for a missing factory and for one that returns nothing. The callbacks and the log are
// shared by the whole process, so tests that set callbacks here clear them again.
constexpr const char* kTail = "\nPlease make sure your GPU drivers and your OS are up to date.";

// Collects the text passed to the error callback. It is a global so that the callback needs no
// capture.
std::string g_shown;

// Routes error texts into g_shown for one test and takes out both sets of callbacks afterwards, so
// later tests start with none registered.
class StartupError : public ::testing::Test {
protected:
    void SetUp() override {
        g_shown.clear();
        // Appends instead of assigning, so a message shown twice would fail the comparison.
        kestrel::set_error_callbacks({[](const std::string& text) { g_shown += text; }});
    }
    void TearDown() override {
        kestrel::set_error_callbacks({});
        // Needed for the test that registers its own API names; without it, those names would leak
        // into later tests.
        kestrel::renderer::set_callbacks({});
    }
};

// Result 1 and result 4 have fixed texts, while 2 and 3 name the API. Results 0, 5 and -1 show
// nothing, so a value outside the known failures is silent. API 9 has no name and falls back to
// the unknown text inside the sentence.
TEST_F(StartupError, EverySetupResultHasItsText) {
    struct Case {
        // Kept as a plain int so that the table can also hold values without an enumerator, such
        // as -1.
        int result;
        int api;
        std::string text; // empty: nothing is shown
    };
    const std::string prefix = "An error has been encountered on startup: ";
    const Case cases[] = {
        {0, 2, ""},
        {1, 1, prefix + "Failed to load dynamic libraries. Make sure the DLLs are next to the xlate executable."},
        {2, 3, prefix + "Metal is not supported on this platform. Please select a different graphics API."},
        {2, 9, prefix + "[Unknown graphics API] is not supported on this platform. Please select a different graphics API."},
        {3, 2, prefix + "Unable to initialize Vulkan." + kTail},
        {3, 1, prefix + "Unable to initialize D3D12." + kTail},
        {4, 0, prefix + "Unable to find compatible graphics device." + kTail},
        {5, 2, ""},
        {-1, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // The callback appends, so the text of the previous row has to go first.
        g_shown.clear();
        const auto result = static_cast<kestrel::renderer::SetupResult>(c.result);
        const auto api = static_cast<kestrel::renderer::GraphicsApi>(c.api);
        kestrel::show_startup_error(result, api);
        EXPECT_EQ(g_shown, c.text);
    }
}

// Checks the built-in names first, including values outside the table on both sides, and then
// registers a callback that takes over.
TEST_F(StartupError, ApiNamesAreBuiltInUnlessTheProgramNamesThem) {
    const std::pair<int, const char*> names[] = {
        {0, "Auto"}, {1, "D3D12"}, {2, "Vulkan"}, {3, "Metal"}, {4, "[Unknown graphics API]"},
        {7, "[Unknown graphics API]"}, {-1, "[Unknown graphics API]"},
    };
    for (const auto& [api, name] : names) {
        EXPECT_EQ(get_graphics_api_name(static_cast<kestrel::renderer::GraphicsApi>(api)), name) << api;
    }

    kestrel::renderer::callbacks cb{};
    // The callback gets the API as a number, so its text shows which value was passed: Metal
    // arrives as 3.
    cb.get_graphics_api_name = [](int api) { return "api #" + std::to_string(api); };
    kestrel::renderer::set_callbacks(cb);
    EXPECT_EQ(get_graphics_api_name(kestrel::renderer::GraphicsApi::Metal), "api #3");
    // The start-up error must take its API name from the same lookup, so D3D12 appears as api #1
    // and not under its built-in name.
    kestrel::show_startup_error(kestrel::renderer::SetupResult::ApiInitFailed, kestrel::renderer::GraphicsApi::D3D12);
    EXPECT_EQ(g_shown, std::string("An error has been encountered on startup: Unable to initialize api #1.") + kTail);
}

// Registers a factory that records its arguments, and checks that each one arrives unchanged.
TEST(RendererFactory, GetsTheRdramTheWindowAndTheDeveloperMode) {
    xlate::test::Rdram rdram;
    kestrel::renderer::callbacks cb{};
    cb.create_render_context = recording_factory;
    kestrel::renderer::set_callbacks(cb);
    // The log is shared by the process, and calls from earlier tests would spoil the count below.
    renderer_log().clear();

    // Just its address matters: it stands for a window handle and gives a pointer that is easy to
    // compare.
    int native_window = 0;
    auto context = kestrel::renderer::create_render_context(rdram, {&native_window, 0x1234}, true);
    ASSERT_NE(context, nullptr);
    const auto calls = renderer_log().calls();
    // Stops the test here if the count is wrong, since the lines below read element 0.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rdram, rdram.base());
    EXPECT_EQ(calls[0].window.window, &native_window);
    EXPECT_EQ(calls[0].window.thread_id, 0x1234u);
    EXPECT_TRUE(calls[0].developer_mode);
    kestrel::renderer::set_callbacks({});
}

// Both failures end the process with status 1, so the caller never gets a null context. The first
// message also names the function and source file, with the line number left open in the pattern.
TEST(RendererFactory, MissingFactoryOrNoContextEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kestrel::renderer::set_callbacks({});
            kestrel::renderer::create_render_context(nullptr, kestrel::kNoWindow, false);
        },
        ::testing::ExitedWithCode(1),
        "\\[Error\\] The mandatory render callback `create_render_context` was not registered\n"
        "Exiting with exit status '1'\\. Function create_render_context, at file "
        "lib/XlateRuntime/kestrel/src/renderer_context\\.cpp:[0-9]+");
    // Here a factory is registered but gives back null, which is reported separately from a
    // missing one. The callbacks are set in the child, so the parent has nothing to undo.
    EXPECT_EXIT(
        {
            kestrel::renderer::callbacks cb{};
            cb.create_render_context = [](uint8_t*, kestrel::WindowHandle,
                                          bool) -> std::unique_ptr<kestrel::renderer::RendererContext> {
                return nullptr;
            };
            kestrel::renderer::set_callbacks(cb);
            kestrel::renderer::create_render_context(nullptr, kestrel::kNoWindow, false);
        },
        ::testing::ExitedWithCode(1), "returned no context\nExiting with exit status '1'");
}

} // namespace

} // namespace kestrel::test
