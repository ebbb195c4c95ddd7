// The pulse colour of focus marks: a triangle wave of the OS layer's clock
// between the theme's SecondaryL (at the start and end of each period) and
// Secondary (at its middle).
#pragma once

#include <cstdint>

#include "xlateui/style.h"

namespace xlateui {

// period_ms must not be 0.
Color get_pulse_color(uint32_t period_ms);

} // namespace xlateui
