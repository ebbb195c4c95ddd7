/*
 * Turns a list of framebuffer operations into GPU work in two passes over the same list. The first
 * pass runs on the CPU side: it sizes the tile copies, creates their textures and grows the render
 * targets they read from. The second pass uploads changes, refills grown targets and gathers draws
 * and dispatches in a per-thread scratch, then records them grouped by kind with their barriers.
 * The passes communicate through the TileCopy entries, whose skip, grown and new-texture flags are
 * set by the first and read by the second, so the order must not be swapped. Within a list, a tile
 * copy must precede the reinterpretation that reads it.
 */
#include "framebuffers/framebuffer_operations.h"

#include <algorithm>
#include <cmath>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "shaders/shader_library.h"
#include "textures/texture_cache.h"
#include "workers/render_worker.h"
#include "workload/workload.h"

namespace Glint {

using strata::RenderBarrierStages;
using strata::RenderTextureBarrier;
using strata::RenderTextureLayout;

namespace {

// Nearest integer of v (halves away from zero) within [lo, hi]; clamped
// before rounding, so that no float from outside input overflows lroundf.
uint32_t roundedClamp(float v, uint32_t lo, uint32_t hi) {
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also ends up at lo instead of reaching lroundf.
    if (!(v >= float(lo))) {
        return lo;
    }
    if (v >= float(hi)) {
        return hi;
    }
    return std::clamp(uint32_t(std::lroundf(v)), lo, hi);
}

// Rounds a side up to a multiple of kTileCopyTextureStep, so that small changes in tile size can
// reuse one texture. Were the step 64, a side of 65 would give 128 and a side of 64 would stay 64.
uint32_t textureSide(uint32_t side) {
    return ((side + kTileCopyTextureStep - 1) / kTileCopyTextureStep) * kTileCopyTextureStep;
}

// Makes tc's texture when missing, and drops one smaller than width x height.
void ensureTileCopyTexture(RenderWorker* worker, TileCopy& tc, uint32_t width, uint32_t height, bool usesHDR) {
    // Either side being too small forces a new texture, while a larger one is kept and only partly
    // used. The framebuffer goes first because it was built on the texture. The sizes are zeroed
    // so that, if creation fails below, the entry does not claim space it lacks and the next call
    // tries again.
    if (tc.textureWidth < width || tc.textureHeight < height) {
        tc.framebuffer.reset();
        tc.texture.reset();
        tc.textureWidth = 0;
        tc.textureHeight = 0;
    }
    if (tc.texture != nullptr) {
        return;
    }
    strata::RenderTextureDesc desc;
    desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
    desc.width = textureSide(width);
    desc.height = textureSide(height);
    desc.format = colorBufferFormat(usesHDR);
    // One texture can serve as the attachment of a tile copy draw or as the compute output of a
    // reinterpretation, since both paths allocate through this function.
    desc.flags = strata::RenderTextureFlags::RENDER_TARGET | strata::RenderTextureFlags::STORAGE |
                 strata::RenderTextureFlags::UNORDERED_ACCESS;
    tc.texture = worker->device->createTexture(desc);
    if (tc.texture == nullptr) {
        return;
    }
    tc.texture->setName("Tile Copy");
    tc.textureWidth = desc.width;
    tc.textureHeight = desc.height;
    // Tells the recording pass to discard the undefined initial contents once before the texture
    // is first written.
    tc.newTexture = true;
}

// The kind is part of the key, so colour and depth at the same address, width and pixel size
// resolve to separate targets.
RenderTargetKey targetKey(const Framebuffer& fb, uint32_t kind) {
    return RenderTargetKey{fb.addressStart, fb.width, fb.siz, kind};
}

// The framebuffer's RDRAM as captured at or before the pair, drawn into a
// target that was just made or grown.
void refillTarget(RenderWorker* worker, Framebuffer& fb, RenderTarget& target, const RAMSnapshot& ramSnapshot,
                  FramebufferChangePool& pool, uint32_t kind, uint32_t pairIndex, const ShaderLibrary* shaderLibrary) {
    // Covers all rows from 0 to fb.height and reads them in the format last written. A null result
    // means there is nothing to draw, and the target then stays as the caller cleared it.
    const FramebufferChange* change = fb.uploadRAMChanges(worker, ramSnapshot, pool, kind, fb.lastWriteFormat,
                                                          pairIndex, 0, fb.height, shaderLibrary);
    if (change != nullptr) {
        target.copyFromChanges(worker, *change, fb.width, fb.height, 0, shaderLibrary);
    }
}

} // namespace

// The address is stored beside the tile because both passes look the framebuffer up through
// operation.address.
FramebufferOperation makeTileCopyOperation(uint64_t tileCopyId, const FramebufferTile& tile) {
    FramebufferOperation operation;
    operation.type = FramebufferOperationType::CreateTileCopy;
    operation.address = tile.address;
    operation.id = tileCopyId;
    operation.tile = tile;
    return operation;
}

// Packs the parameters without checking them; pixel size codes are clamped later, in
// reinterpretTile, for the size calculation. texelShift and texelMask must each point to two
// readable values. A tlutHash of 0 stands for no palette.
FramebufferOperation makeReinterpretOperation(uint64_t sourceId, uint8_t sourceSiz, uint8_t sourceFmt,
                                              uint64_t destinationId, uint8_t destinationSiz, uint8_t destinationFmt,
                                              uint8_t scaleULS, uint8_t scaleULT, const uint32_t texelShift[2],
                                              const uint32_t texelMask[2], uint64_t tlutHash, uint32_t tlutFormat) {
    FramebufferOperation operation;
    operation.type = FramebufferOperationType::ReinterpretTile;
    operation.id = sourceId;
    operation.sourceSiz = sourceSiz;
    operation.sourceFmt = sourceFmt;
    operation.destinationId = destinationId;
    operation.destinationSiz = destinationSiz;
    operation.destinationFmt = destinationFmt;
    operation.scaleULS = scaleULS;
    operation.scaleULT = scaleULT;
    std::copy_n(texelShift, 2, operation.texelShift);
    std::copy_n(texelMask, 2, operation.texelMask);
    operation.tlutHash = tlutHash;
    operation.tlutFormat = tlutFormat;
    return operation;
}

// Empties the lists but leaves the vectors their capacity, so that later batches rarely need to
// allocate.
void FramebufferOperationScratch::clear() {
    tileCopyDraws.clear();
    tileCopySources.clear();
    reinterpretations.clear();
    newTextures.clear();
    barriers.clear();
}

// One instance per thread, which lets several threads record at once without locking. The contents
// last only until the next processWorkloadOperations call on the same thread, which clears them,
// so no reference into the scratch may be kept beyond that.
FramebufferOperationScratch& framebufferOperationScratch() {
    thread_local FramebufferOperationScratch scratch;
    return scratch;
}

// Looks up the entry and inserts a default one when the id is unknown, so the lookup itself cannot
// report a miss. Callers detect an unusable copy by its null texture or its skip flag.
TileCopy& FramebufferManager::tileCopy(uint64_t id) {
    return tileCopies.try_emplace(id).first->second;
}

// Sizing pass, in list order, because a reinterpretation takes its dimensions from a source entry
// that an earlier operation may have just filled in. WriteChanges needs no sizing and falls
// through to the default case. Targets that had to be resized are appended to resizedTargets for
// the caller.
void FramebufferManager::processOperations(RenderWorker* worker, const std::vector<FramebufferOperation>& operations,
                                           const ResolutionScale& resolutionScale,
                                           RenderTargetManager& renderTargetManager,
                                           std::vector<RenderTarget*>& resizedTargets) {
    for (const FramebufferOperation& operation : operations) {
        switch (operation.type) {
            case FramebufferOperationType::ReinterpretTile:
                reinterpretTile(worker, operation, renderTargetManager.usesHDR);
                break;
            case FramebufferOperationType::CreateTileCopy:
                createTileCopy(worker, operation, resolutionScale, renderTargetManager, resizedTargets);
                break;
            default:
                break;
        }
    }
}

// Prepares the destination texture and grows the source targets, but draws nothing; recordTileCopy
// does that later from the values stored here. When no framebuffer exists at the address, the
// entry is marked as skipped and its earlier size and texture stay as they were.
void FramebufferManager::createTileCopy(RenderWorker* worker, const FramebufferOperation& operation,
                                        const ResolutionScale& scale, RenderTargetManager& renderTargetManager,
                                        std::vector<RenderTarget*>& resizedTargets) {
    TileCopy& tc = tileCopy(operation.id);
    tc.generation = tileCopyFrame;
    Framebuffer* fb = find(operation.address);
    if (fb == nullptr) {
        tc.skip = true;
        return;
    }
    const FramebufferTile& tile = operation.tile;
    // The edges are widened to 64 bits before subtracting so that the difference cannot wrap. An
    // inverted or empty tile gives zero or less and becomes a side of 1. For example, left 10 and
    // right 42 at scale 2 give a width of 64, and tc.left becomes 20.
    const uint32_t width = roundedClamp(float(int64_t(tile.right) - int64_t(tile.left)) * scale.x, 1, kTileCopyMaxSide);
    const uint32_t height =
        roundedClamp(float(int64_t(tile.bottom) - int64_t(tile.top)) * scale.y, 1, kTileCopyMaxSide);
    tc.id = operation.id;
    tc.address = operation.address;
    tc.width = width;
    tc.height = height;
    tc.left = roundedClamp(float(tile.left) * scale.x, 0, kTileCopyMaxSide);
    tc.top = roundedClamp(float(tile.top) * scale.y, 0, kTileCopyMaxSide);
    // Neutral values: a shift of 0 and a mask with all bits set. They replace whatever a
    // reinterpretation may have stored if this id served as its destination before.
    tc.scaleULS = 1;
    tc.texelShift[0] = tc.texelShift[1] = 0;
    tc.texelMask[0] = tc.texelMask[1] = 0xFFFFFFFFu;
    tc.ditherOffset[0] = tc.left;
    tc.ditherOffset[1] = tc.top;
    tc.ditherPattern = tile.ditherPattern;
    // These flags describe the current batch only and must be cleared before the resizes below set
    // them again.
    tc.colourTargetGrown = tc.depthTargetGrown = tc.skip = false;
    ensureTileCopyTexture(worker, tc, width, height, renderTargetManager.usesHDR);
    // Besides a freshly made texture, this covers one that was allocated for a reinterpretation,
    // which has a texture but no framebuffer.
    if (tc.texture != nullptr && tc.framebuffer == nullptr) {
        const strata::RenderTexture* colors[] = {tc.texture.get()};
        strata::RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        tc.framebuffer = worker->device->createFramebuffer(desc);
    }
    const ScaledSize size = computeScaledSize(fb->width, fb->height, scale);
    RenderTarget* colour = renderTargetManager.get(targetKey(*fb, RenderTarget::kColor));
    // A resize leaves the target without usable contents, so the flag makes recordTileCopy clear
    // it and refill it from RDRAM. The flag belongs to the tile copy that caused the growth; a
    // later copy from the same framebuffer does not repeat the refill if resize then reports no
    // change.
    if (colour->resize(worker, size.width, size.height)) {
        colour->resolutionScale = scale;
        resizedTargets.push_back(colour);
        tc.colourTargetGrown = true;
    }
    // Depth gets the same size as colour, because recordTileCopy may copy depth pixels into the
    // colour target at the same coordinates.
    if (fb->usedAsDepth) {
        RenderTarget* depth = renderTargetManager.get(targetKey(*fb, RenderTarget::kDepth));
        if (depth->resize(worker, size.width, size.height)) {
            depth->resolutionScale = scale;
            resizedTargets.push_back(depth);
            tc.depthTargetGrown = true;
        }
    }
}

// Derives the destination's size from the source copy, so the source entry must already hold its
// dimensions. A source without a texture is marked as skipped, and recordReinterpretation then
// leaves the operation out.
void FramebufferManager::reinterpretTile(RenderWorker* worker, const FramebufferOperation& operation, bool usesHDR) {
    TileCopy& src = tileCopy(operation.id);
    if (src.texture == nullptr) {
        src.skip = true;
        return;
    }
    uint32_t w = src.width;
    const uint32_t h = std::clamp(src.height, 1u, kTileCopyMaxSide);
    float sampleScale = 1.0f;
    // Pixel sizes are codes 0..3; anything larger is outside input.
    const int shift = std::clamp(int(operation.destinationSiz), 0, 3) - std::clamp(int(operation.sourceSiz), 0, 3);
    // The row keeps its number of bytes while the pixel size changes, so the width scales the
    // opposite way. From code 1 to code 2 the shift is 1: a width of 64 becomes 32 and sampleScale
    // is 2. From code 2 to code 0 the shift is -2: 64 becomes 256 and sampleScale is 0.25.
    if (shift > 0) {
        w >>= shift;
        sampleScale = float(1u << shift);
    } else if (shift < 0) {
        // Shifted in 64 bits and capped before narrowing, so that a wide source cannot wrap to a
        // small width.
        w = uint32_t(std::min<uint64_t>(uint64_t(w) << -shift, kTileCopyMaxSide));
        sampleScale = 1.0f / float(1u << -shift);
    }
    // Halving a width of 1 gives 0, which is no valid texture size, so at least one texel is kept.
    w = std::clamp(w, 1u, kTileCopyMaxSide);
    const uint32_t ditherOffset[2] = {src.ditherOffset[0], src.ditherOffset[1]};
    const uint32_t ditherPattern = src.ditherPattern;
    src.skip = false;
    TileCopy& dst = tileCopy(operation.destinationId);
    dst.id = operation.destinationId;
    src.generation = dst.generation = tileCopyFrame;
    dst.scaleULS = operation.scaleULS;
    std::copy_n(operation.texelShift, 2, dst.texelShift);
    std::copy_n(operation.texelMask, 2, dst.texelMask);
    dst.width = w;
    dst.height = h;
    dst.sampleScale = sampleScale;
    std::copy_n(ditherOffset, 2, dst.ditherOffset);
    dst.ditherPattern = ditherPattern;
    // Reinterpretation destinations are written by compute alone.
    if (dst.textureWidth < w || dst.textureHeight < h) {
        dst.framebuffer.reset();
    }
    ensureTileCopyTexture(worker, dst, w, h, usesHDR);
}

// Recording pass; it relies on processOperations having run on the same list. Uploads, refills and
// resolves are issued during the loop in list order, while tile copies and reinterpretations are
// only collected. They are recorded afterwards, all copies before all reinterpretations, which
// allows one barrier batch per phase and lets a reinterpretation read a copy from the same list.
void FramebufferManager::processWorkloadOperations(RenderWorker* worker, FramebufferChangePool& changes,
                                                   const RAMSnapshot& ramSnapshot, const ShaderLibrary* shaderLibrary,
                                                   TextureCache* textureCache,
                                                   const std::vector<FramebufferOperation>& operations,
                                                   RenderTargetManager& renderTargetManager, uint32_t pairIndex,
                                                   uint64_t workloadId) {
    FramebufferOperationScratch& scratch = framebufferOperationScratch();
    scratch.clear();
    for (const FramebufferOperation& operation : operations) {
        switch (operation.type) {
            case FramebufferOperationType::ReinterpretTile:
                recordReinterpretation(worker, shaderLibrary, textureCache, operation, workloadId, scratch);
                break;
            case FramebufferOperationType::CreateTileCopy:
                recordTileCopy(worker, ramSnapshot, shaderLibrary, operation, renderTargetManager, pairIndex, scratch);
                break;
            case FramebufferOperationType::WriteChanges:
                writeChanges(worker, changes, shaderLibrary, operation, renderTargetManager);
                break;
            default:
                break;
        }
    }

    strata::RenderCommandList* list = worker->commandList.get();
    std::vector<RenderTextureBarrier>& barriers = scratch.barriers;
    // New textures hold undefined contents, so they are moved to COLOR_WRITE and discarded before
    // any draw or dispatch uses them. Reinterpretation destinations pass through here too and are
    // moved on to GENERAL further down.
    if (!scratch.newTextures.empty()) {
        barriers.clear();
        for (strata::RenderTexture* texture : scratch.newTextures) {
            barriers.push_back({texture, RenderTextureLayout::COLOR_WRITE});
        }
        list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        for (strata::RenderTexture* texture : scratch.newTextures) {
            list->discardTexture(texture);
        }
    }

    if (!scratch.tileCopyDraws.empty()) {
        barriers.clear();
        for (const TileCopyDraw& draw : scratch.tileCopyDraws) {
            barriers.push_back({draw.destination, RenderTextureLayout::COLOR_WRITE});
        }
        for (RenderTarget* source : scratch.tileCopySources) {
            barriers.push_back({source->getResolvedTexture(), RenderTextureLayout::SHADER_READ});
        }
        list->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        list->setPipeline(shaderLibrary->textureCopy.pipeline.get());
        list->setGraphicsPipelineLayout(shaderLibrary->textureCopy.pipelineLayout.get());
        const TextureCopyDescriptorSet* bound = nullptr;
        for (const TileCopyDraw& draw : scratch.tileCopyDraws) {
            // uvScale holds the copied extent in pixels, already clipped to the source target, so
            // it doubles as the viewport size. The texture may be larger because its sides are
            // rounded up.
            const float w = draw.constants.uvScale[0], h = draw.constants.uvScale[1];
            // An area starting beyond the target copies nothing; an empty
            // viewport is not valid to draw with.
            if (w <= 0.0f || h <= 0.0f) {
                continue;
            }
            list->setFramebuffer(draw.framebuffer);
            const strata::RenderViewport viewport = {0.0f, 0.0f, w, h, 0.0f, 1.0f};
            const strata::RenderRect scissor = {0, 0, int32_t(std::lroundf(w)), int32_t(std::lroundf(h))};
            list->setViewports(&viewport, 1);
            list->setScissors(&scissor, 1);
            // Draws from the same target share one descriptor set, so consecutive ones need only a
            // single bind.
            if (draw.descriptorSet != bound) {
                list->setGraphicsDescriptorSet(draw.descriptorSet->descriptorSet.get(), 0);
                bound = draw.descriptorSet;
            }
            list->setGraphicsPushConstants(0, &draw.constants);
            list->drawInstanced(3, 1, 0, 0);
        }
        // Destinations whose draw was skipped were moved to COLOR_WRITE as well, so they are
        // included here. The compute stage is named because the reinterpretations below may sample
        // these copies.
        barriers.clear();
        for (const TileCopyDraw& draw : scratch.tileCopyDraws) {
            barriers.push_back({draw.destination, RenderTextureLayout::SHADER_READ});
        }
        list->barriers(RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, nullptr, 0, barriers.data(),
                       uint32_t(barriers.size()));
    }

    if (!scratch.reinterpretations.empty()) {
        barriers.clear();
        for (const ReinterpretDispatch& dispatch : scratch.reinterpretations) {
            barriers.push_back({dispatch.destination, RenderTextureLayout::GENERAL});
        }
        list->barriers(RenderBarrierStages::COMPUTE, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
        list->setPipeline(shaderLibrary->fbReinterpret.pipeline.get());
        list->setComputePipelineLayout(shaderLibrary->fbReinterpret.pipelineLayout.get());
        for (const ReinterpretDispatch& dispatch : scratch.reinterpretations) {
            list->setComputeDescriptorSet(dispatch.descriptorSet->descriptorSet.get(), 0);
            list->setComputePushConstants(0, &dispatch.constants);
            // Counts groups of 8 by 8 pixels, rounded up so that the last partial group is
            // covered: a width of 64 needs 8 groups and 65 needs 9.
            list->dispatch((dispatch.constants.resolution[0] + 7) / 8, (dispatch.constants.resolution[1] + 7) / 8, 1);
        }
        barriers.clear();
        for (const ReinterpretDispatch& dispatch : scratch.reinterpretations) {
            barriers.push_back({dispatch.destination, RenderTextureLayout::SHADER_READ});
        }
        list->barriers(RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, nullptr, 0, barriers.data(),
                       uint32_t(barriers.size()));
    }
}

// Runs both passes in their required order after resetting the per-batch operation state. Sizing
// must finish first, since recording takes texture pointers and clipped extents from the entries
// it fills.
void FramebufferManager::runOperations(RenderWorker* worker, FramebufferChangePool& changes,
                                       const RAMSnapshot& ramSnapshot, const ShaderLibrary* shaderLibrary,
                                       TextureCache* textureCache, const std::vector<FramebufferOperation>& operations,
                                       RenderTargetManager& renderTargetManager, const ResolutionScale& resolutionScale,
                                       uint32_t pairIndex, uint64_t workloadId,
                                       std::vector<RenderTarget*>& resizedTargets) {
    resetOperations();
    processOperations(worker, operations, resolutionScale, renderTargetManager, resizedTargets);
    processWorkloadOperations(worker, changes, ramSnapshot, shaderLibrary, textureCache, operations,
                              renderTargetManager, pairIndex, workloadId);
}

void FramebufferManager::processOperationsAndUpload(RenderWorker* worker, FramebufferChangePool& changes,
                                                    const RAMSnapshot* ramSnapshot, const ShaderLibrary* shaderLibrary,
                                                    FramebufferStorageCache* storage,
                                                    const std::vector<FramebufferOperation>& operations,
                                                    RenderTargetManager& renderTargetManager,
                                                    const ResolutionScale& resolutionScale, uint32_t pairIndex,
                                                    uint64_t workloadId, TextureCache* textureCache) {
    // Stands in for a null snapshot, so that the code below can take a reference. It is constant
    // and shared by all calls.
    static const RAMSnapshot emptySnapshot;
    std::vector<RenderTarget*> resized;
    runOperations(worker, changes, ramSnapshot != nullptr ? *ramSnapshot : emptySnapshot, shaderLibrary, textureCache,
                  operations, renderTargetManager, resolutionScale, pairIndex, workloadId, resized);
    // Storage entries tied to a resized target no longer match it, so they are removed once the
    // whole list has been processed.
    if (storage != nullptr) {
        for (const RenderTarget* target : resized) {
            storage->removeTarget(target);
        }
    }
}

// Draws a stored change into whichever target received the framebuffer's last write. Nothing
// happens if there was no such write, if the change is not in the pool or if the target is empty.
// lastWriteKind is passed directly as the target kind, so its colour and depth values must agree
// with those of RenderTarget.
void FramebufferManager::writeChanges(RenderWorker* worker, FramebufferChangePool& changes,
                                      const ShaderLibrary* shaderLibrary, const FramebufferOperation& operation,
                                      RenderTargetManager& renderTargetManager) {
    Framebuffer* fb = find(operation.address);
    if (fb == nullptr || fb->lastWriteKind == Framebuffer::kWriteNone) {
        return;
    }
    const FramebufferChange* change = changes.find(operation.id);
    if (change == nullptr) {
        return;
    }
    RenderTarget* target = renderTargetManager.get(targetKey(*fb, fb->lastWriteKind));
    if (target->isEmpty()) {
        return;
    }
    target->copyFromChanges(worker, *change, fb->width, fb->height, 0, shaderLibrary);
}

// Brings the colour target up to date, resolves it and queues one draw for the copy. The source is
// the colour target even when depth was written last; in that case the depth pixels are first
// copied into it.
void FramebufferManager::recordTileCopy(RenderWorker* worker, const RAMSnapshot& ramSnapshot,
                                        const ShaderLibrary* shaderLibrary, const FramebufferOperation& operation,
                                        RenderTargetManager& renderTargetManager, uint32_t pairIndex,
                                        FramebufferOperationScratch& scratch) {
    TileCopy& tc = tileCopy(operation.id);
    if (tc.skip) {
        return;
    }
    Framebuffer* fb = find(operation.address);
    if (fb == nullptr) {
        return;
    }
    RenderTarget* colour = renderTargetManager.get(targetKey(*fb, RenderTarget::kColor));
    // The clear has to come before the refill, because the refill may draw nothing when no RDRAM
    // change is available.
    if (tc.colourTargetGrown) {
        colour->clearColorTarget(worker);
        refillTarget(worker, *fb, *colour, ramSnapshot, changePool, Framebuffer::kChangeColor, pairIndex,
                     shaderLibrary);
    }
    if (fb->lastWriteKind == Framebuffer::kWriteDepth) {
        RenderTarget* depth = renderTargetManager.get(targetKey(*fb, RenderTarget::kDepth));
        if (tc.depthTargetGrown) {
            depth->clearDepthTarget(worker);
            refillTarget(worker, *fb, *depth, ramSnapshot, changePool, Framebuffer::kChangeDepth, pairIndex,
                         shaderLibrary);
        }
        // Only the drawn area of depth is newer than colour, so only that is copied. Negative
        // values are raised to 0 because they would become huge when cast to unsigned.
        const FixedPointRect& drawn = fb->drawnRect;
        const int32_t x = std::max(drawn.leftPixels(false), 0);
        const int32_t y = std::max(drawn.topPixels(false), 0);
        const int32_t w = std::max(drawn.width(false, true), 0);
        const int32_t h = std::max(drawn.height(false, true), 0);
        if (!drawn.isNull() && w > 0 && h > 0) {
            colour->copyFromTarget(worker, depth, uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h), shaderLibrary);
        }
        // The colour target now holds the latest pixels. Without this reset, the next tile copy
        // would copy the same depth area again, over anything written to colour since.
        fb->lastWriteKind = Framebuffer::kWriteNone;
        fb->drawnRect = FixedPointRect::makeNull();
    }
    // Must precede the draw, which samples the resolved texture and not the target itself.
    colour->resolveTarget(worker, shaderLibrary);
    if (colour->isEmpty() || tc.texture == nullptr || tc.framebuffer == nullptr) {
        return;
    }
    // Several copies may read one target, but its texture should appear only once in the barrier
    // batch.
    if (std::find(scratch.tileCopySources.begin(), scratch.tileCopySources.end(), colour) ==
        scratch.tileCopySources.end()) {
        scratch.tileCopySources.push_back(colour);
    }
    // Cleared as soon as it is queued, because a second discard in a later batch would throw away
    // valid contents.
    if (tc.newTexture) {
        scratch.newTextures.push_back(tc.texture.get());
        tc.newTexture = false;
    }
    // Created on first use and kept with the target, so that further copies from it share the set.
    // If creation fails, this copy is dropped without queuing a draw.
    if (colour->tileCopySet == nullptr) {
        auto set = std::make_unique<TextureCopyDescriptorSet>(worker->device);
        if (set->descriptorSet == nullptr) {
            return;
        }
        set->descriptorSet->setTexture(set->gInput, colour->getResolvedTexture(), RenderTextureLayout::SHADER_READ,
                                       colour->getResolvedTextureView());
        colour->tileCopySet = std::move(set);
    }
    const uint32_t right = std::min(tc.left + tc.width, colour->width);
    const uint32_t bottom = std::min(tc.top + tc.height, colour->height);
    TileCopyDraw draw;
    draw.source = colour->getResolvedTexture();
    draw.destination = tc.texture.get();
    draw.framebuffer = tc.framebuffer.get();
    draw.descriptorSet = colour->tileCopySet.get();
    // First the origin, then the extent clipped to the target. With left 300, width 100 and a
    // target 320 wide, right is 320 and the extent 20. With left 330, right is still 320; the
    // comparison then yields 0 instead of a wrapped unsigned difference, and the draw loop skips
    // it.
    draw.constants = {
        {float(tc.left), float(tc.top)},
        {right > tc.left ? float(right - tc.left) : 0.0f, bottom > tc.top ? float(bottom - tc.top) : 0.0f}};
    scratch.tileCopyDraws.push_back(draw);
}

// Creates the placeholder palette on first use and returns the same texture afterwards. The
// barrier is recorded only at creation, ahead of the dispatches, which are recorded after the
// gathering loop. A failed creation returns null and is tried again on the next call.
strata::RenderTexture* FramebufferManager::ensureDummyTLUT(RenderWorker* worker) {
    if (dummyTLUTTexture == nullptr) {
        strata::RenderTextureDesc desc;
        desc.dimension = strata::RenderTextureDimension::TEXTURE_1D;
        desc.width = 4;
        desc.height = 1;
        desc.format = strata::RenderFormat::R8_UINT;
        dummyTLUTTexture = worker->device->createTexture(desc);
        if (dummyTLUTTexture == nullptr) {
            return nullptr;
        }
        dummyTLUTTexture->setName("Dummy TLUT");
        const RenderTextureBarrier barrier = {dummyTLUTTexture.get(), RenderTextureLayout::SHADER_READ};
        worker->commandList->barriers(RenderBarrierStages::COMPUTE, nullptr, 0, &barrier, 1);
    }
    return dummyTLUTTexture.get();
}

// Builds the constants and descriptor set for one dispatch. The size, sample scale and dither
// values come from the destination entry, where reinterpretTile stored them, while formats and
// palette come from the operation.
void FramebufferManager::recordReinterpretation(RenderWorker* worker, const ShaderLibrary* shaderLibrary,
                                                TextureCache* textureCache, const FramebufferOperation& operation,
                                                uint64_t workloadId, FramebufferOperationScratch& scratch) {
    TileCopy& src = tileCopy(operation.id);
    if (src.skip) {
        return;
    }
    strata::RenderTexture* source = src.texture.get();
    TileCopy& dst = tileCopy(operation.destinationId);
    if (source == nullptr || dst.texture == nullptr) {
        return;
    }
    ReinterpretDispatch dispatch;
    dispatch.source = source;
    dispatch.destination = dst.texture.get();
    FbReinterpretCB& cb = dispatch.constants;
    cb.resolution[0] = dst.width;
    cb.resolution[1] = dst.height;
    cb.sampleScale = dst.sampleScale;
    cb.srcSiz = operation.sourceSiz;
    cb.srcFmt = operation.sourceFmt;
    cb.dstSiz = operation.destinationSiz;
    cb.dstFmt = operation.destinationFmt;
    // Shifted up by one so that 0 can mean no palette: format 0 is passed as 1 and format 1 as 2.
    cb.tlutFormat = operation.tlutHash != 0 ? operation.tlutFormat + 1 : 0;
    cb.ditherPattern = dst.ditherPattern;
    // Mixes the destination id with the write timestamp, so the seed differs between destinations
    // and changes over time. Keeping only the low 32 bits is enough for a seed.
    cb.ditherRandomSeed = uint32_t(operation.destinationId + writeTimestamp);
    cb.ditherOffset[0] = dst.ditherOffset[0];
    cb.ditherOffset[1] = dst.ditherOffset[1];
    cb.usesHDR = shaderLibrary->usesHDR ? 1 : 0;
    if (dst.newTexture) {
        scratch.newTextures.push_back(dst.texture.get());
        dst.newTexture = false;
    }

    // Dispatches in a batch need separate descriptor sets, because the GPU reads them after
    // recording and rewriting a shared set would alter earlier dispatches. The sets stay in the
    // vector for reuse at the same index, and their textures are written anew each time.
    const uint32_t index = operationCounter++;
    if (reinterpretDescriptorSets.size() <= index) {
        reinterpretDescriptorSets.resize(index + 1);
    }
    ReinterpretSet& entry = reinterpretDescriptorSets[index];
    if (entry.set == nullptr) {
        entry.set = std::make_unique<FbReinterpretDescriptorSet>(worker->device);
        entry.tlut = nullptr;
    }
    strata::RenderDescriptorSet* set = entry.set->descriptorSet.get();
    if (set == nullptr) {
        return;
    }
    set->setTexture(entry.set->gInputColor, source, RenderTextureLayout::SHADER_READ);
    set->setTexture(entry.set->gOutput, dispatch.destination, RenderTextureLayout::GENERAL);
    // A palette the cache does not hold reads the dummy rather than whatever
    // an earlier workload left in the slot.
    const strata::RenderTexture* tlut = nullptr;
    uint32_t slot = 0;
    if (operation.tlutHash != 0 && textureCache != nullptr &&
        textureCache->useTextureForTile(operation.tlutHash, workloadId, slot)) {
        const Texture* palette = textureCache->getTextureByIndex(slot);
        tlut = palette != nullptr ? palette->tmem.get() : nullptr;
    }
    if (tlut == nullptr) {
        tlut = ensureDummyTLUT(worker);
    }
    // Without even the placeholder the palette binding would be unset, so the dispatch is left
    // out.
    if (tlut == nullptr) {
        return;
    }
    set->setTexture(entry.set->gInputTLUT, tlut, RenderTextureLayout::SHADER_READ);
    entry.tlut = tlut;
    dispatch.descriptorSet = entry.set.get();
    scratch.reinterpretations.push_back(dispatch);
}

} // namespace Glint
