// The front end's dialogs: the step that runs them over the menu screens,
// their panels and credit pages, the music they ask for, and the
// Controller Pak status dialog and note manager.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- The dialog step ----
void func_800BEE00(uint8_t* rdram, xlate_context* ctx); // () one step of the running dialog

// ---- Panels, credit pages and music ----
void func_800BD0EC(uint8_t* rdram, xlate_context* ctx); // () v0 = subject bits set below the entry count
void func_800BD134(uint8_t* rdram, xlate_context* ctx); // () v0 = the lowest of them, 0 none
void func_800BD2AC(uint8_t* rdram, xlate_context* ctx); // (entry, x, y, style; flags) the entry's name
void func_800BD35C(uint8_t* rdram, xlate_context* ctx); // () the result panel of pair entry subject
void func_800BEA60(uint8_t* rdram, xlate_context* ctx); // (page) v0 = frames its lines take to show
void func_800BEAC0(uint8_t* rdram, xlate_context* ctx); // (page) the page at the dialog's timer
void func_800BECA4(uint8_t* rdram, xlate_context* ctx); // () v0 = the dialog's music, 0 none, -1 faded out

// ---- Controller Pak status dialog ----
void func_800BD8D4(uint8_t* rdram, xlate_context* ctx); // () v0 = 1 finished, -1 done or gave up, 0 running
void func_800BD4D4(uint8_t* rdram, xlate_context* ctx); // () create question: v0 = 1 no, -1 created, 0
void func_800BD634(uint8_t* rdram, xlate_context* ctx); // () reload notice: v0 = -1 reloaded, 1 failed, 0
void func_800BD71C(uint8_t* rdram, xlate_context* ctx); // () notice: v0 = 1 once confirmed
void func_800BD798(uint8_t* rdram, xlate_context* ctx); // () go-on question: v0 = -1 go on, 1 retry, 0
void func_800BE004(uint8_t* rdram, xlate_context* ctx); // (slot) clears a record; v0 = 0 or the status shown
void func_800BE098(uint8_t* rdram, xlate_context* ctx); // (from, to) copies a record; v0 as above
void func_800BE164(uint8_t* rdram, xlate_context* ctx); // (slot) loads a record to the work area; v0 as above

// ---- Note manager ----
void func_800BE218(uint8_t* rdram, xlate_context* ctx); // (show cursor) the note list
void func_800BE508(uint8_t* rdram, xlate_context* ctx); // () browsing the list
void func_800BE774(uint8_t* rdram, xlate_context* ctx); // () the delete question
void func_800BE930(uint8_t* rdram, xlate_context* ctx); // () the reset question
}
