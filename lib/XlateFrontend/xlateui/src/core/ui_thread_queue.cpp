// Closures posted to the UI thread (ui_state.h).
#include "xlateui/input_closure_queue.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

xlateinput::ClosureQueue& posted() {
    static xlateinput::ClosureQueue queue;
    return queue;
}

} // namespace

void post_to_ui_thread(std::function<void()> closure) {
    posted().post(std::move(closure));
}

void run_posted_ui_closures() {
    posted().run();
}

} // namespace xlateui
