// The prompt context over the UI state: the three openers with their slot
// table and focus, replacement counting as cancel, the button handlers,
// close_prompt, the quit prompt, and the tab-order search.
#include <string>
#include <vector>

#include "ui_state_support.h"
#include "xlate/run_state.h"
#include "xlateui/button.h"
#include "xlateui/doc/input.h"
#include "xlateui/input_events.h"
#include "xlateui/label.h"
#include "xlateui/prompt.h"

namespace xlateui::test {
namespace {

// Drives the single prompt context through its openers, its two buttons and its closing, and
// records which actions ran, in order, in one list. The buttons and labels are found once by
// walking the tree, so the helpers rely on the order in which the prompt was built. The openers
// take the UI-state lock themselves and are called without it, while the helpers that click, send
// keys or apply updates take it first. State carries over between prompts: a new one runs the
// cancel action still pending from the last, and texts or styles it does not set stay as they
// were.
class PromptTest : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        prompt = get_prompt_context_id();
        ASSERT_NE(prompt, ContextId::null());
        collect(prompt.get_root_element());
        // A fatal failure in SetUp skips the test body, so the helpers can index two buttons and
        // two labels without checking.
        ASSERT_EQ(buttons.size(), 2u);
        ASSERT_GE(labels.size(), 2u);
    }
    // Walks depth first, parents before children. It does not go into a button, so the button's
    // own label stays out of the list and the first two labels are the header and the text.
    void collect(Element* e) {
        for (Element* child : e->get_children()) {
            if (child->get_type_name() == "Button") {
                buttons.push_back(static_cast<Button*>(child));
                continue;
            }
            if (child->get_type_name() == "Label") {
                labels.push_back(child);
            }
            collect(child);
        }
    }
    Button* confirm() const { return buttons[0]; }
    Button* cancel() const { return buttons[1]; }
    // The header, the text and the two button texts after the frame that
    // applies them.
    std::vector<std::string> texts() {
        {
            UiStateLock lock(ui_state_mutex());
            prompt.open();
            prompt.process_updates();
            prompt.close();
        }
        // This reads markup, not plain text, so an ampersand in a prompt comes back as an entity.
        return {labels[0]->get_base()->GetInnerRML(), labels[1]->get_base()->GetInnerRML(),
                confirm()->get_label()->get_base()->GetInnerRML(), cancel()->get_label()->get_base()->GetInnerRML()};
    }
    // Which of the row, confirm and cancel show, as "1" and "0".
    std::string shown_parts() const {
        std::string out;
        // Reads each element's own display value. An info prompt gives 101: the row shows, confirm
        // is hidden, cancel shows.
        for (const Element* e :
             {confirm()->get_parent(), static_cast<Element*>(confirm()), static_cast<Element*>(cancel())}) {
            out += e->get_display() == Display::None ? '0' : '1';
        }
        return out;
    }
    // A press of the button as the present thread delivers it.
    void click(Button* b) {
        // The button's action runs inside Click with this lock held, so an action that opens
        // another prompt takes the lock again on the same thread.
        UiStateLock lock(ui_state_mutex());
        b->get_base()->Click();
    }
    void key(doc::input::KeyIdentifier k) {
        UiStateLock lock(ui_state_mutex());
        get_ui_state()->context->ProcessKeyDown(k, 0);
    }
    PromptAction record(std::string name) {
        // The name is copied into the action, which may run long after this call returns.
        return [this, name] { ran.push_back(name); };
    }

    ContextId prompt;
    std::vector<Button*> buttons;
    std::vector<Element*> labels;
    std::vector<std::string> ran;
};

TEST_F(PromptTest, TheStartUpBuildsTheContextHidden) {
    EXPECT_FALSE(is_context_shown(prompt));
    EXPECT_EQ(confirm()->get_style(), ButtonStyle::Success);
    EXPECT_EQ(cancel()->get_style(), ButtonStyle::Danger);
    EXPECT_EQ(confirm()->get_properties().at(doc::PropertyId::MinWidth), doc::Property(185, doc::Unit::Dp));
    EXPECT_EQ(confirm()->get_parent()->get_navigation_container_type(), NavContainerType::Horizontal);
}

