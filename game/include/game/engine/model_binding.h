// Loaded models bound to scene nodes through their draw records: binding,
// a model's vertices spread over three nodes, release, and multi-part models
// (an array of ModelRecords drawn by one list).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80005EA4(uint8_t* rdram, xlate_context* ctx); // (node, record, link0, link1, link2 on the stack) bind
void func_80005FA0(uint8_t* rdram, xlate_context* ctx); // (node, record, id s16, link0, link1, link2) load, bind
void func_80005F5C(uint8_t* rdram, xlate_context* ctx); // (node, record, layer, x, y, z) set up, clear record
void func_80005FF8(uint8_t* rdram, xlate_context* ctx); // (node, x, z) local matrix = translation (x, 0, z)
void func_80006780(uint8_t* rdram, xlate_context* ctx); // (node, list) the node's display list
void func_800065E8(uint8_t* rdram, xlate_context* ctx); // (draw record, vertices, count s16, first s16) range
void func_80006630(uint8_t* rdram, xlate_context* ctx); // (node, record, middle node, first node) spread
void func_80006788(uint8_t* rdram, xlate_context* ctx); // (node, record) release a bound record
void func_80008324(uint8_t* rdram, xlate_context* ctx); // (record) release a record without a node
void func_80008774(uint8_t* rdram, xlate_context* ctx); // (records, model ids, image ids, n) v0 = the list
void func_8000896C(uint8_t* rdram, xlate_context* ctx); // (records, list, n) release all, free the list
void func_800089D4(uint8_t* rdram, xlate_context* ctx); // (node, records, list, index) whole model, one node
void func_80008A30(uint8_t* rdram, xlate_context* ctx); // (node, records, list, index) one part as a range
}
