/*
 * Holds the process-wide run state: the game status, the exit flag, the end-of-main-loop semaphore
 * and the hook run before each thread function. Status changes wake threads blocked on the status
 * word.
 */
#include "xlate/run_state.h"

#include <atomic>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "xlate/function_lookup.h"

namespace xlate {

namespace {

// Atomic and waitable: the Game Start Thread blocks on the word itself.
std::atomic<int32_t> g_status{static_cast<int32_t>(GameStatus::Idle)};
std::atomic<bool> g_exited{false};
std::atomic<xlate_func_t*> g_thread_hook{nullptr};

moodycamel::LightweightSemaphore g_main_loop_finished_sem;

} // namespace

GameStatus get_game_status() {
    return static_cast<GameStatus>(g_status.load());
}

bool is_game_started() {
    return g_status.load() != static_cast<int32_t>(GameStatus::Idle);
}

bool is_exited() {
    return g_exited.load();
}

void set_game_status(GameStatus status) {
    g_status.store(static_cast<int32_t>(status));
    g_status.notify_all();
}

// Moves on only from `expected`, so of several threads racing for the same transition one wins and
// the others get false.
bool change_game_status(GameStatus expected, GameStatus desired) {
    int32_t value = static_cast<int32_t>(expected);
    if (!g_status.compare_exchange_strong(value, static_cast<int32_t>(desired))) {
        return false;
    }
    g_status.notify_all();
    return true;
}

GameStatus wait_while_idle() {
    int32_t status;
    // Reloads after each wake and returns the very value that ended the loop, so the result is
    // never Idle.
    while ((status = g_status.load()) == static_cast<int32_t>(GameStatus::Idle)) {
        g_status.wait(status);
    }
    return static_cast<GameStatus>(status);
}

void set_exited() {
    g_exited.store(true);
}

void MainLoopFinished::signal() {
    g_main_loop_finished_sem.signal();
}
void MainLoopFinished::wait() {
    g_main_loop_finished_sem.wait();
}
// Drains leftover signals, which the semaphore counts, so a later wait() cannot return on an old
// one.
void MainLoopFinished::reset() {
    while (g_main_loop_finished_sem.tryWait()) {
    }
}

MainLoopFinished& main_loop_finished() {
    static MainLoopFinished instance;
    return instance;
}

void set_thread_hook(xlate_func_t* hook) {
    g_thread_hook.store(hook);
}

void run_thread_function(uint8_t* rdram, uint32_t entry, uint64_t sp, uint64_t arg) {
    xlate_context ctx;
    reset_context(&ctx);
    ctx.r29 = sp;
    ctx.r4 = arg;
    // The hook shares the context with the entry function, so registers it changes carry over.
    if (xlate_func_t* hook = g_thread_hook.load(); hook != nullptr) {
        hook(rdram, &ctx);
    }
    get_function(entry)(rdram, &ctx);
}

} // namespace xlate
