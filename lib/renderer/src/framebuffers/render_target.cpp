/*
 * Owns the textures of one colour or depth target and records the GPU commands that clear, copy,
 * resolve and shrink them. resize creates the textures; framebuffer objects and descriptor sets
 * follow on first use and live until the textures are released. Drawing goes to the main texture,
 * and the dirty flag notes that the single-sample resolved texture of a multisampled colour target
 * is behind. resolveTarget brings it up to date, which downsampleTarget does first. The commands
 * go to the worker's command list, so it must be recording when they are called.
 */
#include "framebuffers/render_target.h"

#include <algorithm>
#include <string>

#include "shaders/shader_library.h"
#include "shaders/shader_records.h"
#include "workers/render_worker.h"

namespace Glint {

using strata::RenderBarrierStages;
using strata::RenderTextureBarrier;
using strata::RenderTextureFlags;
using strata::RenderTextureLayout;

namespace {

// The sample count is passed separately because a multisampled target also owns single-sample
// textures, the resolved and the downsampled one. Those keep the default sample locations.
strata::RenderMultisampling renderMultisampling(const Multisampling& multisampling, uint32_t sampleCount) {
    strata::RenderMultisampling out;
    out.sampleCount = sampleCount;
    if (sampleCount >= 2) {
        std::copy(std::begin(multisampling.sampleLocations), std::end(multisampling.sampleLocations),
                  std::begin(out.sampleLocations));
        out.sampleLocationsEnabled = multisampling.sampleLocationsEnabled;
    }
    return out;
}

std::unique_ptr<strata::RenderTextureView> defaultView(strata::RenderTexture* texture, strata::RenderFormat format) {
    strata::RenderTextureViewDesc desc;
    desc.format = format;
    desc.dimension = strata::RenderTextureViewDimension::TEXTURE_2D;
    return texture->createTextureView(desc);
}

void setViewportAndScissor(strata::RenderCommandList* list, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const strata::RenderViewport viewport = {float(x), float(y), float(width), float(height), 0.0f, 1.0f};
    const strata::RenderRect scissor = {int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)};
    list->setViewports(&viewport, 1);
    list->setScissors(&scissor, 1);
}

bool ready(const PipelineEntry& entry) {
    return entry.pipeline != nullptr && entry.pipelineLayout != nullptr;
}

void bindGraphics(strata::RenderCommandList* list, const PipelineEntry& entry) {
    list->setPipeline(entry.pipeline.get());
    list->setGraphicsPipelineLayout(entry.pipelineLayout.get());
}

} // namespace

// Creates no textures; the first resize does, and until then the copy and clear methods return
// without recording anything.
RenderTarget::RenderTarget(uint32_t address, uint32_t kind, const Multisampling& multisampling, bool usesHDR)
    : multisampling(multisampling), address(address), kind(kind), usesHDR(usesHDR) {}

RenderTarget::~RenderTarget() {
    releaseTextures();
}

// Creates a 2D texture with the target's sample locations, and names it only if creation
// succeeded. The result may be null, so callers test it before making a view or a framebuffer
// object. clearValue may be null, as it is for the dummy and downsampled textures.
std::unique_ptr<strata::RenderTexture> RenderTarget::createTexture(RenderWorker* worker, uint32_t w, uint32_t h,
                                                                   uint32_t sampleCount, strata::RenderFormat fmt,
                                                                   RenderTextureFlags flags,
                                                                   const strata::RenderClearValue* clearValue,
                                                                   const char* name, bool withAddress) const {
    strata::RenderTextureDesc desc;
    desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
    desc.width = w;
    desc.height = h;
    desc.multisampling = renderMultisampling(multisampling, sampleCount);
    desc.format = fmt;
    desc.optimizedClearValue = clearValue;
    desc.flags = flags;
    desc.committed = true;
    std::unique_ptr<strata::RenderTexture> result = worker->device->createTexture(desc);
    if (result != nullptr) {
        const std::string label = withAddress ? std::string(name) + std::to_string(address) : std::string(name);
        result->setName(label.c_str());
    }
    return result;
}

