// Scene nodes, their draw records and the frame's draw list: node set-up,
// record chains, global matrices, the view pass with its depth sort, the view
// test, screen order and the lighting pass (layouts in game/engine/scene_records.h).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Nodes and records. Records come from the pool of 512 at kDrawRecordPoolWord;
// once it is used up (or before the scene set-up allocated it) the routines
// that take one return 0 and change nothing.
void func_80001730(uint8_t* rdram, xlate_context* ctx); // (node, layer, x, y, z on the stack) set a node up
void func_800018E8(uint8_t* rdram, xlate_context* ctx); // () v0 = next record of the pool
void func_80001808(uint8_t* rdram, xlate_context* ctx); // (node, vertex count) give the node its first record
void func_80001860(uint8_t* rdram, xlate_context* ctx); // (node) v0 = new record at the chain's end, 0 without a chain
void func_800018B4(uint8_t* rdram, xlate_context* ctx); // (node) v0 = new record at the chain's front
void func_80001C94(uint8_t* rdram, xlate_context* ctx); // (node) centroids of the node's records
void func_80001948(uint8_t* rdram, xlate_context* ctx); // (record) centroid of its node's vertices
void func_800017AC(uint8_t* rdram, xlate_context* ctx); // (node) register its first record (once; not when full)

// Per frame.
void func_80002274(uint8_t* rdram, xlate_context* ctx); // (node) global matrices of the chain and below
void func_800022EC(uint8_t* rdram, xlate_context* ctx); // (sort) view pass, then full sort or one bubble pass
void func_8000252C(uint8_t* rdram, xlate_context* ctx); // (record) v0 = 1 when its view position is in view
void func_80001CD4(uint8_t* rdram, xlate_context* ctx); // (root, &light xyz, scale, ambient) light the tree
void func_80001D2C(uint8_t* rdram, xlate_context* ctx); // (node) lighting pass of the chain and below
void func_800020EC(uint8_t* rdram, xlate_context* ctx); // (&p, &q) v0 = 1 when q is further right on screen
void func_80002004(uint8_t* rdram, xlate_context* ctx); // (A, B, R) R = A x B, R must not alias A or B
}
