// The player-assignment dialog over the started UI: built hidden at start-up,
// its card rows for several player counts, the button states with and
// without an assignment, Back while players are missing and after, the
// retry, the input layer closing it from the main thread after an
// assignment ended, the buttons' changes reaching the player tables only
// through the main thread's pump, and the main thread assigning while the
// present thread reads the slots.
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/manual_clock.h"
#include "ui_state_support.h"
#include "xlateui/assign_players_modal.h"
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

using doc::Property;
using doc::PropertyId;

// Drives the player-assignment dialog over a started UI and checks both what it shows and what it
// does to the player tables. A test puts the input layer into a state, opens the dialog, has the
// present thread draw a frame so that the dialog catches up, and then reads cards, buttons and
// focus. A press on one of the buttons only posts its change, so the order is press, pump, then
// look at the tables. Closing is a further step, taken by the input layer on a window event after
// the assignment ended. The later tests let both threads work at once.
class AssignPlayersTest : public UiStateTest {
protected:
    void SetUp() override {
        // The base brings the UI up and that builds the dialog, so the modal and its context can
        // only be looked up afterwards.
        UiStateTest::SetUp();
        xlateinput::set_up_default_profiles();
        xlateinput::set_single_player_mode(false);
        // One to four players is the baseline. Tests that need other bounds set them again
        // themselves.
        xlateinput::set_player_count_limits(1, 4);
        modal = get_assign_players_modal();
        ASSERT_NE(modal, nullptr);
        context = get_assign_players_context();
    }
    void TearDown() override {
        // The present thread is ended first, before the player tables are reset and the base takes
        // the UI down. A frame drawn in between would read state that is going away.
        present.reset();
        xlateinput::reset_players();
        UiStateTest::TearDown();
    }
    // Keyboard players into the active table.
    static void keyboard_players(int count) {
        // Runs a whole assignment, which replaces the active table. A count of 0 still starts and
        // finishes one and so leaves the active table empty.
        xlateinput::start_player_assignment();
        for (int i = 0; i < count; i++) {
            xlateinput::assign_keyboard_player();
        }
        xlateinput::finish_player_assignment();
    }
    // Runs f with the dialog's context open, as the UI thread would.
    template <typename F>
    void in_dialog(F f) {
        // The lock is declared first and therefore released last, after the context is closed
        // again. The context is open only while the lock is held.
        UiStateLock lock(ui_state_mutex());
        context.open();
        f();
        context.close();
    }
    void open() {
        // The frame lets the dialog bring its cards, buttons and focus up to date before the
        // caller looks at them.
        open_assign_players_modal();
        frame();
    }
    void frame() { present->frame(); }
    // The dialog's buttons post their changes to the main thread's pump.
    static void main_thread_pump() { xlateinput::run_posted_main_thread_closures(); }
    void press_back() {
        // F15 is the key that a pad's back binding is turned into, so this ends in the same key as
        // Back on a controller.
        queue_event(key_press(SDL_SCANCODE_F15));
        frame();
    }
    // Without the check for an empty id, an element that has no id would count as focused whenever
    // focused_id() is empty.
    static bool focused(const Element* e) { return !focused_id().empty() && focused_id() == e->get_base()->GetId(); }
    static Property local(const Element& e, PropertyId id) {
        const Property* p = e.get_base()->GetLocalProperty(id);
        return p ? *p : Property();
    }
    // A property that is not defined on the element comes back from local() as a default Property.
    // If that holds no number the result is -1, which none of the lengths expected in these tests
    // uses.
    static float length(const Element& e, PropertyId id) { return local(e, id).GetFloat().value_or(-1); }
    std::string text_of(Button* b) { return b->get_label()->get_base()->GetInnerRML(); }

    AssignPlayersModal* modal = nullptr;
    ContextId context;
    // Held by pointer so that TearDown can end it early. As a plain member it would live until the
    // fixture's destructor, which runs only after the base's TearDown.
    std::unique_ptr<PresentThread> present = std::make_unique<PresentThread>(&framebuffer);
};

