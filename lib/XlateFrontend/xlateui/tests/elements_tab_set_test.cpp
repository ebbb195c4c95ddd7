// Tabs and the tab row: selection on adding, clicking, code and hiding, the
// callback's notifications, the cyclic search for visible tabs, the state
// style order, and the focused tab's pulse.
#include <chrono>

#include "core_support.h"
#include "testsupport/manual_clock.h"
#include "xlateui/label.h"
#include "xlateui/pulse_color.h"
#include "xlateui/tab_set.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;
using doc::PropertyId;

// Drives a TabSet by adding, clicking, selecting from code, hiding and focusing its tabs. The
// fixture builds an empty row under the root element and records each index the selection callback
// reports, so a test can tell a silent change from a notified one. Results are read from the tabs
// themselves: the checked style as a string of digits, and colours from local properties. Focus
// changes are made with the context closed, and the pulse is checked against a manual clock.
class TabSetTest : public WidgetTest {
protected:
    void SetUp() override {
        // The base fixture has to run first, because the context used on the next line comes from
        // it.
        WidgetTest::SetUp();
        tabs = context.create_element<TabSet>(context.get_root_element());
        tabs->set_tab_selected_callback([this](int i) { notified.push_back(i); });
    }
    void add(int n) {
        for (int i = 0; i < n; i++) {
            // Names continue from the current number of tabs, so after add(3) a further add(1)
            // makes "tab 3".
            tabs->add_tab("tab " + std::to_string(tabs->get_tabs().size()));
        }
    }
    // Which tabs are checked, as a string of 0 and 1.
    std::string checked() const {
        std::string out;
        for (const Tab* t : tabs->get_tabs()) {
            out += t->is_style_enabled("checked") ? '1' : '0';
        }
        return out;
    }
    // Both pointers are followed unchecked, so the property must be set on the element itself and
    // hold a colour.
    static doc::Colourb colour(const Element& e, PropertyId id) {
        return *e.get_base()->GetLocalProperty(id)->GetColour();
    }
    static doc::Colourb theme_colour(ThemeColor c) {
        const Color t = theme::get_theme_color(c);
        return {t.r, t.g, t.b, t.a};
    }
    doc::Colourb indicator(int i) const {
        return colour(*tabs->get_tabs()[i]->get_indicator(), PropertyId::BackgroundColor);
    }
    xlate::test::ManualClock clock;
    TabSet* tabs = nullptr;
    std::vector<int> notified;
};

// The callback is already installed when the tabs are added, so the empty list proves that the
// automatic selection of tab 0 is silent. Before that, -1 stands for no selection.
TEST_F(TabSetTest, TheFirstTabIsSelectedSilentlyAndLaterOnesUnselected) {
    EXPECT_EQ(tabs->get_selected_index(), -1);
    EXPECT_EQ(tabs->add_tab("General"), 0);
    EXPECT_EQ(tabs->add_tab("Graphics"), 1);
    EXPECT_EQ(tabs->add_tab("Sound"), 2);
    EXPECT_EQ(tabs->get_selected_index(), 0);
    EXPECT_EQ(checked(), "100");
    EXPECT_TRUE(notified.empty());
    EXPECT_TRUE(tabs->get_tabs()[0]->is_nav_selected());
    EXPECT_FALSE(tabs->get_tabs()[1]->is_nav_selected());
    EXPECT_EQ(indicator(0), theme_colour(ThemeColor::BorderSolid));
    // An unselected tab keeps its underline element and only has it painted transparent, so its
    // colour can be read for any tab.
    EXPECT_EQ(indicator(1), theme_colour(ThemeColor::Transparent));
    const Tab* tab = tabs->get_tabs()[1];
    EXPECT_EQ(tab->get_type_name(), "Tab");
    EXPECT_EQ(tabs->get_type_name(), "TabSet");
    EXPECT_EQ(tab->get_events_enabled(), 30u);
    EXPECT_EQ(tab->get_base()->GetTagName(), "button");
    EXPECT_EQ(tab->get_children()[0], tab->get_label());
    EXPECT_EQ(tab->get_children()[1], tab->get_indicator());
    EXPECT_TRUE(tabs->is_navigation_container());
    EXPECT_EQ(tabs->get_navigation_container_type(), NavContainerType::Horizontal);
}

TEST_F(TabSetTest, ClicksSelectAndNotifyButTheSelectedTabDoesNothing) {
    add(3);
    // The click lands on the label, a child of the tab, and must still select the tab.
    tabs->get_tabs()[2]->get_label()->get_base()->Click();
    EXPECT_EQ(checked(), "001");
    EXPECT_EQ(notified, std::vector<int>({2}));
    // Tab 2 is selected by now. A second click must not add another 2 to the list.
    tabs->get_tabs()[2]->get_base()->Click();
    EXPECT_EQ(notified, std::vector<int>({2}));
    EXPECT_EQ(indicator(2), theme_colour(ThemeColor::BorderSolid));
    EXPECT_EQ(indicator(0), theme_colour(ThemeColor::Transparent));
}

