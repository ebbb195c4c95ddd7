// The UI's default renderer: the render interface over strata in its slot.
#include <stdexcept>
#include <string>

#include "strata/render_resources.h"
#include "ui_frame.h"
#include "xlateui/render_interface_glint.h"

namespace xlateui {

namespace {

// The render interface over strata in its slot, owned by the UI state.
class GlintUiRenderer final : public UiRenderer {
public:
    // A failure has to surface here, since the methods below use get_render_interface() without
    // checking it. When the constructor throws, the destructor does not run, so
    // destroy_render_interface() is not called for a failed creation.
    GlintUiRenderer(strata::RenderInterface* render_interface, strata::RenderDevice* device) {
        const UiRenderError error = create_render_interface(render_interface, device);
        if (error != UiRenderError::None) {
            throw std::runtime_error(std::string("The UI render interface could not be created: ") +
                                     ui_render_error_text(error));
        }
    }
    // The interface is reached through free functions and not held as a member, so this tears down
    // what get_render_interface() serves to every caller. The lifetimes of two instances must not
    // overlap.
    ~GlintUiRenderer() override { destroy_render_interface(); }
    doc::RenderInterfaceCompatibility* document_interface() override { return get_rml_render_interface(); }
    void start(strata::RenderCommandList* list, uint32_t width, uint32_t height) override {
        get_render_interface()->start(list, width, height);
    }
    void end(strata::RenderCommandList* list, strata::RenderFramebuffer* output) override {
        get_render_interface()->end(list, output);
    }
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) override {
        get_render_interface()->queue_image_from_bytes(source, bytes);
    }
    void release_image(const std::string& source) override { get_render_interface()->release_image(source); }
};

} // namespace

// Throws std::runtime_error if the interface cannot be created; the returned pointer is never
// null.
std::unique_ptr<UiRenderer> make_glint_ui_renderer(strata::RenderInterface* render_interface,
                                                   strata::RenderDevice* device) {
    return std::make_unique<GlintUiRenderer>(render_interface, device);
}

} // namespace xlateui
