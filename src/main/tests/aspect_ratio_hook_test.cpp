// The aspect hook: only the Expand setting widens the picture to the window,
// the game's ratio is never reduced, and the program registers the hook where
// the patched camera looks for it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

#include <SDL.h>

#include "aspect_ratio_hook.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game_registration.h"
#include "kestrel/graphics_config.h"
#include "shell_callbacks.h"
#include "testsupport/call.h"
#include "xlate/overlays.h"

namespace brx::test {

namespace {

constexpr float kGameAspect = 4.0f / 3.0f;
constexpr int32_t kOriginal = 0;

TEST(AspectRatio, WindowWidensOnlyWithExpandAndNeverNarrows) {
    struct Case {
        int32_t option;
        int width, height;
        float expected;
    };
    const Case cases[] = {
        {brx::kAspectRatioExpand, 1920, 1080, 1920.0f / 1080.0f},
        {brx::kAspectRatioExpand, 2560, 1080, 2560.0f / 1080.0f},
        {brx::kAspectRatioExpand, 800, 1200, kGameAspect}, // taller than 4:3
        {brx::kAspectRatioExpand, 1280, 960, kGameAspect},
        {brx::kAspectRatioExpand, 0, 1080, kGameAspect}, // no size yet
        {brx::kAspectRatioExpand, 1920, 0, kGameAspect},
        {brx::kAspectRatioExpand, -1920, -1080, kGameAspect},
        {kOriginal, 1920, 1080, kGameAspect},
        {2, 1920, 1080, kGameAspect}, // not an option of the page
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::bit_cast<uint32_t>(brx::expanded_aspect_ratio(kGameAspect, c.option, c.width, c.height)),
                  std::bit_cast<uint32_t>(c.expected))
            << "option " << c.option << ", " << c.width << " x " << c.height;
    }
}

// The hook as the camera calls it, with the settings handed over and the
// program's window (SDL's window-less video driver) at the given size.
class AspectRatioHook : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (brx::get_window() == nullptr) {
            brx::create_gfx();
            brx::create_window(nullptr);
        }
    }
    static void TearDownTestSuite() { kestrel::renderer::set_graphics_config({}); }

    float hook(int32_t option, int width, int height, float offered = kGameAspect) {
        kestrel::renderer::GraphicsConfig config;
        config.ar_option = option;
        kestrel::renderer::set_graphics_config(config);
        SDL_SetWindowSize(brx::get_window(), width, height);
        xlate::test::CallArgs args;
        args.f12 = offered;
        return xlate::test::call(brx::aspect_ratio_hook, nullptr, args).f0;
    }
};

TEST_F(AspectRatioHook, AnswersFromTheSettingAndTheWindowInF0) {
    ASSERT_NE(brx::get_window(), nullptr);
    EXPECT_EQ(hook(brx::kAspectRatioExpand, 1920, 1080), 1920.0f / 1080.0f);
    EXPECT_EQ(hook(brx::kAspectRatioExpand, 800, 1200), kGameAspect);
    EXPECT_EQ(hook(kOriginal, 1920, 1080), kGameAspect);
    // The default is the one offered in f12.
    EXPECT_EQ(hook(kOriginal, 1920, 1080, 1.5f), 1.5f);
    EXPECT_EQ(hook(brx::kAspectRatioExpand, 1200, 1000, 1.5f), 1.5f);
}

[[noreturn]] void register_and_look_up() {
    brx::code::register_code_tables();
    brx::register_program_patch_symbols();
    const bool found =
        xlate::overlays::get_section_function(xlate::kManualPatchSymbolSection, brx::engine::kAspectRatioHookSymbol) ==
        brx::aspect_ratio_hook;
    std::exit(found ? 0 : 1);
}

TEST(AspectRatioHookRegistration, CameraFindsTheHookAtItsManualPatchSymbol) {
    // Registration is once per process: the scenario runs in a child.
    EXPECT_EXIT(register_and_look_up(), testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace brx::test