// No frame is drawn in this test, so the hidden dialog without cards is the state that start-up
// alone leaves behind.
TEST_F(AssignPlayersTest, StartUpBuildsTheDialogHiddenAndOpeningShowsItOverTheOpenContext) {
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(modal->get_display(), Display::None);
    EXPECT_TRUE(modal->get_cards().empty());
    EXPECT_EQ(modal->get_type_name(), "AssignPlayersModal");

    // The caller's own open context is open again afterwards.
    const ContextId other = list_context({"a"});
    other.open();
    open_assign_players_modal();
    EXPECT_EQ(get_current_context_id(), other);
    close_assign_players_modal();
    EXPECT_EQ(get_current_context_id(), other);
    other.close();
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_FALSE(modal->is_open());
}

// Four cards go in a row and a last row that is not full is made up with fillers: 6 players give
// rows of 4 and 2 with 2 fillers, 13 give 4, 4, 4 and 1 with 3. Four players fill their row and
// need none.
TEST_F(AssignPlayersTest, CardRowsForFourSixAndThirteenPlayers) {
    const struct {
        uint64_t players;
        std::vector<int> cards_per_row;
        int fillers;
        // These three change together. The row for 13 players is bounded at 528 and gets padding
        // and a border, while the smaller counts keep 1080 and have neither.
        float max_height, padding, border;
    } rows[] = {
        {4, {4}, 0, 1080, 0, 0},
        {6, {4, 2}, 2, 1080, 0, 0},
        {13, {4, 4, 4, 1}, 3, 528, 20, theme_border_width},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.players);
        // The number of cards follows the maximum of the limits and not the players present:
        // nobody is assigned here.
        xlateinput::set_player_count_limits(1, row.players);
        open();
        Element* card_row = modal->get_card_row();
        ASSERT_EQ(modal->get_cards().size(), row.players);
        // An assertion, because the loop below indexes the children by the size of cards_per_row
        // and would run past the end if there were fewer.
        ASSERT_EQ(card_row->get_children().size(), row.cards_per_row.size());
        EXPECT_EQ(length(*card_row, PropertyId::MaxHeight), row.max_height);
        EXPECT_EQ(length(*card_row, PropertyId::PaddingTop), row.padding);
        EXPECT_EQ(length(*card_row, PropertyId::PaddingBottom), row.padding);
        EXPECT_NEAR(length(*card_row, PropertyId::BorderTopWidth), row.border, 1e-6);
        EXPECT_NEAR(length(*card_row, PropertyId::BorderBottomWidth), row.border, 1e-6);
        // The colour is set in both cases, so a row without a border is expected to be transparent
        // and not merely to lack the property.
        const Color border = theme::get_theme_color(row.border > 0 ? ThemeColor::Border : ThemeColor::Transparent);
        EXPECT_EQ(local(*card_row, PropertyId::BorderTopColor),
                  Property::Colour({border.r, border.g, border.b, border.a}));
        // Counts on across the rows, so the indices must too: with 6 players the second row starts
        // at player 4.
        int player = 0;
        int fillers = 0;
        for (std::size_t r = 0; r < row.cards_per_row.size(); r++) {
            const Element* line = card_row->get_children()[r];
            EXPECT_EQ(line->get_navigation_container_type(), NavContainerType::Horizontal);
            int cards = 0;
            for (const Element* child : line->get_children()) {
                // Whatever is not a card counts as a filler. The type name has to be checked
                // before the cast below, since static_cast checks nothing itself.
                if (child->get_type_name() != "PlayerCard") {
                    EXPECT_EQ(length(*child, PropertyId::Width), 128.0f);
                    fillers++;
                    continue;
                }
                const auto* card = static_cast<const PlayerCard*>(child);
                EXPECT_EQ(card->get_player_index(), player++);
                EXPECT_TRUE(card->is_compact());
                // With 13 players every card is padded at the top and bottom, and the margin of
                // -20 takes the top padding back. With fewer it depends on the card: of 6 players,
                // cards 0 and 1 have 4 and 5 below them (1 + 4 < 6) and are padded, while card 2
                // has none (2 + 4 = 6).
                if (row.players >= 13) {
                    EXPECT_EQ(length(*card, PropertyId::MarginTop), -20.0f);
                    EXPECT_EQ(length(*card, PropertyId::PaddingTop), 20.0f);
                    EXPECT_EQ(length(*card, PropertyId::PaddingBottom), 20.0f);
                } else {
                    // Only cards with a card below them.
                    EXPECT_EQ(length(*card, PropertyId::PaddingBottom) == 20.0f,
                              static_cast<uint64_t>(card->get_player_index()) + 4 < row.players);
                }
                cards++;
            }
            EXPECT_EQ(cards, row.cards_per_row[r]) << "row " << r;
        }
        EXPECT_EQ(fillers, row.fillers);
        // Closed inside the loop, so that the next count goes through an opening of its own.
        close_assign_players_modal();
    }
}

