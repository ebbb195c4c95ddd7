// A mod's settings in the mod menu's modal: the title bar and page, Back,
// the settings applied on close and the texture-pack option that switches
// the mod's own pack, and the page's writes under the mod settings lock.
#include <atomic>
#include <thread>
#include <unordered_set>

#include "glint/glint_context.h"
#include "menus_mod_menu_support.h"
#include "xlateui/borders.h"
#include "xlateui/button.h"
#include "xlateui/config_page.h"
#include "xlateui/mod_details_panel.h"
#include "xlateui/modal.h"
#include "xlateui/settings_page.h"
#include "xlateui/texture_pack_option.h"

namespace xlateui::test {
namespace {

using xlate::config::ConfigOptionEnumOption;

// Mod "m"'s pack enabled, as the renderer's drain sees it: its option
// switching it on loads it, switching it off leaves no pack.
class RecordingPackTarget : public renderer::TexturePackTarget {
public:
    // The directory list is ignored and the text is fixed, so a recorded "enable m" says that a
    // load happened, not which folders it was given.
    void load_packs(const std::vector<renderer::ReplacementDirectory>&) override { actions.push_back("enable m"); }
    void clear_packs() override { actions.push_back("disable m"); }
    std::vector<std::string> actions;
};

// Both sets are made afresh on each call, so no result depends on what an earlier drain left in
// them. The queue itself is not passed in: it is shared by the whole process, and draining it here
// also empties it for the next caller.
std::vector<std::string> queued_pack_actions() {
    std::unordered_set<std::string> enabled = {"m"}, disabled;
    RecordingPackTarget target;
    renderer::drain_texture_pack_actions(enabled, disabled, target);
    return target.actions;
}

class ModConfigTest : public ModMenuTest {
protected:
    void SetUp() override {
        ModMenuTest::SetUp();
        // The result is thrown away on purpose. Pack actions that an earlier test left in the
        // shared queue would otherwise show up in this test's first real drain.
        queued_pack_actions();
    }
    // A menu over one mod "m" whose settings `add` builds.
    void build_with(const std::function<void(xlate::config::Config&)>& add) {
        // The order matters here. Indexing `configs` creates the group for "m" before build()
        // reaches set_mods(), which adds its stock "fast" option only to mods that have no group
        // yet. Were `add` called after build(), that stock option would stand beside the test's
        // own.
        FakeMod m = fake_mod("m", true);
        m.with_options = true;
        add(mods.configs["m"]);
        build({m});
    }
    void configure() {
        // Goes through the button's own click event. The panel shows the selected mod, and with a
        // single mod in the list that is "m".
        menu->get_details_panel()->get_configure_button()->process_event({EventType::Click, EventClick{}});
    }
    Button* back_button() const {
        Modal* modal = get_mod_config_modal();
        // The bar's first child is taken to be Back. An empty bar makes at() throw, while a first
        // child of another type gives null, which the first test asserts against before it uses
        // the button.
        return dynamic_cast<Button*>(modal->get_header()->left->get_children().at(0));
    }

