// The controls page: the single-player mapping view and its device switch,
// the players view's card rows, the moves between the views, the rows'
// icons, clears and resets, unnamed bindings, the end of a binding scan and
// render requests folded into one render.
#include <string>
#include <vector>

#include "settings_support.h"
#include "xlateui/binding_button.h"
#include "xlateui/button.h"
#include "xlateui/controls_page.h"
#include "xlateui/icon_button.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_defaults.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_scan.h"
#include "xlateui/label.h"
#include "xlateui/player_card.h"
#include "xlateui/toggle.h"

namespace xlateui::test {
namespace {

using doc::PropertyId;
using xlateinput::GameInput;
using xlateinput::InputBinding;
using xlateinput::InputDevice;
using xlateinput::InputType;

// Profiles, players, the mode and a running scan are held by xlateinput and not by the page, so
// the fixture sets them up and clears them around each test. The mode is chosen by single_player()
// or multiplayer(), one of which every test calls to get its page.
class ControlsPageTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        xlateinput::set_up_default_profiles();
    }
    void TearDown() override {
        // A test that stops at a failed assertion may leave a scan running; it is ended before the
        // base tears down.
        xlateinput::cancel_scanning_input();
        SettingsTest::TearDown();
        xlateinput::reset_players();
    }
    // The mode is set before the page is created, as the page's first look depends on it. The same
    // goes for the mode and the player limits in multiplayer().
    ConfigPageControls* single_player() {
        xlateinput::set_single_player_mode(true);
        return page();
    }
    ConfigPageControls* multiplayer(uint64_t max_players) {
        xlateinput::set_single_player_mode(false);
        xlateinput::set_player_count_limits(1, max_players);
        return page();
    }
    // Each call adds a new page under the root and runs one frame, so the tests start from a page
    // that has been through a frame. A test that wants another page destroys the first through the
    // context.
    ConfigPageControls* page() {
        ConfigPageControls* p = context.create_element<ConfigPageControls>(context.get_root_element());
        frame();
        return p;
    }
    // Players can be added only between start and finish here. Call it before multiplayer(), so
    // that the cards are built with the players already assigned.
    static void keyboard_players(int count) {
        xlateinput::start_player_assignment();
        for (int i = 0; i < count; i++) {
            xlateinput::assign_keyboard_player();
        }
        xlateinput::finish_player_assignment();
    }
    // Reads the value set on the element itself. An unset or non-numeric margin gives -1, which
    // cannot be mistaken for the 0 that some tests expect.
    static float margin(const Element* e, PropertyId id) {
        const doc::Property* p = e->get_base()->GetLocalProperty(id);
        return p != nullptr ? p->GetFloat().value_or(-1.0f) : -1.0f;
    }
    // Searches the page's current rows and gives null when none has this input. The callers pass
    // inputs that the page shows and use the result unchecked.
    static GameInputRow* row_of(const ConfigPageControls* p, GameInput input) {
        for (GameInputRow* row : p->get_rows()) {
            if (row->get_input() == input) {
                return row;
            }
        }
        return nullptr;
    }
    // The texts of the row's two binding buttons, in slot order, to be compared with names().
    static std::vector<std::string> shown(const GameInputRow* row) {
        return {row->get_binding_buttons()[0]->get_binding(), row->get_binding_buttons()[1]->get_binding()};
    }
    // A default list may hold fewer than two; the rest is empty.
    static std::vector<std::string> names(const std::vector<InputBinding>& bindings) {
        std::vector<std::string> texts;
        for (std::size_t slot = 0; slot < 2; slot++) {
            // A list with one binding gives its name followed by the name of an empty binding, so
            // the result has two entries like shown().
            texts.push_back(xlateinput::binding_display_name(slot < bindings.size() ? bindings[slot] : InputBinding{}));
        }
        return texts;
    }
    doc::Element* focused() const { return context.get_rml_document()->GetContext()->GetFocusElement(); }
    // Sends the update event by hand and then runs a frame. View changes, requested renders and
    // the end of a scan are checked after this call, not right after the action that caused them.
    void update(ConfigPageControls* p) {
        p->process_event({EventType::Update, std::monostate{}});
        frame();
    }
};

