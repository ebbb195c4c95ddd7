// The settings modal over the UI state: its registries and order errors,
// the tabs' can-close and on-close sequences with the unapplied-changes
// prompt answered both ways, the quit button before and after the game
// starts, and tab selection by id.
#include <functional>
#include <string>

#include "testsupport/files.h"
#include "ui_state_support.h"
#include "xlate/runtime.h"
#include "xlateui/borders.h"
#include "xlateui/config_page.h"
#include "xlateui/icon_button.h"
#include "xlateui/label.h"
#include "xlateui/modal.h"
#include "xlateui/prompt.h"
#include "xlateui/settings_modal.h"
#include "xlateui/settings_page.h"
#include "xlateui/tab_set.h"

namespace xlateui::test {
namespace {

using xlate::config::Config;
using xlate::config::ConfigValue;

// Each test gets an empty folder registered as the config path, so a group with id "first" reads
// and writes first.json there. The registries behind the config functions outlive a test, and a
// second finalize() throws, so what a test built has to be reset before the next one builds.
class SettingsModalTest : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        folder = xlate::test::fresh_dir("settings_modal");
        xlate::register_config_path(folder);
    }
    void TearDown() override {
        config::reset_settings();
        UiStateTest::TearDown();
    }
    // Two groups and a plain tab, loaded and built into the modal.
    void build(bool confirm) {
        // The order is fixed: tabs first, then finalize(), then init_modal(), which throws when
        // finalize() has not run. The group gets tab index 0 and the plain tab index 1.
        Config& first = config::create_config_tab("First", "first", confirm);
        first.add_enum_option("mode", "Mode", "", {{0, "A", "A"}, {1, "B", "B"}}, 0);
        config::add_tab("Plain", "plain", {}, {}, {});
        config::finalize();
        config::init_modal();
    }
    // Runs the prompt's updates between open() and close() and then reads its first label, the
    // heading. The lock is held for the whole call, the search through the elements included.
    std::string prompt_header() {
        UiStateLock lock(ui_state_mutex());
        const ContextId prompt = get_prompt_context_id();
        prompt.open();
        prompt.process_updates();
        prompt.close();
        return find_label(prompt.get_root_element());
    }
    // Searches depth first and returns the text of the first label met. An empty result from a
    // child's subtree counts as nothing found, so the search moves on to the next sibling.
    static std::string find_label(Element* e) {
        for (Element* child : e->get_children()) {
            if (child->get_type_name() == "Label") {
                return child->get_base()->GetInnerRML();
            }
            if (std::string text = find_label(child); !text.empty()) {
                return text;
            }
        }
        return {};
    }
    std::filesystem::path file() const { return folder / "first.json"; }
    std::filesystem::path folder;
};

