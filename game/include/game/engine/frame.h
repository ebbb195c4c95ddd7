// The frame's way to the screen: the graphics set-up, the hand-over of a built
// frame to the graphics thread, the collection of the draw list by layer and
// kind, and the display lists built from it, each submitted to the scheduler
// as one graphics task. Records and globals in game/engine/frame_records.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Set-up and hand-over (graphics_thread.cpp) -------------------------------

// a0 = screen width (not used; the game passes 480). The first call sets up
// video, the graphics thread and its buffers; every call empties the record
// pool, the draw list and the collection.
void func_800014B0(uint8_t* rdram, xlate_context* ctx);
// a0 = FrameRecord: hands the frame over and returns once the graphics thread
// has picked its framebuffers and collected its records.
void func_800033A0(uint8_t* rdram, xlate_context* ctx);
// Drain request: returns once no graphics task is outstanding.
void func_800033E8(uint8_t* rdram, xlate_context* ctx);
void func_80003430(uint8_t* rdram, xlate_context* ctx); // calls func_800033E8
// a0, a1 = FrameRecords: both get their clear flag; the request word goes to 0.
void func_80003388(uint8_t* rdram, xlate_context* ctx);
// The graphics thread's body; never returns.
void func_80003450(uint8_t* rdram, xlate_context* ctx);
// Empty; nothing calls it.
void func_800036E4(uint8_t* rdram, xlate_context* ctx);

// ---- Collection and lists (frame_display_lists.cpp) ---------------------------

// a0 = matrix slot: collects the draw list into the slot's table by layer.
void func_800027A4(uint8_t* rdram, xlate_context* ctx);
// a0 = matrix slot, a1 = layer, a2 = kind: collects the records of one layer
// and kind, with their fixed-point matrices for the slot.
void func_800025C0(uint8_t* rdram, xlate_context* ctx);
// a0 = FrameRecord, a1 = matrix slot, a2 = first table index: builds and
// submits one list of one kind; v0 = the index the next list starts at.
void func_8000329C(uint8_t* rdram, xlate_context* ctx);
// a0 = FrameRecord, a1 = first-list flag, a2 = table index: opens a list in
// the next buffer; v0 = the write position.
void func_80002B98(uint8_t* rdram, xlate_context* ctx);
// a0 = address of the write position, a1 = matrix slot, a2 = first index:
// writes the commands of the records of one kind from there on and moves the
// position; v0 = the index of the first record not written.
void func_80002904(uint8_t* rdram, xlate_context* ctx);
// a0 = FrameRecord, a1 = write position, a2 = last-list flag, a3 = kind:
// closes the list, submits its task and moves on to the next buffer.
void func_80002EAC(uint8_t* rdram, xlate_context* ctx);
}
