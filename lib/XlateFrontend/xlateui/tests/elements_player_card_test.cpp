// PlayerCard: the player numbers, the full card's profile list and its
// disabled controls without a device, and the compact card following the
// assignment in progress under the manual clock: the spinner, the pop after
// a press, the pill that adds a keyboard player and the one scroll into
// view when a card becomes the next to assign.
#include <chrono>
#include <string>
#include <vector>

#include "core_support.h"
#include "testsupport/manual_clock.h"
#include "xlateui/button.h"
#include "xlateui/input_events.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/label.h"
#include "xlateui/pill_button.h"
#include "xlateui/player_card.h"
#include "xlateui/select.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;
using doc::Property;
using doc::PropertyId;

// Runs PlayerCard against the global input state of xlateinput and a document context that stays
// open through each test body. A test first assigns players or starts an assignment, then creates
// cards under the root, and drives them either through the context's update queue or by calling
// update() directly. Results are read back as local properties, transforms and children, and
// callbacks are captured in locals. Because the player tables live outside the fixture, setup
// fixes the mode and limits and teardown clears the players. Animated values depend on the manual
// clock, so a test sets the time before the update it checks.
class PlayerCardTest : public CoreTest {
protected:
    // The theme and default profiles are in place before a test can create a card, since cards
    // read both. The limit of four players covers the highest index used here, 3. The context is
    // opened last and left open, as elements are created and updated from the test body.
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        xlateinput::set_up_default_profiles();
        xlateinput::set_single_player_mode(false);
        xlateinput::set_player_count_limits(1, 4);
        context = shown_context();
        context.open();
        root = context.get_root_element();
    }
    // The players belong to global state, not to the context, so they are cleared explicitly;
    // otherwise the next test would start with the keyboard already taken.
    void TearDown() override {
        context.close();
        xlateinput::reset_players();
        CoreTest::TearDown();
    }
    // The card is created under root and the returned pointer is borrowed: tests keep it but do
    // not delete it.
    PlayerCard* card(int player, bool compact) { return context.create_element<PlayerCard>(root, player, compact); }
    // Keyboard players into the active table.
    static void keyboard_players(int count) {
        xlateinput::start_player_assignment();
        for (int i = 0; i < count; i++) {
            xlateinput::assign_keyboard_player();
        }
        // Finishing is what moves the players into the active table. While an assignment runs,
        // compact cards follow the table in progress instead.
        xlateinput::finish_player_assignment();
    }
    // Reads what was set on the element itself, not an inherited or style sheet value. A missing
    // property becomes a default Property, so a comparison fails instead of dereferencing null.
    static Property local(const Element& e, PropertyId id) {
        const Property* p = e.get_base()->GetLocalProperty(id);
        return p ? *p : Property();
    }
    // A negative alpha keeps the theme's own; a value from 0 to 255 replaces it, as 51 does for
    // the next card's background.
    static Property theme_colour(ThemeColor c, int alpha = -1) {
        const Color t = theme::get_theme_color(c);
        return Property::Colour({t.r, t.g, t.b, static_cast<uint8_t>(alpha < 0 ? t.a : alpha)});
    }
    // The first value of the icon's transform primitive of that type; -1
    // when it has none.
    static float transform_value(const Element& e, doc::TransformType type) {
        if (const doc::TransformPtr t = e.get_transform()) {
            for (const doc::TransformPrimitive& p : t->primitives) {
                if (p.type == type) {
                    return p.values[0];
                }
            }
        }
        // Distinct from the 0 degrees expected of an icon at rest, so a transform that was never
        // written cannot pass for one reset to zero.
        return -1;
    }
    static std::string text_of(const Element& e) { return e.get_base()->GetInnerRML(); }

    // Time stands still until a test sets or advances it, which lets scale, alpha and rotation be
    // compared with fixed numbers.
    xlate::test::ManualClock clock;
    ContextId context;
    Element* root = nullptr;
};

