// Texts of the game inputs, display texts of bindings, and the values of
// bindings against the keyboard and the game controllers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "xlateui/input_types.h"

namespace xlateinput {

// Texts of a game input. An input of COUNT or above throws std::out_of_range.
const char* get_game_input_key(GameInput input);
const std::string& get_game_input_display_name(GameInput input);
// Empty for the inputs that reach the game; only menu inputs are described.
const std::string& get_game_input_description(GameInput input);

// Nothing is hidden from the controls page.
bool is_game_input_hidden(GameInput input);
// The controls page never lets the menu's toggle and accept go unbound.
bool is_game_input_clearable(GameInput input);
bool is_menu_input(GameInput input);

// The binding as the prompt glyph font shows it (UTF-8); "UNKNOWN" for what
// has no glyph, the empty text for the empty binding.
std::string binding_display_name(const InputBinding& binding);

// Return with an Alt key held, which switches the window mode and never
// counts as Return.
bool is_alt_enter(int32_t scancode, uint16_t modifiers);

// The keyboard as the last poll saw it. Until the first poll there are no
// keys and every keyboard binding is inactive.
struct KeyboardSnapshot {
    const uint8_t* keys = nullptr;
    int32_t key_count = 0;
    int32_t modifiers = 0;
};
// Reads SDL's key-state array and modifiers.
KeyboardSnapshot read_keyboard_snapshot();
// Written by the poll, read by the evaluators on the same (game) thread.
void store_keyboard_snapshot(const KeyboardSnapshot& snapshot);

// In single-player mode these read every open controller, otherwise the
// controller of the player's slot (none: inactive). Each takes the input mutex.
bool get_controller_button(int32_t player, int32_t button);
// 0 to 1 along the direction the signed axis id names.
float get_controller_axis(int32_t player, int32_t axis_id);

// True when any binding is active (an axis from half deflection on).
bool get_bindings_digital(int32_t player, const InputBinding* bindings, std::size_t count);
// The sum of the bindings' values, at most 1.
float get_bindings_analog(int32_t player, const InputBinding* bindings, std::size_t count);

} // namespace xlateinput
