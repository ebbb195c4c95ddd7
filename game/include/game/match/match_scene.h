// The match scene: its set-up, the per-frame update that ends in the frame's
// hand-over, the release, and the placing and draw classes of the
// characters' nodes.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_8009B310(uint8_t* rdram, xlate_context* ctx); // () scene set-up
void func_8009B6A8(uint8_t* rdram, xlate_context* ctx); // (pause result) one frame
void func_8009B988(uint8_t* rdram, xlate_context* ctx); // () scene release
void func_8009BA34(uint8_t* rdram, xlate_context* ctx); // (node block, point) root placed at the point
void func_8009BAB0(uint8_t* rdram, xlate_context* ctx); // (point, slot) joint 0's place, x negated
void func_8009BB00(uint8_t* rdram, xlate_context* ctx); // (node block, slot) draw classes of the body
void func_8009BBC8(uint8_t* rdram, xlate_context* ctx); // (node, x, y, z) draw class of one node
}
