// The main thread shows and hides contexts and switches to mouse mode while
// the present thread draws. Built with -DBRX_TSAN=ON, ThreadSanitizer fails
// the test when a document is touched from both threads without the
// UI-state lock between them.
#include <atomic>
#include <thread>

#include "ui_state_support.h"

namespace xlateui::test {
namespace {

TEST_F(UiStateTest, MainThreadShowsAndHidesWhileThePresentThreadDraws) {
    const ContextId base = list_context({"a", "b"});
    const ContextId popup = list_context({"p", "q"}, true);
    show_context(base);
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread present([&] {
        platform::set_current_thread_name("Glint Present");
        while (!stop.load()) {
            draw_hook(nullptr, &framebuffer);
            frames++;
        }
    });
    for (int i = 0; i < 200; i++) {
        show_context(popup);
        queue_event(key_press(SDL_SCANCODE_TAB));
        switch_to_mouse_mode();
        {
            // What an opener does: the lock before the context.
            UiStateLock lock(ui_state_mutex());
            popup.open();
            popup.get_rml_document()->GetElementById("q")->SetClassNames(i % 2 ? "odd" : "even");
            popup.close();
        }
        hide_context(popup);
    }
    // Let the present thread draw over the last changes too.
    const int seen = frames.load();
    while (frames.load() < seen + 2) {
        std::this_thread::yield();
    }
    stop = true;
    present.join();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(is_context_shown(base));
    EXPECT_FALSE(is_context_shown(popup));
    EXPECT_GT(renderer->starts, 0);
}

} // namespace
} // namespace xlateui::test
