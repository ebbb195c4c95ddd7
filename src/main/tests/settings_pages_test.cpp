// The shell's settings pages: the General, Graphics and Sound groups
// registered and every file read once, the defaults written on a first start.
#include <filesystem>

#include <gtest/gtest.h>

#include "kestrel/graphics_config.h"
#include "settings_pages.h"
#include "testsupport/files.h"
#include "xlate/runtime.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/input_settings.h"
#include "xlateui/settings_modal.h"

namespace brx::test {
namespace {

TEST(SettingsPagesTest, AFirstStartRegistersThePagesAndWritesTheirDefaults) {
    const std::filesystem::path folder = xlate::test::fresh_dir("settings_pages");
    xlate::register_config_path(folder);
    register_settings_pages();
    EXPECT_TRUE(xlateui::config::has_graphics_config());
    EXPECT_TRUE(xlateui::config::is_finalized());
    EXPECT_EQ(xlateui::config::get_config("graphics").get_name(), "Graphics");
    EXPECT_TRUE(std::filesystem::exists(folder / "graphics.json"));
    EXPECT_EQ(kestrel::renderer::get_graphics_config().res_option, 2);
    for (const char* file : {"general.json", "sound.json"}) {
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
    }
    // The program asks for rumble only.
    EXPECT_TRUE(xlateui::config::has_rumble_strength_option());
    EXPECT_FALSE(xlateui::config::has_mouse_sensitivity_option());
    EXPECT_FALSE(xlateui::config::get_config("general").has_option("gyro_sensitivity"));
    // The file is read once: a second load is refused.
    EXPECT_THROW(xlateui::config::finalize(), std::runtime_error);
    xlateui::config::reset_settings();
    xlateui::config::install_general_config(nullptr);
}

} // namespace
} // namespace brx::test
