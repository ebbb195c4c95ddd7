// Key identifiers and modifier bits the context's input calls take.
#pragma once

namespace xlateui::doc::input {

enum KeyIdentifier : int {
    KI_UNKNOWN = 0,
    KI_SPACE = 1,
    KI_0 = 2, // KI_0 + n for the digit n
    KI_9 = 11,
    KI_A = 12, // KI_A + n for the n-th letter
    KI_F = 17,
    KI_Z = 37,
    KI_BACK = 69,
    KI_TAB = 70,
    KI_RETURN = 72,
    KI_ESCAPE = 81,
    KI_END = 88,
    KI_HOME = 89,
    KI_LEFT = 90,
    KI_UP = 91,
    KI_RIGHT = 92,
    KI_DOWN = 93,
    KI_DELETE = 99,
    KI_F1 = 107, // KI_F1 + n - 1 for Fn up to F24
    KI_F12 = 118,
    KI_F13 = 119,
    KI_F15 = 121,
    KI_F16 = 122,
    KI_F17 = 123,
    KI_F24 = 130,
};

enum KeyModifier : int {
    KM_CTRL = 1 << 0,
    KM_SHIFT = 1 << 1,
    KM_ALT = 1 << 2,
    KM_META = 1 << 3,
    KM_CAPSLOCK = 1 << 4,
    KM_NUMLOCK = 1 << 5,
};

// Mouse buttons: 0 left, 1 right, 2 middle.
constexpr int kMouseButtonCount = 3;

} // namespace xlateui::doc::input