TEST_F(ControlsPageTest, SinglePlayerShowsTheMappingsAndTheSwitchPicksTheKeyboardProfile) {
    ConfigPageControls* p = single_player();
    EXPECT_EQ(p->header->get_display(), Display::None);
    EXPECT_TRUE(p->is_mapping_view());
    ASSERT_NE(p->get_device_toggle(), nullptr);
    EXPECT_FALSE(p->get_device_toggle()->is_checked());
    // With the switch off, the page edits the controller profile.
    EXPECT_EQ(p->get_profile_index(), xlateinput::get_sp_controller_profile_index());
    EXPECT_EQ(p->get_rows().size(), xlateinput::kGameInputCount);
    ASSERT_EQ(p->get_row_wrappers().size(), 2u);
    GameInputRowsWrapper* game = p->get_row_wrappers()[0];
    GameInputRowsWrapper* menu = p->get_row_wrappers()[1];
    EXPECT_TRUE(menu->is_menu_inputs());
    // The outer margins belong to the group at each end: 8 above the first, 8 below the last, and
    // 0 below the game rows while the menu rows follow them.
    EXPECT_EQ(margin(game, PropertyId::MarginTop), 8.0f);
    EXPECT_EQ(margin(game, PropertyId::MarginBottom), 0.0f);
    EXPECT_EQ(margin(menu, PropertyId::MarginBottom), 8.0f);
    EXPECT_EQ(shown(row_of(p, GameInput::A)),
              names(xlateinput::get_default_mapping(InputDevice::Controller, GameInput::A)));

    p->get_device_toggle()->get_base()->Click();
    frame();
    EXPECT_TRUE(p->shows_keyboard());
    EXPECT_EQ(p->get_profile_index(), xlateinput::get_sp_keyboard_profile_index());
    EXPECT_EQ(menu->get_display(), Display::None);
    EXPECT_EQ(margin(game, PropertyId::MarginTop), 8.0f);
    // With the menu rows hidden the game rows are the last group too, so their bottom margin goes
    // from 0 to 8.
    EXPECT_EQ(margin(game, PropertyId::MarginBottom), 8.0f);
    EXPECT_EQ(shown(row_of(p, GameInput::A)),
              names(xlateinput::get_default_mapping(InputDevice::Keyboard, GameInput::A)));
}

