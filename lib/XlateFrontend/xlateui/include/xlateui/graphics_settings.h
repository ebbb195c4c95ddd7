// The "graphics" settings group behind the Graphics tab. It needs
// confirmation: only applied values reach the OS layer, after every load and
// save of graphics.json and on the window-mode toggle.
//
// The renderer's reports (set_msaa_availability, set_display_refresh_rate,
// on the graphics thread) and the window-mode toggle (on the event thread)
// are posted to the UI thread and carried out at the start of its next
// frame, so only that thread touches the group once the UI runs; calls made
// before the UI exists wait for its first frame. Every operation but
// refresh_rate_description throws std::runtime_error "Graphics config has
// not been created yet. Call create_graphics_tab() first." before the group
// exists.
#pragma once

#include <cstdint>
#include <string>

#include "xlate/config_store.h"

namespace xlateui::config {

// Registers the group and its tab; the shell calls it after the general tab.
xlate::config::Config& create_graphics_tab(const std::string& name);
bool has_graphics_config();
// Hands the applied values to kestrel::renderer::set_graphics_config.
void update_graphics_config();
// Flips the window mode at once, leaving other pending changes pending and
// the file unwritten (posted to the UI thread).
void toggle_fullscreen();
// Whether the device offers programmable sample positions; the level comes
// from the renderer's probe (posted to the UI thread).
void set_msaa_availability(bool sample_positions);
// A new display refresh rate for both framerate descriptions (posted).
void set_display_refresh_rate(uint32_t hz);

// The work of the three posted calls, on the UI thread.
void apply_toggle_fullscreen();
// level: 0 none, 1 up to 2x, 2 up to 4x, 3 up to 8x.
void apply_msaa_availability(bool sample_positions, uint32_t level);
void apply_display_refresh_rate(uint32_t hz);

std::string refresh_rate_description(uint32_t hz);
// Sets ds_option's note for the resolution value; the pending ds_option is
// read when the context is Pending, the current one otherwise.
void downsample_description(uint32_t resolution, xlate::config::OptionChangeContext context);
xlate::config::ConfigValue get_graphics_option(const std::string& id, bool pending);

} // namespace xlateui::config
