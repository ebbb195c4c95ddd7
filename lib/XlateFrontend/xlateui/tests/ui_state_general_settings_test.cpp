// The general group's stored background-input mode reaching the draw hook's
// joystick hint through the getters, before and after a change on the page.
#include <SDL.h>

#include "testsupport/files.h"
#include "ui_state_support.h"
#include "xlate/runtime.h"
#include "xlateui/general_settings.h"
#include "xlateui/input_settings.h"
#include "xlateui/settings_modal.h"

namespace xlateui::test {
namespace {

// Writes a stored setting to disk, registers the general tab over it and draws single frames, so
// that SDL's joystick hint shows what the draw hook last read.
class GeneralHintTest : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        folder = xlate::test::fresh_dir("general_hint");
        xlate::register_config_path(folder);
    }
    void TearDown() override {
        // Joins the present thread before the settings and the UI it draws from are taken down;
        // this is why it is held by pointer.
        present.reset();
        config::install_general_config(nullptr);
        config::reset_settings();
        UiStateTest::TearDown();
    }

    std::filesystem::path folder;
    FakeFramebuffer framebuffer{640, 480};
    std::unique_ptr<PresentThread> present = std::make_unique<PresentThread>(&framebuffer);
};

TEST_F(GeneralHintTest, AStoredOffTurnsTheBackgroundHintOffAndAChangeTurnsItOn) {
    // Written before the tab is created and finalized, so the stored value replaces the default.
    xlate::test::write_text(folder / "general.json", R"({"background_input_mode": "Off"})");
    xlate::config::Config& general = config::create_general_tab({true, false, false}, "General");
    config::finalize();
    EXPECT_FALSE(config::get_background_input());
    present->frame();
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "0");

    // The hint changes only in the draw hook, hence another frame before it is read.
    general.set_option_value("background_input_mode", 1u);
    present->frame();
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");
}

} // namespace
} // namespace xlateui::test
