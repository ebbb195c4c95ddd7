#include <cstdio>
#include <cstdlib>

#include "kestrel/kestrel.h"
#include "kestrel/threads.h"
#include "kestrel/timers.h"
#include "platform/platform.h"

namespace kestrel {

void preinit(uint8_t* rdram, [[maybe_unused]] WindowHandle window) {
    set_main_thread();
    // Seam for the event layer, which this build does not have yet: its
    // threads (graphics, RSP tasks, VI) start here with the window, before the
    // timers, and the audio rate is set between the timers and the cleaner.
    init_timers(rdram);
    init_thread_cleanup();
}

void join_event_threads() {}

void set_native_thread_name(std::string_view name) {
    platform::set_current_thread_name(name);
}

void show_error_message(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (const auto& cb = get_error_callbacks(); cb.show_error_message != nullptr) {
        cb.show_error_message(text);
    }
}

void quick_exit(const char* file, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function, file, line);
    std::fflush(stderr);
    std::quick_exit(status);
}

} // namespace kestrel
