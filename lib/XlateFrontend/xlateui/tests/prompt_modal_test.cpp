// Modals and the tabbed modal over the UI state: the element tree, the
// prompt bar by device and profile, menu actions, the tab switches with
// their closing callbacks, and open and close.
#include <string>
#include <vector>

#include "ui_state_support.h"
#include "xlateui/borders.h"
#include "xlateui/config_page.h"
#include "xlateui/doc/input.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/label.h"
#include "xlateui/modal.h"
#include "xlateui/tab_set.h"

namespace xlateui::test {
namespace {

using xlateinput::GameInput;
using xlateinput::test::button;
using xlateinput::test::key;

class ModalTest : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        xlateinput::reset_players();
        xlateinput::set_up_default_profiles();
        xlateinput::set_single_player_mode(true);
        // A keyboard profile whose tab and back keys are real keys; Back's
        // second key is F15, which only carries the action.
        const int32_t kb = xlateinput::get_sp_keyboard_profile_index();
        xlateinput::set_binding(kb, GameInput::BACK_MENU, 0, key(SDL_SCANCODE_BACKSPACE));
        xlateinput::set_binding(kb, GameInput::BACK_MENU, 1, key(SDL_SCANCODE_F15));
        xlateinput::set_binding(kb, GameInput::TAB_LEFT_MENU, 0, key(SDL_SCANCODE_Q));
        xlateinput::set_binding(kb, GameInput::TAB_RIGHT_MENU, 0, key(SDL_SCANCODE_E));
        modal = TabbedModal::create(ModalType::Settings);
        context = modal->get_context();
    }
    void TearDown() override {
        xlateinput::reset_players();
        xlateinput::set_up_default_profiles();
        UiStateTest::TearDown();
    }
    // Runs f with the modal's context open, as the present thread does.
    template <typename F>
    void in_context(F&& f) {
        UiStateLock lock(ui_state_mutex());
        context.open();
        f();
        context.close();
    }
    // One update of the modal's context, as the draw hook runs it.
    void frame() {
        in_context([&] { context.process_updates(); });
    }
    void add_tabs(int n) {
        in_context([&] {
            for (int i = 0; i < n; i++) {
                const std::string name = "Tab " + std::to_string(i);
                modal->add_tab(
                    name, "tab" + std::to_string(i),
                    [this, i](ContextId, Element* body) {
                        built.push_back(i);
                        context.create_element<xlateui::Label>(body, "page " + std::to_string(i), LabelStyle::Normal);
                    },
                    [this, i](TabCloseContext why) {
                        asked.push_back({i, why});
                        return allow_close;
                    },
                    [this, i](TabCloseContext why) {
                        closed.push_back({i, why});
                    });
            }
        });
    }
    void open() {
        in_context([&] { modal->open(); });
    }
    bool close() {
        bool result = false;
        in_context([&] { result = modal->close(); });
        return result;
    }
    void action(MenuAction a) {
        in_context([&] { modal->process_event({EventType::MenuAction, EventMenuAction{a}}); });
    }
    // A key pressed on the focused element of the UI's library context.
    void press(doc::input::KeyIdentifier k) {
        UiStateLock lock(ui_state_mutex());
        get_ui_state()->context->ProcessKeyDown(k, 0);
    }
    // The prompt bar as text: one entry per span, its labels joined by
    // spaces, after the frame that applies the queued texts.
    std::vector<std::string> prompts() {
        frame();
        std::vector<std::string> out;
        for (const Element* span : modal->get_prompt_bar()->get_children()) {
            std::string text;
            for (const Element* label : span->get_children()) {
                text += (text.empty() ? "" : " ") + label->get_base()->GetInnerRML();
            }
            out.push_back(text);
        }
        return out;
    }
    static std::string glyph(xlateinput::InputBinding binding) { return xlateinput::binding_display_name(binding); }
    std::vector<int> checked() const {
        std::vector<int> out;
        for (const Tab* t : modal->get_tab_set()->get_tabs()) {
            out.push_back(t->is_style_enabled("checked") ? 1 : 0);
        }
        return out;
    }

    TabbedModal* modal = nullptr;
    ContextId context;
    bool allow_close = true;
    std::vector<int> built;
    std::vector<std::pair<int, TabCloseContext>> asked;
    std::vector<std::pair<int, TabCloseContext>> closed;
};

