// Display texts of bindings: code points of the prompt glyph font the UI
// loads, so each key, button and axis direction shows as its own picture.
#include <array>
#include <string>
#include <unordered_map>

#include "xlateui/input_bindings.h"

namespace xlateinput {

namespace {

const std::string kUnknown = "UNKNOWN";

std::string utf8(char32_t code_point) {
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

std::unordered_map<int32_t, std::string> build_scancode_texts() {
    std::unordered_map<int32_t, std::string> texts;
    for (int32_t i = 0; i < 26; i++) { // A to Z: fullwidth capitals
        texts[4 + i] = utf8(0xFF21 + i);
    }
    for (int32_t i = 0; i < 9; i++) { // 1 to 9: fullwidth digits
        texts[30 + i] = utf8(0xFF11 + i);
    }
    texts[39] = utf8(0xFF10); // 0 comes after 9 in scancode order
    for (int32_t i = 0; i < 12; i++) { // F1 to F12: circled numbers
        texts[58 + i] = utf8(0x2460 + i);
    }
    for (int32_t i = 0; i < 12; i++) { // F13 to F24 have no glyph
        texts[104 + i] = "F" + std::to_string(13 + i);
    }
    const std::pair<int32_t, char32_t> others[] = {
        {40, 0x242E}, // Return
        {41, 0x242F}, // Escape
        {42, 0x242D}, // Backspace
        {43, 0x242B}, // Tab
        {44, 0x243A}, // Space
        {57, 0x242C}, // Caps Lock
        {70, 0x2430}, // Print Screen
        {71, 0x2431}, // Scroll Lock
        {72, 0x2432}, // Pause
        {73, 0x2434}, // Insert
        {74, 0x2435}, // Home
        {75, 0x2436}, // Page Up
        {76, 0x2437}, // Delete
        {77, 0x2438}, // End
        {78, 0x2439}, // Page Down
        {79, 0x23F5}, // Right
        {80, 0x23F4}, // Left
        {81, 0x23F7}, // Down
        {82, 0x23F6}, // Up
        {83, 0x2433}, // Num Lock
    };
    for (const auto& [scancode, glyph] : others) {
        texts[scancode] = utf8(glyph);
    }
    texts[225] = "L" + utf8(0x2429); // Left Shift
    texts[229] = "R" + utf8(0x2429); // Right Shift
    return texts;
}

const std::unordered_map<int32_t, std::string> kScancodeTexts = build_scancode_texts();

// Indexed by SDL game-controller button.
constexpr std::array<char32_t, 21> kButtonGlyphs = {
    0x21A7, 0x21A6, 0x21A4, 0x21A5, // A B X Y
    0x21FA, 0x21F9, 0x21FB,         // BACK GUIDE START
    0x21BA, 0x21BB,                 // LEFTSTICK RIGHTSTICK
    0x2198, 0x2199,                 // LEFTSHOULDER RIGHTSHOULDER
    0x219F, 0x21A1, 0x219E, 0x21A0, // DPAD_UP DOWN LEFT RIGHT
    0x21E5,                         // MISC1
    0x2276, 0x2277, 0x2278, 0x2279, // PADDLE1 to PADDLE4
    0x21E7,                         // TOUCHPAD
};

// Indexed by SDL game-controller axis: {positive, negative} direction.
constexpr std::array<std::array<char32_t, 2>, 6> kAxisGlyphs = {{
    {0x21C0, 0x21BC}, // LEFTX
    {0x21C2, 0x21BE}, // LEFTY
    {0x21C1, 0x21BD}, // RIGHTX
    {0x21C3, 0x21BF}, // RIGHTY
    {0x2196, 0x21DC}, // TRIGGERLEFT
    {0x2197, 0x21DD}, // TRIGGERRIGHT
}};

} // namespace

std::string binding_display_name(const InputBinding& binding) {
    switch (binding.input_type) {
    case InputType::Empty:
        return {};
    case InputType::Keyboard: {
        const auto found = kScancodeTexts.find(binding.input_id);
        return found == kScancodeTexts.end() ? kUnknown : found->second;
    }
    case InputType::ControllerButton: {
        const auto button = static_cast<uint32_t>(binding.input_id);
        return button < kButtonGlyphs.size() ? utf8(kButtonGlyphs[button]) : kUnknown;
    }
    case InputType::ControllerAxis: {
        // Bounded before any negation: a stored id of INT_MIN has no magnitude.
        const int32_t id = binding.input_id;
        if (id == 0 || id < -6 || id > 6) {
            return kUnknown;
        }
        const int32_t axis = (id > 0 ? id : -id) - 1;
        return utf8(kAxisGlyphs[axis][id > 0 ? 0 : 1]);
    }
    }
    return kUnknown;
}

bool is_alt_enter(int32_t scancode, uint16_t modifiers) {
    constexpr int32_t kReturn = 40;
    constexpr uint16_t kAltKeys = 0x300;
    return scancode == kReturn && (modifiers & kAltKeys) != 0;
}

} // namespace xlateinput