// Only grows, and each side by itself: a 640x480 target asked for 320x600 becomes 640x600. True
// means the textures were recreated: their old contents are gone and the version has changed, so
// framebuffer objects held elsewhere, as in FramebufferStorageCache, no longer fit.
bool RenderTarget::resize(RenderWorker* worker, uint32_t w, uint32_t h) {
    if (width >= w && height >= h) {
        return false;
    }
    // A side asked as 0 keeps at least one texel; no texture is 0 wide.
    const uint32_t newWidth = std::max({width, w, 1u});
    const uint32_t newHeight = std::max({height, h, 1u});
    if (kind == kDepth) {
        setupDepth(worker, newWidth, newHeight);
    } else {
        setupColor(worker, newWidth, newHeight);
    }
    return true;
}

// Replaces the textures of the target with a colour texture and, when it is multisampled, a
// single-sample one of the same size for the resolve. Nothing is cleared or copied, so the caller
// has to fill the new texture.
void RenderTarget::setupColor(RenderWorker* worker, uint32_t w, uint32_t h) {
    releaseTextures();
    width = w;
    height = h;
    // releaseTextures drops the downsampled texture but not the multiplier it was made for, so
    // that is reset here.
    downsampledTextureMultiplier = 0;
    format = colorBufferFormat(usesHDR);
    strata::RenderClearValue clear;
    clear.format = format;
    // Matches the opaque black of clearColorTarget; a clear to the optimised value is the fast
    // case on some devices.
    clear.color[3] = 1.0f;
    texture = createTexture(worker, w, h, multisampling.sampleCount, format, RenderTextureFlags::RENDER_TARGET, &clear,
                            "Render Target Color #", true);
    textureView = texture != nullptr ? defaultView(texture.get(), format) : nullptr;
    // FramebufferStorageCache compares this number with the one it stored, which reveals a new
    // texture behind an unchanged RenderTarget pointer.
    version++;
    if (multisampling.sampleCount >= 2) {
        resolvedTexture = createTexture(worker, w, h, 1, format, RenderTextureFlags::RENDER_TARGET, &clear,
                                        "Render Target Color Resolved #", true);
        resolvedTextureView = resolvedTexture != nullptr ? defaultView(resolvedTexture.get(), format) : nullptr;
    }
}

// The depth counterpart of setupColor. It makes no resolved texture even when multisampled, so
// getResolvedTexture returns the depth texture itself and resolveTarget has nothing to do.
void RenderTarget::setupDepth(RenderWorker* worker, uint32_t w, uint32_t h) {
    releaseTextures();
    width = w;
    height = h;
    downsampledTextureMultiplier = 0;
    format = depthBufferFormat();
    strata::RenderClearValue clear;
    clear.format = format;
    // The same far value that clearDepthTarget clears to.
    clear.depth = 1.0f;
    clear.stencil = 0;
    texture = createTexture(worker, w, h, multisampling.sampleCount, format, RenderTextureFlags::DEPTH_TARGET, &clear,
                            "Render Target Depth #", true);
    textureView = texture != nullptr ? defaultView(texture.get(), format) : nullptr;
    version++;
}

// Makes the colour texture that ensureFramebuffer attaches beside a depth texture. It takes the
// target's size and sample count, since the attachments of one framebuffer object must agree in
// their samples. It is made once and goes with the other textures, so it cannot keep an old size.
void RenderTarget::setupDummy(RenderWorker* worker) {
    if (dummyTexture != nullptr || width == 0 || height == 0) {
        return;
    }
    dummyTexture = createTexture(worker, width, height, multisampling.sampleCount, colorBufferFormat(usesHDR),
                                 RenderTextureFlags::RENDER_TARGET, nullptr, "Render Target Dummy", false);
}

// Leaves the size, the version and the dirty flag as they are; the setup functions set the size
// and version right after calling it.
void RenderTarget::releaseTextures() {
    // What refers to a texture goes before it: sets, framebuffer objects, views.
    renderTargetCopySet.reset();
    tileCopySet.reset();
    resolveSet.reset();
    downsampleSet.reset();
    changesSet.reset();
    framebuffer.reset();
    resolvedFramebuffer.reset();
    textureView.reset();
    resolvedTextureView.reset();
    texture.reset();
    resolvedTexture.reset();
    downsampledTexture.reset();
    dummyTexture.reset();
}

