// The graphics group: the file a first start writes and what the OS layer
// receives, the readers of the framerate and downsampling options, the
// downsampling notes, the window-mode toggle through the UI thread, the
// multisampling levels, the refresh-rate text, and the errors before the
// group exists.
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

#include "kestrel/graphics_config.h"
#include "settings_support.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

using xlate::config::Config;
using xlate::config::ConfigValue;
using json = nlohmann::json;

// The shared beginning of the rr_option and rr_manual_value descriptions. It stops right before
// the number, so a test appends the rate, "hz" and the closing tag of the colour opened last. The
// comparison is exact, spaces included.
constexpr const char* kRefreshPrefix =
    "Sets the game's output framerate. This option does not affect gameplay.<br /><br /><xlate-color "
    "warning>Locked to Original for this game:</xlate-color> frame interpolation warps geometry with this engine's "
    "display lists (it submits pre-multiplied matrices only, which defeats the renderer's motion matching).<br /><br "
    "/><xlate-color primary>Detected display refresh rate: ";

class GraphicsTest : public SettingsTest {
protected:
    std::filesystem::path file() const { return folder / "graphics.json"; }
    // The group created and loaded from the file as it stands.
    Config& start() {
        Config& config = config::create_graphics_tab("Graphics");
        config::finalize();
        return config::get_config("graphics");
    }
    // The file has to be on disk before start(), which does the loading. The object may name just
    // a few options.
    Config& start_with(const json& stored) {
        xlate::test::write_text(file(), stored.dump());
        return start();
    }
    // The hidden, disabled and reason queries take an option's position in the schema, while the
    // value queries take its id. An unknown id makes at() throw.
    static std::size_t index(const Config& config, const std::string& id) {
        return config.get_schema().options_by_id.at(id);
    }
    // The note is kept in the option's disabled reason, and it is filled in even while the option
    // is enabled, as with "Rendered in 480p and scaled to 240p".
    static std::string ds_note(const Config& config) {
        return config.get_option_disabled_reason(index(config, "ds_option"));
    }
};

TEST_F(GraphicsTest, AFirstStartWritesTheDefaultsAndHandsThemToTheOsLayer) {
    start();
    ASSERT_TRUE(std::filesystem::exists(file()));
    const std::string check = "python3 -m json.tool '" + file().string() + "' > /dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
    // The choices are stored by name, except for ds_option, which is stored as a plain number.
    const json expected = {{"res_option", "Auto"},    {"ds_option", 0},           {"ar_option", "Expand"},
                           {"wm_option", "Windowed"}, {"rr_option", "Original"},  {"rr_manual_value", 60},
                           {"msaa_option", "MSAA2X"}, {"hr_option", "Clamp16x9"}, {"api_option", "Auto"},
                           {"hpfb_option", "Off"},    {"developer_mode", false}};
    const json stored = json::parse(xlate::test::read_text(file()));
    EXPECT_EQ(stored, expected);
    // The comparison above would also accept 0.0 for 0. The parser gives a whole number without a
    // sign the unsigned type, so this fails for a fraction or a negative value.
    EXPECT_TRUE(stored["ds_option"].is_number_unsigned());
    EXPECT_TRUE(stored["rr_manual_value"].is_number_integer());

    // The OS layer gets the choices as numbers, counted per option: Auto is 2 for res_option but 0
    // for api_option, and Off is 2 for hpfb_option. The fields are written out so that the
    // comparison does not lean on the struct's own defaults. Nothing but start() has run, so
    // loading alone must hand the values over.
    kestrel::renderer::GraphicsConfig want;
    want.developer_mode = false;
    want.res_option = 2;
    want.wm_option = 0;
    want.hr_option = 1;
    want.api_option = 0;
    want.ar_option = 1;
    want.msaa_option = 1;
    want.rr_option = 0;
    want.hpfb_option = 2;
    want.rr_manual_value = 60;
    want.ds_option = 0;
    EXPECT_EQ(kestrel::renderer::get_graphics_config(), want);
}

// The file asks for Manual, but the option comes up as value 0, Original, and cannot be changed.
// The stored 144 is not lost: it still reaches the OS layer, although its row is hidden.
TEST_F(GraphicsTest, AStoredManualFramerateLoadsAsOriginalWithTheManualValueHidden) {
    Config& config = start_with({{"rr_option", "Manual"}, {"rr_manual_value", 144}});
    EXPECT_EQ(config.get_option_value("rr_option"), ConfigValue{0u});
    EXPECT_TRUE(config.is_option_hidden(index(config, "rr_manual_value")));
    EXPECT_TRUE(config.is_option_disabled(index(config, "rr_option")));
    EXPECT_EQ(kestrel::renderer::get_graphics_config().rr_option, 0);
    EXPECT_EQ(kestrel::renderer::get_graphics_config().rr_manual_value, 144);
}

