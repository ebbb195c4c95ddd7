// Character animation: the slots and their streamed animations, the key-frame
// decoder, the pose update with its transitions and events, the bones'
// vertex boxes and the character's scale. Records in
// game/engine/animation_records.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::engine {

// Bytes of a slot's stream buffer; a stream never reaches past it.
inline constexpr uint32_t kStreamBufferBytes = 26752;
inline constexpr uint32_t kStreamChunkBytes = 128;

} // namespace brx::engine

extern "C" {
// ---- Slots and tables ----
void func_8000992C(uint8_t* rdram, xlate_context* ctx); // () sets the whole animation system up
void func_80009B14(uint8_t* rdram, xlate_context* ctx); // () releases it
void func_800095C0(uint8_t* rdram, xlate_context* ctx); // () fills the header table
void func_8000977C(uint8_t* rdram, xlate_context* ctx); // () loads the info table (file 618)
void func_800097C4(uint8_t* rdram, xlate_context* ctx); // () frees the info table
void func_80009678(uint8_t* rdram, xlate_context* ctx); // (id) v0 = frame count
void func_8000969C(uint8_t* rdram, xlate_context* ctx); // (id) f0 = the turn through the turn factor
void func_800096F4(uint8_t* rdram, xlate_context* ctx); // (id) v0 = kind
void func_80009728(uint8_t* rdram, xlate_context* ctx); // (n) v0 = class of the streamed animation
void func_800097EC(uint8_t* rdram, xlate_context* ctx); // (record, id) fills an AnimPlayRecord

// ---- Streaming and decoding ----
void func_8000A42C(uint8_t* rdram, xlate_context* ctx); // (n, id) starts the stream, first chunk read at once
void func_8000A500(uint8_t* rdram, xlate_context* ctx); // (n) requests the next chunk, not waited for
void func_8000A2E0(uint8_t* rdram, xlate_context* ctx); // (n, id, frame) loads the rest, seeks to the frame
void func_8000AF78(uint8_t* rdram, xlate_context* ctx); // (p, &rot, &pos) v0 = past the bone entry
void func_8000ABA0(uint8_t* rdram, xlate_context* ctx); // (n) decodes a key frame into bones 1..19
void func_8000AC80(uint8_t* rdram, xlate_context* ctx); // (n, k) moves the pose toward the next key frame

// ---- Pose update ----
// (n, id, frame, &position, sp+0x10 look-at pair or 0, sp+0x14 flags)
void func_80009D00(uint8_t* rdram, xlate_context* ctx);
void func_8000A7F0(uint8_t* rdram, xlate_context* ctx); // (n, frame 0..4, flags) transition blend
void func_8000A5C4(uint8_t* rdram, xlate_context* ctx); // (n) bone matrices into the body nodes
void func_8000B1B0(uint8_t* rdram, xlate_context* ctx); // (n, frame) fires the frame's events
void func_8000B844(uint8_t* rdram, xlate_context* ctx); // (n) ends rope contacts 0..7
void func_8000B7CC(uint8_t* rdram, xlate_context* ctx); // (n, k) ends rope contact k
void func_80009224(uint8_t* rdram, xlate_context* ctx); // (node, &centre, &min, &max) vertex box
void func_80009B78(uint8_t* rdram, xlate_context* ctx); // (n) boxes and pivots of the bones
void func_80009CA4(uint8_t* rdram, xlate_context* ctx); // (n) slot scale matrix from the size class
void func_8000B8B0(uint8_t* rdram, xlate_context* ctx); // (n) f0 = scale of the size class
}
