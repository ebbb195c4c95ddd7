// The pulse colour of focus marks: a triangle wave of the OS layer's clock
// between the theme's SecondaryL (at the start and end of each period) and
// Secondary (at its middle).
#pragma once

#include <cstdint>

#include "xlateui/style.h"

namespace xlateui {

class Element;

// The period of the focus marks' pulse.
inline constexpr uint32_t kFocusPulseMs = 750;

// period_ms must not be 0.
Color get_pulse_color(uint32_t period_ms);

// One frame of a focused element's pulse: while the element is focused, its
// focus style takes the pulse colour and the element's next Update is queued.
void pulse_focus_style(Element& element, Style& focus_style);

} // namespace xlateui
