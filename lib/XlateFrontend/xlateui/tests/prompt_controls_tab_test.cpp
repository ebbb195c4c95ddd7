// The controls tab in the settings modal: the page built when the tab shows,
// controls.json written on every leave and close with the previous file in
// ".bak", and the modal's prompts rebuilt after a menu input is rebound.
#include <filesystem>
#include <string>

#include "testsupport/files.h"
#include "ui_state_support.h"
#include "xlate/runtime.h"
#include "xlateui/binding_button.h"
#include "xlateui/controls_page.h"
#include "xlateui/general_settings.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_controls_file.h"
#include "xlateui/input_players.h"
#include "xlateui/input_scan.h"
#include "xlateui/modal.h"
#include "xlateui/settings_modal.h"

namespace xlateui::test {
namespace {

using xlateinput::GameInput;
using xlateinput::InputBinding;
using xlateinput::InputType;

class ControlsTabTest : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        folder = xlate::test::fresh_dir("controls_tab");
        xlate::register_config_path(folder);
        xlateinput::set_single_player_mode(true);
        config::create_controls_tab("Controls");
        config::create_sound_tab("Sound");
        config::finalize();
        config::init_modal();
        modal = config::get_modal();
    }
    void TearDown() override {
        xlateinput::cancel_scanning_input();
        config::reset_settings();
        UiStateTest::TearDown();
        xlateinput::reset_players();
    }
    std::filesystem::path file() const { return folder / "controls.json"; }
    GameInputRow* row_of(GameInput input) {
        for (GameInputRow* row : get_controls_page()->get_rows()) {
            if (row->get_input() == input) {
                return row;
            }
        }
        return nullptr;
    }
    // Records a new binding for the row's first button through the scan.
    void rebind(GameInput input, InputBinding binding) {
        in_settings_modal([&] { row_of(input)->get_binding_buttons()[0]->get_base()->Click(); });
        ASSERT_TRUE(xlateinput::is_scanning_input());
        xlateinput::finish_scanning_input(binding);
        settings_modal_frame();
    }

    std::filesystem::path folder;
    TabbedModal* modal = nullptr;
};

TEST_F(ControlsTabTest, LeavingOrClosingWritesTheControlsFileWithoutAChange) {
    const TabCloseContext whys[] = {TabCloseContext::TabSwitch, TabCloseContext::ModalClose};
    for (const TabCloseContext why : whys) {
        SCOPED_TRACE(static_cast<int>(why));
        in_settings_modal([&] {
            modal->set_selected_tab(0);
            modal->open();
        });
        settings_modal_frame();
        ASSERT_NE(get_controls_page(), nullptr);
        // A valid file of other bytes, so the ".bak" shows which one it kept.
        ASSERT_TRUE(xlateinput::save_controls_file(file()));
        const std::string previous = xlate::test::read_text(file()) + "\n";
        xlate::test::write_text(file(), previous);
        in_settings_modal(
            [&] { why == TabCloseContext::TabSwitch ? modal->set_selected_tab(1) : (void)modal->close(); });
        EXPECT_EQ(xlate::test::read_text(folder / "controls.json.bak"), previous);
        EXPECT_NE(xlate::test::read_text(file()), previous);
        in_settings_modal([&] { modal->close(); });
    }
}

TEST_F(ControlsTabTest, RebindingAMenuInputRebuildsTheModalsPromptsAndAGameInputDoesNot) {
    in_settings_modal([&] { modal->open(); });
    settings_modal_frame();
    ASSERT_NE(get_controls_page(), nullptr);
    ASSERT_NE(modal->get_prompt_bar(), nullptr);
    ASSERT_FALSE(modal->get_prompt_bar()->get_children().empty());
    // A rebuilt bar has new children; memory may be reused, ids are not.
    in_settings_modal([&] { modal->get_prompt_bar()->get_children().front()->set_id("before"); });
    const auto first_id = [&] { return modal->get_prompt_bar()->get_children().front()->get_id(); };

    rebind(GameInput::A, InputBinding{InputType::ControllerButton, 7});
    EXPECT_EQ(first_id(), "before");
    rebind(GameInput::ACCEPT_MENU, InputBinding{InputType::ControllerButton, 8});
    ASSERT_FALSE(modal->get_prompt_bar()->get_children().empty());
    EXPECT_NE(first_id(), "before");
    EXPECT_EQ(row_of(GameInput::ACCEPT_MENU)->get_binding_buttons()[0]->get_binding(),
              xlateinput::binding_display_name(InputBinding{InputType::ControllerButton, 8}));
}

} // namespace
} // namespace xlateui::test
