// The match's flat layers over the scene: the text layer and the pause
// layer, their set-up, frame list and release, and the drawers both use
// (records in game/match/layer_records.h).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::match {

// The layer node's set-up shared with the HUD's layers: node, record, the
// view over the 480 x 240 screen, hidden, with the record word read from
// the overlay's data at `record_word`.
void set_up_flat_layer(uint8_t* rdram, xlate_context* ctx, uint32_t node, uint32_t record_word);

} // namespace brx::match

extern "C" {
void func_8009A108(uint8_t* rdram, xlate_context* ctx); // () the text layer and its records
void func_8009A2F0(uint8_t* rdram, xlate_context* ctx); // () the text layer's list of the frame
void func_8009A290(uint8_t* rdram, xlate_context* ctx); // () frees the text layer
void func_8009A900(uint8_t* rdram, xlate_context* ctx); // () the pause layer and its records
void func_8009AD78(uint8_t* rdram, xlate_context* ctx); // () frees the pause layer

void func_80098B84(uint8_t* rdram, xlate_context* ctx); // (&cursor, text record) the record's text
// (&cursor, left, top, right; bottom on the stack) a translucent black rectangle; v0 = new cursor
void func_80098E40(uint8_t* rdram, xlate_context* ctx);
void func_80098F04(uint8_t* rdram, xlate_context* ctx); // (object) a textured quad's blocks and list
void func_80099018(uint8_t* rdram, xlate_context* ctx); // (object, image pair) the image's list
// (object, &cursor, x, y; scale float, alpha on the stack) the object's quad centred there, called
void func_80099094(uint8_t* rdram, xlate_context* ctx);
void func_800992E0(uint8_t* rdram, xlate_context* ctx); // (address, value) clears the byte; v0 = address
void func_80099AA4(uint8_t* rdram, xlate_context* ctx); // () the text layer's list with the further records
}
