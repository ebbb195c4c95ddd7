// Drawing decoded RDRAM changes into a render target.
#include <algorithm>
#include <cmath>

#include "framebuffers/framebuffer_change_pool.h"
#include "framebuffers/render_target.h"
#include "shaders/shader_library.h"
#include "shaders/shader_records.h"
#include "workers/render_worker.h"

namespace Glint {

using strata::RenderTextureBarrier;
using strata::RenderTextureLayout;

namespace {
// Every device takes viewports of this side and edges up to it.
constexpr float kMaxViewportEdge = 16384.0f;
} // namespace

// Both axes use the smaller scale, and the surplus of the other axis is split evenly on its two
// sides. A 320 x 240 change at scale (3, 2) would span 960 pixels across but is drawn 640 wide, so
// x is (960 - 640) / 2 = 160 and the viewport is 640 x 480.
strata::RenderViewport RenderTarget::changesViewport(const ResolutionScale& scale, uint32_t w, uint32_t h,
                                                     uint32_t firstRow) {
    const float fw = float(w), fh = float(h), top = float(firstRow) * scale.y;
    strata::RenderViewport viewport;
    if (scale.x > scale.y) {
        viewport.x = (fw * scale.x - fw * scale.y) / 2.0f;
        viewport.y = top;
        viewport.width = fw * scale.y;
        viewport.height = fh * scale.y;
    } else {
        viewport.x = 0.0f;
        // The first row is placed at the vertical scale even here, where the pixels are smaller.
        // With scale (2, 3), 240 rows and firstRow 10, top is 30 and y becomes 30 + (720 - 480) /
        // 2 = 150. Equal scales also come this way, with a centring offset of 0.
        viewport.y = top + (fh * scale.y - fh * scale.x) / 2.0f;
        viewport.width = fw * scale.x;
        viewport.height = fh * scale.x;
    }
    return viewport;
}

void RenderTarget::copyFromChanges(RenderWorker* worker, const FramebufferChange& changes, uint32_t w, uint32_t h,
                                   uint32_t firstRow, const ShaderLibrary* shaderLibrary) {
    const bool depthTarget = format == depthBufferFormat();
    const PipelineEntry* entry = nullptr;
    if (format == colorBufferFormat(usesHDR)) {
        entry = &shaderLibrary->fbChangesDrawColor;
    } else if (depthTarget) {
        // The dummy has to exist before ensureFramebuffer runs, because a depth target's
        // framebuffer object takes it as the colour attachment.
        setupDummy(worker);
        entry = &shaderLibrary->fbChangesDrawDepth;
    }
    if (entry == nullptr || entry->pipeline == nullptr || entry->pipelineLayout == nullptr ||
        changes.drawSet == nullptr || !ensureFramebuffer(worker)) {
        return;
    }
    // Sizes come from the framebuffer record: nothing when the placement
    // misses the target or leaves the range a viewport may take.
    const strata::RenderViewport viewport = changesViewport(resolutionScale, w, h, firstRow);
    const float right = viewport.x + viewport.width, bottom = viewport.y + viewport.height;
    if (w == 0 || h == 0 || right > kMaxViewportEdge || bottom > kMaxViewportEdge) {
        return;
    }
    // Rounded outwards so that partly covered edge pixels are kept, then clipped to the target.
    // Here width and height are the target's own members, while w and h are the size of the
    // change.
    const strata::RenderRect scissor = {int32_t(std::floor(viewport.x)), int32_t(std::floor(viewport.y)),
                                        std::min(int32_t(std::ceil(right)), int32_t(width)),
                                        std::min(int32_t(std::ceil(bottom)), int32_t(height))};
    // A placement that starts beyond the right or bottom edge leaves an empty rectangle.
    if (scissor.right <= scissor.left || scissor.bottom <= scissor.top) {
        return;
    }
    strata::RenderCommandList* list = worker->commandList.get();
    // Room for the target, the two change textures and the depth target's dummy.
    RenderTextureBarrier barriers[4];
    uint32_t count = 0;
    barriers[count++] = {texture.get(),
                         depthTarget ? RenderTextureLayout::DEPTH_WRITE : RenderTextureLayout::COLOR_WRITE};
    for (strata::RenderTexture* source : {changes.valueTexture.get(), changes.booleanTexture.get()}) {
        if (source != nullptr) {
            barriers[count++] = {source, RenderTextureLayout::SHADER_READ};
        }
    }
    if (depthTarget) {
        barriers[count++] = {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE};
    }
    list->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, count);
    list->setFramebuffer(framebuffer.get());
    list->setViewports(&viewport, 1);
    list->setScissors(&scissor, 1);
    list->setPipeline(entry->pipeline.get());
    list->setGraphicsPipelineLayout(entry->pipelineLayout.get());
    // The size passed on is in framebuffer pixels; the scaling comes from the viewport alone.
    const FbChangesDrawCommonCB constants = {{w, h}};
    list->setGraphicsPushConstants(0, &constants);
    list->setGraphicsDescriptorSet(changes.drawSet->descriptorSet.get(), 0);
    list->drawInstanced(3, 1, 0, 0);
    dirty = true;
}

} // namespace Glint