// A group that needs no confirmation takes the change at once, and its file is written by the time
// it is left. One that needs it asks only when a change is pending; applying writes the file with
// value 1, discarding leaves value 0 and no file. After either answer a closing modal closes,
// while a tab switch stays on the group's tab.
TEST_F(SettingsModalTest, LeavingOrClosingFollowsConfirmationAndPendingChanges) {
    enum class Answer { None, Apply, Discard };
    const struct {
        TabCloseContext why;
        bool confirm;
        bool pending;
        Answer answer;
        bool prompt;
        bool file_written;
        uint32_t value_after;
        bool left_after; // the other tab selected, or the modal closed
    } cases[] = {
        {TabCloseContext::TabSwitch, false, false, Answer::None, false, true, 1, true},
        {TabCloseContext::ModalClose, false, false, Answer::None, false, true, 1, true},
        {TabCloseContext::TabSwitch, true, false, Answer::None, false, false, 0, true},
        {TabCloseContext::ModalClose, true, false, Answer::None, false, false, 0, true},
        {TabCloseContext::TabSwitch, true, true, Answer::Apply, true, true, 1, false},
        {TabCloseContext::TabSwitch, true, true, Answer::Discard, true, false, 0, false},
        {TabCloseContext::ModalClose, true, true, Answer::Apply, true, true, 1, true},
        {TabCloseContext::ModalClose, true, true, Answer::Discard, true, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.why) << c.confirm << c.pending << static_cast<int>(c.answer));
        // The group is registered under the same id in each round, so the previous round's
        // registries go first. Its file goes too: finalize() would load the 1 saved by an earlier
        // round, and the rounds that expect 0 would start from the wrong value.
        config::reset_settings();
        std::filesystem::remove(file());
        build(c.confirm);
        Config& group = config::get_config("first");
        TabbedModal* modal = config::get_modal();
        in_settings_modal([&] { modal->open(); });
        // finalize() writes a file for a group that has none, so it is removed again here; a file
        // found at the end then comes from the change or the leaving.
        std::filesystem::remove(file());
        if (c.confirm && !c.pending) {
            // Changed and applied: nothing stays pending.
            group.set_option_value("mode", 1u);
            // Dropping the change puts the option back to 0 with nothing pending, so leaving needs
            // no prompt although the group asks for confirmation.
            group.discard_pending_changes();
        } else {
            group.set_option_value("mode", 1u);
        }
        in_settings_modal([&] {
            if (c.why == TabCloseContext::TabSwitch) {
                modal->set_selected_tab(1);
            } else {
                modal->close();
            }
        });
        EXPECT_EQ(is_context_shown(get_prompt_context_id()), c.prompt);
        if (c.prompt) {
            EXPECT_EQ(prompt_header(), "First options have unapplied changes.");
            // While the prompt waits, the leaving is held back: the group's tab stays selected and
            // the modal open.
            EXPECT_EQ(modal->get_selected_tab(), 0);
            EXPECT_TRUE(modal->is_open());
            in_settings_modal([&] { c.answer == Answer::Apply ? on_prompt_confirm() : on_prompt_cancel(); });
        }
        EXPECT_EQ(std::filesystem::exists(file()), c.file_written);
        EXPECT_EQ(group.get_option_value("mode"), ConfigValue{c.value_after});
        EXPECT_FALSE(group.has_pending_changes());
        if (c.why == TabCloseContext::TabSwitch) {
            EXPECT_EQ(modal->get_selected_tab(), c.left_after ? 1 : 0);
        } else {
            EXPECT_EQ(modal->is_open(), !c.left_after);
        }
    }
}

TEST_F(SettingsModalTest, TheModalBuildsAPagePerGroupAndKeepsItsSelectionForUnknownIds) {
    build(true);
    TabbedModal* modal = config::get_modal();
    ASSERT_EQ(modal->get_tabs().size(), 2u);
    EXPECT_EQ(modal->get_tabs()[0]->name, "First");
    EXPECT_EQ(modal->get_tabs()[1]->id, "plain");
    EXPECT_EQ(modal->get_tab_set()->get_selected_index(), 0);
    in_settings_modal([] { config::open(); });
    EXPECT_EQ(modal->get_selected_tab(), 0);
    settings_modal_frame();
    ASSERT_EQ(modal->get_body()->get_children().size(), 1u);
    EXPECT_EQ(modal->get_body()->get_children()[0]->get_type_name(), "ConfigPageOptionsMenu");
    // Once the modal exists an unknown id is ignored; before that the same call throws.
    in_settings_modal([] { config::set_tab("mods"); });
    EXPECT_EQ(modal->get_selected_tab(), 0);
    in_settings_modal([] { config::set_tab("plain"); });
    EXPECT_EQ(modal->get_selected_tab(), 1);
    // The header's right part: quit, then close.
    const auto& icons = modal->get_header()->right->get_children();
    // Checked first because size() - 2 is unsigned and would wrap round with fewer than two icons.
    ASSERT_GE(icons.size(), 2u);
    EXPECT_EQ(icons[icons.size() - 2]->get_type_name(), "IconButton");
    EXPECT_EQ(static_cast<IconButton*>(icons.back())->get_size(), 56);
}