TEST_F(GraphicsTest, TheDownsamplingReaderTakesNumbersAndKeepsTheDefaultForAnythingElse) {
    // A fraction is cut, so 2.9 gives 2, and true counts as 1. A string, a negative number, null
    // and an array give the default 0, even where the text or the array contains a 4.
    const struct {
        json stored;
        uint32_t value;
    } cases[] = {{4, 4}, {2.9, 2}, {true, 1}, {"4x", 0}, {-2, 0}, {json(nullptr), 0}, {json::array({4}), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // Each round needs a fresh group, because the stored value is read only while the group
        // starts.
        config::reset_settings();
        // Original is stored along with it because the default, Auto, would disable the
        // downsampling option.
        Config& config = start_with({{"res_option", "Original"}, {"ds_option", c.stored}});
        EXPECT_EQ(config.get_option_value("ds_option"), ConfigValue{c.value});
        EXPECT_EQ(kestrel::renderer::get_graphics_config().ds_option, static_cast<int32_t>(c.value));
    }
}

TEST_F(GraphicsTest, TheDownsamplingNoteFollowsTheResolutionAndQuality) {
    const char* const auto_note = "Downsampling is not available at auto resolution";
    // No resolution: a first start, without a file.
    const struct {
        const char* res;
        uint32_t ds;
        const char* note;
    } cases[] = {
        {nullptr, 0, auto_note},
        {"Original", 0, ""},
        {"Original", 2, "Rendered in 480p and scaled to 240p"},
        {"Original", 4, "Rendered in 960p and scaled to 240p"},
        {"Original2x", 0, ""},
        {"Original2x", 2, "Rendered in 960p and scaled to 480p"},
        {"Original2x", 4, "Rendered in 4K and scaled to 480p"},
        {"Auto", 0, auto_note},
        {"Auto", 2, auto_note},
        {"Auto", 4, auto_note},
    };
    for (const auto& c : cases) {
        // Without a file the resolution is the default, Auto, so the first row expects the option
        // to be disabled.
        const std::string res = c.res != nullptr ? c.res : "Auto";
        SCOPED_TRACE((c.res != nullptr ? res : "first start") + " " + std::to_string(c.ds));
        config::reset_settings();
        // The group writes its file to the same folder, so start() would otherwise load what an
        // earlier round left. Removing a file that does not exist is no error.
        std::filesystem::remove(file());
        Config& config = c.res != nullptr ? start_with({{"res_option", c.res}, {"ds_option", c.ds}}) : start();
        EXPECT_EQ(ds_note(config), c.note);
        // Only the resolution decides this: at quality 0 the note is empty, but the option stays
        // enabled.
        EXPECT_EQ(config.is_option_disabled(index(config, "ds_option")), res == "Auto");
    }
}

TEST_F(GraphicsTest, APendingResolutionChangesTheNoteBeforeAnythingIsApplied) {
    Config& config = start_with({{"res_option", "Original"}, {"ds_option", 4}});
    EXPECT_EQ(ds_note(config), "Rendered in 960p and scaled to 240p");
    // Value 1 is Original2x. The stored quality 4 now applies to 480 instead of 240, so the note
    // changes from 960p to 4K.
    config.set_option_value("res_option", 1u);
    EXPECT_EQ(ds_note(config), "Rendered in 4K and scaled to 480p");
    // A pending quality reads the pending resolution.
    config.set_option_value("ds_option", 2u);
    EXPECT_EQ(ds_note(config), "Rendered in 960p and scaled to 480p");
    // The notes came from pending values alone: the stored resolution and the one in the OS layer
    // are both still Original, value 0.
    EXPECT_EQ(config.get_option_value("res_option"), ConfigValue{0u});
    EXPECT_EQ(kestrel::renderer::get_graphics_config().res_option, 0);
    // Value 2 is Auto, and choosing it disables the option while the choice is still pending.
    config.set_option_value("res_option", 2u);
    EXPECT_TRUE(config.is_option_disabled(index(config, "ds_option")));
    EXPECT_EQ(ds_note(config), "Downsampling is not available at auto resolution");
}

TEST_F(GraphicsTest, TheWindowModeToggleWaitsForTheUiFrameAndLeavesOtherChangesPending) {
    Config& config = start();
    // An unrelated change is left pending on purpose, to show that the toggle does not apply it
    // along with its own.
    config.set_option_value("res_option", 0u);
    const std::string before = xlate::test::read_text(file());

    config::toggle_fullscreen();
    // The call only posts work for the UI thread, so the mode is still Windowed until the closures
    // run.
    EXPECT_EQ(config.get_option_value("wm_option"), ConfigValue{0u});
    run_posted_ui_closures();
    EXPECT_EQ(config.get_option_value("wm_option"), ConfigValue{1u});
    // The toggle sets the pending value together with the stored one. If it stayed at 0, a later
    // apply would put the window back.
    EXPECT_EQ(config.get_pending_option_value("wm_option"), ConfigValue{1u});
    EXPECT_EQ(kestrel::renderer::get_graphics_config().wm_option, 1);
    // The resolution is still only pending, and the OS layer still has Auto.
    EXPECT_TRUE(config.has_pending_changes());
    EXPECT_EQ(config.get_option_value("res_option"), ConfigValue{2u});
    EXPECT_EQ(kestrel::renderer::get_graphics_config().res_option, 2);

    config::toggle_fullscreen();
    run_posted_ui_closures();
    EXPECT_EQ(config.get_option_value("wm_option"), ConfigValue{0u});
    EXPECT_EQ(kestrel::renderer::get_graphics_config().wm_option, 0);
    // Two toggles bring the mode back to Windowed, so identical text means that the pending
    // resolution did not slip into the file either.
    EXPECT_EQ(xlate::test::read_text(file()), before);
}

TEST_F(GraphicsTest, TheMultisamplingLevelDisablesTheValuesItCannotReach) {
    // The level is the highest value that can be used: 0 leaves only None, 1 adds 2X, and 2 adds
    // 4X. Level 3 lies beyond the last value and changes nothing more.
    const struct {
        uint32_t level;
        const char* disabled; // None, 2X, 4X
    } cases[] = {{0, "011"}, {1, "001"}, {2, "000"}, {3, "000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        config::reset_settings();
        Config& config = start();
        // This form works at once on the calling thread, so no posted closures have to run before
        // the checks.
        config::apply_msaa_availability(true, c.level);
        const std::size_t msaa = index(config, "msaa_option");
        std::string disabled;
        for (uint32_t value = 0; value < 3; ++value) {
            disabled += config.is_enum_option_value_disabled(msaa, value) ? '1' : '0';
        }
        EXPECT_EQ(disabled, c.disabled);
        EXPECT_FALSE(config.is_option_disabled(msaa));
        // Disabling a value does not change the choice: at level 0 the option still holds 2X,
        // value 1, although 2X can no longer be picked.
        EXPECT_EQ(config.get_option_value("msaa_option"), ConfigValue{1u});
    }
}

TEST_F(GraphicsTest, WithoutSamplePositionsMultisamplingIsDisabledWithItsReason) {
    Config& config = start();
    // Creating and loading the group may leave notices behind. They are cleared so that the count
    // below covers this one call.
    config.clear_updates();
    // The missing support wins over the level: 3 would otherwise leave every value available.
    config::apply_msaa_availability(false, 3);
    const std::size_t msaa = index(config, "msaa_option");
    EXPECT_TRUE(config.is_option_disabled(msaa));
    EXPECT_EQ(config.get_option_disabled_reason(msaa), "Not available (missing sample positions support)");
    EXPECT_EQ(config.get_option_value("msaa_option"), ConfigValue{1u});
    // The page hears of the reason and the disabling.
    ASSERT_EQ(config.get_updates().size(), 1u);
    EXPECT_EQ(config.get_updates()[0].kinds, (std::vector{xlate::config::OptionUpdateKind::DisabledReason,
                                                          xlate::config::OptionUpdateKind::DisabledState}));
}

TEST_F(GraphicsTest, TheRefreshRateTextEndsWithTheRateInHertz) {
    // The text depends only on the number passed in, so it can be asked for before the group
    // exists.
    EXPECT_EQ(config::refresh_rate_description(144), std::string(kRefreshPrefix) + "144hz</xlate-color>");
    Config& config = start();
    EXPECT_EQ(config.get_schema().get_option_by_id("rr_option").description,
              std::string(kRefreshPrefix) + "60hz</xlate-color>");
    // The new rate is posted to the UI thread, so the descriptions keep the initial 60 until the
    // closures run. Then both framerate options change, since they share the text.
    config::set_display_refresh_rate(144);
    EXPECT_EQ(config.get_schema().get_option_by_id("rr_manual_value").description,
              std::string(kRefreshPrefix) + "60hz</xlate-color>");
    run_posted_ui_closures();
    for (const char* id : {"rr_option", "rr_manual_value"}) {
        EXPECT_EQ(config.get_schema().get_option_by_id(id).description,
                  std::string(kRefreshPrefix) + "144hz</xlate-color>");
    }
}

// The list mixes calls that post work with calls that act at once. The posting ones must check for
// the group when they are called: an error raised later, inside a closure, would not reach the
// caller.
TEST_F(GraphicsTest, EveryOperationBeforeTheGroupExistsFailsWithOneText) {
    const std::function<void()> calls[] = {
        [] { config::update_graphics_config(); },
        [] { config::toggle_fullscreen(); },
        [] { config::set_msaa_availability(true); },
        [] { config::set_display_refresh_rate(60); },
        [] { config::apply_toggle_fullscreen(); },
        [] { config::apply_msaa_availability(true, 1); },
        [] { config::apply_display_refresh_rate(60); },
        [] { config::downsample_description(0, xlate::config::OptionChangeContext::Load); },
        [] { config::get_graphics_option("res_option", false); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        try {
            calls[i]();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Graphics config has not been created yet. Call create_graphics_tab() first.");
        }
    }
    // Nothing was posted for later.
    start();
    // This is a copy taken before the closures run. A toggle left in the queue would find the
    // group by now and switch wm_option from 0 to 1, so the comparison below would fail.
    const kestrel::renderer::GraphicsConfig loaded = kestrel::renderer::get_graphics_config();
    run_posted_ui_closures();
    EXPECT_EQ(kestrel::renderer::get_graphics_config(), loaded);
}

} // namespace
} // namespace xlateui::test