TEST_F(ModalTest, TheTreeHasTheOverlayWindowHeaderBodyAndPromptBar) {
    ASSERT_NE(modal->get_prompt_bar(), nullptr);
    EXPECT_EQ(modal->get_type_name(), "TabbedModal");
    EXPECT_EQ(modal->get_events_enabled(), 0x400u);
    EXPECT_EQ(modal->get_display(), Display::None);
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(modal->get_parent(), context.get_root_element());
    const Element* overlay = modal->get_overlay();
    EXPECT_EQ(modal->get_children().front(), overlay);
    EXPECT_EQ(overlay->get_type_name(), "ModalOverlay");
    EXPECT_EQ(overlay->get_events_enabled(), 30u);
    ASSERT_EQ(overlay->get_children().size(), 2u);
    EXPECT_EQ(overlay->get_children()[1], modal->get_prompt_bar());
    const Element* window = modal->get_window();
    EXPECT_EQ(window->get_parent(), overlay->get_children()[0]);
    EXPECT_EQ(window->get_children(), (std::vector<Element*>{modal->get_header(), modal->get_body()}));
    EXPECT_EQ(window->get_navigation_container_type(), NavContainerType::Vertical);
    EXPECT_TRUE(window->get_navigation_wrap());
    EXPECT_EQ(modal->get_header()->get_properties().at(doc::PropertyId::PaddingLeft), doc::Property(8, doc::Unit::Dp));
    EXPECT_EQ(modal->get_tab_set(), nullptr);
    // The first tab makes the row in the header's left part.
    add_tabs(1);
    ASSERT_NE(modal->get_tab_set(), nullptr);
    EXPECT_EQ(modal->get_tab_set()->get_parent(), static_cast<Element*>(modal->get_header()->left));
    EXPECT_EQ(modal->get_header()->get_properties().at(doc::PropertyId::PaddingLeft), doc::Property(0, doc::Unit::Dp));
}

TEST_F(ModalTest, PromptsFollowTheActionOrderAndLeaveMenuKeysOut) {
    add_tabs(3);
    EXPECT_EQ(prompts(), (std::vector<std::string>{
                             "Back: " + glyph(key(SDL_SCANCODE_BACKSPACE)),
                             "Close: " + glyph(key(SDL_SCANCODE_ESCAPE)),
                             "Previous Tab: " + glyph(key(SDL_SCANCODE_Q)),
                             "Next Tab: " + glyph(key(SDL_SCANCODE_E)),
                         }));
    EXPECT_EQ(modal->get_prompt_device(),
              (Modal::PromptDevice{xlateinput::InputDevice::Keyboard, xlateinput::get_sp_keyboard_profile_index()}));
    const Element* glyph_label = modal->get_prompt_bar()->get_children()[0]->get_children()[1];
    EXPECT_EQ(glyph_label->get_properties().at(doc::PropertyId::FontFamily), doc::Property::String("promptfont"));
    // A page's Accept and Apply come first and last; an empty label or a
    // binding of only menu keys gives no prompt.
    const int32_t kb = xlateinput::get_sp_keyboard_profile_index();
    xlateinput::set_binding(kb, GameInput::TAB_LEFT_MENU, 0, key(SDL_SCANCODE_F16));
    in_context([&] {
        modal->set_menu_action_callback(
            MenuAction::Apply, [] {}, "Apply");
        modal->set_menu_action_callback(
            MenuAction::Accept, [] {}, "Accept");
        modal->set_menu_action_callback(
            MenuAction::Toggle, [] {}, "");
    });
    EXPECT_EQ(prompts(), (std::vector<std::string>{
                             "Accept: " + glyph(key(SDL_SCANCODE_RETURN)),
                             "Back: " + glyph(key(SDL_SCANCODE_BACKSPACE)),
                             "Next Tab: " + glyph(key(SDL_SCANCODE_E)),
                             "Apply: " + glyph(key(SDL_SCANCODE_F)),
                         }));
}

