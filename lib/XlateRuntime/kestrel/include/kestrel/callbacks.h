// The callback sets through which the program gives the OS layer its window,
// audio device, controllers, message boxes and the RSP microcode, and the
// runtime its save buffer. Stored by value before any OS-layer thread exists;
// only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kestrel/os_task.h"

namespace kestrel {

// The native window and the id of the thread that created it.
struct WindowHandle {
    void* window;
    uint32_t thread_id;
};
static_assert(sizeof(WindowHandle) == 16);

// Tells the runtime to create the window through the graphics callbacks.
inline constexpr WindowHandle kNoWindow{nullptr, 0xFFFFFFFF};

struct rsp_callbacks {
    void (*init)() = nullptr;
    // Runs one task that is not a graphics task; false is fatal.
    bool (*run_task)(uint8_t* rdram, const OSTask* task) = nullptr;
};

namespace renderer {
class RendererContext;

struct callbacks {
    std::unique_ptr<RendererContext> (*create_render_context)(uint8_t* rdram, WindowHandle window, bool developer_mode) = nullptr;
    std::string (*get_graphics_api_name)(int api) = nullptr;
};
void set_callbacks(const callbacks& cb);
const callbacks& get_callbacks();
} // namespace renderer

struct audio_callbacks {
    void (*queue_samples)(int16_t* samples, std::size_t count) = nullptr;
    std::size_t (*get_frames_remaining)() = nullptr;
    void (*set_frequency)(uint32_t hz) = nullptr;
};

// What get_connected_device_info reports for a port: the device kind in the
// low 32 bits (any kind but these two counts as a connected device of type
// 0), non-zero upper 32 bits when an accessory is plugged in.
inline constexpr uint32_t kDeviceNone = 0;
inline constexpr uint32_t kDeviceStandardController = 1;
constexpr uint64_t device_word(uint32_t kind, bool accessory) {
    return (uint64_t{accessory} << 32) | kind;
}

struct input_callbacks {
    void (*poll_input)() = nullptr;
    bool (*get_input)(int port, uint16_t* buttons, float* x, float* y) = nullptr;
    void (*set_rumble)(int port, bool on) = nullptr;
    uint64_t (*get_connected_device_info)(int port) = nullptr;
};

// Used by the runtime itself; the OS layer does not keep them.
struct gfx_callbacks {
    using gfx_data_t = void*;
    gfx_data_t (*create_gfx)() = nullptr;
    WindowHandle (*create_window)(gfx_data_t) = nullptr;
    void (*update_gfx)(gfx_data_t) = nullptr;
};

struct events_callbacks {
    void (*vi_callback)() = nullptr;
    void (*gfx_init_callback)() = nullptr;
};

struct error_handling_callbacks {
    void (*show_error_message)(const std::string& text) = nullptr;
};

struct threads_callbacks {
    // Host thread name for the game thread whose record is at this N64 address.
    std::string (*get_game_thread_name)(uint32_t thread_addr) = nullptr;
};

// The Controller Pak's storage: the start of the save buffer, which the runtime
// owns. False when the bytes could not be moved; without the set every pak
// access fails.
struct save_callbacks {
    bool (*read)(uint8_t* destination, std::size_t offset, std::size_t count) = nullptr;
    bool (*write)(const uint8_t* source, std::size_t offset, std::size_t count) = nullptr;
};

void set_rsp_callbacks(const rsp_callbacks& cb);
void set_audio_callbacks(const audio_callbacks& cb);
void set_input_callbacks(const input_callbacks& cb);
void set_events_callbacks(const events_callbacks& cb);
void set_error_callbacks(const error_handling_callbacks& cb);
void set_thread_callbacks(const threads_callbacks& cb);
void set_save_callbacks(const save_callbacks& cb);

const rsp_callbacks& get_rsp_callbacks();
const audio_callbacks& get_audio_callbacks();
const input_callbacks& get_input_callbacks();
const events_callbacks& get_events_callbacks();
const error_handling_callbacks& get_error_callbacks();
const threads_callbacks& get_thread_callbacks();
const save_callbacks& get_save_callbacks();

// Stores every set but the graphics one, in the order RSP, renderer, audio,
// input, events, error handling, threads.
void set_runtime_callbacks(const rsp_callbacks& rsp, const renderer::callbacks& renderer, const audio_callbacks& audio,
                           const input_callbacks& input, const gfx_callbacks& gfx, const events_callbacks& events,
                           const error_handling_callbacks& errors, const threads_callbacks& threads);

} // namespace kestrel
