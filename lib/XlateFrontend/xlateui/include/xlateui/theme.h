// The theme: the palette of 93 named colours in ThemeColor order, their names,
// and the shape constants the widgets read. install() hands the palette to the
// colour setters of style.h; the typography rows are style.h's get_typography.
#pragma once

#include "xlateui/style.h"

namespace xlateui {

// Shape constants, in dp.
inline constexpr float theme_border_width = 1.1f;
inline constexpr float theme_radius_small = 8.0f;
inline constexpr float theme_radius_medium = 12.0f;
inline constexpr float theme_radius_large = 16.0f;

namespace theme {

// Callers pass an enumerator of ThemeColor; the index is not checked.
const Color& get_theme_color(ThemeColor color);
const char* get_theme_color_name(ThemeColor color);

// Installs the palette as the colour setters' table (install_theme_colors).
void install();

} // namespace theme
} // namespace xlateui