TEST_F(TabSetTest, CodeSelectionNotifiesOnlyWhenAskedAndStoresNegativeIndices) {
    add(3);
    tabs->set_selected_tab(1, false);
    EXPECT_EQ(checked(), "010");
    EXPECT_TRUE(notified.empty());
    // Index 1 is already selected, and 3 and 7 lie past the end of three tabs. All are ignored
    // even though notification is asked for.
    for (const int ignored : {1, 3, 7}) {
        tabs->set_selected_tab(ignored, true);
    }
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(tabs->get_selected_index(), 1);
    // Unlike an index past the end, a negative one is accepted: it clears the selection, unchecks
    // every tab and is reported like any other change.
    tabs->set_selected_tab(-1, true);
    EXPECT_EQ(tabs->get_selected_index(), -1);
    EXPECT_EQ(checked(), "000");
    EXPECT_EQ(notified, std::vector<int>({-1}));
    // Without a callback nothing is called.
    tabs->set_tab_selected_callback(nullptr);
    // Notification is requested here with no callback set, so the selection must go through
    // without calling anything.
    tabs->set_selected_tab(0, true);
    EXPECT_EQ(checked(), "100");
}

TEST_F(TabSetTest, NextVisibleTabGoesRoundSkippingHiddenTabs) {
    EXPECT_EQ(tabs->get_next_visible_tab(0, 1), -1) << "no tabs";
    add(3);
    // The search starts one step away from the given index and comes back to that index last. With
    // only tab 1 visible, starting at 1 therefore returns 1 in both directions, while with nothing
    // visible the answer is -1. From -1 a step of 1 tries 0, 1 and 2 in turn.
    const struct {
        const char* name;
        std::vector<bool> visible;
        int from, step, expected;
    } rows[] = {
        {"third hidden, after the second wraps", {true, true, false}, 1, 1, 0},
        {"third hidden, before the first wraps", {true, true, false}, 0, -1, 1},
        {"all visible, the next", {true, true, true}, 0, 1, 1},
        {"all visible, backwards wraps", {true, true, true}, 0, -1, 2},
        {"only the second visible", {false, true, false}, 1, 1, 1},
        {"only the second visible, backwards", {false, true, false}, 1, -1, 1},
        {"none visible", {false, false, false}, 1, 1, -1},
        {"from no selection", {false, false, true}, -1, 1, 2},
        {"from no selection, none visible", {false, false, false}, -1, 1, -1},
        {"from past the end", {true, false, false}, 5, -1, 0},
    };
    // The order matters. Every tab is shown again to undo the previous row, then the selection is
    // cleared, and only then are tabs hidden, since hiding a selected tab would move the
    // selection.
    for (const auto& row : rows) {
        for (int i = 0; i < 3; i++) {
            tabs->set_tab_visible(i, true);
        }
        tabs->set_selected_tab(-1, false);
        for (int i = 0; i < 3; i++) {
            tabs->set_tab_visible(i, row.visible[i]);
        }
        EXPECT_EQ(tabs->get_next_visible_tab(row.from, row.step), row.expected) << row.name;
        // Both functions must give the same answer for every row.
        EXPECT_EQ(tabs->next_visible_tab(row.from, row.step), row.expected) << row.name;
    }
}

TEST_F(TabSetTest, HidingTheSelectedTabSelectsTheNextVisibleOneAndNotifies) {
    add(3);
    // The selection itself is silent, so the only notification below comes from hiding. From tab 2
    // the search goes round the end to tab 0, hence the 0.
    tabs->set_selected_tab(2, false);
    tabs->set_tab_visible(2, false);
    EXPECT_EQ(notified, std::vector<int>({0}));
    EXPECT_EQ(checked(), "100");
    const Tab* hidden = tabs->get_tabs()[2];
    // Hiding does more than remove the tab from the layout: it also disables it and takes away its
    // ability to get focus.
    EXPECT_FALSE(hidden->is_enabled());
    EXPECT_EQ(hidden->get_display(), Display::None);
    EXPECT_EQ(hidden->get_properties().at(PropertyId::Focus),
              doc::Property::Keyword(static_cast<int>(doc::style::Focus::None)));
    EXPECT_TRUE(hidden->is_style_enabled("disabled"));
    // Hiding an unselected tab selects nothing new.
    tabs->set_tab_visible(1, false);
    EXPECT_EQ(notified, std::vector<int>({0}));
    // Tab 0 was the last one visible. The search finds nothing, so the selection becomes -1 and
    // that is reported too.
    tabs->set_tab_visible(0, false);
    EXPECT_EQ(notified, std::vector<int>({0, -1}));
    EXPECT_EQ(checked(), "000");
    EXPECT_EQ(tabs->get_selected_index(), -1);
    // One index below and one above the three tabs; both calls must return without touching any
    // tab.
    for (const int outside : {-1, 3}) {
        tabs->set_tab_visible(outside, true);
    }
    // Shown again, a tab's Enable draws its underline though it is not the
    // selected one; the next selection puts it under the selected tab only.
    tabs->set_tab_visible(1, true);
    EXPECT_TRUE(tabs->get_tabs()[1]->is_enabled());
    EXPECT_EQ(tabs->get_tabs()[1]->get_display(), Display::Block);
    EXPECT_EQ(indicator(1), theme_colour(ThemeColor::BorderSolid));
    tabs->set_tab_visible(0, true);
    // Selecting tab 0 has to repaint the other tabs as well, otherwise the underline of tab 1
    // would stay.
    tabs->set_selected_tab(0, false);
    EXPECT_EQ(indicator(0), theme_colour(ThemeColor::BorderSolid));
    EXPECT_EQ(indicator(1), theme_colour(ThemeColor::Transparent));
}

