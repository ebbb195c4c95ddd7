// Texts of the game inputs and display texts of bindings.
#include <climits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input_bindings.h"

namespace xlateinput::test {

namespace {

using xlateinput::GameInput;
using xlateinput::InputBinding;
using xlateinput::InputType;

// In C++20 a u8 literal consists of char8_t, from which std::string cannot be built. Reading its
// bytes through a char pointer is allowed, and they stay UTF-8.
std::string u8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

TEST(GameInputTexts, SpotValuesOfKeysNamesAndDescriptions) {
    struct Case {
        int32_t value;
        const char* key;
        const char* name;
        const char* description;
    };
    // Inputs 17 and 18 stand on either side of the border: the last one without a description and
    // the first one with it.
    const Case cases[] = {
        {0, "Y_AXIS_POS", "Up", ""},
        {3, "X_AXIS_POS", "Right", ""},
        {9, "START", "Start", ""},
        {13, "C_RIGHT", "C Right", ""},
        {14, "DPAD_UP", "D-Pad Up", ""},
        {17, "DPAD_RIGHT", "D-Pad Right", ""},
        {18, "TOGGLE_MENU", "Toggle Menu", "Open or close this configuration menu from in game."},
        {20, "BACK_MENU", "Back (Menu)", "In the xlate interface, returns to the header or backs out to a previous menu."},
        {23, "TAB_RIGHT_MENU", "Tab Right (Menu)",
         "In the xlate interface, switches the active tab to the one on the right of the current tab."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The key is a plain C string, so its characters are compared. EXPECT_EQ on two char
        // pointers would compare addresses.
        EXPECT_STREQ(xlateinput::get_game_input_key(input(c.value)), c.key);
        EXPECT_EQ(xlateinput::get_game_input_display_name(input(c.value)), c.name);
        EXPECT_EQ(xlateinput::get_game_input_description(input(c.value)), c.description);
    }
}

TEST(GameInputTexts, OnlyMenuInputsAreDescribedAndEveryInputIsNamed) {
    // The 24 inputs fall into two ranges, 0 to 17 for the game and 18 to 23 for the menu. Each
    // check compares a result with the range test itself, so an input on the wrong side fails
    // either way.
    for (int32_t i = 0; i < 24; i++) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(xlateinput::get_game_input_display_name(input(i)).empty());
        EXPECT_EQ(xlateinput::get_game_input_description(input(i)).empty(), i < 18);
        EXPECT_EQ(xlateinput::is_menu_input(input(i)), i >= 18);
        // Inputs 18 and 19 are the two whose bindings may not be cleared. The other menu inputs
        // can be.
        EXPECT_EQ(xlateinput::is_game_input_clearable(input(i)), i != 18 && i != 19);
        EXPECT_FALSE(xlateinput::is_game_input_hidden(input(i)));
    }
}

TEST(GameInputTexts, InputBeyondTheLastThrowsOutOfRange) {
    // 24 is the first value past the end. The negative values catch a range check that looks at
    // the upper end alone.
    for (const int32_t bad : {24, 25, -1, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(xlateinput::get_game_input_key(input(bad)), std::out_of_range);
        EXPECT_THROW(xlateinput::get_game_input_display_name(input(bad)), std::out_of_range);
        EXPECT_THROW(xlateinput::get_game_input_description(input(bad)), std::out_of_range);
    }
}

TEST(BindingDisplayName, KeyboardRangesFollowTheGlyphBlocks) {
    // Scancodes 4 to 29 are A to Z and map in order to the fullwidth letters from U+FF21. With i =
    // 2, scancode 6 is C and gives U+FF23.
    for (int32_t i = 0; i < 26; i++) {
        EXPECT_EQ(xlateinput::binding_display_name(key(4 + i)), glyph(0xFF21 + i)) << "letter " << i;
    }
    // Only 1 to 9 run in parallel. Zero has scancode 39, after 9, but its glyph U+FF10 comes
    // before that of 1, so it is checked on its own in the next test.
    for (int32_t i = 0; i < 9; i++) {
        EXPECT_EQ(xlateinput::binding_display_name(key(30 + i)), glyph(0xFF11 + i)) << "digit " << i + 1;
    }
    // The function keys lie in two separate blocks. F1 to F12 are scancodes 58 to 69 and show
    // circled numbers, so i = 11 gives U+246B for F12. F13 to F24 are 104 to 115 and show plain
    // text, so i = 11 gives "F24".
    for (int32_t i = 0; i < 12; i++) {
        EXPECT_EQ(xlateinput::binding_display_name(key(58 + i)), glyph(0x2460 + i)) << "F" << i + 1;
        EXPECT_EQ(xlateinput::binding_display_name(key(104 + i)), "F" + std::to_string(13 + i));
    }
}

TEST(BindingDisplayName, KeyboardSpotValuesAndKeysWithoutGlyph) {
    const std::pair<int32_t, std::string> cases[] = {
        {39, u8(u8"\uFF10")},        // digit 0 after 9
        {30, u8(u8"\uFF11")},        // digit 1
        {104, "F13"},
        {40, u8(u8"\u242E")},        // Return
        {44, u8(u8"\u243A")},        // Space
        {76, u8(u8"\u2437")},        // Delete
        {82, u8(u8"\u23F6")},        // Up
        {83, u8(u8"\u2433")},        // Num Lock
        {225, u8(u8"L\u2429")},      // Left Shift
        {229, u8(u8"R\u2429")},      // Right Shift
        {224, "UNKNOWN"},            // Left Control
        {226, "UNKNOWN"},            // Left Alt
        {89, "UNKNOWN"},             // keypad 1
        {0, "UNKNOWN"},
        {-1, "UNKNOWN"},
        {INT_MIN, "UNKNOWN"},
    };
    for (const auto& [scancode, text] : cases) {
        EXPECT_EQ(xlateinput::binding_display_name(key(scancode)), text) << "scancode " << scancode;
    }
    int known = 0;
    // Walks all of SDL's scancode range and adds one for each key that has a text.
    for (int32_t sc = 0; sc < 512; sc++) {
        known += xlateinput::binding_display_name(key(sc)) != "UNKNOWN";
    }
    // The letters, digits and function keys make 26 + 10 + 24 = 60, which leaves 22 other keys. A
    // key that gains or loses its text changes the total even if no case above names it.
    EXPECT_EQ(known, 82);
}

TEST(BindingDisplayName, ControllerButtonsAndAxisDirections) {
    // An axis id is SDL's axis number plus one, with the sign giving the direction. LEFTX is axis
    // 0 and becomes 1 or -1, and TRIGGERRIGHT is axis 5 and becomes 6 or -6. Hence 0 names no axis
    // and 7 is the first id past the end. An empty binding gives an empty text, while an unlisted
    // type gives "UNKNOWN".
    const std::pair<InputBinding, std::string> cases[] = {
        {button(0), u8(u8"\u21A7")},  // A
        {button(3), u8(u8"\u21A5")},  // Y
        {button(6), u8(u8"\u21FB")},  // START
        {button(11), u8(u8"\u219F")}, // DPAD_UP
        {button(14), u8(u8"\u21A0")}, // DPAD_RIGHT
        {button(16), u8(u8"\u2276")}, // PADDLE1
        {button(20), u8(u8"\u21E7")}, // TOUCHPAD
        {button(21), "UNKNOWN"},
        {button(-1), "UNKNOWN"},
        {button(INT_MIN), "UNKNOWN"},
        {axis(1), u8(u8"\u21C0")},    // LEFTX+
        {axis(-1), u8(u8"\u21BC")},   // LEFTX-
        {axis(-2), u8(u8"\u21BE")},   // LEFTY-: left stick up
        {axis(4), u8(u8"\u21C3")},    // RIGHTY+
        {axis(6), u8(u8"\u2197")},    // TRIGGERRIGHT+
        {axis(-6), u8(u8"\u21DD")},   // TRIGGERRIGHT-
        {axis(0), "UNKNOWN"},
        {axis(7), "UNKNOWN"},
        {axis(-7), "UNKNOWN"},
        {axis(INT_MIN), "UNKNOWN"}, // a corrupted file's id: never negated
        {axis(INT_MAX), "UNKNOWN"},
        {{InputType::Empty, 0}, ""},
        {{static_cast<InputType>(2), 1}, "UNKNOWN"},
        {{static_cast<InputType>(5), 1}, "UNKNOWN"},
    };
    for (const auto& [binding, text] : cases) {
        EXPECT_EQ(xlateinput::binding_display_name(binding), text)
            << "type " << static_cast<uint32_t>(binding.input_type) << " id " << binding.input_id;
    }
    // Each button glyph is a single code point of three UTF-8 bytes. "UNKNOWN" has seven, so a
    // button missing from the table fails here, including those not listed above.
    for (int32_t b = 0; b <= 20; b++) {
        EXPECT_EQ(xlateinput::binding_display_name(button(b)).size(), 3u) << "button " << b;
    }
}

TEST(AltEnter, OnlyReturnWithEitherAltKey) {
    struct Case {
        int32_t scancode;
        uint16_t modifiers;
        bool expected;
    };
    // The modifiers are SDL's bit mask, with 0x0100 for left Alt and 0x0200 for right Alt. 0x0301
    // is both plus left Shift at 0x0001, so further modifiers do not spoil the match. Keypad Enter
    // has a scancode of its own, 88 instead of 40, and does not count.
    const Case cases[] = {
        {40, 0x0100, true},  // left Alt
        {40, 0x0200, true},  // right Alt
        {40, 0x0301, true},  // both, and Shift
        {40, 0x0000, false},
        {40, 0x0040, false}, // Control
        {41, 0x0100, false}, // Escape
        {88, 0x0100, false}, // keypad Enter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xlateinput::is_alt_enter(c.scancode, c.modifiers), c.expected)
            << c.scancode << " / " << c.modifiers;
    }
}

} // namespace

} // namespace xlateinput::test