// Makes the framebuffer object of the main texture on first use and keeps it until
// releaseTextures. False means there is nothing to draw into, and callers then leave without
// recording commands. For a depth target success also means that dummyTexture exists.
bool RenderTarget::ensureFramebuffer(RenderWorker* worker) {
    if (framebuffer != nullptr) {
        return true;
    }
    if (texture == nullptr) {
        return false;
    }
    strata::RenderFramebufferDesc desc;
    const strata::RenderTexture* colors[1] = {texture.get()};
    if (kind == kDepth) {
        setupDummy(worker);
        if (dummyTexture == nullptr) {
            return false;
        }
        colors[0] = dummyTexture.get();
        desc.depthAttachment = texture.get();
    }
    desc.colorAttachments = colors;
    desc.colorAttachmentsCount = 1;
    framebuffer = worker->device->createFramebuffer(desc);
    return framebuffer != nullptr;
}

// Returns the single-sample texture where there is one, otherwise the main texture. Call
// resolveTarget first if the contents matter, since this does not look at the dirty flag.
strata::RenderTexture* RenderTarget::getResolvedTexture() const {
    return resolvedTexture != nullptr ? resolvedTexture.get() : texture.get();
}

strata::RenderTextureView* RenderTarget::getResolvedTextureView() const {
    // Tests the texture, not the view, so that the view belongs to the texture getResolvedTexture
    // returns.
    return resolvedTexture != nullptr ? resolvedTextureView.get() : textureView.get();
}

// Copies a rectangle from a colour target into a depth target or the other way round, at the same
// pixel position in both. Two targets of the same kind find no pipeline and nothing is recorded;
// copyTextureFromTarget handles colour into colour. The sample count of the source selects the
// shader, as a multisampled texture is read differently.
void RenderTarget::copyFromTarget(RenderWorker* worker, RenderTarget* source, uint32_t x, uint32_t y, uint32_t w,
                                  uint32_t h, const ShaderLibrary* shaderLibrary) {
    if (source == nullptr || texture == nullptr || source->texture == nullptr) {
        return;
    }
    const bool multisampledSource = source->multisampling.sampleCount >= 2;
    const PipelineEntry* entry = nullptr;
    const strata::RenderFormat color = colorBufferFormat(usesHDR);
    if (format == color && source->format == depthBufferFormat()) {
        entry = multisampledSource ? &shaderLibrary->renderTargetCopyDepthToColorMS
                                   : &shaderLibrary->renderTargetCopyDepthToColor;
    } else if (format == depthBufferFormat() && source->format == color) {
        setupDummy(worker);
        entry = multisampledSource ? &shaderLibrary->renderTargetCopyColorToDepthMS
                                   : &shaderLibrary->renderTargetCopyColorToDepth;
    }
    if (entry == nullptr || !ready(*entry) || !ensureFramebuffer(worker)) {
        return;
    }
    // The copy shaders read the source at the pixel they write: stay inside both.
    const uint32_t right = std::min({x + w, width, source->width});
    const uint32_t bottom = std::min({y + h, height, source->height});
    if (right <= x || bottom <= y) {
        return;
    }
    // The set is kept by the source, whose texture it binds: several destinations can share it,
    // and it is released together with that texture.
    if (source->renderTargetCopySet == nullptr) {
        source->renderTargetCopySet = std::make_unique<RenderTargetCopyDescriptorSet>(worker->device);
        source->renderTargetCopySet->descriptorSet->setTexture(source->renderTargetCopySet->gInput,
                                                               source->texture.get(), RenderTextureLayout::SHADER_READ,
                                                               source->textureView.get());
    }
    strata::RenderCommandList* list = worker->commandList.get();
    const bool depthTarget = kind == kDepth;
    const RenderTextureBarrier barriers[] = {
        {texture.get(), depthTarget ? RenderTextureLayout::DEPTH_WRITE : RenderTextureLayout::COLOR_WRITE},
        {source->texture.get(), RenderTextureLayout::SHADER_READ},
        {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE},
    };
    // The third barrier concerns the dummy attachment and is counted only for a depth target,
    // since a colour target has no dummy texture.
    list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, depthTarget ? 3 : 2);
    bindGraphics(list, *entry);
    list->setFramebuffer(framebuffer.get());
    setViewportAndScissor(list, x, y, right - x, bottom - y);
    list->setGraphicsDescriptorSet(source->renderTargetCopySet->descriptorSet.get(), 0);
    const RenderTargetCopyCB constants = {usesHDR ? 1u : 0u};
    list->setGraphicsPushConstants(0, &constants);
    // Three vertices without a vertex buffer; the scissor confines the writes to the rectangle.
    list->drawInstanced(3, 1, 0, 0);
    // The copy went into the main texture, so a resolved texture is now behind.
    dirty = true;
}

