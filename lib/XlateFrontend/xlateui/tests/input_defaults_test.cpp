// Built-in default bindings, this game's replacements and the freeze.
#include <stdexcept>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input_defaults.h"

namespace xlateinput::test {

namespace {

using xlateinput::BindingList;
using xlateinput::DefaultBindings;
using xlateinput::GameInput;
using xlateinput::InputBinding;
using xlateinput::InputDevice;
using xlateinput::InputType;

// Checks the default bindings by looking up one device and one input at a time and comparing the
// returned lists with expected ones. Most tests build their own DefaultBindings, so what one test
// sets or freezes does not reach the next; the last test uses the free functions, whose tables
// last as long as the process. Order matters throughout: the first lookup freezes both the
// keyboard and the controller table, so every replacement that should succeed comes before the
// first get.
constexpr InputDevice kKeyboard = InputDevice::Keyboard;
constexpr InputDevice kController = InputDevice::Controller;

// The id is the axis number plus one, and its sign gives the direction. Without the one, SDL's
// axis 0 (LEFTX) could not carry a sign: here it becomes 1 or -1, and LEFTY (1) becomes 2 or -2.
InputBinding plus(SDL_GameControllerAxis a) {
    return {InputType::ControllerAxis, a + 1};
}
InputBinding minus(SDL_GameControllerAxis a) {
    return {InputType::ControllerAxis, -(a + 1)};
}

struct Row {
    InputDevice device;
    GameInput input;
    BindingList expected;
};

// Compares whole lists, so a surplus binding fails as well as a missing one. The lookups freeze
// the tables, so a test must finish its changes before calling this.
void expect_rows(DefaultBindings& tables, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        EXPECT_EQ(tables.get(row.device, row.input), row.expected)
            << "device " << static_cast<int>(row.device) << " input " << static_cast<int>(row.input);
    }
}

TEST(DefaultBindings, BuiltInRowsGiveEveryInputABinding) {
    DefaultBindings tables;
    // Covers the input values 0 to 23. The bound is a literal and does not follow
    // GameInput::COUNT.
    for (int i = 0; i < 24; i++) {
        EXPECT_FALSE(tables.get(kKeyboard, static_cast<GameInput>(i)).empty()) << i;
        EXPECT_FALSE(tables.get(kController, static_cast<GameInput>(i)).empty()) << i;
    }
    // SDL's stick Y axes grow downwards, so pushing up is the negative half and Y_AXIS_POS expects
    // minus(LEFTY). An input can hold two bindings at once: C_UP answers to the right stick pushed
    // up and to its click.
    expect_rows(tables, {
        {kKeyboard, GameInput::Y_AXIS_POS, {key(SDL_SCANCODE_W)}},
        {kKeyboard, GameInput::B, {key(SDL_SCANCODE_LSHIFT)}},
        {kKeyboard, GameInput::START, {key(SDL_SCANCODE_RETURN)}},
        {kKeyboard, GameInput::DPAD_LEFT, {key(SDL_SCANCODE_J)}},
        {kKeyboard, GameInput::TOGGLE_MENU, {key(SDL_SCANCODE_ESCAPE)}},
        {kKeyboard, GameInput::TAB_RIGHT_MENU, {key(SDL_SCANCODE_F17)}},
        {kController, GameInput::Y_AXIS_POS, {minus(SDL_CONTROLLER_AXIS_LEFTY)}},
        {kController, GameInput::X_AXIS_POS, {plus(SDL_CONTROLLER_AXIS_LEFTX)}},
        {kController, GameInput::B, {button(SDL_CONTROLLER_BUTTON_X)}},
        {kController, GameInput::Z, {plus(SDL_CONTROLLER_AXIS_TRIGGERLEFT)}},
        {kController, GameInput::C_UP, {minus(SDL_CONTROLLER_AXIS_RIGHTY), button(SDL_CONTROLLER_BUTTON_RIGHTSTICK)}},
        {kController, GameInput::C_RIGHT, {plus(SDL_CONTROLLER_AXIS_RIGHTX), button(SDL_CONTROLLER_BUTTON_B)}},
        {kController, GameInput::TOGGLE_MENU, {button(SDL_CONTROLLER_BUTTON_BACK)}},
        {kController, GameInput::APPLY_MENU, {button(SDL_CONTROLLER_BUTTON_Y), button(SDL_CONTROLLER_BUTTON_START)}},
    });
}

TEST(DefaultBindings, ProgramRowsReplaceWholeRowsAndLeaveTheOthers) {
    DefaultBindings tables;
    // Has to run before the first get on these tables; after one it would throw.
    xlateinput::set_program_default_bindings(tables);
    expect_rows(tables, {
        {kController, GameInput::Y_AXIS_POS, {minus(SDL_CONTROLLER_AXIS_RIGHTY)}},
        {kController, GameInput::X_AXIS_NEG, {minus(SDL_CONTROLLER_AXIS_RIGHTX)}},
        {kController, GameInput::Z, {button(SDL_CONTROLLER_BUTTON_LEFTSTICK)}},
        {kController, GameInput::L, {plus(SDL_CONTROLLER_AXIS_TRIGGERLEFT)}},
        {kController, GameInput::C_UP, {button(SDL_CONTROLLER_BUTTON_Y)}},
        {kController, GameInput::C_RIGHT, {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)}},
        {kController, GameInput::DPAD_UP, {button(SDL_CONTROLLER_BUTTON_DPAD_UP), minus(SDL_CONTROLLER_AXIS_LEFTY)}},
        {kController, GameInput::DPAD_RIGHT, {button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), plus(SDL_CONTROLLER_AXIS_LEFTX)}},
        {kKeyboard, GameInput::Y_AXIS_POS, {key(SDL_SCANCODE_I)}},
        {kKeyboard, GameInput::X_AXIS_POS, {key(SDL_SCANCODE_L)}},
        {kKeyboard, GameInput::DPAD_DOWN, {key(SDL_SCANCODE_S)}},
        {kKeyboard, GameInput::DPAD_LEFT, {key(SDL_SCANCODE_A)}},
        // Untouched rows.
        {kKeyboard, GameInput::Z, {key(SDL_SCANCODE_Q)}},
        {kKeyboard, GameInput::C_UP, {key(SDL_SCANCODE_UP)}},
        {kController, GameInput::A, {button(SDL_CONTROLLER_BUTTON_A)}},
        {kController, GameInput::START, {button(SDL_CONTROLLER_BUTTON_START)}},
        {kController, GameInput::APPLY_MENU, {button(SDL_CONTROLLER_BUTTON_Y), button(SDL_CONTROLLER_BUTTON_START)}},
    });
}