TEST_F(PromptTest, EachOpenerSetsItsButtonsSlotsAndFirstFocus) {
    // The rows form a chain and cannot be reordered. Each expects the cancel action of the row
    // before it: none, then no, stop and ok. Unset texts carry over too: the info prompt still has
    // Go on its hidden confirm button, and the notification keeps both Go and OK.
    const struct {
        const char* name;
        std::function<void()> open;
        std::string parts;
        std::vector<std::string> texts;
        int focused;                       // 0 confirm, 1 cancel
        std::vector<std::string> replaced; // the cancel action the opener ran
    } rows[] = {
        {"choice, cancel focused",
         [this] {
             open_choice_prompt("Head", "Body", "Yes", "No", record("yes"), record("no"), ButtonStyle::Warning,
                                ButtonStyle::Basic, true);
         },
         "111",
         {"Head", "Body", "Yes", "No"},
         1,
         {}},
        {"choice, confirm focused",
         [this] {
             open_choice_prompt("H2", "B2", "Go", "Stop", record("go"), record("stop"), ButtonStyle::Primary,
                                ButtonStyle::Secondary, false);
         },
         "111",
         {"H2", "B2", "Go", "Stop"},
         0,
         {"no"}},
        {"info",
         [this] { open_info_prompt("Info", "Text", "OK", record("ok"), ButtonStyle::Success); },
         "101",
         {"Info", "Text", "Go", "OK"},
         1,
         {"stop"}},
        {"notification",
         [] { open_notification("Wait", "Working & busy"); },
         "000",
         {"Wait", "Working &amp; busy", "Go", "OK"},
         0,
         {"ok"}},
    };
    for (const auto& row : rows) {
        ran.clear();
        row.open();
        // Checked right after the opener returns: the replaced prompt's cancel action has already
        // run, and its confirm action has not.
        EXPECT_EQ(ran, row.replaced) << row.name;
        EXPECT_TRUE(is_context_shown(prompt)) << row.name;
        EXPECT_EQ(shown_parts(), row.parts) << row.name;
        EXPECT_EQ(texts(), row.texts) << row.name;
        EXPECT_EQ(prompt.get_autofocus_element(), row.focused ? cancel() : confirm()) << row.name;
    }
    // Primary dates from the second choice and Success from the info prompt; the openers after
    // them left these styles alone.
    EXPECT_EQ(confirm()->get_style(), ButtonStyle::Primary);
    EXPECT_EQ(cancel()->get_style(), ButtonStyle::Success);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PromptTest, AChoiceOverAnInfoPromptRunsTheInfoActionOnceAndStaysShown) {
    open_info_prompt("Info", "Text", "OK", record("info"), ButtonStyle::Danger);
    open_choice_prompt("Sure?", "Really", "Yes", "No", record("yes"), record("no"));
    // The single action of an info prompt sits in the cancel slot, so being replaced runs it.
    EXPECT_EQ(ran, std::vector<std::string>{"info"});
    EXPECT_TRUE(is_context_shown(prompt));
    EXPECT_EQ(texts()[0], "Sure?");
    click(cancel());
    EXPECT_EQ(ran, (std::vector<std::string>{"info", "no"}));
    EXPECT_FALSE(is_context_shown(prompt));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PromptTest, ANotificationThenCloseRunsNothingAndHides) {
    open_choice_prompt("Sure?", "Really", "Yes", "No", record("yes"), record("no"));
    open_notification("Installing", "Please wait");
    EXPECT_EQ(ran, std::vector<std::string>{"no"});
    // The choice's cancel action ran when the notification replaced it, and a notification brings
    // no action of its own, so closing has nothing left to run.
    close_prompt();
    EXPECT_EQ(ran, std::vector<std::string>{"no"});
    EXPECT_FALSE(is_context_shown(prompt));
    // Nothing shown: nothing happens.
    close_prompt();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PromptTest, AnInfoPromptEmptiesTheConfirmSlot) {
    open_choice_prompt("Sure?", "Really", "Yes", "No", record("yes"), record("no"));
    open_info_prompt("Info", "Text", "OK", record("ok"), ButtonStyle::Danger);
    // Called directly because an info prompt hides the confirm button. The earlier yes must not
    // run, yet the prompt still closes.
    on_prompt_confirm();
    EXPECT_EQ(ran, std::vector<std::string>{"no"});
    EXPECT_FALSE(is_context_shown(prompt));
    // The info action went with the answered prompt.
    open_notification("Again", "");
    close_prompt();
    EXPECT_EQ(ran, std::vector<std::string>{"no"});
}

TEST_F(PromptTest, AConfirmActionThatOpensAnInfoPromptLeavesItShown) {
    open_choice_prompt(
        "Install?", "A mod", "Install", "Cancel",
        [this] {
            ran.push_back("install");
            open_info_prompt("Installed", "Done", "OK", record("ok"), ButtonStyle::Success);
        },
        record("cancel"));
    click(confirm());
    // The answered choice no longer counts as pending when its action opens the info prompt;
    // otherwise cancel would be recorded here too. Nor may hiding the answered prompt take the new
    // one with it.
    EXPECT_EQ(ran, std::vector<std::string>{"install"});
    EXPECT_TRUE(is_context_shown(prompt));
    EXPECT_EQ(texts()[0], "Installed");
    EXPECT_EQ(shown_parts(), "101");
    click(cancel());
    EXPECT_EQ(ran, (std::vector<std::string>{"install", "ok"}));
    EXPECT_FALSE(is_context_shown(prompt));
    // The same through close_prompt: a cancel action that opens a prompt.
    open_info_prompt(
        "First", "", "OK", [this] { open_notification("Second", ""); }, ButtonStyle::Danger);
    close_prompt();
    EXPECT_TRUE(is_context_shown(prompt));
    EXPECT_EQ(texts()[0], "Second");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PromptTest, TheQuitPromptFocusesCancelAndReturnCancels) {
    open_quit_game_prompt();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Are you sure you want to quit?",
                                                 "Any progress since your last save will be lost.", "Quit", "Cancel"}));
    EXPECT_EQ(confirm()->get_style(), ButtonStyle::Danger);
    EXPECT_EQ(cancel()->get_style(), ButtonStyle::Tertiary);
    // Not in mouse mode: showing focused the cancel button.
    EXPECT_TRUE(cancel()->is_style_enabled("focus"));
    // Return presses the focused button, here Cancel, so the prompt goes and the exit flag stays
    // down.
    key(doc::input::KI_RETURN);
    EXPECT_FALSE(is_context_shown(prompt));
    EXPECT_FALSE(xlate::is_exited());
}

