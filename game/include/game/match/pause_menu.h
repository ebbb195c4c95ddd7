// The pause panel the match loop runs every frame (records in
// game/match/layer_records.h).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// (pausing port + 1, or 0) v0 = 0 no pause, 1 the panel shows, 2 resume,
// 3 restart confirmed, 4 leave confirmed.
void func_8009AE40(uint8_t* rdram, xlate_context* ctx);
void func_8009A3D0(uint8_t* rdram, xlate_context* ctx); // (&cursor, 1 open / 0 close) v0 = 1 at the end of travel
void func_8009A590(uint8_t* rdram, xlate_context* ctx); // (&cursor, 1 to draw) the entries' records; v0 = 1
}