    // Runs `check` with the modal's context open instead of the menu's.
    void in_modal(const std::function<void(ContextId)>& check) {
        // The id is taken before the check runs, so the modal's context can still be closed by it
        // when the check itself has closed the modal, as the Back test does. The menu's context is
        // open again on return, because the fixture's TearDown closes that one.
        const ContextId modal = get_mod_config_modal()->get_context();
        context.close();
        modal.open();
        modal.process_updates();
        check(modal);
        modal.close();
        context.open();
    }
};

TEST_F(ModConfigTest, ConfigureShowsTheModsPageWithBackFocusedAndBackCloses) {
    build_with([](xlate::config::Config& c) { c.add_bool_option("fast", "Fast", "Goes <b>fast</b>", false); });
    configure();
    Modal* modal = get_mod_config_modal();
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(modal->is_open());
    EXPECT_NE(modal->get_context(), context);
    // Opening the modal leaves the menu's context the current one, which is why the focus and the
    // title are looked at through in_modal().
    EXPECT_EQ(get_current_context_id(), context);
    const std::vector<Element*>& left = modal->get_header()->left->get_children();
    ASSERT_EQ(left.size(), 2u);
    ASSERT_NE(back_button(), nullptr);
    in_modal([&](ContextId modal_context) {
        EXPECT_EQ(modal_context.get_focused_element(), back_button());
        EXPECT_EQ(left[1]->get_base()->GetInnerRML(), "Mod m");
    });
    const std::vector<Element*>& body = modal->get_body()->get_children();
    ASSERT_EQ(body.size(), 1u);
    // The cast doubles as a check that the body holds an options page. The ASSERT after it stops
    // the test before a null page is used.
    auto* page = dynamic_cast<ConfigPageOptionsMenu*>(body[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->get_option_elements().size(), 1u);

    // Configuring twice rebuilds the bar, not adds to it.
    back_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_FALSE(modal->is_open());
    configure();
    EXPECT_EQ(modal->get_header()->left->get_children().size(), 2u);
    EXPECT_EQ(modal->get_body()->get_children().size(), 1u);
    back_button()->process_event({EventType::Click, EventClick{}});
}

TEST_F(ModConfigTest, BackFocusesTheBackButtonFirstAndClosesFromThere) {
    build_with([](xlate::config::Config& c) { c.add_bool_option("fast", "Fast", "", false); });
    configure();
    Modal* modal = get_mod_config_modal();
    const Event back{EventType::MenuAction, EventMenuAction{MenuAction::Back}};
    in_modal([&](ContextId) {
        auto* page = dynamic_cast<ConfigPageOptionsMenu*>(modal->get_body()->get_children().at(0));
        // Focus starts on an option so that the two presses differ: the first Back has somewhere
        // to move the focus from, and the second arrives with the Back button already focused and
        // closes the modal.
        page->get_option_elements().at(0)->focus();
        modal->process_event(back);
        EXPECT_TRUE(modal->is_open());
        EXPECT_EQ(get_current_context_id().get_focused_element(), back_button());
        modal->process_event(back);
        EXPECT_FALSE(modal->is_open());
    });
    // The close hands the focus back to the configure button.
    EXPECT_EQ(context.get_focused_element(), menu->get_details_panel()->get_configure_button());
}

TEST_F(ModConfigTest, ClosingTheSettingsAfterTheMenuWentTouchesNoMenu) {
    build_with([&](xlate::config::Config& c) { c.add_bool_option(renderer::kTexturePackOptionId, "Pack", "", true); });
    configure();
    // From here on `menu` dangles, so the rest of the test goes through the modal alone. The
    // option is the texture-pack one and is on, the same setup that queues "enable m" in the next
    // test; with the menu gone the close must queue nothing.
    context.destroy_element(menu);
    back_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_FALSE(get_mod_config_modal()->is_open());
    EXPECT_TRUE(queued_pack_actions().empty());
}

TEST_F(ModConfigTest, ClosingTheSettingsSwitchesTheModsTexturePackByTheSpecialOption) {
    using Add = std::function<void(xlate::config::Config&)>;
    const std::string id = renderer::kTexturePackOptionId;
    const std::vector<ConfigOptionEnumOption> two = {{0, "off", "Off"}, {1, "on", "On"}};
    const std::vector<ConfigOptionEnumOption> three = {{0, "a", "A"}, {1, "b", "B"}, {2, "c", "C"}};
    // An empty `actions` means that the close queues no pack switch. `box` is the tail of the
    // expected message, after the part that all the messages share, and null means that no message
    // box may appear.
    const struct Case {
        const char* name;
        Add add;
        std::vector<std::string> actions;
        const char* box;
    } cases[] = {
        {"bool on", [&](auto& c) { c.add_bool_option(id, "Pack", "", true); }, {"enable m"}, nullptr},
        {"bool off", [&](auto& c) { c.add_bool_option(id, "Pack", "", false); }, {"disable m"}, nullptr},
        {"enum of two, on", [&](auto& c) { c.add_enum_option(id, "Pack", "", two, 1); }, {"enable m"}, nullptr},
        {"enum of two, off", [&](auto& c) { c.add_enum_option(id, "Pack", "", two, 0); }, {"disable m"}, nullptr},
        {"first found wins",
         [&](auto& c) {
             // This option comes first and is on, but its id is not the special one, so it is
             // passed over and the pack is enabled once, by the second option.
             c.add_bool_option("other", "Other", "", true);
             c.add_bool_option(id, "Pack", "", true);
         },
         {"enable m"},
         nullptr},
        {"enum of three",
         [&](auto& c) { c.add_enum_option(id, "Pack", "", three, 1); },
         {},
         "but the config option doesn't have exactly 2 values."},
        {"number",
         [&](auto& c) { c.add_number_option(id, "Pack", "", 1); },
         {},
         "but the config option is not an enum."},
        {"another id", [&](auto& c) { c.add_bool_option("pack", "Pack", "", true); }, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all the cases, so the queue, the boxes and the configs are
        // emptied by hand. A config left in place would have the next case's option added to the
        // previous one's.
        queued_pack_actions();
        boxes.clear();
        mods.configs.clear();
        build_with(c.add);
        configure();
        back_button()->process_event({EventType::Click, EventClick{}});
        EXPECT_EQ(queued_pack_actions(), c.actions);
        if (c.box != nullptr) {
            // A fatal check, since the next line indexes the first box.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "Core Test: Mod has the special config option id for enabling an HD texture pack (\"" +
                                    id + "\"), " + c.box);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The settings file was written by the close.
        EXPECT_FALSE(mods.configs.at("m").has_pending_changes());
        context.destroy_element(menu);
    }
}

// Meant for a ThreadSanitizer build: a game thread reads the mod's values
// under the settings lock while the page writes them.
TEST_F(ModConfigTest, ThePagesWritesTakeTheModSettingsLockGameThreadsReadUnder) {
    build_with([](xlate::config::Config& c) { c.add_bool_option("fast", "Fast", "", false); });
    configure();
    auto* page = dynamic_cast<ConfigPageOptionsMenu*>(get_mod_config_modal()->get_body()->get_children().at(0));
    // This must stay ahead of the thread's start. A fatal failure returns from the test, and
    // leaving with a joinable std::thread ends the whole program.
    ASSERT_NE(page, nullptr);
    xlate::config::Config& config = mods.configs.at("m");
    std::atomic<bool> stop{false};
    std::atomic<int> trues{0};
    std::thread game([&] {
        while (!stop) {
            // The lock is taken anew on each round, which lets the page's writes in between the
            // reads. The sum has no expected value, because how many trues are seen depends on the
            // scheduling.
            std::lock_guard lock(mods.settings_mutex);
            trues += std::get<bool>(config.get_option_value("fast")) ? 1 : 0;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Even rounds write true and odd ones false, so the last round, 199, leaves the option
        // false.
        page->config_option_changed("fast", i % 2 == 0);
    }
    stop = true;
    // After the join no other thread touches the config, so the checks below may read it without
    // the lock.
    game.join();
    EXPECT_EQ(mods.guarded_writes, 200);
    EXPECT_EQ(std::get<bool>(config.get_option_value("fast")), false);
    back_button()->process_event({EventType::Click, EventClick{}});
    // The close applies under the lock too.
    EXPECT_EQ(mods.guarded_writes, 201);
}

} // namespace
} // namespace xlateui::test
