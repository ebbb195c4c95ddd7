// Hot-plug of SDL virtual pads through the event pump, automatic and
// interactive assignment, and the profiles chosen for the players.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_events.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"

namespace xlateinput::test {

namespace {

// Each test works on the process-wide state of xlateinput through one event pump, with a fake
// runtime and a recording UI installed as its services. plug() and unplug() change the SDL devices
// and pump at once, so the player tables are up to date when they return. Other events are pushed
// and take effect at the next pump(). The members are declared in order of need: services is built
// from runtime and ui, so it has to follow them and is destroyed before them.
class Players : public testing::Test {
protected:
    // The mode and the limits outlive a test, so they are set anew each time. The tests count on
    // these numbers: with a minimum of one player the first assignment ends the capture, and with
    // a maximum of four a fifth pad is left out.
    void SetUp() override {
        xlateinput::set_single_player_mode(false);
        xlateinput::set_player_count_limits(1, 4);
    }
    // The order matters. The pads go first, so that this pump can take in any events they leave
    // behind, and the tables are reset last, after the pump may have changed them.
    void TearDown() override {
        pads.clear();
        pump.pump();
        xlateinput::reset_players();
    }

    // Attaches a pad of its own make and lets the pump open it; the pump's
    // output.
    std::string plug(uint16_t product) {
        pads.push_back(std::make_unique<AttachedPad>(0x1209, product));
        // Capturing starts after the pad is attached, so the returned text is what the pump
        // printed while it handled the new device.
        testing::internal::CaptureStdout();
        pump.pump();
        return testing::internal::GetCapturedStdout();
    }
    // The entry stays in pads after the detach, so later indices do not shift: with four pads
    // plugged and unplug(1) done, the next plug() is pads[4]. The instance ID is read while the
    // pad is still attached, because the lookup after the pump needs it.
    std::string unplug(std::size_t index) {
        const int32_t id = pads[index]->instance_id();
        pads[index]->detach();
        testing::internal::CaptureStdout();
        pump.pump();
        EXPECT_EQ(xlateinput::find_controller_by_instance_id(id), nullptr);
        return testing::internal::GetCapturedStdout();
    }
    // Reads the active table. Passing true instead reads the table of an assignment in progress,
    // which becomes the active one when the assignment is finished.
    SDL_GameController* slot_controller(int32_t player) const {
        return xlateinput::get_player_slot(player, false).controller;
    }