TEST_F(PlayerCardTest, BothSizesShowTheZeroBasedIndexPlusOne) {
    PlayerCard* full = card(0, false);
    PlayerCard* compact = card(0, true);
    context.process_updates();
    // The full card holds its player label as a direct first child, while the compact card holds
    // the corner label as the first child of its box. Index 0 reads "Player 1" in one and "P1" in
    // the other.
    EXPECT_EQ(text_of(*full->get_children().front()), "Player 1");
    const Element* corner = compact->get_box()->get_children().front();
    EXPECT_EQ(text_of(*corner), "P1");
    EXPECT_EQ(local(*corner, PropertyId::Color), theme_colour(ThemeColor::TextDim));
    EXPECT_EQ(full->get_type_name(), "PlayerCard");
    EXPECT_EQ(local(*full->get_box(), PropertyId::Width).GetFloat(), 256.0f);
    EXPECT_EQ(local(*compact->get_box(), PropertyId::Width).GetFloat(), 128.0f);
    EXPECT_EQ(local(*compact->get_device_icon(), PropertyId::Width).GetFloat(), 64.0f);
}

TEST_F(PlayerCardTest, AFullCardListsOwnThenSinglePlayerThenEveryProfileOfTheKindKeepingDuplicates) {
    // A controls file may list a player's own keyboard profile among the
    // custom ones: it is then offered twice.
    const int32_t own = xlateinput::add_profile(xlateinput::player_keyboard_profile_key(1), "Mine", //
                                                xlateinput::InputDevice::Keyboard, true);
    // With this second custom profile the list has at least four entries: own, single-player, own
    // again and this one.
    const int32_t other = xlateinput::add_profile("card_test_other", "Other", xlateinput::InputDevice::Keyboard, true);
    // Two players are needed so that index 1, the card under test, has a keyboard.
    keyboard_players(2);
    ASSERT_EQ(xlateinput::get_player_profile_index(1, xlateinput::InputDevice::Keyboard), own);

    PlayerCard* c = card(1, false);
    std::vector<int> chosen;
    // Packs both callback arguments into one number: player 1 with profile 7 would be recorded as
    // 1007.
    c->on_profile_selected = [&](int player, int profile) { chosen.push_back(player * 1000 + profile); };
    const Select* select = c->get_profile_select();
    ASSERT_NE(select, nullptr);
    std::vector<std::string> values;
    for (const SelectOption& option : select->get_options()) {
        values.push_back(option.value);
        EXPECT_EQ(option.data, 2);
        // An option's value is the profile index written in decimal, so it converts back to look
        // up the name.
        EXPECT_EQ(option.text, xlateinput::get_profile_name(std::stoi(option.value)));
    }
    // Stops here if entries are missing, because the reads of values[0] and values[1] and the
    // iterator begin() + 2 below need them.
    ASSERT_GE(values.size(), 4u);
    EXPECT_EQ(values[0], std::to_string(own));
    EXPECT_EQ(values[1], std::to_string(xlateinput::get_sp_keyboard_profile_index()));
    std::vector<std::string> custom;
    // Everything after the first two entries must equal the complete custom list in its own order,
    // so a dropped duplicate or a sorted list would fail.
    for (const int32_t p : xlateinput::get_custom_profiles(xlateinput::InputDevice::Keyboard)) {
        custom.push_back(std::to_string(p));
    }
    EXPECT_EQ(std::vector<std::string>(values.begin() + 2, values.end()), custom);
    EXPECT_EQ(std::count(values.begin(), values.end(), std::to_string(own)), 2);
    // The current profile is the one chosen, at its last place.
    EXPECT_EQ(select->get_initial_value(), std::to_string(own));
    // Entries are marked by value, so the first of the two equal entries is active as well as the
    // later one.
    EXPECT_TRUE(select->get_option_elements()[0]->is_active());
    EXPECT_EQ(c->get_icon_state(), PlayerIconState::Keyboard);
    EXPECT_TRUE(c->get_edit_profile_button()->is_enabled());

    Element* select_element = c->get_profile_select();
    // A Text event carrying an option's value stands for the user's choice. The card turns it back
    // into a profile index and adds its own player number, hence 1000 + other.
    select_element->process_event({EventType::Text, EventText{std::to_string(other)}});
    EXPECT_EQ(chosen, (std::vector<int>{1000 + other}));
}

