// The game's scheduler: one thread between the OS events and the producers of
// RSP work (the graphics thread and the audio manager). It keeps an audio and
// a graphics task list, starts tasks on the RSP and RDP, gives audio the RSP
// once per retrace, answers each task's producer when the task is done,
// swaps the framebuffer after the last task of a frame, and forwards retraces
// and the pre-reset event to its clients. Records in game/engine/scheduler_records.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Creation: a0 = scheduler, a1 = its thread's stack top, a2 = priority,
// a3 = video mode number (low byte), sp + 0x10 = fields per retrace message
// (low byte). Starts the scheduler thread, which runs at once when it
// outranks the caller.
void func_80000AB0(uint8_t* rdram, xlate_context* ctx);
// a0 = scheduler, a1 = client, a2 = the client's queue: the client goes to
// the front of the list.
void func_80000BDC(uint8_t* rdram, xlate_context* ctx);
// a0 = scheduler, a1 = client: unlinks it; one not in the list changes nothing.
void func_80000C2C(uint8_t* rdram, xlate_context* ctx);
// a0 = scheduler; v0 = its command queue.
void func_80000CB4(uint8_t* rdram, xlate_context* ctx);
// The scheduler thread's body (a0 = scheduler); never returns.
void func_80000CBC(uint8_t* rdram, xlate_context* ctx);

// Services on the game's one scheduler.
// a0 = client, a1 = queue: registers a client.
void func_800005C0(uint8_t* rdram, xlate_context* ctx);
// a0 = client: removes it.
void func_800005F0(uint8_t* rdram, xlate_context* ctx);
// a0 = SchedulerTask: submits it (blocking while the command queue is full).
void func_80000618(uint8_t* rdram, xlate_context* ctx);
// v0 = the retrace counter.
void func_80000644(uint8_t* rdram, xlate_context* ctx);

// The scheduler thread's steps; a0 = scheduler in each.
// a1 = task: appends it to the audio or graphics list.
void func_8000116C(uint8_t* rdram, xlate_context* ctx);
void func_80000E20(uint8_t* rdram, xlate_context* ctx); // retrace
void func_80000EFC(uint8_t* rdram, xlate_context* ctx); // RSP done
void func_80000FF0(uint8_t* rdram, xlate_context* ctx); // RDP done
// Asks the graphics task on the RSP to yield.
void func_80001290(uint8_t* rdram, xlate_context* ctx);
// a1, a2 = addresses of the words that receive the RSP and RDP task (the
// caller zeroes them), a3 = units free (bit 1 RSP, bit 0 RDP); v0 = units
// still free after the choice.
void func_800012CC(uint8_t* rdram, xlate_context* ctx);
// a1 = task for the RSP, a2 = task for the RDP (0 for none): starts them.
void func_800011CC(uint8_t* rdram, xlate_context* ctx);
// a1 = task: v0 = 1 when it needs neither unit any more, after answering its
// producer and swapping the framebuffer when it ends a frame; else 0.
void func_800010C8(uint8_t* rdram, xlate_context* ctx);
// a0 = graphics task or 0 (no scheduler): v0 = the task when no framebuffer
// swap is pending, else 0.
void func_80001078(uint8_t* rdram, xlate_context* ctx);
}
