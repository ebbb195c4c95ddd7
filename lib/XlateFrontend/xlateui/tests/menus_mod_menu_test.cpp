// The mod menu over a mod system of the test's own: the rows and the
// selection, the drag that reorders mods, the enabled look and the toggle,
// the refresh requests and the open-folder button.
#include <chrono>
#include <fstream>
#include <thread>

#include "menus_mod_menu_support.h"
#include "testsupport/manual_clock.h"
#include "xlate/run_state.h"
#include "xlateui/button.h"
#include "xlateui/mod_details_panel.h"
#include "xlateui/pulse_color.h"
#include "xlateui/toggle.h"

namespace xlateui::test {
namespace {

TEST_F(ModMenuTest, ListsTheGamesModsInOrderAndSelectsTheFirst) {
    std::vector<FakeMod> list = {fake_mod("a", true), fake_mod("b", false), fake_mod("c", false)};
    // Only b gets image bytes, so it is the one mod expected among the loaded thumbnails, while
    // the other rows still carry a source path.
    list[1].thumbnail = {'P', 'N', 'G'};
    build(list);
    EXPECT_EQ(mods.games_asked.back(), "brx-mods");
    ASSERT_EQ(menu->get_rows().size(), 3u);
    // A gap before each row, then two more.
    ASSERT_EQ(menu->get_gaps().size(), 5u);
    const std::vector<Element*>& children = menu->get_list_element()->get_children();
    ASSERT_EQ(children.size(), 8u);
    // Gap and row alternate over children 0 to 5. The two spare gaps are what is left, at 6 and 7,
    // which makes 3 rows and 5 gaps.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(children[2 * i], menu->get_gaps()[i]);
        EXPECT_EQ(children[2 * i + 1], menu->get_rows()[i]);
    }
    EXPECT_EQ(row_names(), (std::vector<std::string>{"Mod a", "Mod b", "Mod c"}));
    EXPECT_EQ(text_of(menu->get_rows()[2]->get_view()->get_description_label()), "About c");
    // Only bytes are queued, yet every row names its thumbnail.
    EXPECT_EQ(menu->get_loaded_thumbnails(), std::unordered_set<std::string>{"?/mods/b/thumb"});
    for (const char* id : {"a", "c"}) {
        // Turns the id's letter into the row index: 'a' gives 0 and 'c' gives 2.
        const auto& row = *menu->get_rows()[id[0] - 'a'];
        EXPECT_EQ(row.get_view()->get_thumbnail()->get_base()->GetAttribute("src", std::string()),
                  std::string("?/mods/") + id + "/thumb");
    }
    EXPECT_EQ(menu->get_selected_index(), 0);
    EXPECT_TRUE(menu->get_rows()[0]->get_view()->is_style_enabled("checked"));
    EXPECT_EQ(menu->get_details_panel()->get_mod_details().mod_id, "a");
    EXPECT_TRUE(shown_as(*menu->get_list_panel(), Display::Flex));
    EXPECT_TRUE(shown_as(*menu->get_empty_panel(), Display::None));
    EXPECT_EQ(ModMenu::get_instance(), menu);
}

TEST_F(ModMenuTest, WithoutModsOnlyTheEmptyPanelShowsAndNothingIsSelected) {
    build({});
    EXPECT_TRUE(menu->get_rows().empty());
    // The two extra gaps exist even without rows, and -1 is the index for no selection.
    EXPECT_EQ(menu->get_gaps().size(), 2u);
    EXPECT_EQ(menu->get_selected_index(), -1);
    EXPECT_TRUE(shown_as(*menu->get_list_panel(), Display::None));
    EXPECT_TRUE(shown_as(*menu->get_empty_panel(), Display::Flex));
}

TEST_F(ModMenuTest, FocusMovesTheSelectionAndTheCheckedLook) {
    build({fake_mod("a", true), fake_mod("b", true), fake_mod("c", true)});
    // The keyboard leaving row 0 for row 1: both rows report, the one entered last.
    menu->get_rows()[0]->process_event({EventType::Focus, EventFocus{false}});
    // "checked" follows the selection and "focus" follows the input focus. Row 1 has both here,
    // and row 0 must lose "checked" because another row was selected.
    menu->get_rows()[1]->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_EQ(menu->get_selected_index(), 1);
    EXPECT_FALSE(menu->get_rows()[0]->get_view()->is_style_enabled("checked"));
    EXPECT_TRUE(menu->get_rows()[1]->get_view()->is_style_enabled("checked"));
    EXPECT_TRUE(menu->get_rows()[1]->get_view()->is_style_enabled("focus"));
    EXPECT_TRUE(menu->get_rows()[1]->is_nav_selected());
    EXPECT_FALSE(menu->get_rows()[0]->is_nav_selected());
    EXPECT_EQ(menu->get_details_panel()->get_mod_details().mod_id, "b");
}

TEST_F(ModMenuTest, AFocusedRowPulsesFrameByFrameUntilItLosesFocus) {
    // Set up before the menu is built, so that the pulse moves by the advance() calls below and
    // not by real time.
    xlate::test::ManualClock clock;
    build({fake_mod("a", true), fake_mod("b", true)});
    ModEntryView* view = menu->get_rows()[1]->get_view();
    // Asks whether the view has an update waiting. The pulse keeps itself going by queueing the
    // next update from the current one, so this tells whether it still runs.
    const auto queued = [&] { return context.is_update_queued(view->get_resource_id()); };
    menu->get_rows()[1]->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(queued());
    std::vector<doc::Property> colours;
    for (int i = 0; i < 3; ++i) {
        clock.advance(std::chrono::milliseconds(125));
        context.process_updates();
        EXPECT_TRUE(queued());
        // The expected colour is worked out after the update but at the same clock reading, so
        // both sides see the same instant.
        Style expected;
        expected.set_color(get_pulse_color(750));
        colours.push_back(expected.get_properties().at(doc::PropertyId::Color));
        EXPECT_EQ(*view->get_base()->GetLocalProperty(doc::PropertyId::Color), colours.back());
    }
    // Without this, a colour that stood still in both the view and get_pulse_color() would pass
    // the loop above.
    EXPECT_NE(colours[0], colours[1]);
    menu->get_rows()[1]->process_event({EventType::Focus, EventFocus{false}});
    // The update queued before the focus left still has to run. What matters is that it does not
    // queue another.
    context.process_updates();
    EXPECT_FALSE(queued());
}

// One drag. `row` is the index that is picked up, `landing` the index expected in the finished
// order, and `order` the row names after the drop.
struct DragCase {
    const char* name;
    unsigned row;
    // Where the probe ends, as a blend of two measured row positions.
    unsigned near, far;
    // 0 puts the probe exactly on row `near`, and 0.5 puts it midway between `near` and `far`.
    float blend;
    uint32_t landing;
    std::vector<std::string> order;
};

TEST_F(ModMenuTest, ADraggedRowLandsWhereTheProbeIsNearestAndTheMenuStoresIt) {
    const DragCase cases[] = {
        {"row 0 below row 2", 0, 2, 2, 0, 2, {"Mod b", "Mod c", "Mod a"}},
        {"dropped on its own place", 1, 1, 1, 0, 1, {"Mod a", "Mod b", "Mod c"}},
        {"halfway lands earlier", 2, 0, 1, 0.5f, 0, {"Mod c", "Mod a", "Mod b"}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake system outlives the cases, so the moves recorded by the case before are
        // dropped.
        mods.moves.clear();
        build({fake_mod("a", true), fake_mod("b", true), fake_mod("c", true)});
        // Measured before the drag begins, because Start hides the dragged row and opens gaps,
        // which would shift the positions.
        std::vector<float> tops;
        for (ModEntryButton* row : menu->get_rows()) {
            tops.push_back(row->get_offset_top());
        }
        // Guards the measurements: with no layout done the tops would be equal, and the targets
        // would not tell the rows apart.
        ASSERT_LT(tops[0], tops[1]);
        // For the third case this is the midpoint between rows 0 and 1. The probe is equally near
        // to both, and the tie has to go to the earlier one, 0.
        const float target = tops[c.near] + (tops[c.far] - tops[c.near]) * c.blend;
        drag(c.row, DragPhase::Start, 0);
        EXPECT_TRUE(shown_as(*menu->get_rows()[c.row], Display::None));
        EXPECT_TRUE(shown_as(*menu->get_drag_view(), Display::Flex));
        EXPECT_TRUE(menu->get_gaps()[c.row]->is_highlighted());
        // The gap at the row's own place is at full height at once, without any frame in between,
        // so it fills the space of the hidden row.
        EXPECT_FLOAT_EQ(menu->get_gaps()[c.row]->get_gap_height(), 128);
        EXPECT_FLOAT_EQ(menu->get_gaps().back()->get_gap_height(), 128);

        // Passes the distance from the row's measured top to the target, which moves the probe
        // from the row's own place onto the target.
        drag(c.row, DragPhase::Move, target - tops[c.row]);
        EXPECT_EQ(menu->get_drop_index(), c.landing);
        // Past the hidden row a landing position's gap is one further on.
        const std::size_t gap = c.landing <= c.row ? c.landing : c.landing + 1;
        // Exactly one gap may be lit. Row 0 landing at 2 lights gap 3, row 1 dropped on itself
        // lights gap 1, and row 2 landing at 0 lights gap 0.
        for (std::size_t g = 0; g < menu->get_gaps().size(); ++g) {
            EXPECT_EQ(menu->get_gaps()[g]->is_highlighted(), g == gap) << g;
        }
        // Checks target heights, since no frame runs between the events and the gaps have not
        // grown or shrunk yet. When the row stays at its own place no gap has to change.
        if (c.landing != c.row) {
            EXPECT_FLOAT_EQ(menu->get_gaps()[gap]->get_target_gap_height(), 128);
            EXPECT_FLOAT_EQ(menu->get_gaps()[c.row]->get_target_gap_height(), 0);
        }

        drag(c.row, DragPhase::End, target - tops[c.row]);
        // One drop makes one request, even when the place is unchanged. The first case gives
        // "brx-mods a 2".
        EXPECT_EQ(mods.moves, std::vector<std::string>{"brx-mods " + std::string(1, char('a' + c.row)) + " " +
                                                       std::to_string(c.landing)});
        EXPECT_EQ(row_names(), c.order);
        // The selection goes along with the dragged mod to its new index instead of staying at the
        // old one.
        EXPECT_EQ(menu->get_selected_index(), static_cast<int>(c.landing));
        EXPECT_TRUE(menu->get_rows()[c.landing]->get_view()->is_style_enabled("checked"));
        // The rows are read again after the drop, so this is whichever row now stands at the old
        // index, and it must not be left hidden.
        EXPECT_TRUE(shown_as(*menu->get_rows()[c.row], Display::Block));
        EXPECT_TRUE(shown_as(*menu->get_drag_view(), Display::None));
        for (ModEntrySpacer* g : menu->get_gaps()) {
            EXPECT_FALSE(g->is_highlighted());
        }
        EXPECT_FLOAT_EQ(menu->get_gaps().back()->get_gap_height(), 0);
        // The next case builds a menu of its own, so this one has to go first.
        context.destroy_element(menu);
    }
}

TEST_F(ModMenuTest, AnOpeningGapGrowsAtAThousandDpPerSecondAndStopsAtItsTarget) {
    xlate::test::ManualClock clock;
    build({fake_mod("a", true)});
    ModEntrySpacer* gap = menu->get_gaps()[0];
    gap->set_target_gap_height(128);
    EXPECT_TRUE(context.is_update_queued(gap->get_resource_id()));
    std::vector<float> heights;
    // The bound of 10 ends the loop if the gap never stops queueing updates; the comparison of the
    // heights below would then fail.
    for (int i = 0; i < 10 && context.is_update_queued(gap->get_resource_id()); ++i) {
        clock.advance(std::chrono::milliseconds(50));
        context.process_updates();
        heights.push_back(gap->get_gap_height());
    }
    // Each 50 ms step adds 50. The third would reach 150 and is cut to the target of 128, after
    // which no update is queued.
    EXPECT_EQ(heights, (std::vector<float>{50, 100, 128}));
    // The gap already has this height, so there is nothing to animate and no update may be queued.
    gap->set_target_gap_height(128);
    EXPECT_FALSE(context.is_update_queued(gap->get_resource_id()));
}

TEST_F(ModMenuTest, DisabledModsNoEnabledModNeedsAreDimmedAndTheToggleUpdatesEveryRow) {
    // a needs c; b stands alone.
    build({fake_mod("a", true, {"c"}), fake_mod("b", false), fake_mod("c", false)});
    const auto opacities = [&] {
        std::vector<float> o;
        for (ModEntryButton* row : menu->get_rows()) {
            o.push_back(opacity(*row->get_view()));
        }
        return o;
    };
    // b is dimmed because it is off and unneeded. c is off as well but keeps full opacity, since
    // enabled a depends on it.
    EXPECT_EQ(opacities(), (std::vector<float>{1, 0.5f, 1}));
    // c is locked on by a.
    menu->get_rows()[2]->process_event({EventType::Focus, EventFocus{true}});
    // For a mod held on by another, the toggle shows on although the mod's own flag is off, and it
    // cannot be pressed.
    EXPECT_FALSE(menu->get_details_panel()->get_enable_toggle()->is_enabled());
    EXPECT_TRUE(menu->get_details_panel()->get_enable_toggle()->is_checked());

    // Selects a again, because the toggle acts on the selected mod.
    menu->get_rows()[0]->process_event({EventType::Focus, EventFocus{true}});
    menu->get_details_panel()->get_enable_toggle()->process_event({EventType::Click, EventClick{}});
    // Only a is asked to change. c needs no call of its own: it dims because no enabled mod needs
    // it any more.
    EXPECT_EQ(mods.enabled_calls, std::vector<std::string>{"a off"});
    EXPECT_EQ(opacities(), (std::vector<float>{0.5f, 0.5f, 0.5f}));
}

TEST_F(ModMenuTest, OnceTheGameRunsOnlyRuntimeToggleableModsKeepTheirToggle) {
    std::vector<FakeMod> list = {fake_mod("fixed", true), fake_mod("live", true)};
    list[1].details.runtime_toggleable = true;
    build(list);
    // The first row, "fixed", is selected after the build. This shows that its toggle works before
    // the game runs, so the later lock comes from the game status.
    EXPECT_TRUE(menu->get_details_panel()->get_enable_toggle()->is_enabled());
    xlate::set_game_status(xlate::GameStatus::Running);
    // The input layer's pump tells the menu once the game started.
    ModMenu::queue_refresh();
    // The queued refresh is carried out during this frame, not by the call that asks for it.
    frame();
    EXPECT_EQ(menu->get_selected_index(), 0);
    EXPECT_FALSE(menu->get_details_panel()->get_enable_toggle()->is_enabled());
    menu->get_rows()[1]->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(menu->get_details_panel()->get_enable_toggle()->is_enabled());
}

// Meant for an AddressSanitizer build as well: a stale selection would read
// past the new list.
TEST_F(ModMenuTest, ARescanToFewerModsDropsTheOldSelectionBeforeTheToggleUsesIt) {
    // In the first case one mod is left and is selected at 0. It is off, so the press asks for "z
    // on". In the second the list is empty, the index is -1 and the press must ask for nothing.
    const struct Case {
        std::vector<FakeMod> after;
        int selected;
        std::vector<std::string> toggled;
    } cases[] = {
        {{fake_mod("z", false)}, 0, {"z on"}},
        {{}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after.size());
        mods.scanned_dirs.clear();
        mods.enabled_calls.clear();
        build({fake_mod("a", true), fake_mod("b", true), fake_mod("c", true)});
        menu->get_rows()[2]->process_event({EventType::Focus, EventFocus{true}});
        // The last row has to be selected for the test to mean anything, as index 2 lies past the
        // end of both new lists.
        ASSERT_EQ(menu->get_selected_index(), 2);
        // Assigning an empty list still sets the optional, so the second case's scan removes all
        // the mods.
        mods.after_scan = c.after;
        // From the event thread, as the installer does after a commit.
        ModMenu::request_refresh(true);
        // The old list is still there right after the request: the scan waits for the next frame.
        EXPECT_EQ(mods.mods.size(), 3u);
        frame();
        ASSERT_EQ(mods.scanned_dirs.size(), 1u);
        // The scanned folder is "mods" under the config path that the fixture registered.
        EXPECT_EQ(mods.scanned_dirs[0], dir / "mods");
        ASSERT_EQ(menu->get_rows().size(), c.after.size());
        EXPECT_EQ(menu->get_selected_index(), c.selected);
        menu->get_details_panel()->get_enable_toggle()->process_event({EventType::Click, EventClick{}});
        EXPECT_EQ(mods.enabled_calls, c.toggled);
        // Nor may the configure button reach past the list.
        menu->get_details_panel()->get_configure_button()->set_enabled(true);
        menu->get_details_panel()->get_configure_button()->process_event({EventType::Click, EventClick{}});
        context.destroy_element(menu);
        mods.after_scan.reset();
    }
}

TEST_F(ModMenuTest, ARescanAfterTheGameStartedOnlyReadsTheListAgain) {
    build({fake_mod("a", true)});
    xlate::set_game_status(xlate::GameStatus::Running);
    // A scan would replace the list with z alone. The rows a and b at the end show that none took
    // place.
    mods.after_scan = {fake_mod("z", false)};
    // Changes the list behind the menu's back, so b can appear only if the button makes the menu
    // read the list again.
    mods.mods.push_back(fake_mod("b", false));
    menu->get_refresh_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_TRUE(mods.scanned_dirs.empty());
    EXPECT_EQ(row_names(), (std::vector<std::string>{"Mod a", "Mod b"}));
}

TEST_F(ModMenuTest, RefreshRequestsWithoutAMenuChangeNothing) {
    // The requests are static and have to cope without a menu. The test covers both ways of having
    // none: before the first one is built and after the last one is destroyed.
    ASSERT_EQ(ModMenu::get_instance(), nullptr);
    ModMenu::request_refresh(true);
    ModMenu::queue_refresh();
    // A request without a menu must not leave another context open in place of the test's own.
    EXPECT_EQ(get_current_context_id(), context);
    EXPECT_TRUE(mods.scanned_dirs.empty());
    build({fake_mod("a", true)});
    context.destroy_element(menu);
    EXPECT_EQ(ModMenu::get_instance(), nullptr);
    ModMenu::request_refresh(true);
    EXPECT_TRUE(mods.scanned_dirs.empty());
}

TEST_F(ModMenuTest, OpenFolderStartsXdgOpenOnTheModsFolder) {
    const std::filesystem::path bin = dir / "bin";
    const std::filesystem::path record = dir / "opened";
    std::filesystem::create_directories(bin);
    xlate::test::write_text(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string because the pointer from getenv() may not outlive the setenv() below.
    const std::string saved_path = std::getenv("PATH");
    // The test's folder goes in front, so its script is found before an installed xdg-open, while
    // the rest of PATH stays usable.
    setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);
    build({});
    menu->get_open_folder_button()->process_event({EventType::Click, EventClick{}});
    setenv("PATH", saved_path.c_str(), 1);
    std::string opened;
    // The script runs in a process of its own, so its record is polled every 10 ms, up to 500
    // times or about 5 seconds. While the file does not exist the read leaves `opened` empty and
    // the loop goes on.
    for (int i = 0; i < 500 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::getline(in, opened);
    }
    EXPECT_EQ(opened, (dir / "mods").string());
}

} // namespace
} // namespace xlateui::test
