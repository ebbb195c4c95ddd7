/*
 * Builds the graphics tab, keeps its dependent texts and options in step, and hands the applied
 * values to the renderer. create_graphics_tab() has to run first, because access to the config
 * throws until it exists. From then on update_graphics_config(), set as both the save and the load
 * callback, copies the applied values into one struct for the renderer. The fullscreen,
 * multisampling and refresh rate calls only check and post; the apply_ functions they post change
 * the config on the UI thread.
 */
#include "xlateui/graphics_settings.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "glint/glint_context.h"
#include "kestrel/graphics_config.h"
#include "xlateui/settings_modal.h"
#include "xlateui/ui_state.h"

namespace xlateui::config {

namespace {

using xlate::config::Config;
using xlate::config::ConfigOptionEnumOption;
using xlate::config::ConfigValue;
using xlate::config::OptionChangeContext;
using json = nlohmann::json;

// Creation and lookup both use this id; if they differed, group() would throw even after the tab
// was made.
constexpr const char* kGroupId = "graphics";

const std::vector<ConfigOptionEnumOption> kResolutions{
    {0, "Original", "Original"}, {1, "Original2x", "Original 2x"}, {2, "Auto", "Auto"}};
// The numbers are the scale factors themselves, which is why they skip 1 and 3. The option's JSON
// writer stores them as they are, and downsample_description() compares against 2 and 4.
const std::vector<ConfigOptionEnumOption> kDownsampling{{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}};
const std::vector<ConfigOptionEnumOption> kAspects{{0, "Original", "Original"}, {1, "Expand", "Expand"}};
const std::vector<ConfigOptionEnumOption> kWindowModes{{0, "Windowed", "Windowed"}, {1, "Fullscreen", "Fullscreen"}};
const std::vector<ConfigOptionEnumOption> kRefreshModes{
    {0, "Original", "Original"}, {1, "Display", "Display"}, {2, "Manual", "Manual"}};
const std::vector<ConfigOptionEnumOption> kAntiAliasing{{0, "None", "None"}, {1, "MSAA2X", "2X"}, {2, "MSAA4X", "4X"}};
const std::vector<ConfigOptionEnumOption> kHudPlacements{
    {0, "Original", "Original"}, {1, "Clamp16x9", "16:9"}, {2, "Expand", "Expand"}};
const std::vector<ConfigOptionEnumOption> kApis{{0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}};
const std::vector<ConfigOptionEnumOption> kFramebufferPrecisions{
    {0, "Auto", "Auto"}, {1, "On", "On"}, {2, "Off", "Off"}};

// Has to match the number of Auto in kResolutions: it is both the default of res_option and the
// value that disables ds_option.
constexpr uint32_t kResolutionAuto = 2;
// These two have to match the numbers in kAntiAliasing, since apply_msaa_availability() uses them
// to pick the entries to disable.
constexpr uint32_t kAntiAliasing2x = 1;
constexpr uint32_t kAntiAliasing4x = 2;

constexpr const char* kDevModeDescription = "Enables developer features.";
constexpr const char* kResolutionDescription =
    "Sets the output resolution of the game. <xlate-color primary>Original</xlate-color> matches the game's original "
    "240p resolution. <xlate-color primary>Original 2x</xlate-color> will render at 480p. <xlate-color "
    "primary>Auto</xlate-color> will scale based on the game window's resolution.";
constexpr const char* kDownsamplingDescription =
    "Renders at a higher resolution and scales it down to the output resolution for increased quality. Only "
    "available in <xlate-color primary>Original</xlate-color> and <xlate-color primary>Original 2x</xlate-color> "
    "resolution.<br /><br />Note: <xlate-color primary>4x</xlate-color> downsampling quality at <xlate-color "
    "primary>Original 2x</xlate-color> resolution may cause performance issues on low end devices, as it will cause "
    "the game to render <xlate-color warning>at almost 4k internal resolution</xlate-color>.";
constexpr const char* kAspectDescription =
    "Sets the horizontal aspect ratio. <xlate-color primary>Original</xlate-color> uses the game's original 4:3 "
    "aspect ratio. <xlate-color primary>Expand</xlate-color> will adjust to match the game window's aspect ratio.";
constexpr const char* kWindowModeDescription =
    "Sets whether the game should display <xlate-color primary>Windowed</xlate-color> or <xlate-color "
    "primary>Fullscreen</xlate-color>. You can also use <xlate-color primary>F11</xlate-color> or <xlate-color "
    "primary>Alt + Enter</xlate-color> to toggle this option.";
constexpr const char* kAntiAliasingDescription =
    "Sets the multisample anti-aliasing (MSAA) quality level. This reduces jagged edges in the final image at the "
    "expense of rendering performance.<br /><br /><xlate-color primary>Note: This option won't be available if your "
    "GPU does not support programmable MSAA sample positions, as it is currently required to avoid rendering "
    "glitches.</xlate-color>";
constexpr const char* kHudDescription =
    "Adjusts the placement of HUD elements to fit the selected aspect ratio. <xlate-color "
    "primary>Expand</xlate-color> will use the aspect ratio of the game's output window.";
constexpr const char* kApiDescription = "Selects the graphics API to use.";
constexpr const char* kFramebufferDescription = "Sets whether to use a high precision framebuffer.";
// Ends inside an open colour tag, right before the number. refresh_rate_description() adds the
// rate and closes the tag, so this text can't be used alone.
constexpr const char* kRefreshRatePrefix =
    "Sets the game's output framerate. This option does not affect gameplay.<br /><br /><xlate-color "
    "warning>Locked to Original for this game:</xlate-color> frame interpolation warps geometry with this engine's "
    "display lists (it submits pre-multiplied matrices only, which defeats the renderer's motion matching).<br /><br "
    "/><xlate-color primary>Detected display refresh rate: ";
constexpr const char* kNoSamplePositions = "Not available (missing sample positions support)";

void require_created() {
    if (!has_graphics_config()) {
        throw std::runtime_error("Graphics config has not been created yet. Call create_graphics_tab() first.");
    }
}

// Looks the config up on each call instead of keeping a pointer, and throws a readable error when
// the tab has not been created.
Config& group() {
    require_created();
    return get_config(kGroupId);
}

// std::get throws std::bad_variant_access if the option holds another type, so use this for enum
// options only.
uint32_t enum_value(const ConfigValue& value) {
    return std::get<uint32_t>(value);
}

// Reads the applied value; a choice that is still pending does not reach the renderer through
// here.
int32_t current_int(const Config& config, const char* id) {
    return static_cast<int32_t>(enum_value(config.get_option_value(id)));
}

// A number from the file; anything else, or a number no value number can
// hold, keeps the default.
ConfigValue read_downsampling(const json& value) {
    constexpr double kLimit = static_cast<double>(std::numeric_limits<uint32_t>::max());
    if (value.is_boolean()) {
        return static_cast<uint32_t>(value.get<bool>() ? 1 : 0);
    }
    // Checked before the general number case so that large integers are compared exactly:
    // 5000000000 is above 4294967295 and gives 0 instead of wrapping round.
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        return n <= std::numeric_limits<uint32_t>::max() ? ConfigValue{static_cast<uint32_t>(n)} : ConfigValue{0u};
    }
    // Negative integers and fractions come here: 2.9 is cut to 2, -1 gives 0. The range is tested
    // before the cast because converting an out of range double to uint32_t is undefined; NaN
    // fails both comparisons and gives 0 too.
    if (value.is_number()) {
        const double n = std::trunc(value.get<double>());
        return (n >= 0 && n <= kLimit) ? ConfigValue{static_cast<uint32_t>(n)} : ConfigValue{0u};
    }
    return 0u;
}

// Stores the bare number, so 2x is written as 2, the form read_downsampling() expects. A value of
// another type is written as 0.
json write_downsampling(const ConfigValue& value) {
    const auto* number = std::get_if<uint32_t>(&value);
    return number != nullptr ? json(*number) : json(0u);
}

void add_options(Config& config) {
    config.add_bool_option("developer_mode", "Dev Mode", kDevModeDescription, false, true);
    config.add_enum_option("res_option", "Resolution", kResolutionDescription, kResolutions, kResolutionAuto);
    // The note depends on both resolution and downsampling, so both options have a callback that
    // rebuilds it. This one reads ds_option, which therefore has to exist by the time the
    // resolution changes.
    config.add_option_change_callback("res_option",
                                      [](const ConfigValue& value, const ConfigValue&, OptionChangeContext context) {
                                          downsample_description(enum_value(value), context);
                                      });
    config.add_enum_option("ds_option", "Downsampling Quality", kDownsamplingDescription, kDownsampling, 0);
    config.add_option_change_callback(
        "ds_option", [](const ConfigValue&, const ConfigValue&, OptionChangeContext context) {
            // The resolution is taken from the same side as the change: a pending edit is
            // described with the pending resolution, otherwise with the applied one.
            const bool pending = context == OptionChangeContext::Pending;
            downsample_description(enum_value(get_graphics_option("res_option", pending)), context);
        });
    // With the resolution at Auto (2) the downsampling row is disabled; Original and Original 2x
    // leave it usable.
    config.add_option_disabled_dependency("ds_option", "res_option", {ConfigValue{kResolutionAuto}});
    config.set_option_json_reader("ds_option", read_downsampling);
    config.set_option_json_writer("ds_option", write_downsampling);
    config.add_enum_option("ar_option", "Aspect Ratio", kAspectDescription, kAspects, 1);
    config.add_enum_option("wm_option", "Window Mode", kWindowModeDescription, kWindowModes,
                           kestrel::platform_default_flag() ? 1 : 0);
    // The 60 is a placeholder for the text until apply_display_refresh_rate() puts in the reported
    // rate.
    config.add_enum_option("rr_option", "Framerate", refresh_rate_description(60), kRefreshModes, 0);
    config.set_option_disabled("rr_option", true);
    // The framerate stays Original whatever the file says.
    config.set_option_json_reader("rr_option", [](const json&) { return ConfigValue{0u}; });
    config.add_number_option("rr_manual_value", "", refresh_rate_description(60), 20, 240, 1, 0, false, 60);
    // Hidden for Original (0) and Display (1), which leaves Manual (2) as the one mode that shows
    // it. As rr_option is held at 0, the row stays hidden.
    config.add_option_hidden_dependency("rr_manual_value", "rr_option", {ConfigValue{0u}, ConfigValue{1u}});
    config.add_enum_option("msaa_option", "MS Anti-Aliasing", kAntiAliasingDescription, kAntiAliasing, 1);
    config.add_enum_option("hr_option", "HUD Placement", kHudDescription, kHudPlacements, 1);
    config.add_enum_option("api_option", "Graphics API", kApiDescription, kApis, 0, true);
    config.add_enum_option("hpfb_option", "High Precision Framebuffer", kFramebufferDescription, kFramebufferPrecisions,
                           2, true);
}

} // namespace

