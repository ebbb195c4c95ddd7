// The run state that every layer reads: the game status, the exited flag, the
// end of the main loop, and how a game thread enters translated code. The
// runtime (xlate/runtime.h) is the only writer; the OS layer's threads poll
// it and start game threads through it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace xlate {

enum class GameStatus : int32_t { Idle = 0, Running = 1, Quit = 2 };

GameStatus get_game_status();
// True once a start or a quit left the idle status.
bool is_game_started();
bool is_exited();

// ---- Written by the runtime ----------------------------------------------------

// Stores the status and wakes every waiter.
void set_game_status(GameStatus status);
// Changes the status only when it is `expected`; waiters wake when it changed.
bool change_game_status(GameStatus expected, GameStatus desired);
// Blocks while the status is idle; returns the status that ended the wait.
GameStatus wait_while_idle();
// Raised by the exit request; never lowered.
void set_exited();

// Signalled once by the runtime when the main loop ends; the graphics thread
// waits on it before it shuts the renderer down.
class MainLoopFinished {
public:
    void signal();
    void wait();
    // Back to unsignalled; for tests that run start more than once.
    void reset();
};
MainLoopFinished& main_loop_finished();

// ---- Game threads ----------------------------------------------------------------

// What every new game thread runs before its entry function: the current
// game's thread hook, or null for none.
void set_thread_hook(xlate_func_t* hook);
// Body of every game thread: a fresh context with sp and a0 set, the thread
// hook, then the function registered at entry.
void run_thread_function(uint8_t* rdram, uint32_t entry, uint64_t sp, uint64_t arg);

} // namespace xlate