TEST_F(ModalTest, PromptsFollowTheDeviceAtTheNextUpdate) {
    open();
    EXPECT_EQ(prompts().at(1), "Close: " + glyph(key(SDL_SCANCODE_ESCAPE)));
    // Single-player mode with a controller last used: the controller profile.
    {
        UiStateLock lock(ui_state_mutex());
        get_ui_state()->controller_active = true;
    }
    frame();
    EXPECT_EQ(prompts().at(1), "Close: " + glyph(button(SDL_CONTROLLER_BUTTON_BACK)));
    // Outside single-player mode with nothing on player 0 the bar is empty.
    xlateinput::set_single_player_mode(false);
    frame();
    EXPECT_TRUE(prompts().empty());
    EXPECT_EQ(modal->get_prompt_device(), (Modal::PromptDevice{xlateinput::InputDevice::NoDevice, -1}));
    // The keyboard on player 0, then its profile changed without a change of
    // kind: both rebuild.
    const int32_t kb = xlateinput::get_sp_keyboard_profile_index();
    const int32_t other =
        xlateinput::add_profile("modal_test_keys", "Modal test keys", xlateinput::InputDevice::Keyboard, true);
    xlateinput::set_binding(other, GameInput::TOGGLE_MENU, 0, key(SDL_SCANCODE_X));
    xlateinput::start_player_assignment();
    xlateinput::assign_keyboard_player();
    xlateinput::finish_player_assignment();
    xlateinput::set_player_profile_index(0, kb, xlateinput::InputDevice::Keyboard);
    frame();
    EXPECT_EQ(prompts().at(1), "Close: " + glyph(key(SDL_SCANCODE_ESCAPE)));
    xlateinput::set_player_profile_index(0, other, xlateinput::InputDevice::Keyboard);
    frame();
    EXPECT_EQ(prompts(), std::vector<std::string>{"Close: " + glyph(key(SDL_SCANCODE_X))});
}

