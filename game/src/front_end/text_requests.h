// The frame's pass over the text items' draw requests, which the overlay
// layers' list runs: each live request drawn at its alpha and aged.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::front_end {

void draw_text_requests(uint8_t* rdram, xlate_context* ctx, uint32_t cell);

} // namespace brx::front_end
