#include <cstdio>
#include <cstdlib>

#include "kestrel/kestrel.h"
#include "platform/platform.h"

namespace kestrel {

namespace {
uint8_t* g_rdram = nullptr;
WindowHandle g_window = kNoWindow;
} // namespace

void preinit(uint8_t* rdram, WindowHandle window) {
    // The OS layer's host threads (graphics, RSP tasks, VI, timers, the thread
    // cleaner) attach here as they are built.
    g_rdram = rdram;
    g_window = window;
}

void join_event_threads() {}

void join_thread_cleaner_thread() {}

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