Config& create_graphics_tab(const std::string& name) {
    Config& config = create_config_tab(name, kGroupId, true);
    // Saving and loading share one full copy, so the renderer gets the whole set of values each
    // time and no callback has to track what changed.
    config.save_callback = update_graphics_config;
    config.load_callback = update_graphics_config;
    add_options(config);
    // The defaults are in: a first start, which loads no file and so changes
    // no value, shows the note of the default resolution too.
    downsample_description(enum_value(config.get_option_value("res_option")), OptionChangeContext::Load);
    return config;
}

bool has_graphics_config() {
    return has_config(kGroupId);
}

// With pending set, returns the value as edited on the page but not yet applied; without it, the
// one in force. Throws before the tab exists.
ConfigValue get_graphics_option(const std::string& id, bool pending) {
    const Config& config = group();
    return pending ? config.get_pending_option_value(id) : config.get_option_value(id);
}

// Fills a fresh struct from the applied values and passes it on in one call. A new graphics option
// needs a line here as well, or its value never reaches the renderer.
void update_graphics_config() {
    const Config& config = group();
    kestrel::renderer::GraphicsConfig out;
    out.developer_mode = std::get<bool>(config.get_option_value("developer_mode"));
    out.res_option = current_int(config, "res_option");
    out.wm_option = current_int(config, "wm_option");
    out.hr_option = current_int(config, "hr_option");
    out.api_option = current_int(config, "api_option");
    out.ar_option = current_int(config, "ar_option");
    out.msaa_option = current_int(config, "msaa_option");
    out.rr_option = current_int(config, "rr_option");
    out.hpfb_option = current_int(config, "hpfb_option");
    // Number options are held as double; the cast cuts off any fraction, so 59.9 would become 59.
    out.rr_manual_value = static_cast<int32_t>(std::get<double>(config.get_option_value("rr_manual_value")));
    out.ds_option = current_int(config, "ds_option");
    kestrel::renderer::set_graphics_config(out);
}

