// The renderer context the "Gfx Thread" drives, and how it is made: the OS
// layer draws nothing itself. The program's factory callback creates the one
// context; the Gfx Thread calls it and destroys it, on that thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kestrel/callbacks.h"
#include "kestrel/graphics_config.h"
#include "kestrel/os_task.h"

namespace kestrel::renderer {

// Why the renderer could not start (get_setup_result when is_valid is false).
enum class SetupResult : int32_t {
    Ready = 0,
    LibraryLoadFailed = 1,
    ApiUnsupported = 2,
    ApiInitFailed = 3,
    NoCompatibleDevice = 4,
};

enum class GraphicsApi : int32_t {
    Automatic = 0,
    D3D12 = 1,
    Vulkan = 2,
    Metal = 3,
};

// The VI registers a screen update shows, in this order.
struct ViRegisters {
    uint32_t status = 0;
    uint32_t origin = 0;
    uint32_t width = 0;
    uint32_t v_intr = 0;
    uint32_t v_current = 0; // always 0
    uint32_t burst = 0;
    uint32_t v_sync = 0;
    uint32_t h_sync = 0;
    uint32_t leap = 0;
    uint32_t h_start = 0;
    uint32_t v_start = 0;
    uint32_t v_burst = 0;
    uint32_t x_scale = 0;
    uint32_t y_scale = 0;

    bool operator==(const ViRegisters&) const = default;
};
static_assert(sizeof(ViRegisters) == 14 * 4);

// The operations keep this slot order.
class RendererContext {
public:
    // Called last, after shut_down, or at once when is_valid is false.
    virtual ~RendererContext() = default;
    // Asked once, right after creation and get_chosen_api.
    virtual bool is_valid() = 0;
    virtual SetupResult get_setup_result() = 0;
    // The API actually used; asked even when the set-up failed.
    virtual GraphicsApi get_chosen_api() = 0;
    // Applies what changed between the two; true when the new values were taken.
    virtual bool apply_graphics_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    // Not called by the OS layer.
    virtual void select_present_mode_two() = 0;
    // Runs the graphics task's display list; returns when done.
    virtual void process_display_list(const OSTask* task) = 0;
    // A placeholder frame at this RDRAM address, before the game starts.
    virtual void submit_blank_frame(uint32_t framebuffer) = 0;
    // Shows the frame that get_vi_registers() describes.
    virtual void update_screen() = 0;
    // Once, after the main loop has ended.
    virtual void shut_down() = 0;
    // Both asked after every update_screen.
    virtual int get_display_framerate() = 0;
    virtual float get_resolution_scale() = 0;
};

// Calls the program's factory. Without one the process ends (status 1) with
// a message; a factory that returns no context ends it the same way.
std::unique_ptr<RendererContext> create_render_context(uint8_t* rdram, WindowHandle window, bool developer_mode);

// The name callback's text when there is one, else "Auto", "D3D12",
// "Vulkan", "Metal", or "[Unknown graphics API]".
std::string get_graphics_api_name(GraphicsApi api);

// The start-up error for a failed set-up, without its prefix; empty for
// Ready and for values that name no failure.
std::string setup_result_text(SetupResult result, GraphicsApi chosen_api);

// The Gfx Thread's VI register block, filled just before each update_screen.
const ViRegisters* get_vi_registers();

// What the context reported after the latest screen update (0 before any).
int displayed_framerate();
float displayed_resolution_scale();

} // namespace kestrel::renderer

namespace kestrel {

// Prefixes a start-up error text for the message box.
std::string format_startup_error(const std::string& text);

// Shows the start-up error for the result, when it names one.
void show_startup_error(renderer::SetupResult result, renderer::GraphicsApi chosen_api);

} // namespace kestrel
