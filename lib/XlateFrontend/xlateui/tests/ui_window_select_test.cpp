// A Select in the program's window: focused with Down, opened with Return,
// moved with Down and chosen with Return through xdotool, the chosen text
// shown in its place; a click on an entry over the widget below the Select.
// Beside it a PillButton and a BindingButton for their looks. Each step is
// shot at a fixed time of the manual clock.
#include <chrono>
#include <string>
#include <vector>

#include "testsupport/manual_clock.h"
#include "ui_window_support.h"
#include "xlateui/binding_button.h"
#include "xlateui/borders.h"
#include "xlateui/doc/select_control.h"
#include "xlateui/document.h"
#include "xlateui/pill_button.h"
#include "xlateui/select.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;

// Builds the column the tests work on and records what its callbacks report. The callbacks capture
// this, so the object has to stay at the address where it was built for as long as the UI may call
// them.
struct SelectColumn {
    SelectColumn() {
        // Held for the whole build: open_column expects the caller to hold it, and the column is
        // filled, closed and shown under the same lock.
        UiStateLock lock(ui_state_mutex());
        Container* column = open_column(context);
        column->set_width(360, Unit::Dp);
        select = context.create_element<Select>(
            column, std::vector<SelectOption>{{"Apple", "a", 2}, {"Pear", "p", 2}, {"Cherry", "c", 2}}, "a");
        select->set_id("select");
        // Adds one entry to each vector per change, so comparing with a one-element vector at the
        // end also shows that the choice was reported exactly once.
        select->add_change_callback([this](SelectOption& option, int index) {
            chosen.push_back(option.value);
            indices.push_back(index);
        });
        auto* pill =
            context.create_element<PillButton>(column, "Add", "icons/PlusKeyboard.svg", ButtonStyle::Tertiary, 56);
        // Counts presses so that a click passing through the open list to this button would show
        // as a number other than 0.
        pill->add_pressed_callback([this] { pill_presses++; });
        context.create_element<BindingButton>(column, "UNKNOWN");
        context.close();
        show_context(context);
    }
    struct State {
        bool open;
        int highlight;
        std::string shown;
        std::vector<std::string> chosen;
        std::vector<int> indices;
        int pill_presses;
    };
    // Copies everything under the lock, so the caller can compare the result after the lock is
    // released. The shown text comes from the document, not from the Select's own value: it stays
    // empty unless a selectvalue child holds exactly one text node.
    State now() const {
        UiStateLock lock(ui_state_mutex());
        std::string shown;
        for (int i = 0; i < select->get_base()->GetNumChildren(); i++) {
            const doc::Element* part = select->get_base()->GetChild(i);
            if (part->GetTagName() == "selectvalue" && part->GetNumChildren() == 1) {
                if (const auto* text = dynamic_cast<const doc::ElementText*>(part->GetChild(0))) {
                    shown = text->GetText();
                }
            }
        }
        const auto* control = dynamic_cast<const doc::ElementFormControlSelect*>(select->get_base());
        // A highlight of -2 means the base element is no select control, so a step waiting for 0
        // or 1 cannot pass by accident.
        return {select->is_list_open(), control ? control->GetHighlight() : -2, shown, chosen, indices, pill_presses};
    }

    ContextId context;
    Select* select = nullptr;
    std::vector<std::string> chosen;
    std::vector<int> indices;
    int pill_presses = 0;
};

TEST(UiWindowSelectTest, ReturnOpensDownMovesAndReturnChooses) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    SelectColumn column;
    window.present(2);

    using State = SelectColumn::State;
    struct Step {
        const char* shot;
        const char* keys;
        std::function<bool(const State&)> done;
    };
    // The order matters, as each step starts from the state the one before it left. The first Down
    // only brings the focus, with Apple still shown; Return opens the list at entry 0, Down moves
    // to entry 1, and Return chooses Pear, which the callback reports as "p" and 1.
    const Step steps[] = {
        {"focused", "key Down", [](const State& s) { return !s.open && s.shown == "Apple"; }},
        {"open", "key Return", [](const State& s) { return s.open && s.highlight == 0; }},
        {"moved", "key Down", [](const State& s) { return s.open && s.highlight == 1; }},
        {"chosen", "key Return", [](const State& s) { return !s.open && !s.chosen.empty(); }},
    };
    // Counted from the start of the manual clock, so the shots fall at 1, 2, 3 and 4 s. settle
    // does not advance that clock, so the number of rounds it needs does not shift a shot.
    std::chrono::nanoseconds at = 0s;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shot);
        EXPECT_TRUE(window.xdotool(step.keys));
        EXPECT_TRUE(window.settle([&] { return focus_within("select") && step.done(column.now()); }))
            << "focus on '" << focused_id() << "'";
        at += 1s;
        window.run_until(clock, at);
        check_golden(window.screenshot(step.shot), std::string("ui_window_select_") + step.shot);
    }
    const State end = column.now();
    EXPECT_EQ(end.shown, "Pear");
    EXPECT_EQ(end.chosen, std::vector<std::string>{"p"});
    EXPECT_EQ(end.indices, std::vector<int>{1});
    EXPECT_EQ(validation_messages(), 0);
}

// The open list lies over the PillButton below the Select: a click on its
// last entry chooses it and presses nothing under it.
TEST(UiWindowSelectTest, AClickOnAnEntryOverTheNextWidgetChoosesIt) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    SelectColumn column;
    window.present(2);
    EXPECT_TRUE(window.xdotool(click_on(column.select, window.x11_window())));
    EXPECT_TRUE(window.settle([&] { return column.now().open; }));
    // Fetched once the list is open, because click_on works out the pointer's target from where
    // the entry lies at the moment of the call.
    const Option* cherry = column.select->get_option_elements()[2];
    EXPECT_TRUE(window.xdotool(click_on(cherry, window.x11_window())));
    // Waits for both effects of the click, the reported choice and the closed list, so the shot
    // cannot catch the list still open.
    EXPECT_TRUE(window.settle([&] { return !column.now().chosen.empty() && !column.now().open; }));
    window.run_until(clock, 1s);
    check_golden(window.screenshot("pointer_chosen"), "ui_window_select_pointer_chosen");
    const SelectColumn::State end = column.now();
    EXPECT_EQ(end.shown, "Cherry");
    EXPECT_EQ(end.chosen, std::vector<std::string>{"c"});
    EXPECT_EQ(end.pill_presses, 0);
    EXPECT_EQ(validation_messages(), 0);
}

} // namespace
} // namespace xlateui::test
