// The vocabulary of the input layer: game inputs, bindings and device kinds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xlateinput {

// Everything the game or the program's menus can be told. The enumerator
// names are also the keys of the controls file.
enum class GameInput : int32_t {
    Y_AXIS_POS,
    Y_AXIS_NEG,
    X_AXIS_NEG,
    X_AXIS_POS,
    A,
    B,
    Z,
    L,
    R,
    START,
    C_UP,
    C_DOWN,
    C_LEFT,
    C_RIGHT,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
    TOGGLE_MENU,
    ACCEPT_MENU,
    BACK_MENU,
    APPLY_MENU,
    TAB_LEFT_MENU,
    TAB_RIGHT_MENU,
    // The number of inputs; also stands for "no game input".
    COUNT,
};

inline constexpr std::size_t kGameInputCount = static_cast<std::size_t>(GameInput::COUNT);

// Kind of a binding. Other values may come from a controls file; they are
// kept, never active and shown as unknown.
// (No enumerator is called None: X11's headers define that as a macro.)
enum class InputType : uint32_t {
    Empty = 0,
    Keyboard = 1,         // id: SDL scancode
    ControllerButton = 3, // id: SDL game-controller button, 0 to 20
    ControllerAxis = 4,   // id: +(axis + 1) or -(axis + 1), axis 0 to 5
};

// One physical input. The all-zero value is the empty binding.
struct InputBinding {
    InputType input_type = InputType::Empty;
    int32_t input_id = 0;

    friend bool operator==(const InputBinding&, const InputBinding&) = default;
};
static_assert(sizeof(InputBinding) == 8);

enum class InputDevice : int32_t {
    Controller = 0,
    Keyboard = 1,
    NoDevice = 2,
};

// Size of the player tables and of the player profile table.
inline constexpr int32_t kMaxPlayers = 128;

// Axis direction ids of controller-axis bindings.
constexpr int32_t axis_positive(int32_t axis) {
    return axis + 1;
}
constexpr int32_t axis_negative(int32_t axis) {
    return -(axis + 1);
}

} // namespace xlateinput
