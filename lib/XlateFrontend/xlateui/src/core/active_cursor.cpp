// The system cursor of the hovered element, from the draw hook to the main
// thread: SDL's cursors belong to the thread that owns its video.
#include <atomic>

#include "ui_frame.h"
#include "xlateui/doc/sdl_glue.h"

namespace xlateui {

namespace {

// Written by the present thread, read by the main thread.
std::atomic<doc::SystemCursor> g_active_cursor{doc::SystemCursor::Arrow};

} // namespace

void publish_active_cursor(const std::string& cursor) {
    g_active_cursor.store(doc::SystemCursorFor(cursor), std::memory_order_relaxed);
}

void apply_active_cursor() {
    doc::ApplySdlCursor(g_active_cursor.load(std::memory_order_relaxed));
}

} // namespace xlateui
