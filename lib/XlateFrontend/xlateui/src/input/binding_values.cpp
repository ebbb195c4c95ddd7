// Values of bindings against the last keyboard snapshot and the controllers.
// Controller reads go through SDL's game-controller layer, so a controller
// database mapping decides which physical input is "A" or "LEFTY".
#include <algorithm>

#include <SDL.h>

#include "xlateui/input_bindings.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_services.h"

namespace xlateinput {

namespace {

// Highest button id accepted; anything above it is answered as not pressed without asking SDL.
constexpr uint32_t kLastButton = SDL_CONTROLLER_BUTTON_TOUCHPAD;
// Axis ids are signed and start at 1, so the largest magnitude equals the number of axes: 6 stands
// for axis 5.
constexpr int32_t kAxisIdLimit = SDL_CONTROLLER_AXIS_MAX;

// Read and written on the game thread only (poll, then the reads).
KeyboardSnapshot g_keyboard;

// Return does not count as pressed while Alt is held, so Alt+Enter never fires a binding on
// Return.
bool keyboard_key_active(int32_t scancode) {
    const KeyboardSnapshot& kb = g_keyboard;
    if (kb.keys == nullptr || scancode < 0 || scancode >= kb.key_count || kb.keys[scancode] == 0) {
        return false;
    }
    return !is_alt_enter(scancode, static_cast<uint16_t>(kb.modifiers));
}

// The slot's controller, or null; the caller holds the input mutex.
SDL_GameController* player_controller(int32_t player) {
    if (player < 0 || player >= kMaxPlayers) {
        return nullptr;
    }
    return player_tables().get_player_controller(player);
}

// Gives 0 to 1 for one direction of the axis and 0 for the opposite one. Raw -32768 read as
// negative gives exactly 1.0, while raw 32767 read as positive gives just under it. The sign is
// flipped as a float, since 32768 does not fit in 16 bits.
float axis_value(SDL_GameController* controller, SDL_GameControllerAxis axis, bool negative) {
    const float raw = static_cast<float>(SDL_GameControllerGetAxis(controller, axis));
    const float v = (negative ? -raw : raw) * (1.0f / 32768.0f);
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// The keyboard is shared, so the player matters only for controller bindings. An empty binding
// counts as 0.
float binding_value(int32_t player, const InputBinding& binding) {
    switch (binding.input_type) {
    case InputType::Keyboard:
        return keyboard_key_active(binding.input_id) ? 1.0f : 0.0f;
    case InputType::ControllerButton:
        return get_controller_button(player, binding.input_id) ? 1.0f : 0.0f;
    case InputType::ControllerAxis:
        return get_controller_axis(player, binding.input_id);
    default:
        return 0.0f;
    }
}

} // namespace

// SDL hands out a pointer to its own live key table, so the keys are not frozen here; the
// modifiers are a copy taken now.
KeyboardSnapshot read_keyboard_snapshot() {
    KeyboardSnapshot snapshot;
    int count = 0;
    snapshot.keys = SDL_GetKeyboardState(&count);
    snapshot.key_count = count;
    snapshot.modifiers = static_cast<int32_t>(SDL_GetModState());
    return snapshot;
}

void store_keyboard_snapshot(const KeyboardSnapshot& snapshot) {
    g_keyboard = snapshot;
}

bool get_controller_button(int32_t player, int32_t button) {
    // The unsigned cast turns negative ids into huge ones, so a single comparison refuses both
    // ends of the range.
    if (static_cast<uint32_t>(button) > kLastButton) {
        return false;
    }
    const auto sdl_button = static_cast<SDL_GameControllerButton>(button);
    const bool single_player = player_tables().is_single_player_mode();
    std::lock_guard lock(input_mutex());
    // In single-player mode the player number is ignored and a press on any open controller
    // counts.
    if (single_player) {
        bool pressed = false;
        for (SDL_GameController* controller : open_controllers()) {
            pressed |= SDL_GameControllerGetButton(controller, sdl_button) != 0;
        }
        return pressed;
    }
    SDL_GameController* controller = player_controller(player);
    return controller != nullptr && SDL_GameControllerGetButton(controller, sdl_button) != 0;
}

float get_controller_axis(int32_t player, int32_t axis_id) {
    // Bounded before any negation: a stored id of INT_MIN has no magnitude.
    if (axis_id == 0 || axis_id < -kAxisIdLimit || axis_id > kAxisIdLimit) {
        return 0.0f;
    }
    const bool negative = axis_id < 0;
    // Id -2 becomes axis 1 in its negative direction, so a raw value of -16384 there reads as 0.5.
    const auto axis = static_cast<SDL_GameControllerAxis>((negative ? -axis_id : axis_id) - 1);
    float value = 0.0f;
    const bool single_player = player_tables().is_single_player_mode();
    std::lock_guard lock(input_mutex());
    if (single_player) {
        for (SDL_GameController* controller : open_controllers()) {
            // The strongest controller wins; values are not added up across controllers.
            value = std::max(value, axis_value(controller, axis, negative));
        }
    } else if (SDL_GameController* controller = player_controller(player)) {
        value = axis_value(controller, axis, negative);
    }
    return std::min(value, 1.0f);
}

// An axis has to reach half its travel to count: raw 16384 gives 0.5 and is active, 16383 is not.
// Other bindings count as soon as they are above zero, and no bindings at all gives false.
bool get_bindings_digital(int32_t player, const InputBinding* bindings, std::size_t count) {
    bool active = false;
    for (std::size_t i = 0; i < count; i++) {
        const InputBinding& binding = bindings[i];
        const float value = binding_value(player, binding);
        active |= binding.input_type == InputType::ControllerAxis ? value >= 0.5f : value > 0.0f;
    }
    return active;
}

// Bindings add up and the sum is capped, so a half-pushed stick (0.5) with a held key (1.0) gives
// 1.0 rather than 1.5.
float get_bindings_analog(int32_t player, const InputBinding* bindings, std::size_t count) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; i++) {
        sum += binding_value(player, bindings[i]);
    }
    return std::clamp(sum, 0.0f, 1.0f);
}

} // namespace xlateinput