TEST_F(AssignPlayersTest, ThirteenPlayersScrollInsideTheBoundedRow) {
    xlateinput::set_player_count_limits(1, 13);
    open();
    // The heights read below are results of the layout, so one more frame is drawn after the one
    // in open().
    frame();
    doc::Element* card_row = modal->get_card_row()->get_base();
    const float dp = get_ui_state()->context->GetDensityIndependentPixelRatio();
    // The offset height is in pixels and 528 in dp, so the bound is scaled first: a ratio of 2
    // would allow 1056 pixels. The half pixel leaves room for rounding.
    EXPECT_LE(card_row->GetOffsetHeight(), 528 * dp + 0.5f);
    EXPECT_GT(card_row->GetScrollHeight(), card_row->GetClientHeight());
}

// The minimum is one player here. With nobody assigned both Confirm and Retry are disabled, and
// the first player enables them together. Keep stays hidden during this part of the assignment.
TEST_F(AssignPlayersTest, ButtonsWhileAssigningFollowTheAssignedCount) {
    xlateinput::start_player_assignment();
    open();
    EXPECT_TRUE(modal->is_open());
    EXPECT_TRUE(is_context_shown(context));
    EXPECT_EQ(modal->get_keep_button()->get_display(), Display::None);
    EXPECT_FALSE(modal->get_keep_button()->is_enabled());
    EXPECT_FALSE(modal->get_retry_button()->is_enabled());
    EXPECT_EQ(text_of(modal->get_retry_button()), "Retry");
    EXPECT_EQ(modal->get_confirm_button()->get_display(), Display::Flex);
    EXPECT_FALSE(modal->get_confirm_button()->is_enabled());
    EXPECT_TRUE(focused(modal->get_focus_sink())) << "no visible button holds the focus";

    xlateinput::assign_keyboard_player();
    frame();
    EXPECT_TRUE(modal->get_confirm_button()->is_enabled());
    EXPECT_TRUE(modal->get_retry_button()->is_enabled());
    EXPECT_TRUE(focused(modal->get_focus_sink())) << "until the user moves it";
    EXPECT_EQ(modal->get_cards()[0]->get_icon_state(), PlayerIconState::Keyboard);
    // Next marks the first slot still free, so it has moved on from card 0 to card 1.
    EXPECT_EQ(modal->get_cards()[1]->get_icon_state(), PlayerIconState::Next);

    in_dialog([&] { modal->get_confirm_button()->process_event({EventType::Click, EventClick{}}); });
    main_thread_pump();
    EXPECT_FALSE(xlateinput::is_assigning_players());
    EXPECT_EQ(xlateinput::get_num_players(), 1u) << "the assignment is the active table";
}

