// The settings modal in the UI's own frames, as a user meets it: built by the
// last start-up step, opened by Escape once the game runs, the Graphics page
// changed and Next Tab pressed, the unapplied-changes prompt answered with
// the keyboard, and F11 from the input layer carried out at the next frame.
#include "input_support.h"
#include "kestrel/graphics_config.h"
#include "testsupport/files.h"
#include "ui_state_support.h"
#include "xlate/runtime.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_services.h"
#include "xlateui/modal.h"
#include "xlateui/prompt.h"
#include "xlateui/radio.h"
#include "xlateui/settings_modal.h"
#include "xlateui/settings_page.h"

namespace xlateui::test {
namespace {

using xlate::config::ConfigValue;

class SettingsFramesTest : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        xlateinput::reset_players();
        xlateinput::set_up_default_profiles();
        xlateinput::set_single_player_mode(true);
        // The start-up again, now with the settings registered.
        deinit_hook();
        xlate::register_config_path(xlate::test::fresh_dir("settings_frames"));
        config::create_graphics_tab("Graphics");
        config::add_tab("Controls", "controls", {}, {}, {});
        config::finalize();
        init_hook(nullptr, nullptr);
    }
    void TearDown() override {
        config::reset_settings();
        xlateinput::reset_players();
        xlateinput::set_up_default_profiles();
        UiStateTest::TearDown();
    }
    void frame() { draw_hook(nullptr, &framebuffer); }
    void press(SDL_Scancode scancode) {
        queue_event(key_press(scancode));
        frame();
    }
    // The prompt's header: its first label.
    static std::string first_label(Element* e) {
        for (Element* child : e->get_children()) {
            if (child->get_type_name() == "Label") {
                return child->get_base()->GetInnerRML();
            }
            if (std::string text = first_label(child); !text.empty()) {
                return text;
            }
        }
        return {};
    }
    // The enum row of the option on the Graphics page; null before the page.
    ConfigOptionEnum* row(const std::string& id) {
        for (Element* child : config::get_modal()->get_body()->get_children()) {
            if (auto* page = dynamic_cast<ConfigPageOptionsMenu*>(child)) {
                for (ConfigOptionElement* element : page->get_option_elements()) {
                    if (element->get_option_id() == id) {
                        return dynamic_cast<ConfigOptionEnum*>(element);
                    }
                }
            }
        }
        return nullptr;
    }
};

TEST_F(SettingsFramesTest, EscapeOpensTheModalAndNextTabAsksAboutTheUnappliedResolution) {
    xlate::config::Config& graphics = config::get_config("graphics");
    const ContextId modal = config::get_modal_context_id();
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(is_context_shown(modal));
    runtime.started = true;
    press(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(is_context_shown(modal));
    frame();
    ConfigOptionEnum* resolution = row("res_option");
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->get_radio()->get_index(), 2u);

    {
        UiStateLock lock(ui_state_mutex());
        modal.open();
        resolution->get_radio()->get_options()[0]->get_base()->Click();
        modal.close();
    }
    EXPECT_EQ(graphics.get_pending_option_value("res_option"), ConfigValue{0u});
    // F17 is the key that carries Next Tab.
    press(SDL_SCANCODE_F17);
    EXPECT_TRUE(is_context_shown(get_prompt_context_id()));
    EXPECT_EQ(first_label(get_prompt_context_id().get_root_element()), "Graphics options have unapplied changes.");
    EXPECT_EQ(config::get_modal()->get_selected_tab(), 0);

    // Discard has the focus: Return presses it, the row shows Auto again.
    press(SDL_SCANCODE_RETURN);
    press(SDL_SCANCODE_RETURN);
    frame();
    EXPECT_FALSE(is_context_shown(get_prompt_context_id()));
    EXPECT_FALSE(graphics.has_pending_changes());
    EXPECT_EQ(resolution->get_radio()->get_index(), 2u);
    EXPECT_EQ(config::get_modal()->get_selected_tab(), 0);
}

TEST_F(SettingsFramesTest, TheInputLayersWindowModeToggleLandsInTheNextFrameAndItsRow) {
    xlate::config::Config& graphics = config::get_config("graphics");
    runtime.started = true;
    press(SDL_SCANCODE_ESCAPE);
    frame();
    ConfigOptionEnum* window_mode = row("wm_option");
    ASSERT_NE(window_mode, nullptr);
    EXPECT_EQ(window_mode->get_radio()->get_index(), 0u);
    xlateinput::ui_services().toggle_fullscreen();
    EXPECT_EQ(graphics.get_option_value("wm_option"), ConfigValue{0u});
    frame();
    EXPECT_EQ(graphics.get_option_value("wm_option"), ConfigValue{1u});
    EXPECT_EQ(kestrel::renderer::get_graphics_config().wm_option, 1);
    EXPECT_EQ(window_mode->get_radio()->get_index(), 1u);
}

} // namespace
} // namespace xlateui::test