TEST_F(PlayerCardTest, AFullCardWithoutADeviceHasNoIconAndDisabledControlsAndMakesNoProfile) {
    // The single keyboard goes to index 0. Card 3 is left without a device, and card 0 serves as
    // the working counterpart at the end.
    keyboard_players(1);
    // Both figures are taken before the card exists, so the same checks afterwards show that
    // building it added no profile.
    const int32_t before = xlateinput::find_player_keyboard_profile(3);
    const int32_t count = xlateinput::input_profiles().profile_count();
    PlayerCard* c = card(3, false);
    int edits = 0;
    // Adds the player index, so one unwanted call for player 3 would leave 3 instead of 0.
    c->on_edit_profile = [&](int player) { edits += player; };
    EXPECT_EQ(before, -1);
    // Cards run on the present thread, where no profile is made: the one the
    // player lacks is listed by its name, and choosing it changes nothing.
    EXPECT_EQ(xlateinput::find_player_keyboard_profile(3), -1);
    EXPECT_EQ(xlateinput::input_profiles().profile_count(), count);
    const std::vector<SelectOption>& options = c->get_profile_select()->get_options();
    ASSERT_GE(options.size(), 2u);
    // The name counts from one as the labels do: index 3 is listed as Player 4.
    EXPECT_EQ(options[0].text, "Keyboard (Player 4)");
    EXPECT_EQ(options[1].value, std::to_string(xlateinput::get_sp_keyboard_profile_index()));
    EXPECT_EQ(c->get_icon_state(), PlayerIconState::None);
    EXPECT_EQ(c->get_device_icon()->get_display(), Display::None);
    EXPECT_FALSE(c->get_profile_select()->is_enabled());
    EXPECT_FALSE(c->get_edit_profile_button()->is_enabled());
    // No entry is chosen: the player has no current profile.
    EXPECT_EQ(c->get_profile_select()->get_selected_index(), -1);
    // The event goes straight to the button, past any hit testing or focus rule, so it is the
    // disabled state itself that must hold the callback back.
    c->get_edit_profile_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_EQ(edits, 0);
    std::vector<int> chosen;
    c->on_profile_selected = [&](int player, int profile) { chosen.push_back(player * 1000 + profile); };
    // Same for the select: the chosen value is a listed one, yet without a device no selection is
    // reported.
    c->get_profile_select()->process_event({EventType::Text, EventText{options[0].value}});
    EXPECT_TRUE(chosen.empty());

    PlayerCard* usable = card(0, false);
    // The 10 makes a call for player 0 visible; adding the bare index would leave edits at 0
    // whether or not the callback ran.
    usable->on_edit_profile = [&](int player) { edits += player + 10; };
    usable->get_edit_profile_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_EQ(edits, 10);
}

TEST_F(PlayerCardTest, ARequestedFocusMovesToEditProfileAndItsFirstScrollIsInstant) {
    keyboard_players(1);
    // A list 100 px high with a 400 px spacer ahead of the card puts the card below the visible
    // part, so bringing it into view must change the scroll offset.
    Element* list = context.create_element<Element>(root, 0u, std::string("div"), false);
    list->set_height(100, Unit::Px);
    list->set_overflow_y(Overflow::Auto);
    Element* spacer = context.create_element<Element>(list, 0u, std::string("div"), false);
    spacer->set_height(400, Unit::Px);
    auto* c = context.create_element<PlayerCard>(list, 0, false);
    context.process_updates();
    // Positions have to exist before the focus request is handled, as scrolling into view is
    // computed from them.
    layout();
    // The flag alone does nothing until an update runs, so the card is queued by hand. That update
    // clears the flag and passes the focus to the edit button.
    c->focus_requested = true;
    c->queue_update();
    context.process_updates();
    EXPECT_FALSE(c->focus_requested);
    EXPECT_EQ(context.get_focused_element(), c->get_edit_profile_button());

    // The focus reported to the card: at once after the request, then
    // smoothly.
    list->get_base()->SetScrollTop(0);
    c->process_event({EventType::Focus, EventFocus{true}});
    // An instant scroll leaves no animation running, and the offset has already changed.
    EXPECT_FALSE(library.IsScrolling());
    EXPECT_GT(list->get_scroll_top(), 0);
    // Back to the top, so the second focus has the same distance to cover. The clock does not
    // move, so a smooth scroll is under way while the offset still reads 0.
    list->get_base()->SetScrollTop(0);
    c->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(library.IsScrolling());
    EXPECT_EQ(list->get_scroll_top(), 0);
}

