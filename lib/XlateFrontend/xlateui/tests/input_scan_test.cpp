// The binding scan through the event pump: which key, button or axis becomes
// the binding, what cancels, and what of the ending pump reaches the UI.
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input_events.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_scan.h"

namespace xlateinput::test {

namespace {

// Two pads on players 0 and 1; player 0 uses a profile of its own for both
// kinds, so a scan's result is seen in it alone.
class BindingScan : public testing::Test {
protected:
    // Order matters here. The limits are set before the pads are assigned, and the flush comes
    // last because attaching a pad makes SDL queue device events, which the first pump of a test
    // would otherwise handle together with the events it pushes.
    void SetUp() override {
        xlateinput::set_player_count_limits(1, 4);
        one = std::make_unique<VirtualPad>(0x2DC8, 0x3106, "Scan Pad One");
        two = std::make_unique<VirtualPad>(0x2DC8, 0x3107, "Scan Pad Two");
        // The first pad assigned takes player 0, the player for whom the controller scans below
        // are started. Swapping these two lines would make pad two the accepted one.
        xlateinput::auto_assign_controller(one->controller());
        xlateinput::auto_assign_controller(two->controller());
        pad_profile = fresh_profile("scan_pad", InputDevice::Controller);
        keys_profile = fresh_profile("scan_keys", InputDevice::Keyboard);
        xlateinput::set_controller_profile(xlateinput::make_controller_identity(one->controller()), pad_profile);
        xlateinput::set_player_profile_index(0, pad_profile, InputDevice::Controller);
        xlateinput::set_player_profile_index(0, keys_profile, InputDevice::Keyboard);
        flush_events(); // the pads' own hot-plug events
    }
    void TearDown() override {
        // Scan state and player tables live behind free functions, not in the fixture, so a test
        // that stops in the middle of a scan would hand it to the next test. This runs before the
        // members are destroyed, so both pads are still open while the players are reset.
        xlateinput::cancel_scanning_input();
        xlateinput::clear_scan_ended();
        xlateinput::reset_players();
    }

    // A profile with the kind's defaults; the same key gives the same one.
    static int32_t fresh_profile(const char* key, InputDevice device) {
        // Since a repeated key yields the profile that an earlier test has already bound things
        // in, the reset to defaults is what makes it fresh.
        const int32_t index = xlateinput::add_profile(key, key, device, false);
        xlateinput::reset_profile_bindings(index, device);
        return index;
    }
    // Reads by profile index instead of by player, so a test sees exactly which profile the scan
    // wrote to.
    InputBinding bound(int32_t profile, GameInput game_input, std::size_t slot) const {
        return xlateinput::get_binding(profile, game_input, slot);
    }
    // A marker event that the pump hands on to the UI when no scan is in the way. The code only
    // tells one marker from another.
    static void push_user(int code) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = code;
        push(event);
    }

