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
#include <variant>
#include <vector>

#include "glint/replacement_directory.h"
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
// The texture-pack actions: which mods' packs the renderer uses is decided on
// other threads (mod loading, the mod options) and applied by the Gfx Thread,
// which owns the texture cache's replacement list. They meet in one
// process-wide lock-free queue, made at program start; each producer below
// may be called from any thread and never blocks. An action the queue cannot
// allocate for is dropped.
struct TexturePackEnableAction {
    std::string mod_id;
};
struct TexturePackDisableAction {
    std::string mod_id;
};
// The mod's own option allows its pack again, or suppresses it.
struct TexturePackSecondaryEnableAction {
    std::string mod_id;
};
struct TexturePackSecondaryDisableAction {
    std::string mod_id;
};
// Forces a rebuild of the list (a new load order).
struct TexturePackUpdateAction {};
using TexturePackAction =
    std::variant<TexturePackEnableAction, TexturePackDisableAction, TexturePackSecondaryEnableAction,
                 TexturePackSecondaryDisableAction, TexturePackUpdateAction>;

void queue_texture_pack_enable(const std::string& mod_id);
void queue_texture_pack_disable(const std::string& mod_id);
void queue_texture_pack_update();
void queue_secondary_texture_pack_enable(const std::string& mod_id);
void queue_secondary_texture_pack_disable(const std::string& mod_id);

// What a drain changes: the application's texture cache, or a test's record.
class TexturePackTarget {
public:
    virtual ~TexturePackTarget() = default;
    virtual void load_packs(const std::vector<ReplacementDirectory>& packs) = 0;
    virtual void clear_packs() = 0;
};

// Pops every queued action into the two sets of mod ids. When any was popped
// the target gets the enabled packs not disabled as secondary, in ascending
// byte order of their ids and at the mod system's paths, or a clear when
// there are none; with nothing popped it is not touched. True when any was.
bool drain_texture_pack_actions(std::unordered_set<std::string>& enabled,
                                std::unordered_set<std::string>& disabled_secondary, TexturePackTarget& target);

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

    // Applies the queued texture-pack actions to the texture cache; called
    // before every graphics task.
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
