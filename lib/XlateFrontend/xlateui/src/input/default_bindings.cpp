// The built-in default bindings and this game's start-up replacements.
#include <stdexcept>

#include <SDL.h>

#include "xlateui/input_defaults.h"

namespace xlateinput {

namespace {

// Keeps two tables of default bindings, keyboard and controller, each mapping a game input to an
// ordered list of bindings. The constructor fills both, set_program_default_bindings replaces some
// of the entries through the setters, and get hands out the lists. The first get closes that
// object to changes: a later setter call throws. Replacements therefore have to come before
// anything reads a default, which loading the controls file can do.
InputBinding key(SDL_Scancode scancode) {
    return {InputType::Keyboard, static_cast<int32_t>(scancode)};
}

InputBinding button(SDL_GameControllerButton b) {
    return {InputType::ControllerButton, static_cast<int32_t>(b)};
}

// Both directions of an axis share one input type, so the id alone has to tell this binding from
// axis_neg of the same axis.
InputBinding axis_pos(SDL_GameControllerAxis a) {
    return {InputType::ControllerAxis, axis_positive(a)};
}

InputBinding axis_neg(SDL_GameControllerAxis a) {
    return {InputType::ControllerAxis, axis_negative(a)};
}

// The tables are keyed by the input's integer value. Constructor, lookup and setters all convert
// through here, so their keys agree.
int32_t row(GameInput input) {
    return static_cast<int32_t>(input);
}

// get returns a reference, so the case without a default needs a list that outlives the call.
const BindingList kEmpty;

} // namespace

DefaultBindings::DefaultBindings() {
    using enum GameInput;
    // Rows are keyed by game input, so one key may serve several: Return is both START and
    // ACCEPT_MENU.
    keyboard_ = {
        {row(Y_AXIS_POS), {key(SDL_SCANCODE_W)}},
        {row(Y_AXIS_NEG), {key(SDL_SCANCODE_S)}},
        {row(X_AXIS_NEG), {key(SDL_SCANCODE_A)}},
        {row(X_AXIS_POS), {key(SDL_SCANCODE_D)}},
        {row(A), {key(SDL_SCANCODE_SPACE)}},
        {row(B), {key(SDL_SCANCODE_LSHIFT)}},
        {row(Z), {key(SDL_SCANCODE_Q)}},
        {row(L), {key(SDL_SCANCODE_E)}},
        {row(R), {key(SDL_SCANCODE_R)}},
        {row(START), {key(SDL_SCANCODE_RETURN)}},
        {row(C_UP), {key(SDL_SCANCODE_UP)}},
        {row(C_DOWN), {key(SDL_SCANCODE_DOWN)}},
        {row(C_LEFT), {key(SDL_SCANCODE_LEFT)}},
        {row(C_RIGHT), {key(SDL_SCANCODE_RIGHT)}},
        {row(DPAD_UP), {key(SDL_SCANCODE_I)}},
        {row(DPAD_DOWN), {key(SDL_SCANCODE_K)}},
        {row(DPAD_LEFT), {key(SDL_SCANCODE_J)}},
        {row(DPAD_RIGHT), {key(SDL_SCANCODE_L)}},
        {row(TOGGLE_MENU), {key(SDL_SCANCODE_ESCAPE)}},
        {row(ACCEPT_MENU), {key(SDL_SCANCODE_RETURN)}},
        {row(BACK_MENU), {key(SDL_SCANCODE_F15)}},
        {row(APPLY_MENU), {key(SDL_SCANCODE_F)}},
        {row(TAB_LEFT_MENU), {key(SDL_SCANCODE_F16)}},
        {row(TAB_RIGHT_MENU), {key(SDL_SCANCODE_F17)}},
    };
    // SDL's stick Y axis grows downward, so up is the negative side. Triggers rest at zero and
    // only go positive, hence axis_pos alone. In rows with two bindings, list order is slot order
    // when a profile is filled from the defaults.
    controller_ = {
        {row(Y_AXIS_POS), {axis_neg(SDL_CONTROLLER_AXIS_LEFTY)}},
        {row(Y_AXIS_NEG), {axis_pos(SDL_CONTROLLER_AXIS_LEFTY)}},
        {row(X_AXIS_NEG), {axis_neg(SDL_CONTROLLER_AXIS_LEFTX)}},
        {row(X_AXIS_POS), {axis_pos(SDL_CONTROLLER_AXIS_LEFTX)}},
        {row(A), {button(SDL_CONTROLLER_BUTTON_A)}},
        {row(B), {button(SDL_CONTROLLER_BUTTON_X)}},
        {row(Z), {axis_pos(SDL_CONTROLLER_AXIS_TRIGGERLEFT)}},
        {row(L), {button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)}},
        {row(R), {axis_pos(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)}},
        {row(START), {button(SDL_CONTROLLER_BUTTON_START)}},
        {row(C_UP), {axis_neg(SDL_CONTROLLER_AXIS_RIGHTY), button(SDL_CONTROLLER_BUTTON_RIGHTSTICK)}},
        {row(C_DOWN), {axis_pos(SDL_CONTROLLER_AXIS_RIGHTY), button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)}},
        {row(C_LEFT), {axis_neg(SDL_CONTROLLER_AXIS_RIGHTX), button(SDL_CONTROLLER_BUTTON_Y)}},
        {row(C_RIGHT), {axis_pos(SDL_CONTROLLER_AXIS_RIGHTX), button(SDL_CONTROLLER_BUTTON_B)}},
        {row(DPAD_UP), {button(SDL_CONTROLLER_BUTTON_DPAD_UP)}},
        {row(DPAD_DOWN), {button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)}},
        {row(DPAD_LEFT), {button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)}},
        {row(DPAD_RIGHT), {button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)}},
        {row(TOGGLE_MENU), {button(SDL_CONTROLLER_BUTTON_BACK)}},
        {row(ACCEPT_MENU), {button(SDL_CONTROLLER_BUTTON_A)}},
        {row(BACK_MENU), {button(SDL_CONTROLLER_BUTTON_X)}},
        {row(APPLY_MENU), {button(SDL_CONTROLLER_BUTTON_Y), button(SDL_CONTROLLER_BUTTON_START)}},
        {row(TAB_LEFT_MENU), {button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)}},
        {row(TAB_RIGHT_MENU), {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)}},
    };
}

