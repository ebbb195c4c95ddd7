// The UI's render interface over strata: the document layer draws through it
// into the frame the renderer is about to present. The draw hook brackets the
// document layer's render with start and end on the present command list; end
// composites the UI onto the output framebuffer. It also owns the UI's
// textures: pages the document layer generates and images handed over as
// encoded bytes under a source name.
//
// Threads: construction and destruction in the renderer's initialise and
// de-initialise hooks; queue_image_from_bytes and release_image from any
// thread; everything else on the thread that runs the UI ("Glint Present").
//
// GPU lifetimes: nothing here waits for the GPU except texture uploads on the
// interface's own copy queue. A UI frame's buffers, and everything it drew
// with that is replaced or released, are freed once a later start is handed
// the same command list again: strata lets a list begin only after its
// previous submission finished, and one queue finishes its submissions in
// order, so every frame up to that list's last one is done. Callers record UI
// frames on the lists they reuse from frame to frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "strata/render_interface.h"
#include "xlateui/doc/render_interface.h"

namespace xlateui {

enum class UiRenderError {
    None,
    NoDevice,          // a null render interface or device
    NoShaderFormat,    // the interface consumes no shader format the program carries
    MissingShaderCode, // the program carries no code for the interface's format (DXIL in this build)
    BufferUnmappable,  // an upload-heap buffer gave no CPU address
};
const char* ui_render_error_text(UiRenderError error);

// The UI's own anti-aliasing, whatever the game's setting.
inline constexpr uint32_t kUiSampleCount = 8;

// An image handed over under a source name: encoded DDS or PNG bytes.
struct ImageFromBytes {
    std::string source;
    std::vector<char> bytes;
};

class RmlRenderInterface_Glint_impl final : public doc::RenderInterfaceCompatibility {
public:
    // Null, with the reason in `error`, when the interface cannot draw. The
    // UI draws into a target of `sample_count` samples when the device
    // offers that count for B8G8R8A8, else straight into the output.
    static std::unique_ptr<RmlRenderInterface_Glint_impl> create(strata::RenderInterface* interface,
                                                                 strata::RenderDevice* device,
                                                                 UiRenderError* error = nullptr,
                                                                 uint32_t sample_count = kUiSampleCount);
    ~RmlRenderInterface_Glint_impl() override;
    RmlRenderInterface_Glint_impl(const RmlRenderInterface_Glint_impl&) = delete;
    RmlRenderInterface_Glint_impl& operator=(const RmlRenderInterface_Glint_impl&) = delete;

    // A UI frame on `list` (recording), of the output framebuffer's size.
    void start(strata::RenderCommandList* list, uint32_t width, uint32_t height);
    // On the list of start; with eight samples the UI target is resolved and
    // blended over `output`, otherwise the UI is already in it.
    void end(strata::RenderCommandList* list, strata::RenderFramebuffer* output);

    // Any thread. Documents name the image by `source`; bytes queued later
    // under the same name replace earlier ones for later loads.
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes);
    // Any thread. Later loads of `source` give the transparent placeholder;
    // textures already loaded from it stay until the document releases them.
    void release_image(const std::string& source);

    // 1, or the count asked for at construction.
    uint32_t sample_count() const { return multisampling_.sampleCount; }

    // The document layer's side.
    void RenderGeometry(doc::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                        doc::TextureHandle texture, const doc::Vector2f& translation) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;
    bool LoadTexture(doc::TextureHandle& texture_handle, doc::Vector2i& texture_dimensions,
                     const std::string& source) override;
    bool GenerateTexture(doc::TextureHandle& texture_handle, const unsigned char* source,
                         const doc::Vector2i& source_dimensions) override;
    void ReleaseTexture(doc::TextureHandle texture) override;
    void SetTransform(const doc::Matrix4f* transform) override;

private:
    struct State;
    explicit RmlRenderInterface_Glint_impl(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
    strata::RenderMultisampling multisampling_;
};

// The UI state's render interface: made in the initialise hook, destroyed in
// the de-initialise hook. create replaces one already there.
UiRenderError create_render_interface(strata::RenderInterface* interface, strata::RenderDevice* device);
// Null when there is none.
RmlRenderInterface_Glint_impl* get_render_interface();
// What the document layer is given to draw through; null when there is none.
doc::RenderInterfaceCompatibility* get_rml_render_interface();
void destroy_render_interface();

} // namespace xlateui
