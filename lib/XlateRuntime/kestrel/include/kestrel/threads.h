// Game threads: one host thread per game thread, exactly one of them running
// translated code at a time. The CPU is handed over explicitly: release the
// target's run semaphore, then wait on one's own. The game's OSThread records
// and thread queues stay in RDRAM in N64 layout; only the run queue's head
// word lives in host memory.
//
// Every operation here but the thread-local queries and the cleaner runs on
// the game thread that holds the CPU, so RDRAM and the run queue need no lock.
// Host threads that are not game threads reach the game only through
// enqueue_external_message.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include <concurrentqueue/blockingconcurrentqueue.h>

namespace kestrel {

// Host record of one game thread; created by osCreateThread, freed by the
// thread cleaner once its host thread has ended.
struct UltraThreadContext {
    std::thread host_thread;
    // Released to let this thread run; once per hand-over.
    moodycamel::LightweightSemaphore running;
    // Released once by the new host thread when it is named and ready.
    moodycamel::LightweightSemaphore initialized;
    // The OSThread this host thread was created for.
    uint32_t thread = 0;
    // Raised by stop_game_threads: the thread ends at its next wait and
    // touches RDRAM no more.
    std::atomic<bool> stopping{false};

    explicit UltraThreadContext(int spins) : running(0, spins), initialized(0, spins) {}
};

// ---- OS calls ----------------------------------------------------------------

// Fills the OSThread and starts its host thread; returns when that thread is
// ready. The new thread is not runnable until osStartThread.
void osCreateThread(uint8_t* rdram, uint32_t thread, int32_t id, uint32_t entry, uint32_t arg, uint32_t sp,
                    int32_t priority);
// From a game thread: makes the thread runnable and switches to it when it
// has a higher priority. From any other host thread (the boot): lets it run
// at once, beside the caller.
void osStartThread(uint8_t* rdram, uint32_t thread);
// Thread 0 is the caller. Re-sorts the thread in its queue and switches when
// the run queue's head now has a higher priority than the caller.
void osSetThreadPri(uint8_t* rdram, uint32_t thread, int32_t priority);
int32_t osGetThreadPri(uint8_t* rdram, uint32_t thread);

// ---- Thread queues -----------------------------------------------------------
// A queue is named by the N64 address of its head word, or kRunQueue. Threads
// are linked through `next` in descending priority.

// A new thread goes ahead of the threads of its own priority.
void thread_queue_insert(uint8_t* rdram, uint32_t queue, uint32_t thread);
// Removes and returns the head; the caller checks emptiness first.
uint32_t thread_queue_pop(uint8_t* rdram, uint32_t queue);
// False when the queue name is 0 or the thread is not in it. Leaves the
// thread's `queue` field as it was.
bool thread_queue_remove(uint8_t* rdram, uint32_t queue, uint32_t thread);
bool thread_queue_empty(uint8_t* rdram, uint32_t queue);
uint32_t thread_queue_peek(uint8_t* rdram, uint32_t queue);

// ---- Hand-over ---------------------------------------------------------------

// Puts the thread on the run queue and marks it queued; it does not run yet.
void schedule_running_thread(uint8_t* rdram, uint32_t thread);
// Preempts the caller when the run queue's head has a strictly higher
// priority. Does nothing on a host thread without an OSThread.
void check_running_queue(uint8_t* rdram);
// The caller gives the CPU to the run queue's head and waits to be resumed;
// it must already stand on whatever queue will wake it. Raises the runtime
// error "No threads left to run!\n" when the run queue is empty.
void yield_self(uint8_t* rdram);
// Resumes the thread and waits to be resumed.
void swap_to_thread(uint8_t* rdram, uint32_t thread);
// Blocks on the context's run semaphore (spinning first); raises
// thread_terminated when the calling thread no longer owns its OSThread or
// is being stopped.
void wait_for_resumed(uint8_t* rdram, UltraThreadContext* context);
// Where a game thread's code loops forever: keeps delivering external
// messages and hands the CPU to any higher-priority thread they wake.
[[noreturn]] void pause_self(uint8_t* rdram);

// ---- Thread-local state ------------------------------------------------------

// Marks the calling host thread (the Game Start Thread) as a game thread.
void set_main_thread();
bool is_game_thread();
// The OSThread the calling host thread runs; 0 on other host threads.
uint32_t this_thread();
// The calling game thread's own host record; null on other host threads.
UltraThreadContext* this_thread_context();

// ---- Names and host priorities -----------------------------------------------

// The threads callback's name when there is one, else "Game Thread <id>".
std::string get_thread_name(uint8_t* rdram, uint32_t thread);
// Host priority classes 0 to 4; 5 and more raise the runtime error
// "Invalid thread priority!". A valid class changes nothing on this host.
void set_native_thread_priority(uint32_t priority_class);

// ---- Records -----------------------------------------------------------------

// The host record an OSThread names; null once the thread has finished.
UltraThreadContext* thread_context(const uint8_t* rdram, uint32_t thread);
void set_thread_context(uint8_t* rdram, uint32_t thread, UltraThreadContext* context);

// ---- Cleaner and host-side control -------------------------------------------

// Starts the thread cleaner, which joins and frees the contexts of finished
// game threads until the runtime exits. Starting it again does nothing.
void init_thread_cleanup();
// Declared with the OS layer's shut-down in kestrel.h:
// void join_thread_cleaner_thread();

// Game threads whose contexts the cleaner has not freed yet.
std::size_t live_game_threads();

// Takes every OSThread away from its host thread and wakes them all: each
// ends through thread_terminated without handing over and goes to the
// cleaner. For a host that ends a game while no game thread runs game code
// (test harnesses); the game itself never does this.
void abandon_game_threads(uint8_t* rdram);

// At shut-down, or when a host has done with a game: wakes every game thread
// to end at its next wait (the one holding the CPU reaches it
// when its code next blocks), joins and frees them and empties the run queue.
// False when some are still live after the limit: they may still touch RDRAM,
// which must then stay mapped, and the contexts they may hand the CPU to stay
// allocated. External messages posted afterwards stay queued.
bool stop_game_threads(std::chrono::milliseconds limit);

// Spin count of the run semaphores of threads created from now on (10000
// unless changed); 0 makes every wait block at once. For measurements.
void set_run_semaphore_spins(int spins);

} // namespace kestrel
