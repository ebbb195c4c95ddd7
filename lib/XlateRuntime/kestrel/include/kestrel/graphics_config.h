// The current graphics settings, handed over by the settings pages and read
// by the "Gfx Thread" and the renderer. Guarded by the graphics-configuration
// mutex; the OS layer copies the values as a block and reads only
// developer_mode itself.
#pragma once

#include <cstdint>

namespace kestrel::renderer {

struct GraphicsConfig {
    GraphicsConfig() = default;
    GraphicsConfig(const GraphicsConfig&) = default;
    GraphicsConfig& operator=(const GraphicsConfig&) = default;
    virtual ~GraphicsConfig() = default;

    bool developer_mode = false;
    int32_t res_option = 0;
    int32_t wm_option = 0;
    int32_t hr_option = 0;
    int32_t api_option = 0;
    int32_t ar_option = 0; // 1: "Expand"
    int32_t msaa_option = 0;
    int32_t rr_option = 0;
    int32_t hpfb_option = 0;
    int32_t rr_manual_value = 0;
    int32_t ds_option = 0;

    bool operator==(const GraphicsConfig&) const = default;
};

// Stores the values as the current ones and, still under the mutex, queues a
// settings change for the Gfx Thread: it never sees the change before the
// values it announces.
void set_graphics_config(const GraphicsConfig& config);
// A copy of the current values (all 0 until the first hand-over).
GraphicsConfig get_graphics_config();

} // namespace kestrel::renderer

namespace kestrel {
// Platform query behind some defaults of the settings pages; false here.
bool platform_default_flag();
} // namespace kestrel
