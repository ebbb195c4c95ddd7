// The console's interrupts as event messages: event registration, the VI
// calls of the game, RSP task submission, and the three host threads that
// produce the events ("Gfx Thread", "SP Task Thread", "VI Thread"). Every
// event travels through the external message queue; an event whose
// registered queue is 0 posts nothing.
//
// Locks: the events mutex guards the registrations, both VI states and the
// DP count. It is a leaf lock (nothing else is taken while it is held); the
// graphics-configuration mutex may be held while a settings change is
// queued, which takes no lock.
#pragma once

#include <cstdint>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "kestrel/callbacks.h"

namespace kestrel {

// Event numbers of osSetEventMesg.
inline constexpr int32_t kEventSp = 4;
inline constexpr int32_t kEventSi = 5;
inline constexpr int32_t kEventAi = 6;
inline constexpr int32_t kEventPi = 8; // not registered here: cartridge DMA posts its own
inline constexpr int32_t kEventDp = 9;
inline constexpr int32_t kEventPreNmi = 14; // only traced: no reset button here

// ---- OS calls (game threads) -------------------------------------------------

// Registers SP, SI, AI or DP; any other event is only traced.
void osSetEventMesg(int32_t event, uint32_t mq, uint32_t msg);
// The VI registration, in both VI states: the message goes out once every
// retrace_count ticks (0 acts as 1).
void osViSetEvent(uint32_t mq, uint32_t msg, uint32_t retrace_count);

// These change the next VI state, which the next tick makes current.
void osViSwapBuffer(uint32_t framebuffer);
void osViSetMode(uint8_t* rdram, uint32_t mode);
void osViSetSpecialFeatures(uint32_t features);
void osViBlack(uint32_t flag);
uint32_t osViGetNextFramebuffer();
uint32_t osViGetCurrentFramebuffer();

// Target of osSpTaskStartGo. A graphics task is copied at once and queued
// for the Gfx Thread; any other task is queued by address for the SP Task
// Thread, which reads it when it runs.
void submit_rsp_task(uint8_t* rdram, uint32_t task);

// ---- Posting (any thread) ----------------------------------------------------

void sp_complete();
void si_complete();
// Queues a settings change for the Gfx Thread.
void queue_update_config();

// ---- Threads -----------------------------------------------------------------

// On the Game Start Thread: starts the Gfx Thread and the SP Task Thread,
// waits until both are ready, then starts the VI Thread. When the renderer
// failed, shows the start-up error and throws std::runtime_error("Failed to
// initialize the renderer"). Without a registered renderer factory the Gfx
// Thread ends the process.
void init_events(uint8_t* rdram, WindowHandle window);
// Starts the SP Task Thread alone and waits until it is ready; init_events
// uses it, and scenes that stand in for the Gfx and VI Threads themselves
// start only this one. join_event_threads stops it.
void start_task_thread(uint8_t* rdram);
// Declared with the OS layer's shut-down in kestrel.h:
// void join_event_threads();

// The thread bodies. The Gfx and VI Threads run until the runtime exits; the
// SP Task Thread until it takes a null task.
void gfx_thread_func(uint8_t* rdram, moodycamel::LightweightSemaphore* ready, WindowHandle window);
void task_thread_func(uint8_t* rdram, moodycamel::LightweightSemaphore* ready);
void vi_thread_func(uint8_t* rdram);

} // namespace kestrel