TEST_F(PlayerCardTest, TheCompactCardPopsAfterAPressAndSettlesAtAQuarterSecond) {
    // A start other than zero keeps the time since the press apart from the time since the clock's
    // start.
    clock.set_since_start(5s);
    xlateinput::start_player_assignment();
    PlayerCard* c = card(0, true);
    xlateinput::assign_keyboard_player();
    // The rows fit a linear decay over 250 ms. With r = 1 - t/250, scale is 1 + 0.15r and alpha is
    // 200 + 55r: at 100 ms r is 0.6, giving 1.09 and 233; at 50 ms it is 0.8, giving 1.12 and 244.
    // From 250 ms on both rest at 1.0 and 200, as they also do at 0 ms.
    const struct {
        std::chrono::milliseconds since_press;
        float scale;
        int alpha;
    } rows[] = {
        {0ms, 1.0f, 200}, // the press's own tick
        {100ms, 1.09f, 233}, {50ms, 1.12f, 244}, {250ms, 1.0f, 200}, {900ms, 1.0f, 200},
    };
    for (const auto& row : rows) {
        // The rows step back from 100 ms to 50 ms, so each result must follow from the time since
        // the press and not from earlier updates.
        clock.set_since_start(5s + row.since_press);
        c->update();
        const Svg* icon = c->get_device_icon();
        EXPECT_NEAR(transform_value(*icon, doc::TransformType::Scale2D), row.scale, 1e-5) << row.since_press.count();
        EXPECT_EQ(local(*icon, PropertyId::ImageColor), theme_colour(ThemeColor::Text, row.alpha))
            << row.since_press.count();
        EXPECT_EQ(local(*c->get_box(), PropertyId::BackgroundColor), theme_colour(ThemeColor::PrimaryA20));
        EXPECT_EQ(c->get_icon_state(), PlayerIconState::Keyboard);
    }
}

TEST_F(PlayerCardTest, TheNextCardSpinsHalfATurnPerSecondAndTheOthersWait) {
    xlateinput::start_player_assignment();
    PlayerCard* next = card(0, true);
    PlayerCard* waiting = card(1, true);
    // At 180 degrees per second, 1.5 seconds give the 270 degrees expected below.
    clock.set_since_start(1500ms);
    next->update();
    waiting->update();
    EXPECT_EQ(next->get_icon_state(), PlayerIconState::Next);
    EXPECT_NEAR(transform_value(*next->get_device_icon(), doc::TransformType::Rotate2D), 270.0f, 1e-3);
    EXPECT_NEAR(transform_value(*next->get_device_icon(), doc::TransformType::Scale2D), 1.1f, 1e-6);
    EXPECT_EQ(local(*next->get_box(), PropertyId::BackgroundColor), theme_colour(ThemeColor::PrimaryL, 51));
    EXPECT_EQ(local(*next->get_device_icon(), PropertyId::ImageColor), theme_colour(ThemeColor::PrimaryL));
    EXPECT_EQ(next->get_device_icon()->get_base()->GetAttribute("src", ""), "icons/RecordSpinner.svg");

    EXPECT_EQ(waiting->get_icon_state(), PlayerIconState::Waiting);
    EXPECT_EQ(waiting->get_device_icon()->get_base()->GetAttribute("src", ""), "icons/RecordBorder.svg");
    // Expects a rotation of 0 that was really written; with no rotation at all the helper would
    // return -1.
    EXPECT_EQ(transform_value(*waiting->get_device_icon(), doc::TransformType::Rotate2D), 0.0f);
    EXPECT_EQ(local(*waiting->get_box(), PropertyId::BackgroundColor), theme_colour(ThemeColor::Transparent));
    EXPECT_EQ(local(*waiting->get_device_icon(), PropertyId::ImageColor), theme_colour(ThemeColor::TextDim));

    // Once the assignment ends the compact card reads the active table.
    xlateinput::assign_keyboard_player();
    xlateinput::finish_player_assignment();
    next->update();
    waiting->update();
    EXPECT_EQ(next->get_icon_state(), PlayerIconState::Keyboard);
    EXPECT_EQ(next->get_device_icon()->get_base()->GetAttribute("src", ""), "icons/Keyboard.svg");
    // The same icon element was turned to 270 degrees earlier, so leaving the spinner state has to
    // write the angle back to 0.
    EXPECT_EQ(transform_value(*next->get_device_icon(), doc::TransformType::Rotate2D), 0.0f);
    // Player 1 received no device, so the card keeps waiting even with the assignment over.
    EXPECT_EQ(waiting->get_icon_state(), PlayerIconState::Waiting);
}

