// A renderer context that records every call it gets, with the calling
// thread, so that tests can check what the Gfx Thread asks of a renderer and
// in which order. The log is process-wide because the Gfx Thread creates and
// destroys its context itself, through the factory below.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestrel/renderer_context.h"

namespace xlate::test {

struct RendererCall {
    std::string op; // "create", "is_valid", "display_list", "update", "blank", ... or a noted event
    std::string thread;
    uint32_t framebuffer = 0;                     // "blank"
    kestrel::renderer::ViRegisters registers{};   // "update": get_vi_registers() at the call
    kestrel::OSTask task{};                       // "display_list"
    kestrel::renderer::GraphicsConfig old_config; // "apply"
    kestrel::renderer::GraphicsConfig new_config; // "apply"
    uint8_t* rdram = nullptr;                     // "create"
    kestrel::WindowHandle window{};               // "create"
    bool developer_mode = false;                  // "create"
};

class CallLog {
public:
    void add(RendererCall call);
    // Records something that is not a renderer call (a callback, say).
    void note(const std::string& op);
    std::vector<RendererCall> calls() const;
    // "op@thread" for each call.
    std::vector<std::string> ops_with_threads() const;
    std::vector<std::string> ops() const;
    bool has(const std::string& op) const;
    void clear();
    // Polls until the op is logged; false after the time limit.
    bool wait_for(const std::string& op, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

private:
    mutable std::mutex mutex_;
    std::vector<RendererCall> calls_;
};

CallLog& renderer_log();

// How a context behaves.
struct RendererScript {
    bool valid = true;
    kestrel::renderer::SetupResult result = kestrel::renderer::SetupResult::Ready;
    kestrel::renderer::GraphicsApi api = kestrel::renderer::GraphicsApi::Vulkan;
    bool apply_takes = true;
    int framerate = 60;
    float scale = 1.0f;
    std::function<void(const kestrel::OSTask&)> on_display_list;
    std::function<void()> on_shut_down;
};

class RecordingRenderer : public kestrel::renderer::RendererContext {
public:
    explicit RecordingRenderer(RendererScript script = {}) : script_(std::move(script)) {}
    ~RecordingRenderer() override;

    bool is_valid() override;
    kestrel::renderer::SetupResult get_setup_result() override;
    kestrel::renderer::GraphicsApi get_chosen_api() override;
    bool apply_graphics_config(const kestrel::renderer::GraphicsConfig& old_config,
                               const kestrel::renderer::GraphicsConfig& new_config) override;
    void select_present_mode_two() override;
    void process_display_list(const kestrel::OSTask* task) override;
    void submit_blank_frame(uint32_t framebuffer) override;
    void update_screen() override;
    void shut_down() override;
    int get_display_framerate() override { return script_.framerate; }
    float get_resolution_scale() override { return script_.scale; }

private:
    RendererScript script_;
};

// The script the factory gives the contexts it makes.
RendererScript& factory_script();
// A factory callback: logs "create" with its arguments, then makes a
// RecordingRenderer from factory_script().
std::unique_ptr<kestrel::renderer::RendererContext> recording_factory(uint8_t* rdram, kestrel::WindowHandle window,
                                                                      bool developer_mode);

} // namespace xlate::test
