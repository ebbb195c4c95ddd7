// The ROM file table: the table load at start-up, the look-up of one file,
// the load of a file's contents and the LZSS decoder of compressed files.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Loads the table into the heap and builds the unpacked-size table; one
// 4-byte ROM read per compressed file. Called once by the main thread.
void func_80004C10(uint8_t* rdram, xlate_context* ctx);
// a0 = FileInfo to fill, a1 = file id (low 16 bits). Ids 0 and 5,499 up park
// the calling thread for good.
void func_80004D24(uint8_t* rdram, xlate_context* ctx);
// a0 = result FileInfo, a1 = file id, a2 = destination (unpacked size): loads
// the file whole; v0 = a0.
void func_80004DDC(uint8_t* rdram, xlate_context* ctx);
// a0 = LZSS stream (size word first), a1 = destination.
void func_80004E8C(uint8_t* rdram, xlate_context* ctx);
}