TEST_F(ControlsPageTest, ThePlayersViewLaysCardsOutInRowsOfFourWithFillersUnderAShortLastRow) {
    // Three players make a single short row and get no fillers; six make a full row and then two
    // cards with two fillers, which keep those cards as wide as the ones above.
    const struct {
        uint64_t players;
        std::vector<std::vector<std::string>> rows; // "card" or "filler" per place
    } cases[] = {
        {3, {{"card", "card", "card"}}},
        {4, {{"card", "card", "card", "card"}}},
        {6, {{"card", "card", "card", "card"}, {"card", "card", "filler", "filler"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.players);
        ConfigPageControls* p = multiplayer(c.players);
        EXPECT_FALSE(p->is_mapping_view());
        EXPECT_EQ(p->footer->get_display(), Display::None);
        EXPECT_EQ(p->get_player_cards().size(), c.players);
        std::vector<std::vector<std::string>> rows;
        // The layout is read back from the element tree: each child of the left side is a row, and
        // whatever in it is not a PlayerCard counts as a filler.
        for (const Element* row : p->body->left->get_children()) {
            rows.emplace_back();
            for (const Element* place : row->get_children()) {
                rows.back().push_back(place->get_type_name() == "PlayerCard" ? "card" : "filler");
            }
        }
        EXPECT_EQ(rows, c.rows);
        // The last row has no margin below it, whether it is full or not.
        EXPECT_EQ(margin(p->body->left->get_children().back(), PropertyId::MarginBottom), 0.0f);
        // The page goes before the next case builds its own. The live page must then be null,
        // because requests made without a page pointer go through it.
        context.destroy_element(p);
        EXPECT_EQ(get_controls_page(), nullptr);
    }
}

TEST_F(ControlsPageTest, EditProfileOpensTheMappingsOnlyForACardWithADeviceAndGoBackReturnsToIt) {
    keyboard_players(1);
    ConfigPageControls* p = multiplayer(4);
    // There is a card for each place up to the limit, not for each assigned player: one player is
    // assigned and four cards appear.
    ASSERT_EQ(p->get_player_cards().size(), 4u);
    // The second card has no device: nothing happens.
    p->get_player_cards()[1]->on_edit_profile(1);
    update(p);
    EXPECT_FALSE(p->is_mapping_view());

    p->get_player_cards()[0]->get_edit_profile_button()->get_base()->Click();
    update(p);
    ASSERT_TRUE(p->is_mapping_view());
    // The player was assigned with the keyboard, so the page opens that player's keyboard profile
    // and not the controller one.
    EXPECT_EQ(p->get_profile_index(), xlateinput::get_player_profile_index(0, InputDevice::Keyboard));
    EXPECT_EQ(p->get_editing_label()->get_base()->GetInnerRML(),
              "Editing: " + xlateinput::get_profile_name(p->get_profile_index()));
    // Go back takes the place of the button that assigns players while the mappings are shown.
    EXPECT_EQ(p->get_go_back_button()->get_display(), Display::Flex);
    EXPECT_EQ(p->get_assign_players_button()->get_display(), Display::None);
    ASSERT_FALSE(p->get_rows().empty());
    // Focus moves to the first button of the first row, so someone without a mouse can go on from
    // there.
    EXPECT_EQ(focused(), p->get_rows().front()->get_binding_buttons().front()->get_base());
    // The device is settled by the player's card, so there is no switch between devices as in
    // single player.
    EXPECT_EQ(p->get_device_toggle(), nullptr);

    p->get_go_back_button()->get_base()->Click();
    update(p);
    EXPECT_FALSE(p->is_mapping_view());
    EXPECT_EQ(p->get_editing_label()->get_display(), Display::None);
    // Focus is checked one frame later than the view, and it must be back on the card the mappings
    // were opened from.
    frame();
    EXPECT_EQ(focused(), p->get_player_cards()[0]->get_edit_profile_button()->get_base());
}

TEST_F(ControlsPageTest, OnlyTheMenusToggleAndAcceptCarryTheResetIcon) {
    ConfigPageControls* p = single_player();
    for (const GameInputRow* row : p->get_rows()) {
        SCOPED_TRACE(xlateinput::get_game_input_key(row->get_input()));
        // These two rows offer a reset where the others offer a clear. The button's style tells
        // the two apart: Warning for reset, Danger for clear.
        const bool reset = row->get_input() == GameInput::TOGGLE_MENU || row->get_input() == GameInput::ACCEPT_MENU;
        const auto* icon = dynamic_cast<const IconButton*>(row->get_action_button());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->get_style(), reset ? ButtonStyle::Warning : ButtonStyle::Danger);
    }
}

TEST_F(ControlsPageTest, ClearingBlanksBothButtonsAndResettingBringsBackTheShownKindsDefaults) {
    ConfigPageControls* p = single_player();
    const struct { GameInput input; } cases[] = {{GameInput::TOGGLE_MENU}, {GameInput::ACCEPT_MENU}};
    GameInputRow* a = row_of(p, GameInput::A);
    // A click on a row's button takes effect at once, so the texts are read without an update.
    a->get_action_button()->get_base()->Click();
    EXPECT_EQ(shown(a), (std::vector<std::string>{"", ""}));
    // The stored binding is checked as well as the text, since blank buttons alone would not prove
    // that the profile changed.
    EXPECT_EQ(xlateinput::get_binding(p->get_profile_index(), GameInput::A, 0), InputBinding{});
    for (const auto& c : cases) {
        SCOPED_TRACE(xlateinput::get_game_input_key(c.input));
        // These rows cannot be cleared from the page.
        xlateinput::clear_input_bindings(p->get_profile_index(), c.input);
        // The bindings were cleared behind the page's back, so it has to be asked to render before
        // its buttons show that.
        p->request_render();
        update(p);
        GameInputRow* row = row_of(p, c.input);
        ASSERT_EQ(shown(row), (std::vector<std::string>{"", ""}));
        row->get_action_button()->get_base()->Click();
        // The device switch has not been touched, so the controller's defaults are the ones to
        // come back.
        EXPECT_EQ(shown(row), names(xlateinput::get_default_mapping(InputDevice::Controller, c.input)));
    }
}

// Here the page's reset leaves every row blank, unlike the reset of a single row above, which
// brings back that input's defaults.
TEST_F(ControlsPageTest, ResetToDefaultsOnAMultiplayerKeyboardProfileClearsEveryBinding) {
    keyboard_players(1);
    ConfigPageControls* p = multiplayer(4);
    p->get_player_cards()[0]->on_edit_profile(0);
    update(p);
    ASSERT_TRUE(p->is_mapping_view());
    p->get_reset_button()->get_base()->Click();
    for (const GameInputRow* row : p->get_rows()) {
        SCOPED_TRACE(xlateinput::get_game_input_key(row->get_input()));
        EXPECT_EQ(shown(row), (std::vector<std::string>{"", ""}));
    }
}

TEST_F(ControlsPageTest, ABindingWithoutANameShowsTheQuestionIcon) {
    // Type 7 is cast in to get a binding that has no display name. It is stored in slot 1 before
    // the page is built, so the second button shows it from the first render.
    xlateinput::set_binding(xlateinput::get_sp_controller_profile_index(), GameInput::B, 1,
                            InputBinding{static_cast<InputType>(7), 3});
    ConfigPageControls* p = single_player();
    const BindingButton* button = row_of(p, GameInput::B)->get_binding_buttons()[1];
    EXPECT_EQ(button->get_binding(), "UNKNOWN");
    EXPECT_EQ(button->get_question_icon()->get_display(), Display::Block);
}

TEST_F(ControlsPageTest, AnEndedScanShowsTheNewBindingAndEndsEveryRecordingLook) {
    ConfigPageControls* p = single_player();
    BindingButton* button = row_of(p, GameInput::START)->get_binding_buttons()[0];
    button->get_base()->Click();
    ASSERT_TRUE(xlateinput::is_scanning_input());
    EXPECT_TRUE(button->is_recording());
    // An update in the middle of a scan must not end the recording look; only the end of the scan
    // does.
    update(p);
    EXPECT_TRUE(button->is_recording());

    const InputBinding pressed{InputType::ControllerButton, 9};
    // Ends the scan with a binding, as a button press would. The page takes it up on the next
    // update, which is why the text is checked after that.
    xlateinput::finish_scanning_input(pressed);
    update(p);
    EXPECT_EQ(button->get_binding(), xlateinput::binding_display_name(pressed));
    // Goes over all rows, not just the one clicked, so a recording look left on any other button
    // is found too.
    for (const GameInputRow* row : p->get_rows()) {
        for (const BindingButton* b : row->get_binding_buttons()) {
            EXPECT_FALSE(b->is_recording());
        }
    }
}

TEST_F(ControlsPageTest, TwoRenderRequestsBeforeAnUpdateRenderOnceInTheFinalState) {
    keyboard_players(1);
    ConfigPageControls* p = multiplayer(4);
    p->get_player_cards()[0]->on_edit_profile(0);
    p->request_render();
    update(p);
    // The generation follows the requests and not the renders: opening the profile and asking for
    // a render bring it to 2 with one update, and the two requests further down bring it to 4 with
    // one more.
    EXPECT_EQ(p->get_rendered_generation(), 2);
    EXPECT_TRUE(p->is_mapping_view());
    // Holds the row pointers, so the comparisons below ask whether these are the very same
    // elements and not merely equal ones.
    const std::vector<GameInputRow*> rows = p->get_rows();
    update(p);
    EXPECT_EQ(p->get_rows(), rows);

    // From another thread, through the live page.
    request_controls_page_render();
    request_controls_page_render();
    update(p);
    EXPECT_EQ(p->get_rendered_generation(), 4);
    // A render keeps the rows it built; so do Go back and Edit Profile.
    EXPECT_EQ(p->get_rows(), rows);
    p->get_go_back_button()->get_base()->Click();
    update(p);
    ASSERT_FALSE(p->is_mapping_view());
    ASSERT_FALSE(p->get_player_cards().empty());
    // The card is fetched again after Go back instead of being kept from before the views changed.
    p->get_player_cards()[0]->on_edit_profile(0);
    update(p);
    EXPECT_TRUE(p->is_mapping_view());
    EXPECT_EQ(p->get_rows(), rows);
}

TEST_F(ControlsPageTest, HoveringOrFocusingARowShowsItsDescription) {
    ConfigPageControls* p = single_player();
    GameInputRow* toggle = row_of(p, GameInput::TOGGLE_MENU);
    const std::string& text = xlateinput::get_game_input_description(GameInput::TOGGLE_MENU);
    ASSERT_FALSE(text.empty());
    // The hover event is sent straight to the row, so no pointer position is involved.
    toggle->process_event({EventType::Hover, EventHover{true}});
    frame();
    EXPECT_EQ(p->get_description()->get_base()->GetInnerRML(), text);
    EXPECT_TRUE(toggle->is_style_enabled("cont_opt_active"));

    GameInputRow* back = row_of(p, GameInput::BACK_MENU);
    // Focus goes to a button inside the row, yet it is the row that must light up and supply the
    // description, replacing the one the hover had put there.
    back->get_binding_buttons()[1]->focus();
    frame();
    EXPECT_EQ(p->get_description()->get_base()->GetInnerRML(),
              xlateinput::get_game_input_description(GameInput::BACK_MENU));
    EXPECT_TRUE(back->is_style_enabled("cont_opt_active"));
}

} // namespace
} // namespace xlateui::test
