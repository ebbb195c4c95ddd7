// The OS-call wrappers: host bodies of the OS library functions that are not
// translated, in the translated-function form. Arguments come from a0..a3 and
// the caller's stack words at sp + 0x10..; results go to v0 (v1 for the low
// word of 64-bit ones, f0 for floats).
#pragma once

#include <cstdint>
#include <span>

#include "xlate/xlate_context.h"

namespace xlate {

// The section whose table holds the wrappers' addresses: the main segment.
inline constexpr uint32_t kOsWrapperSection = 1;

struct OsWrapper {
    const char* name;      // the OS call's name
    uint32_t address;      // in the main segment; 0 when it has none
    uint32_t patch_symbol; // manual patch symbol address; 0 when it is none
    xlate_func_t* func;
};

// Every wrapper and host call with a section address or a patch symbol.
std::span<const OsWrapper> os_wrappers();

namespace os {

// Threads, messages and events. osJamMesg, post_event_message, idle_loop and
// osPiDeviceBusy, like osSiRawStartDma below, have no section address: the
// game's translated routines call them by name.
void osCreateThread(uint8_t* rdram, xlate_context* ctx);
void osStartThread(uint8_t* rdram, xlate_context* ctx);
void osSetThreadPri(uint8_t* rdram, xlate_context* ctx);
void osGetThreadPri(uint8_t* rdram, xlate_context* ctx);
void osCreateMesgQueue(uint8_t* rdram, xlate_context* ctx);
void osSendMesg(uint8_t* rdram, xlate_context* ctx);
void osRecvMesg(uint8_t* rdram, xlate_context* ctx);
// osJamMesg (queue a0, message a1, flag a2): the message goes in front of the
// oldest; v0 = 0, or -1 when the queue is full and the call does not block.
void osJamMesg(uint8_t* rdram, xlate_context* ctx);
// The console's interrupt-side post of an event message (queue a0, message
// a1): it neither waits nor delivers the host's messages first nor switches
// threads; v0 = 0, or -1 when the queue is full.
void post_event_message(uint8_t* rdram, xlate_context* ctx);
// The idle thread's endless loop: waits for events and hands the CPU to
// whichever thread they wake. Never returns.
[[noreturn]] void idle_loop(uint8_t* rdram, xlate_context* ctx);
void osSetEventMesg(uint8_t* rdram, xlate_context* ctx);
void osViSetEvent(uint8_t* rdram, xlate_context* ctx);

// Video, time, signal processor.
void osViSetMode(uint8_t* rdram, xlate_context* ctx);
void osViBlack(uint8_t* rdram, xlate_context* ctx);
void osViSetSpecialFeatures(uint8_t* rdram, xlate_context* ctx);
void osViGetCurrentFramebuffer(uint8_t* rdram, xlate_context* ctx);
void osViGetNextFramebuffer(uint8_t* rdram, xlate_context* ctx);
void osViSwapBuffer(uint8_t* rdram, xlate_context* ctx);
void osGetCount(uint8_t* rdram, xlate_context* ctx);
void osGetTime(uint8_t* rdram, xlate_context* ctx);
void osVirtualToPhysical(uint8_t* rdram, xlate_context* ctx);
// The game's osVirtualToPhysical call as one step: a0 = address, and the
// physical address (v0) returned.
uint32_t virtual_to_physical(uint8_t* rdram, xlate_context* ctx, uint32_t address);
void osSpTaskStartGo(uint8_t* rdram, xlate_context* ctx);
void osSpTaskYielded(uint8_t* rdram, xlate_context* ctx);
// __osPiDeviceBusy: v0 = 1 while the PI is busy, else 0 (cartridge DMA
// completes at once here, so always 0).
void osPiDeviceBusy(uint8_t* rdram, xlate_context* ctx);
// Audio interface and controllers. osAiSetNextBuffer and osAiGetLength trace
// their 1st call and every 64th (every 256th) to standard error.
void osAiSetFrequency(uint8_t* rdram, xlate_context* ctx);
void osAiSetNextBuffer(uint8_t* rdram, xlate_context* ctx);
void osAiGetLength(uint8_t* rdram, xlate_context* ctx);
void osContInit(uint8_t* rdram, xlate_context* ctx);
// __osSiRawStartDma (direction a0, 64-byte block a1; v0 = 0): the raw SI
// transfer of the controller port. It has no section address: the game's
// serial routines call it by name.
void osSiRawStartDma(uint8_t* rdram, xlate_context* ctx);

// Every call that has no effect in this system (caches, interrupts, managers,
// task load and yield): registers, v0 included, stay as they were.
void no_effect(uint8_t* rdram, xlate_context* ctx);

// The calls that no_effect answers, under their own names for the game code
// that makes them.
inline constexpr xlate_func_t* osInitialize = no_effect;
inline constexpr xlate_func_t* osCreatePiManager = no_effect;
inline constexpr xlate_func_t* osCreateViManager = no_effect;
inline constexpr xlate_func_t* osInvalDCache = no_effect;
inline constexpr xlate_func_t* osInvalICache = no_effect;
inline constexpr xlate_func_t* osWritebackDCache = no_effect;
inline constexpr xlate_func_t* osWritebackDCacheAll = no_effect;
inline constexpr xlate_func_t* osSetIntMask = no_effect;
inline constexpr xlate_func_t* osDisableInt = no_effect; // __osDisableInt
inline constexpr xlate_func_t* osRestoreInt = no_effect; // __osRestoreInt
inline constexpr xlate_func_t* osSpTaskLoad = no_effect;
inline constexpr xlate_func_t* osSpTaskYield = no_effect;
inline constexpr xlate_func_t* osDpSetNextBuffer = no_effect;

// Cartridge.
void osCartRomInit(uint8_t* rdram, xlate_context* ctx);
void osEPiStartDma(uint8_t* rdram, xlate_context* ctx);
void osPiStartDma(uint8_t* rdram, xlate_context* ctx);

// The compiler's 64-bit routines (__ull_div, __ll_div, __ull_rem, __ull_to_d,
// __ull_to_f, __ll_to_f). A zero divisor gives quotient 0 and the dividend as
// remainder; the most negative value divided by -1 gives itself.
void ull_div(uint8_t* rdram, xlate_context* ctx);
void ll_div(uint8_t* rdram, xlate_context* ctx);
void ull_rem(uint8_t* rdram, xlate_context* ctx);
void ull_to_d(uint8_t* rdram, xlate_context* ctx);
void ull_to_f(uint8_t* rdram, xlate_context* ctx);
void ll_to_f(uint8_t* rdram, xlate_context* ctx);

// Host calls of patch code: the a1 bytes of text at a0 to standard output;
// the exit request.
void print_text(uint8_t* rdram, xlate_context* ctx);
void request_exit(uint8_t* rdram, xlate_context* ctx);

} // namespace os

} // namespace xlate
