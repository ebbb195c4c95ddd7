// The four character entities: creation, rebuild and destruction of their
// bodies, marks and the alternate face on their part images, their shadows
// and the kinds that show or hide them, and the joint meshes of their body
// nodes.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Accessors ----
void func_8000B930(uint8_t* rdram, xlate_context* ctx); // (entity) v0 = its character code
void func_8000B950(uint8_t* rdram, xlate_context* ctx); // (code) v0 = its number of variants
void func_8000BA04(uint8_t* rdram, xlate_context* ctx); // (entity) v0 = its alternate-face flag
void func_8000C770(uint8_t* rdram, xlate_context* ctx); // (entity) releases its 23 parts and alternate face
void func_8000CB8C(uint8_t* rdram, xlate_context* ctx); // (entity) destroys it: blocks, parts, sounds, shadow

// ---- Creation, rebuild and the body ----
// (entity, code, variant, second index, stack bytes b1, b2, b3) creates the entity
void func_8000C854(uint8_t* rdram, xlate_context* ctx);
// (as func_8000C854) a new body for another code and variant, without images, sounds and shadow
void func_8000CD08(uint8_t* rdram, xlate_context* ctx);
void func_8000BB8C(uint8_t* rdram, xlate_context* ctx); // (entity) assembles the 23 parts from the tables
void func_8000BF70(uint8_t* rdram, xlate_context* ctx); // (entity, phase 0 or 1) loads the part images
void func_8000CE84(uint8_t* rdram, xlate_context* ctx); // (entity, phase) func_8000BF70
// (model record, texel id, palette id, entity, stack part) loads the image and its list
void func_8000BB54(uint8_t* rdram, xlate_context* ctx);

// ---- Image marks and the alternate face ----
void func_8000C260(uint8_t* rdram, xlate_context* ctx); // (model record, mask, colour) stamps the mask
void func_8000C6A0(uint8_t* rdram, xlate_context* ctx); // (entity) marks face, head and part 3 unless switched off
void func_8000BA20(uint8_t* rdram, xlate_context* ctx); // (entity) alternate face over part 5, when it has one

// ---- Shadows and visibility ----
void func_8000D0B0(uint8_t* rdram, xlate_context* ctx); // (shadow node 0, shadow model 0) builds the 19 blobs
void func_8000D1DC(uint8_t* rdram, xlate_context* ctx); // (shadow node 0, shadow model 0) releases parts 0..19
void func_8000CB24(uint8_t* rdram, xlate_context* ctx); // (entity, floor inside, floor outside as float bits)
void func_8000D23C(uint8_t* rdram, xlate_context* ctx); // (shadow node 0, entity, floor inside, floor outside)
void func_8000CCBC(uint8_t* rdram, xlate_context* ctx); // (f12 x, f14 z) v0 = 1 inside the raised square
void func_8000CEB8(uint8_t* rdram, xlate_context* ctx); // (entity, kind) body and shadow node kinds

// ---- Joint meshes ----
void func_8000F2A8(uint8_t* rdram, xlate_context* ctx); // (entity, node, model file id) loads, takes a draw record
void func_8000EE00(uint8_t* rdram, xlate_context* ctx); // (entity, node) rebuilds the list, hands it over
void func_8000E5F0(uint8_t* rdram, xlate_context* ctx); // (model record, list) texture loads; v0 = the end command
void func_8000EB7C(uint8_t* rdram, xlate_context* ctx); // (node, directions) unit directions of its vertices
void func_8000ED20(uint8_t* rdram, xlate_context* ctx); // (out, face entry, directions) face normal
void func_8000F594(uint8_t* rdram, xlate_context* ctx); // clears the 92 records
void func_8000F630(uint8_t* rdram, xlate_context* ctx); // frees their blocks
void func_8000F750(uint8_t* rdram, xlate_context* ctx); // v0 = 4, v1 = 23
}