// Outside an assignment Keep takes the place of Confirm. Two active players reach the minimum of
// one and enable it. With none it is disabled, and the focus goes to Reassign instead.
TEST_F(AssignPlayersTest, ButtonsWithoutAnAssignmentOfferKeepAndReassign) {
    const struct {
        int active_players;
        bool keep_enabled;
    } rows[] = {{2, true}, {0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.active_players);
        keyboard_players(row.active_players);
        open();
        Button* keep = modal->get_keep_button();
        Button* retry = modal->get_retry_button();
        EXPECT_EQ(keep->get_display(), Display::Flex);
        EXPECT_EQ(keep->is_enabled(), row.keep_enabled);
        EXPECT_TRUE(retry->is_enabled());
        EXPECT_EQ(text_of(retry), "Reassign");
        EXPECT_EQ(modal->get_confirm_button()->get_display(), Display::None);
        EXPECT_TRUE(focused(row.keep_enabled ? keep : static_cast<Button*>(retry)));
        EXPECT_FALSE(modal->get_focus_sink()->is_enabled()) << "the sink is out of the way";
        close_assign_players_modal();
    }

    // Reassign starts again empty, the sink taking the focus.
    keyboard_players(2);
    open();
    in_dialog([&] { modal->get_retry_button()->process_event({EventType::Click, EventClick{}}); });
    // The pump starts the new assignment and the frame after it shows the result. In the other
    // order the frame would still draw the old players.
    main_thread_pump();
    frame();
    EXPECT_TRUE(xlateinput::is_assigning_players());
    // The second argument picks the table: true is the one being assigned, false the active one.
    EXPECT_FALSE(xlateinput::is_player_slot_valid(0, true));
    EXPECT_EQ(text_of(modal->get_retry_button()), "Retry");
    EXPECT_EQ(modal->get_keep_button()->get_display(), Display::None);
    EXPECT_TRUE(focused(modal->get_focus_sink()));
    EXPECT_EQ(modal->get_cards()[0]->get_icon_state(), PlayerIconState::Next);
}

TEST_F(AssignPlayersTest, BackIsIgnoredUntilEnoughPlayersThenFocusesKeepThenStops) {
    // The minimum of two gives Back three meanings in turn. With one player it does nothing, with
    // two it moves the focus to Keep, which is shown now, and with the focus on Keep it ends the
    // assignment.
    xlateinput::set_player_count_limits(2, 4);
    xlateinput::start_player_assignment();
    open();
    xlateinput::assign_keyboard_player();
    frame();
    press_back();
    EXPECT_TRUE(xlateinput::is_assigning_players());
    EXPECT_TRUE(focused(modal->get_focus_sink()));

    xlateinput::assign_keyboard_player();
    frame();
    press_back();
    EXPECT_TRUE(xlateinput::is_assigning_players());
    EXPECT_TRUE(focused(modal->get_keep_button()));
    EXPECT_EQ(modal->get_keep_button()->get_display(), Display::Flex);
    press_back();
    main_thread_pump();
    EXPECT_FALSE(xlateinput::is_assigning_players());
    // The two players just assigned are dropped. The active table was empty before the assignment
    // began and is left that way.
    EXPECT_EQ(xlateinput::get_num_players(), 0u) << "stopping keeps the active players";

    // The input layer closes the dialog on the next window event, from the
    // main thread, through its UI services.
    EXPECT_TRUE(is_context_shown(context));
    xlateinput::assignment_handle_event(key_press(SDL_SCANCODE_A));
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(modal->get_display(), Display::None);
}

TEST_F(AssignPlayersTest, WithEnoughPlayersBackOnKeepEndsAtOnceAndTheNextEventCloses) {
    // Two players are active and Keep has the focus from the start, so a single Back is enough.
    keyboard_players(2);
    open();
    ASSERT_TRUE(focused(modal->get_keep_button()));
    press_back();
    main_thread_pump();
    EXPECT_TRUE(is_context_shown(context)) << "until the next window event";
    xlateinput::assignment_handle_event(key_press(SDL_SCANCODE_A));
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_EQ(xlateinput::get_num_players(), 2u) << "the players are kept";
    EXPECT_FALSE(xlateinput::is_assigning_players());
}

