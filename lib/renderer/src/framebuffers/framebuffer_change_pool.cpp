/*
 * Lends out change textures, each a value texture paired with a per-pixel flag texture, along with
 * the descriptor sets through which a compute pass writes them and a draw reads them. A request is
 * met by a free item of the same kind and rounded size, or else by a new one. Giving an item back
 * only clears its in-use mark, so its textures and id remain for a later request. Its pixels must
 * no longer be needed by then, as the next borrower overwrites them.
 */
#include "framebuffers/framebuffer_change_pool.h"

#include "framebuffers/render_target_sizing.h"
#include "workers/render_worker.h"

namespace Glint {

using strata::RenderFormat;
using strata::RenderTextureFlags;
using strata::RenderTextureLayout;

namespace {

std::unique_ptr<strata::RenderTexture> changeTexture(strata::RenderDevice& device, RenderFormat format, uint32_t width,
                                                     uint32_t height) {
    strata::RenderTextureDesc desc;
    desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    // Both flags are there because the compute pass writes to the texture as an output.
    desc.flags = RenderTextureFlags::STORAGE | RenderTextureFlags::UNORDERED_ACCESS;
    return device.createTexture(desc);
}

} // namespace

FramebufferChange& FramebufferChangePool::use(RenderWorker* worker, bool depth, uint32_t width, uint32_t height,
                                              bool usesHDR) {
    // The pool's own numbering, 0 for colour and 1 for depth; it differs from Framebuffer's
    // kChangeColor and kChangeDepth, which are 1 and 2.
    const uint32_t kind = depth ? 1 : 0;
    // Rounded before the search, since items store rounded sizes. Requests that round to the same
    // size can share an item, so callers must pass the real width and rows along separately.
    width = roundedSize(width);
    height = roundedSize(height);
    for (auto& [id, change] : changes) {
        if (!change.inUse && change.kind == kind && change.width == width && change.height == height) {
            change.inUse = true;
            return change;
        }
    }

    // Ids only count up, so an id names the same item for as long as the pool keeps it.
    const uint64_t id = nextId++;
    FramebufferChange& change = changes[id];
    change.id = id;
    change.kind = kind;
    change.width = width;
    change.height = height;
    change.inUse = true;
    strata::RenderDevice& device = *worker->device;
    const RenderFormat format = depth ? RenderFormat::R32_FLOAT : colorBufferFormat(usesHDR);
    change.valueTexture = changeTexture(device, format, width, height);
    change.booleanTexture = changeTexture(device, RenderFormat::R8_UINT, width, height);

    change.drawSet = std::make_unique<FbChangesDrawDescriptorSet>(&device);
    strata::RenderDescriptorSet& draw = *change.drawSet->descriptorSet;
    // The one value texture is bound to both the colour and the depth slot, so the set is complete
    // for either kind. It must be in the SHADER_READ layout when this set is used.
    draw.setTexture(change.drawSet->gColor, change.valueTexture.get(), RenderTextureLayout::SHADER_READ);
    draw.setTexture(change.drawSet->gDepth, change.valueTexture.get(), RenderTextureLayout::SHADER_READ);
    draw.setTexture(change.drawSet->gBoolean, change.booleanTexture.get(), RenderTextureLayout::SHADER_READ);

    change.computeSet = std::make_unique<FbChangesOutputDescriptorSet>(&device);
    strata::RenderDescriptorSet& compute = *change.computeSet->descriptorSet;
    // The same two textures as outputs, now in the GENERAL layout, so a layout change is needed
    // between the compute write and the draw.
    compute.setTexture(change.computeSet->gOutputChangeColor, change.valueTexture.get(), RenderTextureLayout::GENERAL);
    compute.setTexture(change.computeSet->gOutputChangeDepth, change.valueTexture.get(), RenderTextureLayout::GENERAL);
    compute.setTexture(change.computeSet->gOutputChangeBoolean, change.booleanTexture.get(),
                       RenderTextureLayout::GENERAL);
    return change;
}

// Finds released items too; null means the id was never handed out or is no longer kept.
FramebufferChange* FramebufferChangePool::find(uint64_t id) {
    const auto it = changes.find(id);
    return it == changes.end() ? nullptr : &it->second;
}

// An unknown id is ignored, and releasing twice has no further effect.
void FramebufferChangePool::release(uint64_t id) {
    if (FramebufferChange* change = find(id)) {
        change->inUse = false;
    }
}

// Frees every item at once, including those still lent out, so no change obtained earlier may be
// used after it.
void FramebufferChangePool::reset() {
    for (auto& [id, change] : changes) {
        change.inUse = false;
    }
}

} // namespace Glint
