// The N64 button word and stick of a port, answered on the game thread from
// copies of its two profiles' bindings.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "xlateui/input.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_n64.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_services.h"
#include "xlateui/input_settings.h"

namespace xlateinput {

namespace {

// A fraction, equal to the 5 percent that the general settings fall back to.
constexpr float kDefaultDeadzone = 0.05f;

struct ButtonBit {
    uint16_t mask;
    GameInput input;
};
// No entry uses 0x0080 or 0x0040, so those two bits stay clear in every word built from this
// table.
constexpr ButtonBit kButtonBits[] = {
    {0x8000, GameInput::A},         {0x4000, GameInput::B},          {0x2000, GameInput::Z},
    {0x1000, GameInput::START},     {0x0800, GameInput::DPAD_UP},    {0x0400, GameInput::DPAD_DOWN},
    {0x0200, GameInput::DPAD_LEFT}, {0x0100, GameInput::DPAD_RIGHT}, {0x0020, GameInput::L},
    {0x0010, GameInput::R},         {0x0008, GameInput::C_UP},       {0x0004, GameInput::C_DOWN},
    {0x0002, GameInput::C_LEFT},    {0x0001, GameInput::C_RIGHT},
};

// The caller holds the input mutex; false leaves `out` alone.
bool copy_bindings_locked(int32_t profile, ProfileBindings& out) {
    // The profile is copied whole so that its pointer isn't used once the caller lets go of the
    // mutex.
    const InputProfile* p = input_profiles().get_profile(profile);
    if (p == nullptr) {
        return false;
    }
    out = p->bindings;
    return true;
}

// The result points into the caller's copy and is good only while that copy lives.
const InputBinding* of(const ProfileBindings& bindings, GameInput input) {
    return bindings[static_cast<std::size_t>(input)].data();
}

uint16_t buttons_of(int32_t port, const ProfileBindings& bindings) {
    uint16_t buttons = 0;
    for (const ButtonBit& bit : kButtonBits) {
        if (get_bindings_digital(port, of(bindings, bit.input), kBindingSlots)) {
            buttons |= bit.mask;
        }
    }
    return buttons;
}

float analog(int32_t port, const ProfileBindings& bindings, GameInput input) {
    return get_bindings_analog(port, of(bindings, input), kBindingSlots);
}

// Opposite directions cancel: 0.8 right with 0.3 left gives 0.5, and both held fully give 0.
void stick_of(int32_t port, const ProfileBindings& bindings, float& x, float& y) {
    x = analog(port, bindings, GameInput::X_AXIS_POS) - analog(port, bindings, GameInput::X_AXIS_NEG);
    y = analog(port, bindings, GameInput::Y_AXIS_POS) - analog(port, bindings, GameInput::Y_AXIS_NEG);
}

} // namespace

bool is_ui_capturing_input() {
    return ui_services().is_context_capturing_input();
}

// Adds to the bits already set and clears none; a missing profile leaves the word as it was. The
// lock covers just the copy, and the bindings are evaluated after it is released.
void add_profile_buttons(uint16_t& buttons, int32_t port, int32_t profile) {
    ProfileBindings bindings;
    {
        std::lock_guard lock(input_mutex());
        if (!copy_bindings_locked(profile, bindings)) {
            return;
        }
    }
    buttons |= buttons_of(port, bindings);
}

float apply_deadzone(float v, float d) {
    // Also keeps the division below from meeting a zero divisor.
    if (d >= 1.0f) {
        return 0.0f;
    }
    if (std::fabs(v) < d) {
        return 0.0f;
    }
    // Rescales what remains, so output starts at 0 on the edge and still reaches 1: with d = 0.2,
    // an input of 0.6 gives 0.5.
    return v > 0.0f ? (v - d) / (1.0f - d) : (v + d) / (1.0f - d);
}

void apply_joystick_deadzone(float x, float y, float* out_x, float* out_y) {
    // The setting is a percentage. Reading it throws until the general settings are installed, so
    // callers must check first, as get_input does.
    const auto d = static_cast<float>(xlateui::config::get_joystick_deadzone() / 100.0);
    *out_x = apply_deadzone(x, d);
    *out_y = apply_deadzone(y, d);
}

// The outputs are cleared first, so while the UI captures input the game sees a released
// controller rather than stale values. The result is true on every path.
bool get_input(int port, uint16_t* buttons, float* x, float* y) {
    *buttons = 0;
    *x = 0.0f;
    *y = 0.0f;
    if (is_ui_capturing_input()) {
        return true;
    }
    const bool single_player = is_single_player_mode();
    // In single-player mode the profiles don't depend on the port, though the port is still passed
    // on when the bindings are read.
    const int32_t controller_profile =
        single_player ? get_sp_controller_profile_index() : get_player_profile_index(port, InputDevice::Controller);
    const int32_t keyboard_profile =
        single_player ? get_sp_keyboard_profile_index() : get_player_profile_index(port, InputDevice::Keyboard);

    ProfileBindings controller;
    ProfileBindings keyboard;
    bool has_controller = false;
    bool has_keyboard = false;
    {
        // Both copies are made under one lock, so an edit can't fall between them.
        std::lock_guard lock(input_mutex());
        has_controller = copy_bindings_locked(controller_profile, controller);
        has_keyboard = copy_bindings_locked(keyboard_profile, keyboard);
    }
    uint16_t word = 0;
    float sx = 0.0f;
    float sy = 0.0f;
    if (has_controller) {
        word |= buttons_of(port, controller);
        float cx = 0.0f;
        float cy = 0.0f;
        stick_of(port, controller, cx, cy);
        // The game thread must not end the program before the settings
        // pages exist; until then the page's default applies.
        if (xlateui::config::has_general_config()) {
            apply_joystick_deadzone(cx, cy, &sx, &sy);
        } else {
            sx = apply_deadzone(cx, kDefaultDeadzone);
            sy = apply_deadzone(cy, kDefaultDeadzone);
        }
    }
    // Keyboard values skip the deadzone and are added to the stick. A stick at 0.7 plus a full key
    // gives 1.7, which the clamp brings back to 1.
    if (has_keyboard) {
        word |= buttons_of(port, keyboard);
        float kx = 0.0f;
        float ky = 0.0f;
        stick_of(port, keyboard, kx, ky);
        sx += kx;
        sy += ky;
    }
    *buttons = word;
    *x = std::clamp(sx, -1.0f, 1.0f);
    *y = std::clamp(sy, -1.0f, 1.0f);
    return true;
}

void poll_input() {
    store_keyboard_snapshot(read_keyboard_snapshot());
    rebuild_open_controllers();
    latch_motion_deltas();
}

} // namespace xlateinput