    FakeRuntime runtime;
    RecordingUi ui;
    // Declared after the two fakes it installs and before the pads. Members are destroyed in
    // reverse, so the pads detach first, and the destructor of this one then flushes the events
    // they leave behind.
    ScopedServices services{runtime, ui};
    std::unique_ptr<VirtualPad> one;
    std::unique_ptr<VirtualPad> two;
    int32_t pad_profile = -1;
    int32_t keys_profile = -1;
    xlateinput::EventPump pump;
};

TEST_F(BindingScan, AKeyEndsAKeyboardScanAndNothingElseOfThatPumpReachesTheUi) {
    xlateinput::start_scanning_input(0, GameInput::B, 1, InputDevice::Keyboard);
    push(key_down(SDL_SCANCODE_G));
    // Queued behind the key that ends the scan but in the same pump, so it must be dropped even
    // though no scan is active any more when its turn comes.
    push_user(1);
    // A second key in the same pump must neither replace G in the slot nor go to the UI as
    // ordinary input.
    push(key_down(SDL_SCANCODE_H));
    pump.pump();
    EXPECT_EQ(bound(keys_profile, GameInput::B, 1), key(SDL_SCANCODE_G));
    EXPECT_FALSE(xlateinput::is_scanning_input());
    EXPECT_TRUE(ui.queued.empty());
    EXPECT_FALSE(xlateinput::scan_just_ended()) << "lowered at the end of the pump";

    // The blocking lasts for one pump only: this marker comes in the next one and is delivered.
    push_user(2);
    pump.pump();
    EXPECT_EQ(ui.queued.size(), 1u);
}

TEST_F(BindingScan, EscapeCancelsAndTheIdleStateHoldsNoInput) {
    // Read before the scan starts, so the test need not know which key the default is.
    const InputBinding before = bound(keys_profile, GameInput::START, 0);
    xlateinput::start_scanning_input(0, GameInput::START, 0, InputDevice::Keyboard);
    push(key_down(SDL_SCANCODE_ESCAPE));
    pump.pump();
    EXPECT_EQ(bound(keys_profile, GameInput::START, 0), before);
    // COUNT and NoDevice are the idle values. Pad one belongs to player 0 and would be accepted in
    // a controller scan of that player, so its refusal below comes from there being no scan.
    EXPECT_EQ(xlateinput::get_scanning_input(), GameInput::COUNT);
    EXPECT_EQ(xlateinput::get_scanning_device(), InputDevice::NoDevice);
    EXPECT_FALSE(xlateinput::scan_accepts_controller(one->instance_id()));
    EXPECT_TRUE(ui.queued.empty());
}

TEST_F(BindingScan, AControllerScanTakesOnlyTheScanningPlayersPad) {
    xlateinput::start_scanning_input(0, GameInput::DPAD_UP, 1, InputDevice::Controller);
    const InputBinding slot0 = bound(pad_profile, GameInput::DPAD_UP, 0);
    push(key_down(SDL_SCANCODE_G)); // keys other than Escape do nothing
    // Pad two sits on player 1 while the scan is for player 0, so its press must leave the scan
    // running.
    push(button_event(SDL_CONTROLLERBUTTONDOWN, two->instance_id(), SDL_CONTROLLER_BUTTON_X));
    pump.pump();
    EXPECT_TRUE(xlateinput::is_scanning_input());

    // The button pressed differs from the input being bound: D-pad down is stored for DPAD_UP, and
    // in slot 1 alone.
    push(button_event(SDL_CONTROLLERBUTTONDOWN, one->instance_id(), SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    pump.pump();
    EXPECT_FALSE(xlateinput::is_scanning_input());
    EXPECT_EQ(bound(pad_profile, GameInput::DPAD_UP, 1), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    EXPECT_EQ(bound(pad_profile, GameInput::DPAD_UP, 0), slot0);
    EXPECT_TRUE(ui.queued.empty()) << "the scan captures input; the other pad's press went nowhere";
}

TEST_F(BindingScan, InSinglePlayerModeEveryPadIsAccepted) {
    // The mode is switched while one and the same scan is running, and the answer changes with it.
    // Acceptance is therefore decided at the time of the question, not fixed when the scan starts.
    xlateinput::set_single_player_mode(true);
    xlateinput::start_scanning_input(0, GameInput::A, 0, InputDevice::Controller);
    EXPECT_TRUE(xlateinput::scan_accepts_controller(two->instance_id()));
    xlateinput::set_single_player_mode(false);
    EXPECT_FALSE(xlateinput::scan_accepts_controller(two->instance_id()));
}

TEST_F(BindingScan, AnAxisCountsOnlyBeyondHalfRange) {
    struct Case {
        int16_t value;
        bool records;
        int32_t id; // of the binding, when it records
    };
    // Values are measured against 32768: 16384 / 32768 is exactly 0.5 and is refused, while 16385
    // / 32768 is just above and is taken. Dividing by 32767 would already push 16384 over the half
    // and fail the first case.
    const Case cases[] = {
        {16384, false, 0}, // exactly 0.5
        {-16384, false, 0},
        {16385, true, axis_positive(SDL_CONTROLLER_AXIS_TRIGGERLEFT)},
        {-16385, true, axis_negative(SDL_CONTROLLER_AXIS_TRIGGERLEFT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ui.queued.clear();
        // The slot is emptied first, so a case that records nothing must read back as a default
        // InputBinding and cannot pass on the binding of an earlier case.
        xlateinput::set_binding(pad_profile, GameInput::Z, 0, {});
        xlateinput::start_scanning_input(0, GameInput::Z, 0, InputDevice::Controller);
        push(axis_event(one->instance_id(), SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.value));
        pump.pump();
        EXPECT_EQ(xlateinput::is_scanning_input(), !c.records);
        EXPECT_EQ(bound(pad_profile, GameInput::Z, 0), c.records ? axis(c.id) : InputBinding{});
        // The controls page learns the axis through a user event.
        ASSERT_EQ(ui.queued.size(), c.records ? 1u : 0u);
        if (c.records) {
            EXPECT_EQ(ui.queued[0].type, SDL_USEREVENT);
            // The event carries SDL's own axis number, not the signed id stored in the binding.
            // For the left trigger that is 4 here, against 5 or -5 in the slot.
            EXPECT_EQ(ui.queued[0].user.code, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        }
        // The refused values leave the scan running, so it is ended by hand before the next case
        // starts its own.
        xlateinput::cancel_scanning_input();
    }
}

TEST_F(BindingScan, TheDpadAndAxesAreRefusedForTheThreeGuardedMenuInputs) {
    // The four D-pad buttons and the buttons numbered next to them.
    struct Case {
        uint8_t button;
        bool refused;
    };
    // The D-pad buttons are numbered 11 to 14. The right shoulder is 10 and MISC1 is 15, so a
    // guard range that is off by one at either end fails.
    const Case cases[] = {{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false}, {SDL_CONTROLLER_BUTTON_DPAD_UP, true},
                          {SDL_CONTROLLER_BUTTON_DPAD_DOWN, true},      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, true},
                          {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true},     {SDL_CONTROLLER_BUTTON_MISC1, false}};
    for (const GameInput menu : {GameInput::TOGGLE_MENU, GameInput::ACCEPT_MENU, GameInput::APPLY_MENU}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "input " << static_cast<int>(menu) << ", button " << int{c.button});
            // An empty slot, and no menu toggle left on a button by the last
            // case, which would cancel the scan.
            xlateinput::set_binding(pad_profile, menu, 1, {});
            xlateinput::start_scanning_input(0, menu, 1, InputDevice::Controller);
            push(button_event(SDL_CONTROLLERBUTTONDOWN, one->instance_id(), c.button));
            // Full deflection does two jobs. After a refused button it shows that the axis is
            // refused as well, and after an accepted one it must not overwrite the button just
            // stored.
            push(axis_event(one->instance_id(), SDL_CONTROLLER_AXIS_LEFTX, 32767));
            pump.pump();
            EXPECT_EQ(xlateinput::is_scanning_input(), c.refused);
            EXPECT_EQ(bound(pad_profile, menu, 1), c.refused ? InputBinding{} : button(c.button));
            xlateinput::cancel_scanning_input();
            // No pump runs between here and the next start, so an ended flag left standing would
            // carry over into the next case.
            xlateinput::clear_scan_ended();
        }
        // The last case leaves MISC1 in this slot, and the loop empties only the slot of its
        // current input. Left on TOGGLE_MENU, it would cancel the scan when MISC1 is pressed for
        // the next input.
        xlateinput::set_binding(pad_profile, menu, 1, {});
    }
    // BACK_MENU is not guarded.
    xlateinput::start_scanning_input(0, GameInput::BACK_MENU, 0, InputDevice::Controller);
    push(button_event(SDL_CONTROLLERBUTTONDOWN, one->instance_id(), SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    pump.pump();
    EXPECT_EQ(bound(pad_profile, GameInput::BACK_MENU, 0), button(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
}

TEST_F(BindingScan, TheMenuToggleButtonCancelsButAKeyOfTheSameNumberDoesNot) {
    xlateinput::set_binding(pad_profile, GameInput::TOGGLE_MENU, 0, button(SDL_CONTROLLER_BUTTON_BACK));
    // A keyboard binding whose scancode equals a button number.
    xlateinput::set_binding(pad_profile, GameInput::TOGGLE_MENU, 1, key(SDL_CONTROLLER_BUTTON_START));
    xlateinput::start_scanning_input(0, GameInput::C_UP, 0, InputDevice::Controller);
    // START is button 6, and slot 1 of the menu toggle holds key 6. The press is recorded, so the
    // cancel check has to compare the input type as well as the number.
    push(button_event(SDL_CONTROLLERBUTTONDOWN, one->instance_id(), SDL_CONTROLLER_BUTTON_START));
    pump.pump();
    EXPECT_EQ(bound(pad_profile, GameInput::C_UP, 0), button(SDL_CONTROLLER_BUTTON_START));

    const InputBinding before = bound(pad_profile, GameInput::C_DOWN, 0);
    xlateinput::start_scanning_input(0, GameInput::C_DOWN, 0, InputDevice::Controller);
    // BACK is a real controller button binding of the menu toggle, so this press ends the scan and
    // leaves the slot as it was.
    push(button_event(SDL_CONTROLLERBUTTONDOWN, one->instance_id(), SDL_CONTROLLER_BUTTON_BACK));
    pump.pump();
    EXPECT_FALSE(xlateinput::is_scanning_input());
    EXPECT_EQ(bound(pad_profile, GameInput::C_DOWN, 0), before);
}

TEST_F(BindingScan, AFinishWithoutAProfileStoresNothingAndStillEnds) {
    // Index -1 means that the player has no keyboard profile, so the finished scan has nowhere to
    // store its key.
    xlateinput::set_player_profile_index(3, -1, InputDevice::Keyboard);
    const int32_t count = xlateinput::input_profiles().profile_count();
    xlateinput::start_scanning_input(3, GameInput::A, 0, InputDevice::Keyboard);
    xlateinput::finish_scanning_input(key(SDL_SCANCODE_Q));
    EXPECT_FALSE(xlateinput::is_scanning_input());
    // The scan is finished directly, without a pump, so the flag is still raised here. In the
    // first test the end of the pump had already lowered it.
    EXPECT_TRUE(xlateinput::scan_just_ended());
    // An unchanged count shows that no profile was created to take the binding.
    EXPECT_EQ(xlateinput::input_profiles().profile_count(), count);
}

} // namespace

} // namespace xlateinput::test