TEST_F(TabSetTest, LaterStateStylesWinAndDisabledOverridesAll) {
    add(2);
    Tab* tab = tabs->get_tabs()[0];
    // Each row pairs a set of active states with the text colour that must win. Checked beats
    // hover and gives White, focus beats checked and gives WhiteA80, and disabled beats the lot
    // with TextDim.
    const struct {
        const char* name;
        std::vector<const char*> states;
        ThemeColor colour;
    } rows[] = {
        {"checked", {"checked"}, ThemeColor::White},
        {"hover and checked", {"hover", "checked"}, ThemeColor::White},
        {"checked and focus", {"checked", "focus"}, ThemeColor::WhiteA80},
        {"all with disabled", {"hover", "checked", "focus", "disabled"}, ThemeColor::TextDim},
        {"hover alone", {"hover"}, ThemeColor::WhiteA80},
        {"none", {}, ThemeColor::TextInactive},
    };
    for (const auto& row : rows) {
        // One tab serves all rows, and as the first tab it starts out checked. Without clearing
        // the states the "none" row would not see the plain TextInactive colour.
        for (const char* s : {"hover", "checked", "focus", "disabled"}) {
            tab->set_style_enabled(s, false);
        }
        for (const char* s : row.states) {
            tab->set_style_enabled(s, true);
        }
        EXPECT_EQ(colour(*tab, PropertyId::Color), theme_colour(row.colour)) << row.name;
    }
    // The last row left no state on, so the half opacity comes from the disabled style alone.
    tab->set_style_enabled("disabled", true);
    EXPECT_EQ(tab->get_base()->GetLocalProperty(PropertyId::Opacity)->GetFloat(), 0.5f);
}

TEST_F(TabSetTest, TheFocusedSelectedTabPulsesTextAndUnderlineUntilFocusGoes) {
    add(2);
    Tab* tab = tabs->get_tabs()[0];
    context.process_updates();
    context.close();
    tabs->focus_selected_tab();
    context.open();
    EXPECT_TRUE(tab->is_style_enabled("focus"));
    // Declared outside the loop because the colour of the last frame, at 375 ms, is needed again
    // once focus has moved on.
    Color pulse;
    // Each round sets the time, runs one update and then works out the expected colour at that
    // same time. The tab must queue itself again in every round, or the pulse would stop after one
    // frame.
    for (const auto t : {0ms, 200ms, 375ms}) {
        clock.set_since_start(t);
        context.process_updates();
        pulse = get_pulse_color(750);
        const doc::Colourb p{pulse.r, pulse.g, pulse.b, pulse.a};
        EXPECT_EQ(colour(*tab, PropertyId::Color), p);
        EXPECT_EQ(indicator(0), p);
        EXPECT_TRUE(context.is_update_queued(tab->get_resource_id()));
    }
    // An unselected focused tab pulses its text with no underline.
    context.close();
    // Moving the focus does not move the selection: tab 0 stays checked while tab 1 has the focus.
    tabs->get_tabs()[1]->focus();
    context.open();
    context.process_updates();
    EXPECT_EQ(indicator(1), theme_colour(ThemeColor::Transparent));
    EXPECT_FALSE(context.is_update_queued(tab->get_resource_id()));
    // The old tab is back to its checked White; its underline keeps the last
    // pulse until the selection changes.
    EXPECT_EQ(colour(*tab, PropertyId::Color), theme_colour(ThemeColor::White));
    EXPECT_EQ(indicator(0), (doc::Colourb{pulse.r, pulse.g, pulse.b, pulse.a}));
    // A silent selection is enough to clear the leftover pulse colour.
    tabs->set_selected_tab(1, false);
    EXPECT_EQ(indicator(0), theme_colour(ThemeColor::Transparent));
}

// Two ways to have no selection: a row without tabs, and a row whose automatic selection of the
// first tab was cleared again. In neither case may a tab get the focus.
TEST_F(TabSetTest, FocusSelectedTabDoesNothingWithoutASelection) {
    tabs->focus_selected_tab();
    add(1);
    tabs->set_selected_tab(-1, false);
    context.close();
    tabs->focus_selected_tab();
    context.open();
    EXPECT_FALSE(tabs->get_tabs()[0]->is_style_enabled("focus"));
}

} // namespace
} // namespace xlateui::test
