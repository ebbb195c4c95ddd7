// The 24 game inputs: keys, names and descriptions.
#include <array>
#include <string>
#include <unordered_set>

#include "xlateui/input_bindings.h"

namespace xlateinput {

namespace {

// The lookups below hand the result to at(), so an input outside the tables ends in
// std::out_of_range instead of a stray read. An input of -1, for example, becomes 4294967295.
std::size_t index_of(GameInput input) {
    // Negative values become large and fail the bounds test like 24 does.
    return static_cast<std::size_t>(static_cast<uint32_t>(input));
}

// An entry's position is the numeric value of its GameInput. All three tables must therefore keep
// the enum's order; an entry inserted in one alone would shift every later lookup there.
constexpr std::array<const char*, kGameInputCount> kKeys = {
    "Y_AXIS_POS", "Y_AXIS_NEG", "X_AXIS_NEG", "X_AXIS_POS", "A",           "B",
    "Z",          "L",          "R",          "START",      "C_UP",        "C_DOWN",
    "C_LEFT",     "C_RIGHT",    "DPAD_UP",    "DPAD_DOWN",  "DPAD_LEFT",   "DPAD_RIGHT",
    "TOGGLE_MENU", "ACCEPT_MENU", "BACK_MENU", "APPLY_MENU", "TAB_LEFT_MENU", "TAB_RIGHT_MENU",
};

// Held as std::string because the getter returns a reference into this table, which lives as long
// as the program.
const std::array<std::string, kGameInputCount> kDisplayNames = {
    "Up",          "Down",          "Left",         "Right",        "A",               "B",
    "Z",           "L",             "R",            "Start",        "C Up",            "C Down",
    "C Left",      "C Right",       "D-Pad Up",     "D-Pad Down",   "D-Pad Left",      "D-Pad Right",
    "Toggle Menu", "Accept (Menu)", "Back (Menu)",  "Apply (Menu)", "Tab Left (Menu)", "Tab Right (Menu)",
};

// The first 18 entries hold the places of the inputs before TOGGLE_MENU, so that its text lands on
// index 18.
const std::array<std::string, kGameInputCount> kDescriptions = {
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "Open or close this configuration menu from in game.",
    "In the xlate interface, performs the action for the currently highlighted item. Like pressing a button, or "
    "toggling a switch.",
    "In the xlate interface, returns to the header or backs out to a previous menu.",
    "In the xlate interface, if changes are made to a configuration that requires applying your settings, this will "
    "apply the current changes.",
    "In the xlate interface, switches the active tab to the one on the left of the current tab.",
    "In the xlate interface, switches the active tab to the one on the right of the current tab.",
};

// Inputs the controls page leaves out; none so far.
const std::unordered_set<int32_t> kHiddenInputs;

} // namespace

const char* get_game_input_key(GameInput input) {
    return kKeys.at(index_of(input));
}

const std::string& get_game_input_display_name(GameInput input) {
    return kDisplayNames.at(index_of(input));
}

const std::string& get_game_input_description(GameInput input) {
    return kDescriptions.at(index_of(input));
}

// Unlike the table lookups, this accepts any value and never throws for an unknown input.
bool is_game_input_hidden(GameInput input) {
    return kHiddenInputs.contains(static_cast<int32_t>(input));
}

// Without a binding for these two, a player could neither open the menu nor activate an item in
// it.
bool is_game_input_clearable(GameInput input) {
    return input != GameInput::TOGGLE_MENU && input != GameInput::ACCEPT_MENU;
}

// Relies on the menu inputs standing together in the enum; a new one must go between these two
// ends.
bool is_menu_input(GameInput input) {
    return input >= GameInput::TOGGLE_MENU && input <= GameInput::TAB_RIGHT_MENU;
}

} // namespace xlateinput
