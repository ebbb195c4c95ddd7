// The N64 state of a port from its two profiles: buttons, the stick with the
// dead zone on the controller part, capture and the modes.
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_n64.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_settings.h"

namespace xlateinput::test {

namespace {

// The start values lie outside what the tests expect, so an output that get_input leaves unwritten
// shows up as a failure.
struct PortState {
    uint16_t buttons = 0xFFFF;
    float x = 9.0f;
    float y = 9.0f;
};

// Player 0 holds a pad with the stick on LEFTX/LEFTY, L on the left trigger
// and A on A; its keyboard profile has A on space, the stick on J/L/I/K and
// the menu toggle on Tab.
class N64State : public testing::Test {
protected:
    void SetUp() override {
        pad = std::make_unique<VirtualPad>(0x0F0D, 0x00C1, "N64 Pad");
        players.num_players = 1;
        players.slots[0] = pad->controller();
        pad_profile = xlateinput::add_profile("n64_pad", "n64_pad", InputDevice::Controller, false);
        keys_profile = xlateinput::add_profile("n64_keys", "n64_keys", InputDevice::Keyboard, false);
        bind(pad_profile, GameInput::X_AXIS_POS, axis(axis_positive(SDL_CONTROLLER_AXIS_LEFTX)));
        bind(pad_profile, GameInput::X_AXIS_NEG, axis(axis_negative(SDL_CONTROLLER_AXIS_LEFTX)));
        // SDL's Y axes are negative upwards, so the game's positive Y is bound to the negative
        // half.
        bind(pad_profile, GameInput::Y_AXIS_POS, axis(axis_negative(SDL_CONTROLLER_AXIS_LEFTY)));
        bind(pad_profile, GameInput::Y_AXIS_NEG, axis(axis_positive(SDL_CONTROLLER_AXIS_LEFTY)));
        bind(pad_profile, GameInput::L, axis(axis_positive(SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
        bind(pad_profile, GameInput::A, button(SDL_CONTROLLER_BUTTON_A));
        bind(keys_profile, GameInput::A, key(SDL_SCANCODE_SPACE));
        bind(keys_profile, GameInput::X_AXIS_NEG, key(SDL_SCANCODE_J));
        bind(keys_profile, GameInput::X_AXIS_POS, key(SDL_SCANCODE_L));
        bind(keys_profile, GameInput::Y_AXIS_POS, key(SDL_SCANCODE_I));
        bind(keys_profile, GameInput::Y_AXIS_NEG, key(SDL_SCANCODE_K));
        bind(keys_profile, GameInput::TOGGLE_MENU, key(SDL_SCANCODE_TAB));
        use(pad_profile, keys_profile);
        store();
    }
    void TearDown() override {
        // The stored snapshot was given a pointer into this fixture's keys, so it is replaced
        // while the array still exists. The profile choices are reset for the same player that
        // use() sets.
        xlateinput::store_keyboard_snapshot({});
        xlateinput::set_player_profile_index(0, -1, InputDevice::Controller);
        xlateinput::set_player_profile_index(0, -1, InputDevice::Keyboard);
    }

    static void bind(int32_t profile, GameInput game_input, const InputBinding& binding) {
        xlateinput::set_binding(profile, game_input, 0, binding);
    }
    static void use(int32_t controller, int32_t keyboard) {
        xlateinput::set_player_profile_index(0, controller, InputDevice::Controller);
        xlateinput::set_player_profile_index(0, keyboard, InputDevice::Keyboard);
    }
    // Held keys add up over a test; they are released by clearing keys, and that takes effect with
    // the next store().
    void hold(SDL_Scancode scancode) {
        keys[scancode] = 1;
        store();
    }
    void store() { xlateinput::store_keyboard_snapshot({keys.data(), static_cast<int32_t>(keys.size()), 0}); }
    static PortState read(int port = 0) {
        PortState s;
        // The call has to report success for a port without profiles as well; such a port gives
        // zeros, not an error.
        EXPECT_TRUE(xlateinput::get_input(port, &s.buttons, &s.x, &s.y));
        return s;
    }
    // A stick position as the pad's raw axis holds it.
    static int16_t raw(float v) { return static_cast<int16_t>(std::lround(v * 32768.0f)); }

    ScopedGeneralConfig general{5.0};
    RecordingUi ui;
    FakeRuntime runtime;
    // Declared after the runtime and the UI it refers to, so it is destroyed before them. The same
    // order holds for players and installed.
    ScopedServices services{runtime, ui};
    std::unique_ptr<VirtualPad> pad;
    FakePlayers players;
    ScopedPlayers installed{players};
    std::array<uint8_t, SDL_NUM_SCANCODES> keys{};
    int32_t pad_profile = -1;
    int32_t keys_profile = -1;
};

TEST_F(N64State, TheDeadZoneIsSquareAndRescalesTheRest) {
    struct Case {
        float stick;
        float expected;
    };
    const Case cases[] = {
        {0.04f, 0.0f}, {0.5f, 0.45f / 0.95f}, {1.0f, 1.0f}, {-0.5f, -0.45f / 0.95f}, {0.05f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stick);
        // 1.0 * 32768 doesn't fit a signed 16-bit axis, so full deflection is given as 32767. The
        // negative side reaches -32768 and needs no such case.
        pad->set_axis(SDL_CONTROLLER_AXIS_LEFTX, c.stick >= 1.0f ? 32767 : raw(c.stick));
        pad->set_axis(SDL_CONTROLLER_AXIS_LEFTY, raw(-c.stick)); // up
        const PortState s = read();
        EXPECT_NEAR(s.x, c.expected, 1e-4f);
        // Both axes hold the same deflection, which tells the two shapes apart: 0.04 on each has a
        // radial length of about 0.057, outside a round zone of 0.05, yet both must read 0.
        EXPECT_NEAR(s.y, c.expected, 1e-4f) << "per axis, not radial";
    }
    // At 100 % every deflection is 0, full deflection included.
    general.set_deadzone(100.0);
    pad->set_axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    const PortState s = read();
    EXPECT_EQ(s.x, 0.0f);
    // At 100 % the range left to rescale has width 0, so a plain division could give NaN or
    // infinity.
    EXPECT_FALSE(std::isnan(s.y));
    float x = 1.0f;
    float y = -1.0f;
    xlateinput::apply_joystick_deadzone(1.0f, -1.0f, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST_F(N64State, TheSettingIsReadOnEveryCallAndItsGetterThrowsWithoutTheGroup) {
    pad->set_axis(SDL_CONTROLLER_AXIS_LEFTX, raw(0.5f));
    general.set_deadzone(20.0);
    // (0.5 - 0.2) / 0.8 = 0.375, with no new setup between the change and the read.
    EXPECT_NEAR(read().x, 0.3f / 0.8f, 1e-4f);
    xlateui::config::install_general_config(nullptr);
    // Caught by hand because the message is checked too; EXPECT_THROW compares only the type.
    try {
        xlateui::config::get_joystick_deadzone();
        ADD_FAILURE() << "no error without the general group";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "General config has not been created yet. Call create_general_tab() first.");
    }
    EXPECT_THROW(xlateui::config::has_rumble_strength_option(), std::runtime_error);
    // The game's read goes on with the page's default of 5 %.
    EXPECT_NEAR(read().x, 0.45f / 0.95f, 1e-4f);
    // Puts the fixture's own group back after the null one installed above.
    xlateui::config::install_general_config(&general.group);
}

TEST_F(N64State, TheKeyboardAddsToTheStickWithoutADeadZoneAndTheSumIsClamped) {
    // 0.62 leaves 0.6 after the dead zone.
    pad->set_axis(SDL_CONTROLLER_AXIS_LEFTX, raw(0.62f));
    hold(SDL_SCANCODE_J);
    // 0.6 - 1 = -0.4. A dead zone applied to the sum would instead turn 0.62 - 1 = -0.38 into
    // about -0.347.
    EXPECT_NEAR(read().x, -0.4f, 1e-4f);

    // Releases J without a store of its own; the hold() below publishes the array with just L
    // down.
    keys = {};
    pad->set_axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    hold(SDL_SCANCODE_L);
    // Stick and key add up to about 2, which is clamped to exactly 1.
    EXPECT_EQ(read().x, 1.0f);

    pad->set_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    hold(SDL_SCANCODE_I);
    hold(SDL_SCANCODE_K);
    EXPECT_EQ(read().y, 0.0f) << "up and down cancel";
}

TEST_F(N64State, ButtonsComeFromBothProfilesAndMenuInputsNeverReachTheGame) {
    hold(SDL_SCANCODE_TAB);
    EXPECT_EQ(read().buttons, 0) << "TOGGLE_MENU sets no bit";
    pad->set_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384);
    EXPECT_EQ(read().buttons, 0x0020) << "a trigger at half deflection";
    hold(SDL_SCANCODE_SPACE);
    EXPECT_EQ(read().buttons, 0x8020);
    pad->set_button(SDL_CONTROLLER_BUTTON_A, true);
    // Both profiles now give A. The bits are combined with OR, so the second source changes
    // nothing.
    EXPECT_EQ(read().buttons, 0x8020);
    hold(SDL_SCANCODE_L); // not a button
    EXPECT_EQ(read().buttons & 0x00C0, 0);

    uint16_t word = 0;
    xlateinput::add_profile_buttons(word, 0, -1);
    // A profile index of -1 stands for no profile and leaves the word as it was.
    EXPECT_EQ(word, 0);
    xlateinput::add_profile_buttons(word, 0, keys_profile);
    // The trigger is still held, but L is bound in the pad's profile, so the keyboard profile adds
    // A alone.
    EXPECT_EQ(word, 0x8000);
}

TEST_F(N64State, APortWithoutProfilesOrUnderAMenuReportsNothing) {
    hold(SDL_SCANCODE_SPACE);
    hold(SDL_SCANCODE_L);
    pad->set_axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    // Port 2 has no profile set, so the keys and the stick held for player 0 must not show up
    // there.
    const PortState other = read(2);
    EXPECT_EQ(other.buttons, 0);
    EXPECT_EQ(other.x, 0.0f);
    EXPECT_EQ(other.y, 0.0f);

    // The same inputs stay held on port 0, where they would give A and a deflected stick, so the
    // zeros come from the capture.
    ui.capturing = true;
    const PortState captured = read(0);
    EXPECT_EQ(captured.buttons, 0);
    EXPECT_EQ(captured.x, 0.0f);
    EXPECT_EQ(captured.y, 0.0f);
}

TEST_F(N64State, SinglePlayerModeGivesEveryPortTheSameState) {
    xlateinput::set_up_default_profiles();
    // The mode is set on the fake players as well as in the input code, so that both agree.
    players.single_player = true;
    xlateinput::set_single_player_mode(true);
    // The single-player keyboard profile with its defaults.
    const int32_t sp_keys = xlateinput::get_sp_keyboard_profile_index();
    ASSERT_GE(sp_keys, 0);
    const InputBinding a_key = xlateinput::get_binding(sp_keys, GameInput::A, 0);
    // The id is used as a scancode below, which makes sense only for a keyboard binding, so the
    // type is checked first.
    ASSERT_EQ(a_key.input_type, InputType::Keyboard);
    hold(static_cast<SDL_Scancode>(a_key.input_id));
    for (int port = 0; port < 4; port++) {
        // Only the A bit is compared; the other bits are left open, as the profile's defaults
        // aren't set by this test.
        EXPECT_EQ(read(port).buttons & 0x8000, 0x8000) << port;
    }
    // The mode isn't part of the fixture and would carry over into later tests.
    xlateinput::set_single_player_mode(false);
}

} // namespace

} // namespace xlateinput::test