TEST_F(ModalTest, ContentIsBuiltAtTheNextUpdateAndReopeningAsksNothingAndRebuildsNothing) {
    add_tabs(3);
    open();
    EXPECT_TRUE(built.empty());
    EXPECT_TRUE(is_context_shown(context));
    EXPECT_EQ(modal->get_display(), Display::Block);
    frame();
    EXPECT_EQ(built, std::vector<int>{0});
    EXPECT_EQ(modal->get_shown_tab(), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(close());
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_EQ(asked, (std::vector<std::pair<int, TabCloseContext>>{{0, TabCloseContext::ModalClose}}));
    EXPECT_EQ(closed, asked);
    asked.clear();
    closed.clear();
    // The tab was closed with the modal: opening leaves nothing.
    open();
    frame();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(built, std::vector<int>{0});
}

// As the launcher's rows do: a tab chosen while the modal is closed, then
// the opening. Neither leaves the tab the modal last showed.
TEST_F(ModalTest, OpeningOnAnotherTabCallsNoCloseCallback) {
    add_tabs(3);
    open();
    frame();
    EXPECT_TRUE(close());
    asked.clear();
    closed.clear();
    in_context([&] { modal->set_selected_tab(std::string("tab2")); });
    open();
    frame();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(modal->get_selected_tab(), 2);
    EXPECT_EQ(built, (std::vector<int>{0, 2}));
    // Open, a switch asks the tab it leaves.
    action(MenuAction::TabLeft);
    EXPECT_EQ(asked, (std::vector<std::pair<int, TabCloseContext>>{{2, TabCloseContext::TabSwitch}}));
    EXPECT_EQ(closed, asked);
}

TEST_F(ModalTest, NextTabSwitchesAfterTheTabAgreesAndWrapsOnTheLastVisibleTab) {
    add_tabs(3);
    open();
    frame();
    press(doc::input::KI_F17);
    frame();
    EXPECT_EQ(modal->get_selected_tab(), 1);
    EXPECT_EQ(built, (std::vector<int>{0, 1}));
    EXPECT_EQ(asked, (std::vector<std::pair<int, TabCloseContext>>{{0, TabCloseContext::TabSwitch}}));
    EXPECT_EQ(modal->get_body()->get_children().size(), 1u);
    // The third hidden: Next Tab on the second wraps to the first.
    in_context([&] { modal->set_tab_visible("tab2", false); });
    press(doc::input::KI_F17);
    EXPECT_EQ(modal->get_selected_tab(), 0);
    EXPECT_EQ(checked(), (std::vector<int>{1, 0, 0}));
    // Previous Tab from the first goes round to the second.
    press(doc::input::KI_F16);
    EXPECT_EQ(modal->get_selected_tab(), 1);
    // With one visible tab it only focuses that tab.
    in_context([&] { modal->set_tab_visible("tab0", false); });
    asked.clear();
    action(MenuAction::TabRight);
    EXPECT_EQ(modal->get_selected_tab(), 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(modal->get_tab_set()->get_tabs()[1]->is_style_enabled("focus"));
}

TEST_F(ModalTest, ARefusingTabKeepsItsSelectionOnNextTabAndTheModalOpenOnEscape) {
    add_tabs(3);
    open();
    frame();
    allow_close = false;
    press(doc::input::KI_F17);
    frame();
    EXPECT_EQ(modal->get_selected_tab(), 0);
    EXPECT_EQ(modal->get_tab_set()->get_selected_index(), 0);
    EXPECT_EQ(checked(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(built, std::vector<int>{0});
    EXPECT_TRUE(closed.empty());
    int on_close_calls = 0;
    in_context([&] { modal->set_on_close_callback([&] { on_close_calls++; }); });
    press(doc::input::KI_ESCAPE);
    EXPECT_TRUE(modal->is_open());
    EXPECT_TRUE(is_context_shown(context));
    EXPECT_EQ(asked.back(), (std::pair<int, TabCloseContext>{0, TabCloseContext::ModalClose}));
    EXPECT_EQ(on_close_calls, 0);
    allow_close = true;
    press(doc::input::KI_ESCAPE);
    EXPECT_FALSE(modal->is_open());
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_EQ(on_close_calls, 1);
    EXPECT_EQ(closed, (std::vector<std::pair<int, TabCloseContext>>{{0, TabCloseContext::ModalClose}}));
}

TEST_F(ModalTest, TabsAreSelectedByIdAndUnknownIdsChangeNothing) {
    in_context([&] {
        modal->set_selected_tab(std::string("tab1"));
        modal->set_tab_visible("tab1", false);
    });
    add_tabs(3);
    open();
    in_context([&] {
        modal->set_selected_tab(std::string("tab2"));
        modal->set_selected_tab(std::string("nothing"));
    });
    EXPECT_EQ(modal->get_selected_tab(), 2);
    // Hiding the selected tab selects the next visible one.
    in_context([&] { modal->set_tab_visible("tab2", false); });
    EXPECT_EQ(modal->get_selected_tab(), 0);
    in_context([&] { modal->set_selected_tab(1); });
    EXPECT_EQ(modal->get_selected_tab(), 1);
    frame();
    EXPECT_EQ(built, std::vector<int>{1});
}

TEST_F(ModalTest, ATabWithoutABuilderShowsAnEmptyBodyAndBackFocusesTheRow) {
    in_context([&] {
        modal->add_tab("Empty", "empty", nullptr, nullptr, nullptr);
        modal->add_tab("Other", "other", nullptr, nullptr, nullptr);
    });
    open();
    frame();
    EXPECT_EQ(modal->get_shown_tab(), 0);
    EXPECT_TRUE(modal->get_body()->get_children().empty());
    // Empty closing callbacks allow.
    action(MenuAction::TabRight);
    EXPECT_EQ(modal->get_selected_tab(), 1);
    EXPECT_TRUE(close());
    // A MenuAction without an entry is ignored; Back focuses the row's tab.
    action(MenuAction::Apply);
    open();
    action(MenuAction::Back);
    EXPECT_TRUE(modal->get_tab_set()->get_tabs()[1]->is_style_enabled("focus"));
}

TEST_F(ModalTest, APlainModalClosesOnToggleAndRunsItsCallback) {
    Modal* plain = nullptr;
    const ContextId own = create_context();
    {
        UiStateLock lock(ui_state_mutex());
        own.open();
        plain = own.create_element<Modal>(own.get_root_element(), own, ModalType::Settings);
        own.close();
    }
    int closes = 0;
    UiStateLock lock(ui_state_mutex());
    own.open();
    EXPECT_EQ(plain->get_type_name(), "Modal");
    plain->set_on_close_callback([&] { closes++; });
    plain->open();
    plain->process_event({EventType::MenuAction, EventMenuAction{MenuAction::Toggle}});
    EXPECT_FALSE(plain->is_open());
    EXPECT_EQ(closes, 1);
    // Closing a closed modal hides nothing and still tells the callback.
    EXPECT_TRUE(plain->close());
    EXPECT_EQ(closes, 2);
    own.close();
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace xlateui::test
