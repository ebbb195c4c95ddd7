// The aspect hook of the patched camera (manual patch symbol
// kAspectRatioHookSymbol): widens the game's picture to the window's shape
// when the graphics settings ask for it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx {

// The graphics page's aspect-ratio option (`ar_option`) that widens the picture.
inline constexpr int32_t kAspectRatioExpand = 1;

// The aspect ratio the camera builds its perspective with: the window's
// width / height when the option is Expand, both sizes are positive and the
// window is the wider; the default otherwise. The default is never reduced.
float expanded_aspect_ratio(float default_aspect, int32_t ar_option, int width, int height);

// f12 = the game's aspect ratio; f0 = expanded_aspect_ratio for the current
// graphics settings and the window's size in pixels.
void aspect_ratio_hook(uint8_t* rdram, xlate_context* ctx);

} // namespace brx