// Runs on the UI thread, posted by toggle_fullscreen(). It applies the window mode alone instead
// of going through a save of the whole tab.
void apply_toggle_fullscreen() {
    Config& config = group();
    // Starts from the pending mode, so the toggle reverses what the page shows: if Fullscreen (1)
    // is chosen but not yet applied, the result is Windowed (0).
    const uint32_t mode = enum_value(config.get_pending_option_value("wm_option")) == 0 ? 1 : 0;
    config.set_option_value("wm_option", mode);
    config.apply_pending_option("wm_option");
    // The row shows the new mode too: the page hears of no value change else.
    config.push_option_change(config.get_schema().options_by_id.at("wm_option"),
                              xlate::config::OptionUpdateKind::Value);
    // Has to follow apply_pending_option(), because it reads applied values and would otherwise
    // send the old mode.
    update_graphics_config();
}

// Level 0 disables 2X and 4X, level 1 disables 4X, and higher levels leave the list untouched.
void apply_msaa_availability(bool sample_positions, uint32_t level) {
    Config& config = group();
    // Without sample positions the whole option is disabled with a reason, so the level no longer
    // matters and the single entries are left alone.
    if (!sample_positions) {
        config.set_option_disabled_reason("msaa_option", kNoSamplePositions);
        config.set_option_disabled("msaa_option", true);
        return;
    }
    // None stays available; the stored choice is left as it is.
    if (level == 0) {
        config.set_enum_option_value_disabled("msaa_option", kAntiAliasing2x, true);
        config.set_enum_option_value_disabled("msaa_option", kAntiAliasing4x, true);
    } else if (level == 1) {
        config.set_enum_option_value_disabled("msaa_option", kAntiAliasing4x, true);
    }
}

