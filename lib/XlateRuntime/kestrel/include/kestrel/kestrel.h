// The OS layer's preparation, shut-down and fatal-error services.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "kestrel/callbacks.h"

namespace kestrel {

// Prepares the OS layer on the Game Start Thread, before the game can start:
// marks it as a game thread, starts the event threads (Gfx and SP Task
// Threads, then the VI Thread once the renderer is ready), the Timer Thread,
// sets the audio rate to 48,000 Hz and starts the thread cleaner. A renderer
// that fails to start throws std::runtime_error from here.
void preinit(uint8_t* rdram, WindowHandle window);
// At shut-down, after the exit request and main_loop_finished: joins the Gfx
// Thread, the VI Thread, then stops the SP Task Thread with a null task and
// joins it. Threads that were not started are skipped. Leaves the event
// registrations and both VI states as they are at start.
void join_event_threads();
void join_thread_cleaner_thread();

void set_native_thread_name(std::string_view name);

// Prints the text to standard error, then hands it to the error callback.
void show_error_message(const std::string& text);

// The common fatal exit: prints where it came from and ends the process at
// once, without static destructors.
[[noreturn]] void quick_exit(const char* file, int line, const char* function, int status = 1);

} // namespace kestrel

namespace kestrel {
// Thrown through translated code to end a game thread that the OS layer
// destroyed; caught where the thread's function was entered.
struct thread_terminated : std::exception {
    const char* what() const noexcept override { return "game thread terminated"; }
};
} // namespace kestrel
