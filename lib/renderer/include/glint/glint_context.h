// The renderer context bridge: the one RendererContext of the OS layer. The
// "Gfx Thread" creates it through create_glint_context, calls its operations
// and destroys it, all on that thread. It owns the Glint application,
// translates the OS layer's graphics settings into the renderer's and hands
// each graphics task to the application. Built as `glint_context`, the one
// target that links both the renderer and the OS layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "kestrel/renderer_context.h"
#include "strata/render_interface.h"

namespace Glint {
class Application;
struct ApplicationPlatform;
} // namespace Glint

namespace xlateui::renderer {

// What the rest of the front end gives the bridge; stored before the Gfx
// Thread starts. An empty slot is skipped.
struct ContextCallbacks {
    // Filled by the UI toolkit: registers its init, draw and de-init hooks
    // through Glint::setRenderHooks before the application is made.
    void (*set_render_hooks)() = nullptr;
    // Filled by the graphics settings page: whether the device offers
    // multisampling, and each new display refresh rate.
    void (*set_msaa_availability)(bool available) = nullptr;
    void (*set_display_refresh_rate)(uint32_t hz) = nullptr;
};
void set_context_callbacks(const ContextCallbacks& callbacks);
const ContextCallbacks& get_context_callbacks();

// The multisampling level probed after a successful set-up: 0 none, 1 up to
// 2x, 2 up to 4x, 3 up to 8x. Written once, before the settings page reads it.
uint32_t get_msaa_support_level();

// The level of the sample counts a colour and a depth target both support;
// 0 without programmable sample locations.
uint32_t msaa_support_level_of(bool sampleLocations, strata::RenderSampleCounts colorAndDepth);

// True when the change calls for new render targets.
bool resolution_changed(const kestrel::renderer::GraphicsConfig& oldConfig,
                        const kestrel::renderer::GraphicsConfig& newConfig);
// The texture-pack actions of the mod options (a mod's pack switched on or
// off as a secondary pack), carried to the Gfx Thread, whose drain applies
// them. Until a queue is installed the renderer takes none: an action is
// dropped, and the first one dropped is reported in one line.
class TexturePackActionQueue {
public:
    virtual ~TexturePackActionQueue() = default;
    // Any thread; never blocks.
    virtual void enable_secondary(const std::string& mod_id) = 0;
    virtual void disable_secondary(const std::string& mod_id) = 0;
};
// Null puts the dropping one back. Not owned; it must outlive its use.
void set_texture_pack_action_queue(TexturePackActionQueue* queue);
void queue_secondary_texture_pack_enable(const std::string& mod_id);
void queue_secondary_texture_pack_disable(const std::string& mod_id);

class GlintContext : public kestrel::renderer::RendererContext {
public:
    // `platform` is the application's source of libraries and render
    // interfaces; tests replace it.
    GlintContext(uint8_t* rdram, kestrel::WindowHandle window, int32_t presentationMode, bool developerMode);
    GlintContext(uint8_t* rdram, kestrel::WindowHandle window, int32_t presentationMode, bool developerMode,
                 Glint::ApplicationPlatform platform);
    ~GlintContext() override;
    GlintContext(const GlintContext&) = delete;
    GlintContext& operator=(const GlintContext&) = delete;

    bool is_valid() override;
    kestrel::renderer::SetupResult get_setup_result() override;
    kestrel::renderer::GraphicsApi get_chosen_api() override;
    bool apply_graphics_config(const kestrel::renderer::GraphicsConfig& oldConfig,
                               const kestrel::renderer::GraphicsConfig& newConfig) override;
    void select_present_mode_two() override;
    void process_display_list(const kestrel::OSTask* task) override;
    void submit_blank_frame(uint32_t framebuffer) override;
    void update_screen() override;
    void shut_down() override;
    int get_display_framerate() override;
    float get_resolution_scale() override;

    // Applies the texture-pack actions queued by the mod options. The queue
    // and its producers come with mod texture packs; until then nothing is
    // queued, both sets stay empty and the texture cache is never touched.
    void drain_texture_pack_actions();

    uint32_t setupResult = 0;
    uint32_t chosenApi = 0;
    std::unique_ptr<Glint::Application> application;
    std::unordered_set<std::string> enabledTexturePacks;
    std::unordered_set<std::string> disabledSecondaryTexturePacks;
    uint32_t lastRefreshRate = 0;
};

// Makes the context into `out`; an exception from the constructor passes on.
void create_glint_context(std::unique_ptr<kestrel::renderer::RendererContext>& out, uint8_t* rdram,
                          kestrel::WindowHandle window, int32_t presentationMode, bool developerMode);

} // namespace xlateui::renderer