TEST_F(AssignPlayersTest, FinishingThroughTheInputLayerClosesTheDialogAndAChangedMaximumRebuilds) {
    xlateinput::start_player_assignment();
    open();
    ASSERT_EQ(modal->get_cards().size(), 4u);
    // Changed while the dialog is open with its four cards built. The next frame has to replace
    // them without closing and reopening.
    xlateinput::set_player_count_limits(1, 6);
    frame();
    EXPECT_EQ(modal->get_cards().size(), 6u);

    xlateinput::assign_keyboard_player();
    // Called directly and not through a button, so nothing is posted and no pump is needed. The
    // dialog still waits for an event to close.
    xlateinput::finish_player_assignment();
    xlateinput::assignment_handle_event(key_press(SDL_SCANCODE_A));
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(xlateinput::get_num_players(), 1u);
}

TEST_F(AssignPlayersTest, TheMainThreadOpensAndClosesWhileThePresentThreadDraws) {
    xlateinput::set_player_count_limits(1, 13);
    xlateinput::start_player_assignment();
    xlateinput::assign_keyboard_player();
    std::atomic<bool> stop{false};
    // This extra thread only asks for frames, which the present thread draws. The test's own
    // thread plays the main thread.
    std::thread drawer([&] {
        while (!stop.load()) {
            frame();
        }
    });
    for (int i = 0; i < 100; i++) {
        open_assign_players_modal();
        close_assign_players_modal();
    }
    // Left open after the loop, so that the state checked below is known however the two threads
    // interleaved.
    open_assign_players_modal();
    stop.store(true);
    drawer.join();
    EXPECT_TRUE(is_context_shown(context));
    EXPECT_TRUE(modal->is_open());
    // No frame is certain to have run since the last opening, so the full set of cards must not
    // depend on one.
    EXPECT_EQ(modal->get_cards().size(), 13u);
    close_assign_players_modal();
    EXPECT_FALSE(is_context_shown(context));
    // The text after the condition is evaluated only if the expectation fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(AssignPlayersTest, AConfirmOnThePresentThreadWaitsForTheMainThreadsPumpWhichThenCloses) {
    xlateinput::start_player_assignment();
    xlateinput::assign_keyboard_player();
    open();
    ASSERT_TRUE(modal->get_confirm_button()->is_enabled());
    // Runs on the present thread during the frame below, unlike in_dialog, which presses on the
    // test's own thread.
    post_to_ui_thread([&] {
        context.open();
        modal->get_confirm_button()->process_event({EventType::Click, EventClick{}});
        context.close();
    });
    frame();
    EXPECT_TRUE(xlateinput::is_assigning_players()) << "the press itself writes nothing";
    EXPECT_EQ(xlateinput::get_num_players(), 0u);

    // The posts run before the pump's events, so this event already sees
    // the assignment ended and closes the dialog.
    SDL_Event key = key_press(SDL_SCANCODE_A);
    // SDL returns 1 only for an event that was queued. It gives 0 for one that was filtered out
    // and a negative value on an error, and both stop the test here.
    ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
    xlateinput::EventPump pump;
    pump.pump();
    EXPECT_FALSE(xlateinput::is_assigning_players());
    EXPECT_EQ(xlateinput::get_num_players(), 1u);
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_FALSE(modal->is_open());
}

