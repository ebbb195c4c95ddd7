// The match HUD: its set-up, frame draw and release, the quad routines, the
// quad placer and animated drawers, the participant panels and the hooks
// through which the match rules show the clock, notices and banners
// (objects in game/match/hud_records.h).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Set-up, frame and release.
void func_800952EC(uint8_t* rdram, xlate_context* ctx); // (participant count) creates every object hidden
void func_80095AF4(uint8_t* rdram, xlate_context* ctx); // (pause result) one frame of the HUD
void func_80095B80(uint8_t* rdram, xlate_context* ctx); // () frees what the set-up took

// Quads and layers.
void func_800925E0(uint8_t* rdram, xlate_context* ctx); // (node) a clock node with an empty sprite
void func_800926E8(uint8_t* rdram, xlate_context* ctx); // (quad) a plain quad with its three blocks
void func_80092660(uint8_t* rdram, xlate_context* ctx); // (quad) the plain quad's list
void func_800927EC(uint8_t* rdram, xlate_context* ctx); // (node) a layer node over the 480 x 240 view
void func_8009290C(uint8_t* rdram, xlate_context* ctx); // (palette, channel) 16 entries to IA16
void func_80092A00(uint8_t* rdram, xlate_context* ctx); // (quad, texel id, palette id, channel) image quad
void func_80092AA0(uint8_t* rdram, xlate_context* ctx); // (quad, image pair) a shared picture

// (node, quad, x, y; ax, ay, sx, sy, r, g, b, a on the stack) the quad placer.
void func_80092AE4(uint8_t* rdram, xlate_context* ctx);

// Animated drawers: (picture layer, picture quad, overlay layer, overlay
// quad; stack words as given); v0 = 1 once finished or when the picture
// layer is hidden.
void func_80092D4C(uint8_t* rdram, xlate_context* ctx); // (...; y float, t, long) zoom-in banner
void func_800935E8(uint8_t* rdram, xlate_context* ctx); // (...; x float, t, count) countdown digit
void func_80093D18(uint8_t* rdram, xlate_context* ctx); // (...; t) sliding banner
void func_800944F8(uint8_t* rdram, xlate_context* ctx); // (...; t) timed banner
void func_800984C4(uint8_t* rdram, xlate_context* ctx); // () the two-participant notice's frame
void func_80094B78(uint8_t* rdram, xlate_context* ctx); // () starts the start banner
void func_80094CAC(uint8_t* rdram, xlate_context* ctx); // () the start banner's frame

// Hooks of the match rules and move routines.
void func_800970FC(uint8_t* rdram, xlate_context* ctx); // (seconds, minutes) the clock and the timed script
void func_80097530(uint8_t* rdram, xlate_context* ctx); // (count) count notice 1..3
void func_800974C8(uint8_t* rdram, xlate_context* ctx); // () ends a count notice below 3
void func_80097CB0(uint8_t* rdram, xlate_context* ctx); // (count) countdown digits 1..20
void func_80097BF4(uint8_t* rdram, xlate_context* ctx); // () clears a countdown below its limit
void func_80098194(uint8_t* rdram, xlate_context* ctx); // (end command bits) end banner, HUD closing
void func_80098360(uint8_t* rdram, xlate_context* ctx); // (kind 0 or 1) two-participant notice
void func_80098AD4(uint8_t* rdram, xlate_context* ctx); // () two-participant notice kind 0
void func_80098B04(uint8_t* rdram, xlate_context* ctx); // () two-participant notice kind 1
void func_800976E8(uint8_t* rdram, xlate_context* ctx); // () steps notices, countdown and banners
void func_80098ACC(uint8_t* rdram, xlate_context* ctx); // (event) does nothing
void func_80098B74(uint8_t* rdram, xlate_context* ctx); // () does nothing
void func_80098354(uint8_t* rdram, xlate_context* ctx); // (a0, a1) does nothing
void func_80098B34(uint8_t* rdram, xlate_context* ctx); // () event 1
void func_80098B54(uint8_t* rdram, xlate_context* ctx); // () event 6

// Participant panels.
void func_80095F20(uint8_t* rdram, xlate_context* ctx); // () lays the panels out
void func_800960A0(uint8_t* rdram, xlate_context* ctx); // () updates and draws every panel
void func_80097040(uint8_t* rdram, xlate_context* ctx); // () hides every panel's layers
}
