/*
 * Starts the runtime's services in a fixed order and wraps thread naming, error display and
 * process exit. preinit blocks in init_events until the renderer's set-up has ended; if that
 * throws, timers, audio and thread cleanup are not started. Error text goes to stderr even when no
 * callback is registered.
 */
#include <cstdio>
#include <cstdlib>

#include "kestrel/audio.h"
#include "kestrel/events.h"
#include "kestrel/kestrel.h"
#include "kestrel/threads.h"
#include "kestrel/timers.h"
#include "platform/platform.h"
#include "xlate/end_process.h"

namespace kestrel {

void preinit(uint8_t* rdram, WindowHandle window) {
    set_main_thread();
    // The VI Thread starts inside, once the renderer is ready.
    init_events(rdram, window);
    init_timers(rdram);
    init_audio();
    init_thread_cleanup();
}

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
    xlate::end_process(status);
}

} // namespace kestrel