// Meant for a ThreadSanitizer build: the pill, Confirm and Retry pressed on
// the present thread in turn while the main thread pumps.
TEST_F(AssignPlayersTest, ButtonsPressedOnThePresentThreadWhileTheMainThreadPumps) {
    // The minimum of 0 matters at the end. The last turn of the loop is 29 % 3 = 2, a Retry that
    // starts over with nobody assigned, and the closing Confirm must be able to end even that.
    xlateinput::set_player_count_limits(0, 4);
    xlateinput::start_player_assignment();
    xlateinput::assign_keyboard_player();
    open();
    const auto press = [&](int turn) {
        context.open();
        Button* button = turn == 1 ? modal->get_confirm_button() : modal->get_retry_button();
        if (turn == 0) {
            for (PlayerCard* card : modal->get_cards()) {
                // A card may have no pill, so the pointer is checked before the press.
                if (card->get_add_keyboard_pill() != nullptr) {
                    card->get_add_keyboard_pill()->process_event({EventType::Click, EventClick{}});
                }
            }
        } else {
            button->process_event({EventType::Click, EventClick{}});
        }
        context.close();
    };
    std::atomic<bool> stop{false};
    std::thread presser([&] {
        for (int i = 0; i < 30; i++) {
            // The turn is captured by value so that each closure keeps its own. press can go by
            // reference because it outlives the joined thread.
            post_to_ui_thread([&press, i] { press(i % 3); });
            frame();
        }
        // Confirm is last.
        post_to_ui_thread([&press] { press(1); });
        frame();
        stop.store(true);
    });
    xlateinput::EventPump pump;
    while (!stop.load()) {
        pump.pump();
        std::this_thread::yield();
    }
    presser.join();
    // One pump more is needed: the last Confirm may have been posted after the loop's final pump
    // and just before it saw stop.
    pump.pump();
    EXPECT_FALSE(xlateinput::is_assigning_players());
    // How many players remain depends on how the threads interleaved, so only the upper limit can
    // be checked.
    EXPECT_LE(xlateinput::get_num_players(), 4u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Meant for a ThreadSanitizer build: the main thread turns pad and key
// presses into players, confirms, and moves a pad out of its slot and back,
// while the present thread draws the dialog's cards and builds a full card
// of the active table every frame.
TEST_F(AssignPlayersTest, MainThreadAssignsWhileThePresentThreadReadsTheSlots) {
    xlateinput::set_player_count_limits(1, 8);
    xlateinput::test::VirtualPad first(0x1234, 0x0001, "First Pad");
    xlateinput::test::VirtualPad second(0x1234, 0x0002, "Second Pad");
    const auto press = [](const xlateinput::test::VirtualPad& pad) {
        xlateinput::assignment_handle_event(
            xlateinput::test::button_event(SDL_CONTROLLERBUTTONDOWN, pad.instance_id(), SDL_CONTROLLER_BUTTON_A));
        xlateinput::assignment_handle_event(key_press(SDL_SCANCODE_A));
    };
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread drawer([&] {
        while (!stop.load()) {
            post_to_ui_thread([&] {
                context.open();
                // Index 2 is the second pad's slot, the one that the loop below empties and fills
                // again. The card is destroyed in the same closure, so none pile up over the
                // frames.
                context.destroy_element(context.create_element<PlayerCard>(modal, 2, false));
                context.close();
            });
            frame();
            frames++;
        }
    });
    for (int round = 0; round < 10; round++) {
        post_player_table_change(xlateinput::start_player_assignment);
        main_thread_pump();
        open_assign_players_modal();
        // Only three of these 20 events make a player. The first turn adds the first pad and the
        // keyboard, the second turn adds the second pad, and the rest come from players already
        // there. That gives the order in expected.
        for (int i = 0; i < 10; i++) {
            press(i % 2 == 0 ? first : second);
        }
        post_player_table_change(xlateinput::finish_player_assignment);
        main_thread_pump();
        // The next event closes the dialog; reopened, it shows the players.
        xlateinput::assignment_handle_event(key_press(SDL_SCANCODE_A));
        open_assign_players_modal();
        for (int i = 0; i < 5; i++) {
            // The pad has to come back to the slot it left, since the table checked at the end has
            // it at index 2 again.
            xlateinput::unassign_controller(second.controller());
            xlateinput::auto_assign_controller(second.controller());
        }
    }
    const int seen = frames.load();
    // Two frames and not one: the first to be counted may have begun before the last change, but
    // the second surely started after it.
    while (frames.load() < seen + 2) {
        std::this_thread::yield();
    }
    stop.store(true);
    drawer.join();
    const xlateinput::PlayerSlot expected[] = {
        {first.controller(), false}, {nullptr, true}, {second.controller(), false}};
    ASSERT_EQ(xlateinput::get_num_players(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        const std::optional<xlateinput::PlayerSlot> slot = xlateinput::copy_player_slot(i, false);
        ASSERT_TRUE(slot.has_value()) << i;
        EXPECT_EQ(slot->controller, expected[i].controller) << i;
        EXPECT_EQ(slot->keyboard, expected[i].keyboard) << i;
    }
    EXPECT_FALSE(xlateinput::copy_player_slot(3, false).has_value());
    close_assign_players_modal();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(AssignPlayersTest, TwoPadsPressingInTurnBecomePlayersAndAReturningPressReplaysThePop) {
    // The test moves the time itself, so the pop can be read at exact moments.
    xlate::test::ManualClock clock;
    xlateinput::test::VirtualPad first(0x1234, 0x0001, "First Pad");
    xlateinput::test::VirtualPad second(0x1234, 0x0002, "Second Pad");
    const auto press = [](const xlateinput::test::VirtualPad& pad) {
        xlateinput::assignment_handle_event(
            xlateinput::test::button_event(SDL_CONTROLLERBUTTONDOWN, pad.instance_id(), SDL_CONTROLLER_BUTTON_A));
    };
    // Gives the horizontal factor of the icon's first 2D scale, or -1 if its transform has none.
    const auto pop_scale = [&](int player) {
        const doc::TransformPtr t = modal->get_cards()[player]->get_device_icon()->get_transform();
        for (const doc::TransformPrimitive& p : t->primitives) {
            if (p.type == doc::TransformType::Scale2D) {
                return p.values[0];
            }
        }
        return -1.0f;
    };
    xlateinput::start_player_assignment();
    open();
    // The pads are pressed at 2.0 s and 2.3 s and the frame is drawn at 2.4 s. The first pop is
    // then 400 ms old and back at 1, the second is 100 ms old and at 1.09.
    clock.set_since_start(std::chrono::seconds(2));
    press(first);
    clock.advance(std::chrono::milliseconds(300));
    press(second);
    clock.advance(std::chrono::milliseconds(100));
    frame();
    EXPECT_EQ(modal->get_cards()[0]->get_icon_state(), PlayerIconState::Controller);
    EXPECT_EQ(modal->get_cards()[1]->get_icon_state(), PlayerIconState::Controller);
    EXPECT_EQ(modal->get_cards()[2]->get_icon_state(), PlayerIconState::Next);
    EXPECT_NEAR(pop_scale(0), 1.0f, 1e-6) << "settled";
    EXPECT_NEAR(pop_scale(1), 1.09f, 1e-5) << "popping";

    // Pressed again at 2.4 s and drawn at 2.5 s, so this pop is 100 ms old and must show the same
    // 1.09 as the second pad's did.
    press(first);
    clock.advance(std::chrono::milliseconds(100));
    frame();
    EXPECT_NEAR(pop_scale(0), 1.09f, 1e-5) << "the same pad pops again";
    EXPECT_FALSE(xlateinput::is_player_slot_valid(2, true)) << "without a new player";

    in_dialog([&] { modal->get_confirm_button()->process_event({EventType::Click, EventClick{}}); });
    main_thread_pump();
    EXPECT_EQ(xlateinput::get_player_slot(1, false).controller, second.controller());
    // A full card of a pad without a profile of its own offers the
    // single-player controller profile first.
    in_dialog([&] {
        auto* full = context.create_element<PlayerCard>(modal, 1, false);
        EXPECT_EQ(full->get_icon_state(), PlayerIconState::Controller);
        // An assertion leaves only the lambda, so in_dialog still closes the context and gives up
        // the lock.
        ASSERT_FALSE(full->get_profile_select()->get_options().empty());
        EXPECT_EQ(full->get_profile_select()->get_options()[0].value,
                  std::to_string(xlateinput::get_sp_controller_profile_index()));
        context.destroy_element(full);
    });
}

} // namespace
} // namespace xlateui::test
