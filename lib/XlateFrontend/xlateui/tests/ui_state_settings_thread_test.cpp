// The graphics page shown while the event thread toggles the window mode and
// the graphics thread reports refresh rates and multisampling. Built with
// -DBRX_TSAN=ON, ThreadSanitizer fails the test when the group is touched
// from those threads and the present thread without order between them.
#include <atomic>
#include <thread>

#include "kestrel/graphics_config.h"
#include "testsupport/files.h"
#include "ui_state_support.h"
#include "xlate/runtime.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/settings_modal.h"

namespace xlateui::test {
namespace {

TEST_F(UiStateTest, TheGraphicsPageStaysOnThePresentThreadWhileOtherThreadsReport) {
    xlate::register_config_path(xlate::test::fresh_dir("settings_thread"));
    struct Forget {
        ~Forget() { config::reset_settings(); }
    } forget;
    xlate::config::Config& graphics = config::create_graphics_tab("Graphics");
    config::finalize();
    {
        UiStateLock lock(ui_state_mutex());
        config::init_modal();
        config::open();
    }
    PresentThread present(&framebuffer);
    present.frame();

    constexpr int kToggles = 101;
    std::atomic<bool> stop{false};
    std::thread drawing([&] {
        while (!stop.load()) {
            present.frame();
        }
    });
    std::thread events([] {
        for (int i = 0; i < kToggles; i++) {
            config::toggle_fullscreen();
        }
    });
    std::thread gfx([] {
        config::set_msaa_availability(false);
        for (uint32_t hz = 30; hz <= 144; hz++) {
            config::set_display_refresh_rate(hz);
        }
    });
    events.join();
    gfx.join();
    stop = true;
    drawing.join();
    // What was posted last is carried out by the next frame.
    present.frame();

    UiStateLock lock(ui_state_mutex());
    EXPECT_EQ(graphics.get_option_value("wm_option"), xlate::config::ConfigValue{1u});
    EXPECT_EQ(kestrel::renderer::get_graphics_config().wm_option, 1);
    EXPECT_EQ(graphics.get_schema().get_option_by_id("rr_option").description, config::refresh_rate_description(144));
    EXPECT_TRUE(graphics.is_option_disabled(graphics.get_schema().options_by_id.at("msaa_option")));
    // The page took every notice.
    EXPECT_TRUE(graphics.get_updates().empty());
}

} // namespace
} // namespace xlateui::test