// Copies the pixels of another colour target from the top left corner, over the area both share,
// and takes over its scale settings. The result goes straight into the resolved texture where this
// target has one, not into its multisampled texture.
void RenderTarget::copyTextureFromTarget(RenderWorker* worker, RenderTarget* source,
                                         const ShaderLibrary* shaderLibrary) {
    if (source == nullptr) {
        return;
    }
    const uint32_t w = std::min(source->width, width);
    const uint32_t h = std::min(source->height, height);
    strata::RenderTexture* destination = getResolvedTexture();
    const bool multisampledSource = source->multisampling.sampleCount >= 2;
    // Colour into colour of one format; the scale fields are taken over regardless.
    if (source->texture != nullptr && destination != nullptr && kind == kColor && source->format == format && w > 0 &&
        h > 0) {
        strata::RenderCommandList* list = worker->commandList.get();
        // A device resolve needs a multisampled source and a single-sample
        // destination; everything else is drawn.
        if (shaderLibrary->usesHardwareResolve && worker->device->getCapabilities().regionResolve &&
            multisampledSource && (resolvedTexture != nullptr || multisampling.sampleCount < 2)) {
            const RenderTextureBarrier barriers[] = {{source->texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                     {destination, RenderTextureLayout::RESOLVE_DEST}};
            list->barriers(RenderBarrierStages::COPY, nullptr, 0, barriers, 2);
            const strata::RenderRect region = {0, 0, int32_t(w), int32_t(h)};
            list->resolveTextureRegion(destination, 0, 0, source->texture.get(), &region,
                                       strata::RenderResolveMode::AVERAGE);
        } else {
            // The barriers come before the draw because drawTexture records none of its own.
            const RenderTextureBarrier barriers[] = {{source->texture.get(), RenderTextureLayout::SHADER_READ},
                                                     {destination, RenderTextureLayout::COLOR_WRITE}};
            list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 2);
            // The same set that resolveTarget uses on the source: both read its main texture, so
            // whichever runs first creates it for the other.
            if (source->resolveSet == nullptr) {
                source->resolveSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
                source->resolveSet->descriptorSet->setTexture(source->resolveSet->gInput, source->texture.get(),
                                                              RenderTextureLayout::SHADER_READ,
                                                              source->textureView.get());
            }
            // The resolve pipeline reads a multisampled texture; a
            // single-sample source goes through the plain texture copy.
            const PipelineEntry& entry =
                multisampledSource ? shaderLibrary->textureCopyFromMS : shaderLibrary->textureCopy;
            drawTexture(worker, entry, source->resolveSet.get(), 0, 0, w, h);
        }
        // Without a resolved texture the main texture was written, which counts as a draw. With
        // one, setting the flag would make the next resolve overwrite the copied pixels with the
        // older multisampled ones.
        if (resolvedTexture == nullptr) {
            dirty = true;
        }
    }
    resolutionScale = source->resolutionScale;
    downsampleMultiplier = source->downsampleMultiplier;
    misalignX = source->misalignX;
    boxFilterMisalignment = source->boxFilterMisalignment;
}

// Draws through the pipeline that reads a multisampled texture, so the set must bind one. The
// caller records the barriers, as for drawTexture.
void RenderTarget::drawFromTexture(RenderWorker* worker, const TextureCopyDescriptorSet* descriptorSet, uint32_t x,
                                   uint32_t y, uint32_t w, uint32_t h, const ShaderLibrary* shaderLibrary) {
    drawTexture(worker, shaderLibrary->textureCopyFromMS, descriptorSet, x, y, w, h);
}

