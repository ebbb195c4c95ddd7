// Default bindings of keyboards and controllers. A program replaces rows at
// start-up; the first lookup freezes both tables.
#pragma once

#include <unordered_map>
#include <vector>

#include "xlateui/input_types.h"

namespace xlateinput {

using BindingList = std::vector<InputBinding>;

class DefaultBindings {
public:
    // The built-in rows.
    DefaultBindings();

    // Freezes the tables. Kind Keyboard or Controller; any other kind, or an
    // input without a row, gives the empty list.
    const BindingList& get(InputDevice device, GameInput input);

    // Replace the whole row of an input; throw std::runtime_error once the
    // tables are frozen, leaving them unchanged.
    void set_controller(GameInput input, const BindingList& bindings);
    void set_keyboard(GameInput input, const BindingList& bindings);

private:
    void check_not_used() const;

    std::unordered_map<int32_t, BindingList> keyboard_;
    std::unordered_map<int32_t, BindingList> controller_;
    bool used_ = false;
};

// The process's tables.
DefaultBindings& default_bindings();

const BindingList& get_default_mapping(InputDevice device, GameInput input);
void set_default_controller_mapping(GameInput input, const BindingList& bindings);
void set_default_keyboard_mapping(GameInput input, const BindingList& bindings);

// This game's rows: the stick on the right stick and I/J/K/L, the D-pad on
// the left stick and W/A/S/D as well, the C buttons on face buttons and
// shoulders. The program applies them at start-up, controller rows first.
void set_program_default_bindings(DefaultBindings& tables = default_bindings());

} // namespace xlateinput
