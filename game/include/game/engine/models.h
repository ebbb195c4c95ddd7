// Model files: the load into a ModelRecord, its RSP vertices, its face list
// of triangle commands and its main list that branches to the faces.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// a0 = ModelRecord, a1 = file id (u16): loads the model into the record.
void func_80005D20(uint8_t* rdram, xlate_context* ctx);
// a0 = ModelRecord, a1 = file id (s16): the same load.
void func_80005E7C(uint8_t* rdram, xlate_context* ctx);
// a0 = ModelRecord: clears it (frees nothing).
void func_80005E44(uint8_t* rdram, xlate_context* ctx);
// a0 = destination, a1 = model file data: its packed vertices as RSP vertices.
void func_80005C14(uint8_t* rdram, xlate_context* ctx);
// a0 = ModelRecord, a1 = model file data: the face list into record + 0x14.
void func_80005AE0(uint8_t* rdram, xlate_context* ctx);
// a0 = ModelRecord: the main list into record + 0x10.
void func_80007304(uint8_t* rdram, xlate_context* ctx);
}