// Failed expectations in the child would not reach this process, so it reports through its exit
// status: 0 when the flag is up and the prompt is gone, 1 otherwise.
TEST_F(PromptTest, QuitAsksTheRuntimeToQuit) {
    // The exited flag is never lowered, so the press runs in a child, which
    // leaves without the static destructors (the UI is still up).
    EXPECT_EXIT(
        {
            open_quit_game_prompt();
            click(confirm());
            std::_Exit(xlate::is_exited() && !is_context_shown(prompt) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PromptTest, AWindowCloseQuitsBeforeTheGameAndAsksOnceItRuns) {
    SDL_Event close{};
    close.type = SDL_QUIT;
    // Before the game starts, a window close quits once and asks nothing; once it runs, it quits
    // nothing and asks. The asking row comes last because the checks after the loop use its
    // prompt.
    const struct {
        bool started;
        int quits;
        bool prompt_shown;
    } rows[] = {{false, 1, false}, {true, 0, true}};
    for (const auto& row : rows) {
        runtime.started = row.started;
        runtime.quits = 0;
        xlateinput::handle_event(close);
        EXPECT_EQ(runtime.quits, row.quits) << row.started;
        EXPECT_EQ(is_context_shown(prompt), row.prompt_shown) << row.started;
    }
    EXPECT_EQ(texts()[0], "Are you sure you want to quit?");
    // The autofocus element outlives the loss of focus, which leaves the first key a button to
    // return to.
    EXPECT_EQ(prompt.get_autofocus_element(), cancel());
    // The pump puts the UI in mouse mode after the prompt: the focus went.
    EXPECT_TRUE(is_mouse_active());
    EXPECT_FALSE(cancel()->is_style_enabled("focus"));
    // The first key brings it back to Cancel, not to Quit (first in tab
    // order), and the next one cancels.
    for (int press = 0; press < 2; press++) {
        queue_event(key_press(SDL_SCANCODE_RETURN));
        // The first pass restores the focus and the second presses the button. Had the focus
        // landed on Quit, the second would have raised the exit flag checked below.
        draw_hook(nullptr, &framebuffer);
    }
    EXPECT_FALSE(is_context_shown(prompt));
    EXPECT_FALSE(xlate::is_exited());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PromptTest, FindNextFocusableWrapsFromTheLastElementToTheFirst) {
    const ContextId list = list_context({"a", "b", "c"});
    doc::Element* window = list.get_rml_document()->GetChild(0);
    doc::Element* a = window->GetChild(0);
    doc::Element* c = window->GetChild(2);
    EXPECT_EQ(find_next_focusable(a), window->GetChild(1));
    EXPECT_EQ(find_next_focusable(c), a);
    // Starting from the document itself finds the first element, as there is no current one to
    // move on from.
    EXPECT_EQ(find_next_focusable(list.get_rml_document()), a);
    const ContextId empty = list_context({});
    // With nothing focusable the wrapping search ends with null instead of going round again.
    EXPECT_EQ(find_next_focusable(empty.get_rml_document()), nullptr);
}

TEST_F(PromptTest, OpenersFromAnotherThreadWaitForTheFrame) {
    // Frames on the present thread while this thread opens and closes
    // prompts: each opener takes the UI-state lock before it opens a context.
    PresentThread present(&framebuffer);
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop) {
            present.frame();
        }
    });
    // Each round records one no, when the notification replaces the choice; the close adds nothing
    // and leaves no prompt for the next round to replace. Fifty rounds therefore give fifty
    // entries.
    for (int i = 0; i < 50; i++) {
        open_choice_prompt("Q" + std::to_string(i), "", "Yes", "No", record("yes"), record("no"));
        open_notification("N", "");
        close_prompt();
    }
    // The frame loop uses present and stop by reference, so it is ended and joined before either
    // goes out of scope.
    stop = true;
    frames.join();
    EXPECT_EQ(ran.size(), 50u);
    EXPECT_FALSE(is_context_shown(prompt));
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace xlateui::test