TEST(DefaultBindings, FirstLookupOfAnyKindFreezesBothTables) {
    for (const InputDevice first : {kKeyboard, kController, InputDevice::NoDevice}) {
        // Each pass needs fresh tables, because the previous pass left its own frozen. NoDevice
        // has no bindings to return, yet asking for it freezes the tables too.
        DefaultBindings tables;
        tables.get(first, GameInput::A);
        // Caught by hand because the message is checked as well as the type. If nothing is thrown,
        // FAIL leaves the test at once.
        try {
            tables.set_controller(GameInput::A, {});
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Cannot set default mapping after it has been used.");
        }
        // One freeze covers both tables: a lookup for the controller also closes the keyboard
        // table, and the other way round.
        EXPECT_THROW(tables.set_keyboard(GameInput::A, {}), std::runtime_error);
        EXPECT_THROW(xlateinput::set_program_default_bindings(tables), std::runtime_error);
        // The refused calls passed empty lists, so finding the built-in bindings here shows that
        // the throw came before any change.
        EXPECT_EQ(tables.get(kController, GameInput::A), BindingList{button(SDL_CONTROLLER_BUTTON_A)});
        EXPECT_EQ(tables.get(kKeyboard, GameInput::A), BindingList{key(SDL_SCANCODE_SPACE)});
    }
}

TEST(DefaultBindings, EmptyRowsAndOtherKindsGiveNoBindings) {
    DefaultBindings tables;
    // An empty list is a valid row meaning "unbound". The lookup returns it as it is and does not
    // fall back to the built-in binding, and the controller's row for the same input stays filled.
    tables.set_keyboard(GameInput::BACK_MENU, {});
    EXPECT_TRUE(tables.get(kKeyboard, GameInput::BACK_MENU).empty());
    EXPECT_FALSE(tables.get(kController, GameInput::BACK_MENU).empty());
    EXPECT_TRUE(tables.get(InputDevice::NoDevice, GameInput::A).empty());
    // Values outside the tables, a device of -1 or the input COUNT, give an empty list and no
    // error.
    EXPECT_TRUE(tables.get(static_cast<InputDevice>(-1), GameInput::A).empty());
    EXPECT_TRUE(tables.get(kKeyboard, GameInput::COUNT).empty());
}

TEST(DefaultBindings, ProcessTablesFreezeOnFirstRead) {
    // The result is dropped; the call is made for the freeze. These tables are shared by the whole
    // process, so a test that runs later in it can no longer set defaults through the free
    // functions.
    xlateinput::get_default_mapping(kKeyboard, GameInput::A);
    EXPECT_THROW(xlateinput::set_default_keyboard_mapping(GameInput::A, {}), std::runtime_error);
    EXPECT_THROW(xlateinput::set_default_controller_mapping(GameInput::A, {}), std::runtime_error);
    EXPECT_FALSE(xlateinput::get_default_mapping(kKeyboard, GameInput::A).empty());
}

} // namespace

} // namespace xlateinput::test