// Both framerate rows carry the same text, so they are updated together.
void apply_display_refresh_rate(uint32_t hz) {
    Config& config = group();
    const std::string text = refresh_rate_description(hz);
    config.set_option_description("rr_option", text);
    config.set_option_description("rr_manual_value", text);
}

// The check runs here as well as in the posted function, so a call made too early throws to its
// caller and not later on the UI thread.
void toggle_fullscreen() {
    require_created();
    post_to_ui_thread(apply_toggle_fullscreen);
}

void set_msaa_availability(bool sample_positions) {
    require_created();
    // Read once before posting, so the log line and the posted change work with the same level.
    // The lambda holds copies, since it may run after this function has returned.
    const uint32_t level = renderer::get_msaa_support_level();
    std::fprintf(stderr, "[brx][ui] multisampling reported: sample positions %s, level %u\n",
                 sample_positions ? "supported" : "missing", level);
    post_to_ui_thread([sample_positions, level] { apply_msaa_availability(sample_positions, level); });
}

void set_display_refresh_rate(uint32_t hz) {
    require_created();
    post_to_ui_thread([hz] { apply_display_refresh_rate(hz); });
}

std::string refresh_rate_description(uint32_t hz) {
    return kRefreshRatePrefix + std::to_string(hz) + "hz</xlate-color>";
}

// Builds the note for a resolution and downsampling pair and stores it as the disabled reason of
// ds_option, even while that option is enabled. The resolution is passed in, but the downsampling
// value is read back from the config.
void downsample_description(uint32_t resolution, OptionChangeContext context) {
    // Load and other contexts read the applied value; only Pending looks at the unsaved edit.
    const uint32_t ds = enum_value(get_graphics_option("ds_option", context == OptionChangeContext::Pending));
    const char* note = "";
    if (resolution == 0) {
        // Output height times factor: 240p with 4x is 240 * 4 = 960, with 2x it is 480. Any other
        // factor leaves the note empty, which also clears an earlier one.
        note = ds == 4 ? "Rendered in 960p and scaled to 240p" : ds == 2 ? "Rendered in 480p and scaled to 240p" : "";
    } else if (resolution == 1) {
        // Auto and any number other than 0 or 1 end up in the last branch, where the downsampling
        // value plays no part.
        note = ds == 4 ? "Rendered in 4K and scaled to 480p" : ds == 2 ? "Rendered in 960p and scaled to 480p" : "";
    } else {
        note = "Downsampling is not available at auto resolution";
    }
    group().set_option_disabled_reason("ds_option", note);
}

} // namespace xlateui::config
