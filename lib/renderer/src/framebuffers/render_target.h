// The GPU image behind one N64 framebuffer: a colour target for a colour
// image, a depth target for a depth image, drawn at the resolution scale and
// only ever grown. Besides the main texture a target may carry a single-sample
// resolved copy (when multisampled), a colour dummy (the colour attachment of
// a depth target's framebuffer object) and a downsampled copy for output.
//
// Every operation records onto the command list of the worker it is given
// and uses the shader library's fixed pipelines; none reports failure. When
// an object could not be made (the render interface has printed why), the
// operation that needs it records nothing. Used by one thread at a time: the
// owner of the render-target manager it belongs to.
#pragma once

#include <cstdint>
#include <memory>

#include "framebuffers/render_target_sizing.h"
#include "shaders/descriptor_sets.h"
#include "shaders/multisampling.h"
#include "strata/render_interface.h"

namespace Glint {

class ShaderLibrary;
struct FramebufferChange;
struct PipelineEntry;
struct RenderWorker;

class RenderTarget {
public:
    static constexpr uint32_t kColor = 1;
    static constexpr uint32_t kDepth = 2;

    // Empty: no textures, width and height 0.
    RenderTarget(uint32_t address, uint32_t kind, const Multisampling& multisampling, bool usesHDR);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    static strata::RenderFormat colorBufferFormat(bool usesHDR) { return Glint::colorBufferFormat(usesHDR); }
    static strata::RenderFormat depthBufferFormat() { return Glint::depthBufferFormat(); }

    // Grows to at least width x height (never shrinks); true when the
    // textures were recreated.
    bool resize(RenderWorker* worker, uint32_t width, uint32_t height);
    // Recreate the textures at exactly that size.
    void setupColor(RenderWorker* worker, uint32_t width, uint32_t height);
    void setupDepth(RenderWorker* worker, uint32_t width, uint32_t height);
    // The colour attachment of a depth target's framebuffer, made once per
    // texture generation.
    void setupDummy(RenderWorker* worker);
    // Every texture, view, framebuffer object and descriptor set.
    void releaseTextures();

    // Colour from depth or depth from colour over (x, y, width, height),
    // through the copy shaders; any other pair of formats records nothing.
    void copyFromTarget(RenderWorker* worker, RenderTarget* source, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height, const ShaderLibrary* shaderLibrary);
    // The overlapping area of the source's main texture into this one's, and
    // the source's scale fields.
    void copyTextureFromTarget(RenderWorker* worker, RenderTarget* source, const ShaderLibrary* shaderLibrary);
    // The texture bound in `descriptorSet` (a texture-copy set) drawn into the
    // resolved texture when there is one, else the main texture.
    void drawFromTexture(RenderWorker* worker, const TextureCopyDescriptorSet* descriptorSet, uint32_t x, uint32_t y,
                         uint32_t width, uint32_t height, const ShaderLibrary* shaderLibrary);
    // Draws a decoded change texture (width x height framebuffer pixels, its
    // first row at framebuffer row firstRow) into the target at the
    // resolution scale. Reads the change's value and boolean textures and its
    // draw set.
    void copyFromChanges(RenderWorker* worker, const FramebufferChange& changes, uint32_t width, uint32_t height,
                         uint32_t firstRow, const ShaderLibrary* shaderLibrary);
    void clearColorTarget(RenderWorker* worker);
    void clearDepthTarget(RenderWorker* worker);
    // Brings the resolved texture up to date with the main one; nothing for
    // a single-sample target or one not drawn since the last resolve.
    void resolveTarget(RenderWorker* worker, const ShaderLibrary* shaderLibrary);
    // Box-filters the resolved texture by downsampleMultiplier into
    // downsampledTexture.
    void downsampleTarget(RenderWorker* worker, const ShaderLibrary* shaderLibrary);

    void markDirty() { dirty = true; }
    strata::RenderTexture* getResolvedTexture() const;
    strata::RenderTextureView* getResolvedTextureView() const;
    bool isEmpty() const { return texture == nullptr; }

    // Where copyFromChanges places a width x height change drawn from
    // framebuffer row firstRow: square pixels at the smaller of the two
    // scales, centred along the other axis.
    static strata::RenderViewport changesViewport(const ResolutionScale& scale, uint32_t width, uint32_t height,
                                                  uint32_t firstRow);
    // Size of the downsampled texture and the box filter's dispatch for a
    // width x height target at multiplier m.
    struct DownsampleSize {
        uint32_t width, height, groupsX, groupsY;
    };
    static DownsampleSize downsampleSize(uint32_t width, uint32_t height, uint32_t multiplier);

    std::unique_ptr<strata::RenderTexture> texture;
    std::unique_ptr<strata::RenderTexture> resolvedTexture;
    std::unique_ptr<strata::RenderTextureView> textureView;
    std::unique_ptr<strata::RenderTextureView> resolvedTextureView;
    std::unique_ptr<strata::RenderTexture> downsampledTexture;
    uint32_t downsampledTextureMultiplier = 0; // 0: none
    std::unique_ptr<strata::RenderTexture> dummyTexture;
    // Colour: the main texture; depth: the dummy and the main texture as depth.
    std::unique_ptr<strata::RenderFramebuffer> framebuffer;
    std::unique_ptr<strata::RenderFramebuffer> resolvedFramebuffer;
    Multisampling multisampling;
    strata::RenderFormat format = strata::RenderFormat::NONE;
    // Sets that read this target's textures, each made on first use and
    // destroyed with the textures: the copy shaders' source, the tile copies'
    // source (the resolved texture), the resolve and texture-copy source, the
    // box filter's input and output, and the one-texture set of the change
    // drawing and the write-back (the resolved texture).
    std::unique_ptr<RenderTargetCopyDescriptorSet> renderTargetCopySet;
    std::unique_ptr<TextureCopyDescriptorSet> tileCopySet;
    std::unique_ptr<TextureCopyDescriptorSet> resolveSet;
    std::unique_ptr<BoxFilterDescriptorSet> downsampleSet;
    std::unique_ptr<FbWriteTextureDescriptorSet> changesSet;
    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Incremented each time the main texture is created.
    uint64_t version = 0;
    uint32_t kind = kColor;
    // Framebuffer pixels to target pixels; set by the code that sizes
    // framebuffer pairs, like the three fields after it.
    ResolutionScale resolutionScale;
    uint32_t downsampleMultiplier = 1;
    uint32_t misalignX = 0;
    uint32_t boxFilterMisalignment = 0;
    // Drawn since the last resolveTarget.
    bool dirty = false;
    bool usesHDR = false;

private:
    std::unique_ptr<strata::RenderTexture> createTexture(RenderWorker* worker, uint32_t width, uint32_t height,
                                                         uint32_t sampleCount, strata::RenderFormat format,
                                                         strata::RenderTextureFlags flags,
                                                         const strata::RenderClearValue* clearValue, const char* name,
                                                         bool withAddress) const;
    // The framebuffer object of the main texture (with the dummy for depth).
    bool ensureFramebuffer(RenderWorker* worker);
    // drawFromTexture with the pipeline chosen by the caller.
    void drawTexture(RenderWorker* worker, const PipelineEntry& entry, const TextureCopyDescriptorSet* descriptorSet,
                     uint32_t x, uint32_t y, uint32_t width, uint32_t height);
};

} // namespace Glint