    FakeRuntime runtime;
    RecordingUi ui;
    ScopedServices services{runtime, ui};
    std::vector<std::unique_ptr<AttachedPad>> pads;
    xlateinput::EventPump pump;
};

// The profile is reached in three ways that must agree: through the identity text, through the
// controller handle and through player 0's controller column.
TEST_F(Players, APluggedPadIsAnnouncedGetsItsOwnProfileAndPlayerOne) {
    const std::string out = plug(0x5001);
    AttachedPad& pad = *pads[0];
    SDL_GameController* controller = pad.controller();
    ASSERT_NE(controller, nullptr);
    const char* joystick_path = SDL_JoystickPath(SDL_GameControllerGetJoystick(controller));
    // SDL returns null when it knows no path for a joystick. The expected output then ends right
    // after "Path: ".
    const std::string path = joystick_path != nullptr ? joystick_path : "";
    EXPECT_NE(out.find("Controller added: "), std::string::npos) << out;
    EXPECT_NE(out.find("  Instance ID: " + std::to_string(pad.instance_id()) + "\n  Path: " + path + "\n"),
              std::string::npos)
        << out;
    // The printed player number counts from one and the tables from zero, so "player 1" is slot 0
    // below.
    EXPECT_NE(out.find("Auto-assigned controller to player 1\n"), std::string::npos) << out;

    const ControllerIdentity identity = xlateinput::make_controller_identity(controller);
    const int32_t profile = xlateinput::find_profile(xlateinput::controller_identity_text(identity));
    ASSERT_GE(profile, 0);
    EXPECT_EQ(xlateinput::get_profile_name(profile), "Controller");
    EXPECT_EQ(xlateinput::get_controller_profile_index(controller), profile);
    EXPECT_EQ(xlateinput::get_player_profile_index(0, InputDevice::Controller), profile);
    EXPECT_EQ(slot_controller(0), controller);
    EXPECT_EQ(xlateinput::get_num_players(), 1u);
}

TEST_F(Players, RemovalKeepsTheSlotForTheNextPadAndAFifthIsNotAutoAssigned) {
    // The four pads fill slots 0 to 3 and reach the maximum set in SetUp.
    for (uint16_t product = 0x5101; product <= 0x5104; product++) {
        plug(product);
    }
    ASSERT_EQ(xlateinput::get_num_players(), 4u);
    const int32_t removed_id = pads[1]->instance_id();
    const std::string out = unplug(1);
    EXPECT_EQ(out, "Controller removed: " + std::to_string(removed_id) + "\n");
    // Removal empties the slot's controller but does not lower the count, so the players behind it
    // keep their numbers.
    EXPECT_EQ(xlateinput::get_num_players(), 4u);
    EXPECT_EQ(slot_controller(1), nullptr);

    // The gap in slot 1 is filled first, and the text calls it player 2. The new pad is pads[4],
    // because the removed one still has its entry.
    EXPECT_NE(plug(0x5105).find("Auto-assigned controller to player 2\n"), std::string::npos);
    EXPECT_EQ(slot_controller(1), pads[4]->controller());

    // All four slots hold a controller again, so this pad, pads[5], is opened without becoming a
    // player.
    const std::string fifth = plug(0x5106);
    EXPECT_EQ(fifth.find("Auto-assigned"), std::string::npos) << fifth;
    EXPECT_EQ(xlateinput::get_num_players(), 4u);

    // An open assignment takes it all the same, beyond the maximum.
    xlateinput::start_player_assignment();
    // Both presses are handled in one pump. The first gives the pad slot 0 of the assignment
    // table; the second comes from a pad that already has a slot and must not take slot 1.
    push(button_event(SDL_CONTROLLERBUTTONDOWN, pads[5]->instance_id(), SDL_CONTROLLER_BUTTON_A));
    push(button_event(SDL_CONTROLLERBUTTONDOWN, pads[5]->instance_id(), SDL_CONTROLLER_BUTTON_B));
    pump.pump();
    EXPECT_EQ(xlateinput::get_player_device_kind(0, true), InputDevice::Controller);
    EXPECT_EQ(xlateinput::get_player_slot(0, true).controller, pads[5]->controller());
    EXPECT_FALSE(xlateinput::is_player_slot_valid(1, true)) << "a second press only refreshes the slot";
}

// A slot held by the keyboard counts as taken, so the pad is added behind it as a second player
// instead of replacing it.
TEST_F(Players, AKeyboardSlotIsNeverFreeForAutomaticAssignment) {
    xlateinput::start_player_assignment();
    xlateinput::assign_keyboard_player();
    xlateinput::finish_player_assignment();
    plug(0x5201);
    EXPECT_EQ(xlateinput::get_num_players(), 2u);
    EXPECT_TRUE(xlateinput::get_player_slot(0, false).keyboard);
    EXPECT_EQ(slot_controller(1), pads[0]->controller());
}

// The dialog's Confirm posts the finish after the click's last event: the
// pump that runs it closes the dialog, with no event behind it.
TEST_F(Players, APostedFinishClosesTheDialogAtThatPump) {
    xlateinput::start_player_assignment();
    xlateinput::assign_keyboard_player();
    xlateinput::post_to_main_thread(xlateinput::finish_player_assignment);
    // Posting only queues the call. Nothing has run yet, so the dialog is still open.
    EXPECT_EQ(ui.modal_closes, 0);
    pump.pump();
    EXPECT_EQ(ui.modal_closes, 1);
    EXPECT_EQ(ui.refreshes, 1);
    EXPECT_TRUE(xlateinput::get_player_slot(0, false).keyboard);
    pump.pump();
    EXPECT_EQ(ui.modal_closes, 1) << "closed once";
}

// A pad plugged in during this mode is opened but gets no entry in the controllers list and no
// player. It is counted as pending until the mode ends.
TEST_F(Players, InSinglePlayerModePadsWaitUntilTheModeEnds) {
    xlateinput::set_single_player_mode(true);
    EXPECT_EQ(xlateinput::get_max_players(), 1u);
    // The controllers list lives for the process: a make of its own per run.
    static uint16_t product = 0x5300;
    const std::string out = plug(++product);
    EXPECT_EQ(out.find("Auto-assigned"), std::string::npos);
    const ControllerIdentity identity = xlateinput::make_controller_identity(pads[0]->controller());
    // A negative index means that the list has no such entry. A make already listed by an earlier
    // run would fail here.
    EXPECT_LT(xlateinput::find_controller_entry(identity), 0);
    EXPECT_EQ(xlateinput::pending_controller_count(), 1u);

    // Leaving the mode deals with the waiting pad inside this call; no pump is needed before its
    // profile can be found.
    xlateinput::set_single_player_mode(false);
    EXPECT_EQ(xlateinput::pending_controller_count(), 0u);
    const int32_t profile = xlateinput::get_controller_profile_index(pads[0]->controller());
    EXPECT_EQ(profile, xlateinput::find_profile(xlateinput::controller_identity_text(identity)));
    EXPECT_GE(profile, 0);
    EXPECT_EQ(xlateinput::get_num_players(), 0u) << "the tables are not changed";
}

TEST_F(Players, AnAddedEventThatCannotBeOpenedMakesNoProfile) {
    // The profile and controller lists are shared with the other tests, so the counts are compared
    // with their values before the event, not with fixed numbers.
    const int32_t profiles = xlateinput::input_profiles().profile_count();
    const int32_t entries = xlateinput::controllers_list().entry_count();
    SDL_Event event{};
    event.type = SDL_CONTROLLERDEVICEADDED;
    // In SDL2 an added event carries a device index, not an instance ID. No device has index 999,
    // so opening it fails after the first line is printed.
    event.cdevice.which = 999;
    testing::internal::CaptureStdout();
    xlateinput::handle_event(event);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Controller added: 999\n");
    EXPECT_EQ(xlateinput::input_profiles().profile_count(), profiles);
    EXPECT_EQ(xlateinput::controllers_list().entry_count(), entries);
    EXPECT_EQ(xlateinput::get_num_players(), 0u);
}

TEST_F(Players, TheHookMakesOneKeyboardPlayerIgnoresArrowsAndEscapeEndsIt) {
    xlateinput::start_player_assignment();
    EXPECT_TRUE(xlateinput::is_capturing_input());
    // Up and Left must not make the keyboard a player, unlike the K press that follows.
    push(key_down(SDL_SCANCODE_UP));
    push(key_down(SDL_SCANCODE_LEFT));
    pump.pump();
    EXPECT_FALSE(xlateinput::is_keyboard_assigned());
    push(key_down(SDL_SCANCODE_K));
    pump.pump();
    const int64_t first = xlateinput::get_player_slot(0, true).assigned_time;
    // The keyboard already holds slot 0, so another K must not fill slot 1. It may only move the
    // time of slot 0 forward.
    push(key_down(SDL_SCANCODE_K, 0, 1));
    pump.pump();
    EXPECT_FALSE(xlateinput::is_player_slot_valid(1, true));
    // Both presses can fall on the same clock reading, so an equal time is accepted.
    EXPECT_GE(xlateinput::get_player_slot(0, true).assigned_time, first);
    EXPECT_FALSE(xlateinput::is_capturing_input()) << "the minimum of one is reached";
    EXPECT_TRUE(xlateinput::is_next_player_to_assign(1));
    // A player not yet assigned and an index far outside the table both give a time of 0.
    EXPECT_EQ(xlateinput::time_since_player_assigned(1), 0);
    EXPECT_EQ(xlateinput::time_since_player_assigned(200), 0);
    EXPECT_EQ(xlateinput::get_player_device_kind(0, true), InputDevice::Keyboard);
    EXPECT_EQ(xlateinput::get_player_device_kind(128, true), InputDevice::NoDevice);

    // Escape drops the assignment without finishing it. The keyboard player never reaches the
    // active table, so the count below is 0.
    push(key_down(SDL_SCANCODE_ESCAPE));
    pump.pump();
    EXPECT_FALSE(xlateinput::is_assigning_players());
    EXPECT_EQ(ui.modal_closes, 0) << "Escape leaves the dialog open";
    EXPECT_EQ(xlateinput::get_num_players(), 0u);
}

TEST_F(Players, CancelKeepsTheActiveTableAndTheNextEventClosesTheDialog) {
    plug(0x5401);
    xlateinput::start_player_assignment();
    xlateinput::assign_keyboard_player();
    // The keyboard player was only in the assignment table. The pad that was player 0 before the
    // dialog opened is still player 0 afterwards.
    xlateinput::cancel_player_assignment();
    EXPECT_EQ(xlateinput::get_num_players(), 1u);
    EXPECT_EQ(slot_controller(0), pads[0]->controller());
    // This key press gives the pump an event to handle, and with it the dialog closes and the UI
    // is refreshed once.
    push(key_down(SDL_SCANCODE_K));
    pump.pump();
    EXPECT_EQ(ui.modal_closes, 1);
    EXPECT_EQ(ui.refreshes, 1);
}

// Each player gets the profile of its own device, and no other: the keyboard
// player is not also driven by the profile another player had before.
TEST_F(Players, FinishingGivesEachPlayerOnlyTheProfileOfItsDevice) {
    xlateinput::set_up_default_profiles();
    plug(0x5501);
    const int32_t pad_profile = xlateinput::get_controller_profile_index(pads[0]->controller());
    xlateinput::start_player_assignment();
    // The order of the two events decides the players: the pad presses first and becomes player 0,
    // the keyboard follows as player 1.
    push(button_event(SDL_CONTROLLERBUTTONDOWN, pads[0]->instance_id(), SDL_CONTROLLER_BUTTON_A));
    push(key_down(SDL_SCANCODE_K));
    pump.pump();
    xlateinput::finish_player_assignment();
    EXPECT_EQ(xlateinput::get_num_players(), 2u);
    EXPECT_EQ(xlateinput::get_player_profile_index(0, InputDevice::Controller), pad_profile);
    // -1 means no profile. A player has a column for each kind of device, and the one it does not
    // play with must be empty.
    EXPECT_EQ(xlateinput::get_player_profile_index(0, InputDevice::Keyboard), -1);
    EXPECT_EQ(xlateinput::get_player_profile_index(1, InputDevice::Controller), -1);
    EXPECT_EQ(xlateinput::get_player_profile_index(1, InputDevice::Keyboard),
              xlateinput::find_profile("keyboard_mp_player_1"));
    EXPECT_EQ(xlateinput::get_player_device_kind(1, false), InputDevice::Keyboard);
    // The player profile table outlives this test, so the defaults are put back for the tests that
    // follow.
    xlateinput::set_up_default_profiles();
}

// Hot-plug, sensor events and binding edits on the main thread while a game
// thread polls and reads ports; the TSan build runs this too.
TEST_F(Players, APadAddedWhileTheGameThreadPollsDoesNotDeadlock) {
    xlateinput::set_up_default_profiles();
    ScopedGeneralConfig general;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // The thread uses stop and reads by reference, so it must be joined before they go out of
    // scope.
    std::thread game([&] {
        while (!stop.load()) {
            xlateinput::poll_input();
            for (int port = 0; port < 4; port++) {
                uint16_t buttons = 0;
                float x = 0.0f;
                float y = 0.0f;
                xlateinput::get_input(port, &buttons, &x, &y);
            }
            reads++;
        }
    });
    // Six pads meet a maximum of four, so the last two stay unassigned. The edited button is the
    // product's low three bits, 1 for 0x5601 up to 6 for 0x5606, so each round stores a different
    // binding.
    for (uint16_t product = 0x5601; product <= 0x5606; product++) {
        plug(product);
        SDL_Event sensor{};
        sensor.type = SDL_CONTROLLERSENSORUPDATE;
        sensor.csensor.which = pads.back()->instance_id();
        sensor.csensor.sensor = SDL_SENSOR_GYRO;
        sensor.csensor.data[1] = 0.5f;
        xlateinput::handle_event(sensor);
        // A binding edit on the controls page meanwhile.
        xlateinput::set_binding(xlateinput::get_sp_controller_profile_index(), GameInput::A, 1, button(product & 7));
    }
    // Takes a pad away while the game thread may be reading its port. The slot is kept, so the
    // final count is still 4.
    unplug(2);
    // Waits until the game thread has made 50 rounds, which shows that it still gets through. A
    // deadlock would show as a hang, not as a failed check.
    while (reads.load() < 50) {
        std::this_thread::yield();
    }
    // The flag has to be set before the join, because the game loop has no other way to end.
    stop = true;
    game.join();
    EXPECT_EQ(xlateinput::get_num_players(), 4u);
}

} // namespace

} // namespace xlateinput::test