const BindingList& DefaultBindings::get(InputDevice device, GameInput input) {
    // Set before the lookup, so even a call that finds no default closes the tables. The lists
    // behind returned references then no longer change through the setters.
    used_ = true;
    const std::unordered_map<int32_t, BindingList>* table = nullptr;
    if (device == InputDevice::Keyboard) {
        table = &keyboard_;
    } else if (device == InputDevice::Controller) {
        table = &controller_;
    } else {
        return kEmpty;
    }
    const auto found = table->find(row(input));
    return found == table->end() ? kEmpty : found->second;
}

void DefaultBindings::check_not_used() const {
    if (used_) {
        throw std::runtime_error("Cannot set default mapping after it has been used.");
    }
}

void DefaultBindings::set_controller(GameInput input, const BindingList& bindings) {
    // Checked before the write, so a refused call leaves the table as it was.
    check_not_used();
    // Replaces the whole list, with no merging: a row holding two bindings that is set with one
    // keeps just the new one. An input without a row gains one.
    controller_[row(input)] = bindings;
}

void DefaultBindings::set_keyboard(GameInput input, const BindingList& bindings) {
    check_not_used();
    keyboard_[row(input)] = bindings;
}

DefaultBindings& default_bindings() {
    // Built on the first call and shared by the free functions below, so a get_default_mapping
    // call anywhere makes both set_default functions throw from then on.
    static DefaultBindings instance;
    return instance;
}

const BindingList& get_default_mapping(InputDevice device, GameInput input) {
    return default_bindings().get(device, input);
}

void set_default_controller_mapping(GameInput input, const BindingList& bindings) {
    default_bindings().set_controller(input, bindings);
}

void set_default_keyboard_mapping(GameInput input, const BindingList& bindings) {
    default_bindings().set_keyboard(input, bindings);
}

// Has to run before the first get on these tables; otherwise the first setter throws and none of
// the replacements is made. Inputs not named here, the menu ones among them, keep their
// constructor bindings.
void set_program_default_bindings(DefaultBindings& tables) {
    using enum GameInput;
    // The D-pad inputs keep their buttons in first place and gain the left stick as a second
    // binding.
    tables.set_controller(DPAD_LEFT, {button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), axis_neg(SDL_CONTROLLER_AXIS_LEFTX)});
    tables.set_controller(DPAD_RIGHT, {button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), axis_pos(SDL_CONTROLLER_AXIS_LEFTX)});
    tables.set_controller(DPAD_UP, {button(SDL_CONTROLLER_BUTTON_DPAD_UP), axis_neg(SDL_CONTROLLER_AXIS_LEFTY)});
    tables.set_controller(DPAD_DOWN, {button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), axis_pos(SDL_CONTROLLER_AXIS_LEFTY)});
    // The axis inputs move from the left stick to the right one, which leaves the left stick to
    // the D-pad inputs above. The C inputs give up the right stick in turn and become plain
    // buttons below.
    tables.set_controller(X_AXIS_NEG, {axis_neg(SDL_CONTROLLER_AXIS_RIGHTX)});
    tables.set_controller(X_AXIS_POS, {axis_pos(SDL_CONTROLLER_AXIS_RIGHTX)});
    tables.set_controller(Y_AXIS_POS, {axis_neg(SDL_CONTROLLER_AXIS_RIGHTY)});
    tables.set_controller(Y_AXIS_NEG, {axis_pos(SDL_CONTROLLER_AXIS_RIGHTY)});
    // The left trigger passes from Z to L, Z moves to the left stick's press, and the shoulder
    // buttons freed from L and C_DOWN go to C_LEFT and C_RIGHT. Each call writes only its own row,
    // so their order does not matter.
    tables.set_controller(L, {axis_pos(SDL_CONTROLLER_AXIS_TRIGGERLEFT)});
    tables.set_controller(R, {axis_pos(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)});
    tables.set_controller(Z, {button(SDL_CONTROLLER_BUTTON_LEFTSTICK)});
    tables.set_controller(C_UP, {button(SDL_CONTROLLER_BUTTON_Y)});
    tables.set_controller(C_DOWN, {button(SDL_CONTROLLER_BUTTON_B)});
    tables.set_controller(C_LEFT, {button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)});
    tables.set_controller(C_RIGHT, {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)});

    tables.set_keyboard(DPAD_LEFT, {key(SDL_SCANCODE_A)});
    tables.set_keyboard(DPAD_RIGHT, {key(SDL_SCANCODE_D)});
    tables.set_keyboard(DPAD_UP, {key(SDL_SCANCODE_W)});
    tables.set_keyboard(DPAD_DOWN, {key(SDL_SCANCODE_S)});
    tables.set_keyboard(X_AXIS_NEG, {key(SDL_SCANCODE_J)});
    tables.set_keyboard(X_AXIS_POS, {key(SDL_SCANCODE_L)});
    tables.set_keyboard(Y_AXIS_POS, {key(SDL_SCANCODE_I)});
    tables.set_keyboard(Y_AXIS_NEG, {key(SDL_SCANCODE_K)});
}

} // namespace xlateinput