// Draws a texture into a rectangle of this target, in the resolved texture if there is one and
// otherwise in the main one. The caller must already have put the source in the shader-read layout
// and the destination in the colour-write layout. The dirty flag is also left to the caller,
// because its right value depends on which texture was written.
void RenderTarget::drawTexture(RenderWorker* worker, const PipelineEntry& entry,
                               const TextureCopyDescriptorSet* descriptorSet, uint32_t x, uint32_t y, uint32_t w,
                               uint32_t h) {
    // A colour draw: a depth target has no single-sample colour texture to take it.
    if (kind != kColor || descriptorSet == nullptr || !ready(entry) || w == 0 || h == 0) {
        return;
    }
    const strata::RenderFramebuffer* target = nullptr;
    if (resolvedTexture != nullptr) {
        // This object is separate from framebuffer, which binds the multisampled texture. It too
        // is made on first use and released with the textures.
        if (resolvedFramebuffer == nullptr) {
            const strata::RenderTexture* colors[] = {resolvedTexture.get()};
            strata::RenderFramebufferDesc desc;
            desc.colorAttachments = colors;
            desc.colorAttachmentsCount = 1;
            resolvedFramebuffer = worker->device->createFramebuffer(desc);
        }
        target = resolvedFramebuffer.get();
    } else if (ensureFramebuffer(worker)) {
        target = framebuffer.get();
    }
    if (target == nullptr) {
        return;
    }
    strata::RenderCommandList* list = worker->commandList.get();
    list->setFramebuffer(target);
    bindGraphics(list, entry);
    setViewportAndScissor(list, x, y, w, h);
    list->setGraphicsDescriptorSet(descriptorSet->descriptorSet.get(), 0);
    // uvScroll then uvScale: target pixel (x + i, y + j) reads texel (x + i, y + j).
    const TextureCopyCB constants = {{float(x), float(y)}, {float(w), float(h)}};
    list->setGraphicsPushConstants(0, &constants);
    list->drawInstanced(3, 1, 0, 0);
}

// Clears the whole main texture to opaque black. The resolved texture is not touched; the dirty
// flag has the next resolveTarget carry the clear over. Does nothing on a depth target.
void RenderTarget::clearColorTarget(RenderWorker* worker) {
    if (kind != kColor || !ensureFramebuffer(worker)) {
        return;
    }
    strata::RenderCommandList* list = worker->commandList.get();
    const RenderTextureBarrier barrier = {texture.get(), RenderTextureLayout::COLOR_WRITE};
    list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
    list->setFramebuffer(framebuffer.get());
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    list->clearColor(0, black);
    dirty = true;
}

void RenderTarget::clearDepthTarget(RenderWorker* worker) {
    if (kind != kDepth || !ensureFramebuffer(worker)) {
        return;
    }
    strata::RenderCommandList* list = worker->commandList.get();
    // Both attachments need their layout, though only depth is cleared. dummyTexture can be used
    // here because ensureFramebuffer succeeded on a depth target.
    const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::DEPTH_WRITE},
                                             {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}};
    list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 2);
    list->setFramebuffer(framebuffer.get());
    list->clearDepth(true, false, 1.0f, 0);
    dirty = true;
}

// Brings the resolved texture up to date with the main one, and costs nothing when no draw came in
// between. Code that draws into the main texture by other means has to set dirty itself, or its
// pixels do not arrive here. Targets without a resolved texture return at once and keep their
// flag.
void RenderTarget::resolveTarget(RenderWorker* worker, const ShaderLibrary* shaderLibrary) {
    if (!dirty || resolvedTexture == nullptr || texture == nullptr) {
        return;
    }
    strata::RenderCommandList* list = worker->commandList.get();
    if (shaderLibrary->usesHardwareResolve) {
        const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                 {resolvedTexture.get(), RenderTextureLayout::RESOLVE_DEST}};
        list->barriers(RenderBarrierStages::COPY, nullptr, 0, barriers, 2);
        // Resolves the whole texture without a region, which works because setupColor gives both
        // textures the same size.
        list->resolveTexture(resolvedTexture.get(), texture.get());
    } else {
        const RenderTextureBarrier barriers[] = {{texture.get(), RenderTextureLayout::SHADER_READ},
                                                 {resolvedTexture.get(), RenderTextureLayout::COLOR_WRITE}};
        list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 2);
        if (resolveSet == nullptr) {
            resolveSet = std::make_unique<TextureCopyDescriptorSet>(worker->device);
            resolveSet->descriptorSet->setTexture(resolveSet->gInput, texture.get(), RenderTextureLayout::SHADER_READ,
                                                  textureView.get());
        }
        // resolvedTexture is known to exist here, so the draw lands in it and does not write the
        // texture it reads.
        drawFromTexture(worker, resolveSet.get(), 0, 0, width, height, shaderLibrary);
    }
    // Cleared once the commands are recorded; they take effect when the list runs, ahead of later
    // commands that read the resolved texture.
    dirty = false;
}

