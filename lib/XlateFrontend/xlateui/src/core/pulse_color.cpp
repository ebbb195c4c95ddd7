/*
 * Gives a colour that swings between two theme colours with the clock, and keeps a focused element
 * redrawing in it.
 */
#include "xlateui/pulse_color.h"

#include <algorithm>
#include <cmath>

#include "kestrel/clock.h"
#include "xlateui/element.h"

namespace xlateui {

// Follows a triangle wave: with period 1000, x is 1 at 0 ms, 0.5 at 250, 0 at 500. The period must
// not be zero.
Color get_pulse_color(uint32_t period_ms) {
    const int64_t t = kestrel::time_since_start() / 1'000'000;
    const float x = std::fabs(2.0f * static_cast<float>(t % period_ms) / static_cast<float>(period_ms) - 1.0f);
    const Color from = get_theme_color(ThemeColor::Secondary);
    const Color to = get_theme_color(ThemeColor::SecondaryL);
    const auto channel = [x](uint8_t a, uint8_t b) {
        const float v = std::trunc(std::lerp(static_cast<float>(a), static_cast<float>(b), x));
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
    };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a)};
}

void pulse_focus_style(Element& element, Style& focus_style) {
    if (element.is_style_enabled("focus")) {
        focus_style.set_color(get_pulse_color(kFocusPulseMs));
        element.apply_styles();
        element.queue_update();
    }
}

} // namespace xlateui