TEST_F(SettingsModalTest, TheQuitButtonQuitsBeforeTheGameAndAsksAfter) {
    build(false);
    const auto& icons = config::get_modal()->get_header()->right->get_children();
    Element* quit = icons[icons.size() - 2];
    in_settings_modal([&] { quit->get_base()->Click(); });
    EXPECT_EQ(runtime.quits, 1);
    EXPECT_FALSE(is_context_shown(get_prompt_context_id()));
    runtime.started = true;
    in_settings_modal([&] { quit->get_base()->Click(); });
    EXPECT_EQ(runtime.quits, 1);
    EXPECT_TRUE(is_context_shown(get_prompt_context_id()));
    EXPECT_EQ(prompt_header(), "Are you sure you want to quit?");
    // The close button closes the modal.
    in_settings_modal([] { config::open(); });
    in_settings_modal([&] { icons.back()->get_base()->Click(); });
    EXPECT_FALSE(config::get_modal()->is_open());
}

TEST_F(SettingsModalTest, SelectingAndOpeningFromAnotherContextPutThatContextBack) {
    build(false);
    const ContextId launcher = create_context();
    {
        UiStateLock lock(ui_state_mutex());
        launcher.open();
        // The tab is chosen before the modal opens, and open() keeps that choice. Both calls run
        // with the launcher as the current context and have to put it back, or the launcher's
        // close() would meet another current context.
        config::set_tab("plain");
        config::open();
        EXPECT_EQ(get_current_context_id(), launcher);
        launcher.close();
    }
    EXPECT_TRUE(config::get_modal()->is_open());
    EXPECT_EQ(config::get_modal()->get_selected_tab(), 1);
    EXPECT_TRUE(is_context_shown(config::get_modal_context_id()));
}

TEST_F(SettingsModalTest, MisusedInTheWrongOrderEveryCallFailsWithItsText) {
    // Gives the text of the runtime_error a call throws. A call that throws nothing gives "no
    // error", which matches none of the expected texts; an exception of another type is not caught
    // here.
    const auto error = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };
    const std::string no_modal = "Config modal has not been initialized.";
    EXPECT_EQ(error([] { config::init_modal(); }),
              "Configurations have not been loaded. Call xlateui::config::finalize() first.");
    EXPECT_EQ(error([] { config::get_modal_context_id(); }), no_modal);
    EXPECT_EQ(error([] { config::open(); }), no_modal);
    EXPECT_EQ(error([] { config::get_modal(); }), no_modal);
    // Before the modal exists set_tab() reports the missing id, not the missing modal.
    EXPECT_EQ(error([] { config::set_tab("general"); }),
              "No tab with ID 'general' has been added to the config modal.");
    EXPECT_EQ(error([] { config::get_config("sound"); }), "Could not find config with ID 'sound'.");

    config::create_config_tab("First", "first", false);
    config::finalize();
    EXPECT_EQ(error([] { config::finalize(); }), "Configurations have already been loaded.");
    config::init_modal();
    EXPECT_EQ(error([] { config::init_modal(); }), "Config modal has already been initialized.");
}

TEST_F(SettingsModalTest, FinalizeLoadsEveryGroupInRegistrationOrder) {
    // The saved file exists before the group is registered, so loading has to replace the default
    // 0 with B, value 1.
    xlate::test::write_text(folder / "first.json", R"({"mode": "B"})");
    std::vector<std::string> loads;
    Config& first = config::create_config_tab("First", "first", false);
    first.add_enum_option("mode", "Mode", "", {{0, "A", "A"}, {1, "B", "B"}}, 0);
    first.load_callback = [&] { loads.push_back("first"); };
    Config& second = config::create_config_tab("Second", "second", true);
    // The second group has no file, so finalize() saves its defaults instead of loading. The save
    // callback therefore marks its turn in the list.
    second.save_callback = [&] { loads.push_back("second"); };
    config::finalize();
    EXPECT_EQ(loads, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(config::get_config("first").get_option_value("mode"), ConfigValue{1u});
    EXPECT_TRUE(std::filesystem::exists(folder / "second.json"));
}

} // namespace
} // namespace xlateui::test