// Sizes the output for a division by m and counts the 8x8 groups that cover it, rounded up.
// 641x480 with m 2 gives 320x240 and 40x30 groups. A side shorter than m still gives one texel and
// one group, so that neither a texture nor a dispatch has size 0.
RenderTarget::DownsampleSize RenderTarget::downsampleSize(uint32_t w, uint32_t h, uint32_t m) {
    m = std::max(m, 1u);
    DownsampleSize out;
    out.width = w < m ? 1 : w / m;
    out.height = h < m ? 1 : h / m;
    out.groupsX = w < m ? 1 : (w / m + 7) / 8;
    out.groupsY = h < m ? 1 : (h / m + 7) / 8;
    return out;
}

// Shrinks the target by its multiplier with a compute filter into downsampledTexture. The resolve
// comes first, so that the filter reads the current pixels of a multisampled target. If the
// pipeline is not ready or the texture can't be created, only the resolve has been recorded.
void RenderTarget::downsampleTarget(RenderWorker* worker, const ShaderLibrary* shaderLibrary) {
    resolveTarget(worker, shaderLibrary);
    if (texture == nullptr || !ready(shaderLibrary->boxFilter)) {
        return;
    }
    // A multiplier of 0 would divide by zero; it filters like 1.
    const uint32_t m = std::max(downsampleMultiplier, 1u);
    // Another multiplier needs another output size, so the texture is dropped. A change of the
    // target's own size needs no test here, as the setup functions already release it.
    if (downsampledTextureMultiplier != m) {
        downsampledTexture.reset();
        downsampledTextureMultiplier = 0;
    }
    const DownsampleSize size = downsampleSize(width, height, m);
    if (downsampledTexture == nullptr) {
        // One sample whatever the target has, and writable by a compute shader, which is why it
        // does not carry the render-target flag.
        downsampledTexture = createTexture(worker, size.width, size.height, 1, colorBufferFormat(usesHDR),
                                           RenderTextureFlags::STORAGE | RenderTextureFlags::UNORDERED_ACCESS, nullptr,
                                           "Render Target Downsampled", false);
        if (downsampledTexture == nullptr) {
            return;
        }
        downsampledTextureMultiplier = m;
    }
    // Bound on every call: the input and the output may be new textures.
    if (downsampleSet == nullptr) {
        downsampleSet = std::make_unique<BoxFilterDescriptorSet>(worker->device);
    }
    strata::RenderTexture* input = getResolvedTexture();
    downsampleSet->descriptorSet->setTexture(downsampleSet->gInput, input, RenderTextureLayout::SHADER_READ,
                                             getResolvedTextureView());
    downsampleSet->descriptorSet->setTexture(downsampleSet->gOutput, downsampledTexture.get(),
                                             RenderTextureLayout::GENERAL);
    strata::RenderCommandList* list = worker->commandList.get();
    const RenderTextureBarrier barriers[] = {{input, RenderTextureLayout::SHADER_READ},
                                             {downsampledTexture.get(), RenderTextureLayout::GENERAL}};
    // The input must leave the layout in which it was drawn or resolved before the shader reads
    // it, and the output must be in the general layout for storage writes.
    list->barriers(RenderBarrierStages::COMPUTE, nullptr, 0, barriers, 2);
    list->setPipeline(shaderLibrary->boxFilter.pipeline.get());
    list->setComputePipelineLayout(shaderLibrary->boxFilter.pipelineLayout.get());
    // Passes the m used for the output size and not the raw field, so that a multiplier of 0
    // reaches the shader as 1 too. The size is that of the full input.
    const BoxFilterCB constants = {
        {int32_t(width), int32_t(height)}, {int32_t(m), int32_t(m)}, {int32_t(boxFilterMisalignment), 0}};
    list->setComputePushConstants(0, &constants);
    list->setComputeDescriptorSet(downsampleSet->descriptorSet.get(), 0);
    list->dispatch(size.groupsX, size.groupsY, 1);
}

} // namespace Glint
