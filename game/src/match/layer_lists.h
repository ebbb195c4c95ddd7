// The layers' 4,096-byte lists are bounded: the drawers append a group of
// commands only when the whole group fits before the last two command
// slots. A group that does not fit moves the cursor to the next-to-last
// slot, the full mark, so that nothing more is appended; the frame reports
// the mark once and ends the list in the last slot.
#pragma once

#include <cstdint>

#include "display_list/commands.h"
#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace brx::match {

// Translucent rectangles: the primitive colour over what lies below.
inline constexpr uint32_t kLayerRenderMode = display_list::other_mode_l(3, 0x1D);
inline constexpr uint32_t kLayerTranslucentSurface = 0x00504240;
inline constexpr display_list::CommandWords kLayerRectangleCombine =
    display_list::combine({.d = display_list::kInputPrimitive, .alpha_d = display_list::kInputPrimitive});

inline void put_layer_command(uint8_t* rdram, uint32_t& at, const display_list::CommandWords& c) {
    xlate::wr_u32(rdram, at, c.w0);
    xlate::wr_u32(rdram, at + 4, c.w1);
    at += display_list::kCommandBytes;
}

// Whether `bytes` more fit at the cursor the word holds. A cursor outside
// the layers' buffers is not bounded.
bool layer_room(uint8_t* rdram, uint32_t cursor_word, uint32_t bytes);

// Ends the list that starts at `begin` with G_ENDDL at the cursor; returns
// whether anything was appended since `begin`.
bool end_layer_list(uint8_t* rdram, uint32_t begin, uint32_t cursor, const char* layer);

} // namespace brx::match
