// The OS layer's bookkeeping of game threads' host records, shared by the
// thread operations and the thread cleaner.
#pragma once

#include <functional>

#include "kestrel/threads.h"

namespace kestrel {

// A new context whose host thread is set, counted until it is freed; marked
// stopping while stop_game_threads waits.
void register_live_context(UltraThreadContext* context);
// Called by a finishing host thread as its last act on the context. A
// stopped thread's record still names its context, which stays allocated
// until stop_game_threads has seen every thread end.
void queue_for_cleanup(UltraThreadContext* context, bool stopped);
// Calls fn for every context not yet freed, holding the registry lock (a
// leaf lock: fn takes no other).
void for_each_live_context(const std::function<void(UltraThreadContext*)>& fn);

// Empties the run queue; only while no game thread runs.
void clear_run_queue();

// The calling game thread's OSThread, for an operation about to put it on a
// queue; a runtime error on a host thread without one.
uint32_t blocking_caller();

} // namespace kestrel