TEST_F(PlayerCardTest, ThePillShowsOnTheNextCardOnceTheKeyboardIsTakenAndMovesOnWhenPressed) {
    xlateinput::start_player_assignment();
    // Three cards give one for each role after the first assignment: taken, next and still
    // waiting.
    std::vector<PlayerCard*> cards{card(0, true), card(1, true), card(2, true)};
    // Every card is updated together because one change removes the pill from one card and adds it
    // to another.
    const auto update_all = [&] {
        for (PlayerCard* c : cards) {
            c->update();
        }
    };
    update_all();
    EXPECT_EQ(cards[0]->get_add_keyboard_pill(), nullptr) << "the keyboard is still free";

    xlateinput::assign_keyboard_player();
    update_all();
    PillButton* pill = cards[1]->get_add_keyboard_pill();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(cards[0]->get_add_keyboard_pill(), nullptr);
    EXPECT_EQ(pill->get_parent(), cards[1]->get_box());
    EXPECT_EQ(pill->get_style(), ButtonStyle::Tertiary);
    EXPECT_EQ(pill->get_size(), 32);
    EXPECT_EQ(pill->get_icon()->get_base()->GetAttribute("src", ""), "icons/PlusKeyboard.svg");
    EXPECT_EQ(pill->get_label(), nullptr);
    EXPECT_EQ(local(*pill, PropertyId::Right).GetFloat(), 4.0f);
    EXPECT_EQ(local(*pill, PropertyId::Bottom).GetFloat(), 4.0f);
    update_all();
    EXPECT_EQ(cards[1]->get_add_keyboard_pill(), pill) << "made once";

    // Copied before the click, since the pill is removed afterwards and its pointer must not be
    // read then.
    const ResourceId pill_id = pill->get_resource_id();
    pill->process_event({EventType::Click, EventClick{}});
    EXPECT_FALSE(xlateinput::is_player_slot_valid(1, true)) << "until the main thread's pump";
    // The click only posts the assignment. Slot 1 stays empty until the posted closures run here,
    // and the cards see the change at the update after that.
    xlateinput::run_posted_main_thread_closures();
    EXPECT_EQ(xlateinput::get_player_device_kind(1, true), xlateinput::InputDevice::Keyboard);
    update_all();
    EXPECT_EQ(cards[1]->get_add_keyboard_pill(), nullptr);
    EXPECT_EQ(cards[1]->get_box()->get_children().size(), 2u) << "corner label and icon";
    EXPECT_NE(cards[2]->get_add_keyboard_pill(), nullptr);
    // Comparing ids shows that card 2 made a pill of its own and did not take over the removed
    // one.
    EXPECT_NE(cards[2]->get_add_keyboard_pill()->get_resource_id(), pill_id);
}

TEST_F(PlayerCardTest, ACardScrollsIntoViewOnceWhenItBecomesNext) {
    Element* list = context.create_element<Element>(root, 0u, std::string("div"), false);
    // Too low for four cards, so the last one starts out of view.
    list->set_height(150, Unit::Px);
    list->set_overflow_y(Overflow::Auto);
    xlateinput::start_player_assignment();
    std::vector<PlayerCard*> cards;
    for (int i = 0; i < 4; i++) {
        cards.push_back(context.create_element<PlayerCard>(list, i, true));
    }
    layout();
    const auto update_all = [&] {
        for (PlayerCard* c : cards) {
            c->update();
        }
    };
    // Each step moves the clock 16 ms and lays out again so the scroll can progress. The limit of
    // 40 steps, 640 ms, ends the loop even if scrolling does not stop.
    const auto settle = [&] {
        for (int i = 0; i < 40 && library.IsScrolling(); i++) {
            clock.advance(16ms);
            layout();
        }
    };
    update_all();
    settle();
    EXPECT_EQ(list->get_scroll_top(), 0) << "the first card is in view";
    // No card is updated between these assignments, so cards 1 and 2 do not see themselves as
    // next, and the scroll that follows comes from card 3.
    for (int i = 0; i < 3; i++) {
        xlateinput::assign_keyboard_player();
    }
    update_all();
    EXPECT_TRUE(library.IsScrolling()) << "smoothly";
    settle();
    const float scrolled = list->get_scroll_top();
    EXPECT_GT(scrolled, 0);

    // Moving the list by hand would be undone if the card scrolled on every update while next, not
    // just on the change to it.
    list->get_base()->SetScrollTop(0);
    update_all();
    layout();
    EXPECT_FALSE(library.IsScrolling());
    EXPECT_EQ(list->get_scroll_top(), 0) << "a card that stays next scrolls no more";
}

} // namespace
} // namespace xlateui::test
