// Render to RAM: the full sync draws the workload's framebuffer pairs itself
// on the "Framebuffer Graphics" worker, at the native size, and writes every
// drawn image back into RDRAM, so that the game reads what was drawn. Pairs
// go in batches: a pair whose textures may read what earlier pairs drew
// (syncRequired, or every pair without "Copy with GPU") waits until those
// ran and their images are in RDRAM, and its loads are replayed from there.
#include <algorithm>
#include <mutex>

#include "framebuffers/framebuffer.h"
#include "framebuffers/render_target.h"
#include "queues/workload_queue.h"
#include "raster/framebuffer_renderer.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp_processor.h"
#include "shaders/shader_library.h"
#include "state/state.h"
#include "textures/texture_cache.h"
#include "utilities/emulator_configuration.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"
#include "workload/workload.h"

namespace Glint {

// The drawing objects that outlive a single full sync: created by the first drawPairsToRAM that
// has a worker, a library and a device, then used again by later ones.
struct State::PairDrawing {
    explicit PairDrawing(strata::RenderDevice* device, const ShaderLibrary* library)
        : renderer(device, library), vertexPass(device) {}
    FramebufferRenderer renderer;
    RSPProcessor vertexPass;
};

// Defined where PairDrawing is complete, because deleting an incomplete type would not run its
// destructor properly.
void State::PairDrawingDeleter::operator()(PairDrawing* drawing) const {
    delete drawing;
}

// One drawn image's rows, read back after its batch ran.
struct State::WriteBack {
    // Not owned; it has to stay alive until writeBackPairs has run for the batch.
    Framebuffer* framebuffer = nullptr;
    uint32_t firstRow = 0;
    uint32_t endRow = 0;
};

// What the batches of one full sync share.
struct State::PairBatch {
    explicit PairBatch(Workload& w) : workload(w) {}
    Workload& workload;
    WorkloadQueue::FrameSettings settings;
    // Refilled by each preparePair call, so it describes only the pair prepared last. Code that
    // needs another pair's targets has to prepare that pair again.
    WorkloadQueue::PairPreparation context;
    WorkloadQueue::PairTargets targets;
    // Its tileIndex tells how many call tiles are hashed so far, and with that how many
    // uploadBatchTiles may send.
    TexturePass pass;
    RSPOutputStreams outputs;
    std::vector<WriteBack> writeBacks;
    // The first pair not yet drawn. recordFramebufferPairs moves it to the end of the batch once
    // that batch is back in RDRAM.
    uint32_t first = 0;
    // The vertex pass covers the whole workload, so only the first batch records it.
    bool vertexPassRecorded = false;
};

namespace {

// The rows a pair drew into its depth image: its depth rectangle, or the
// colour one for a depth clear drawn as colour.
const FixedPointRect* depthRowsOf(const FramebufferPair& pair, const Framebuffer* color) {
    if (!pair.drawDepthRect.isEmpty()) {
        return &pair.drawDepthRect;
    }
    // With a colour image present, the colour rectangle describes that image and says nothing
    // about depth, so the result is null and recordWriteBacks leaves the depth image out.
    return color == nullptr ? &pair.drawColorRect : nullptr;
}

} // namespace

// Splits the workload's pairs into batches at the indices in starts: with 7 pairs and starts {2,
// 5} the batches are 0-1, 2-4 and 5-6. The indices must be strictly ascending, since the walk
// waits for each in turn: with {5, 2} the 2 is never matched, and with {2, 2, 5} the 5 is lost as
// well. Without starts or a TMEM copy everything is drawn as one batch.
void State::drawPairsToRAM(Workload& w, const std::vector<uint32_t>& starts, const TMEMCopy* tmemBefore) {
    if (external.framebufferGraphicsWorker == nullptr || external.shaderLibrary == nullptr ||
        external.device == nullptr) {
        return;
    }
    if (pairDrawing == nullptr) {
        pairDrawing.reset(new PairDrawing(external.device, external.shaderLibrary));
    }
    renderToRAMBatches = 0;
    // Held until the function returns, across every batch and its waits, as each batch takes the
    // cache's tables anew.
    const TextureCacheLock textureLock(external.textureCache);
    PairBatch batch(w);
    prepareRenderToRAM(batch);
    if (!starts.empty() && tmemBefore != nullptr) {
        // Later pairs' loads read RDRAM after earlier batches wrote it: the
        // texture pass starts again from TMEM as the workload found it.
        rdp->tmem = tmemBefore->tmem;
        rdp->loadOperationByTmem = tmemBefore->loads;
        const uint32_t pairs = std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size()));
        size_t next = 0;
        for (uint32_t i = 0; i < pairs; i++) {
            // The batch is closed before pair i's tiles are validated. The other way round, its
            // loads would be replayed from RDRAM that lacks what the earlier pairs drew. A start
            // of 0 closes an empty batch, which does nothing.
            if (next < starts.size() && starts[next] == i) {
                recordFramebufferPairs(batch, i);
                next++;
            }
            validateTextureTiles(w, i, batch.pass);
        }
        // The largest limits let the pass run to the end of the workload, so the final batch also
        // gets the tiles that the walk over the pairs left over.
        advanceTexturePass(w, batch.pass, UINT64_MAX, UINT64_MAX);
    } else {
        // Nothing is replayed here, so all call tiles count as hashed and the single batch uploads
        // the full list.
        batch.pass.tileIndex = w.drawData.callTiles.size();
    }
    // The pairs after the last start, or all of them when there was no split.
    recordFramebufferPairs(batch, std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size())));
    // Comes once per sync, after the last batch has been executed and waited for.
    pairDrawing->renderer.advanceFrame();
}

// Every pair's targets sized once for the whole sync, at the native size.
void State::prepareRenderToRAM(PairBatch& b) {
    RenderWorker* worker = external.framebufferGraphicsWorker;
    // Equal aspect ratios keep the picture at its native shape, which the rows written back to
    // RDRAM need.
    b.settings.targetAspectRatio = b.settings.nativeAspectRatio;
    b.context.workload = &b.workload;
    b.context.settings = &b.settings;
    b.context.framebufferManager = &framebufferManager;
    b.context.renderTargetManager = &renderTargetManager;
    b.targets.worker = worker;
    b.targets.library = external.shaderLibrary;
    b.targets.framebufferManager = &framebufferManager;
    b.targets.sharedDepth = &sharedDepthTarget;
    {
        // Sizing comes in a pass of its own over all pairs, before any batch looks up framebuffer
        // storages, because a resized target makes the storages built on it stale.
        RenderWorkerExecution execution(worker);
        for (uint32_t p = 0; p < b.workload.fbPairCount; p++) {
            if (WorkloadQueue::preparePair(b.context, p)) {
                WorkloadQueue::sizeTargets(b.targets, b.context);
            }
        }
        resizeDepthTargets(b);
    }
    // The offsets are reset before the output streams are taken from the same buffers, so that the
    // streams start from the reset positions.
    b.workload.drawBuffers.resetVertexOutputOffsets();
    b.outputs = RSPOutputStreams::of(b.workload.drawBuffers);
    pairDrawing->vertexPass.updateBuffers({&b.workload.drawData, &b.workload.drawBuffers, b.outputs, 0.0f, 1.0f});
}

void State::resizeDepthTargets(PairBatch& b) {
    RenderWorker* worker = external.framebufferGraphicsWorker;
    // Brings each depth target to the size of the colour target it is paired with. A depth target
    // shared by several colour targets may be resized more than once, but the search keeps it in
    // the list only once.
    for (auto& [color, depth] : b.targets.paired) {
        if (color != nullptr && depth != nullptr && depth->resize(worker, color->width, color->height) &&
            std::find(b.targets.resized.begin(), b.targets.resized.end(), depth) == b.targets.resized.end()) {
            b.targets.resized.push_back(depth);
        }
    }
    // Drops the cached storages of every target in the list, including those other steps added, so
    // startBatch's lookup builds them on the new textures. The list is not emptied here, so a
    // later call goes through the earlier entries again.
    for (RenderTarget* resized : b.targets.resized) {
        framebufferStorageCache->removeTarget(resized);
    }
}

// The pairs from the first not yet drawn up to `end`, drawn, executed and
// written back into RDRAM.
void State::recordFramebufferPairs(PairBatch& b, uint32_t end) {
    // An empty range opens no command list and does not count as a batch.
    if (b.first >= end) {
        return;
    }
    RenderWorker* worker = external.framebufferGraphicsWorker;
    Workload& w = b.workload;
    {
        // This first run over the operations settles target sizes ahead of startBatch, which keeps
        // pointers to storages. The operations are recorded among the draws later, by
        // drawPairToRAM. The block closes before the worker's list is opened below.
        RenderWorkerExecution execution(worker);
        const size_t before = b.targets.resized.size();
        for (uint32_t p = b.first; p < end; p++) {
            framebufferManager.processOperations(worker, w.fbPairs[p].startOperations, b.context.scale,
                                                 renderTargetManager, b.targets.resized);
            framebufferManager.processOperations(worker, w.fbPairs[p].endOperations, b.context.scale,
                                                 renderTargetManager, b.targets.resized);
        }
        // The list can only have grown, so a different length means that some target was resized
        // and the depth targets and storages have to follow.
        if (b.targets.resized.size() != before) {
            resizeDepthTargets(b);
        }
    }
    startBatch(b, end);
    strata::RenderCommandList& list = *worker->commandList;
    list.begin();
    FramebufferRenderer::DrawBufferViews views;
    DrawBuffers& buffers = w.drawBuffers;
    views.rdpParams = buffers.holder(Holder::RdpParams).targetBuffer.get();
    views.rdpTiles = buffers.holder(Holder::RdpTiles).targetBuffer.get();
    views.gpuTiles = buffers.holder(Holder::GpuTiles).targetBuffer.get();
    views.renderParams = buffers.holder(Holder::RenderParams).targetBuffer.get();
    pairDrawing->renderer.submitUploads(worker, views);
    std::vector<BufferUploader*> uploaders;
    // The same uploader that uploadBatchTiles submits the tiles on. A missing one is left out, so
    // the vector holds no null pointers.
    if (external.uploaders[2] != nullptr) {
        uploaders.push_back(external.uploaders[2]);
    }
    // Later batches pass null for the vertex pass and read the vertices the first batch produced,
    // through the same output streams.
    pairDrawing->renderer.updateBuffers(worker, uploaders, b.vertexPassRecorded ? nullptr : &pairDrawing->vertexPass,
                                        &b.outputs);
    b.vertexPassRecorded = true;
    b.writeBacks.clear();
    for (uint32_t p = b.first; p < end; p++) {
        drawPairToRAM(b, p);
    }
    list.end();
    // The list reads buffers that the uploaders are still filling, so they must finish before it
    // is executed.
    pairDrawing->renderer.waitForUploaders();
    worker->execute();
    // The CPU reads the readback buffers next, and they are complete only when the worker is done.
    // This wait also lets the next batch reuse the change pool and the renderer.
    worker->wait();
    writeBackPairs(b);
    renderToRAMBatches += 1;
    b.first = end;
}

// The renderer's tables, instruction lists and tiles for the batch.
void State::startBatch(PairBatch& b, uint32_t end) {
    RenderWorker* worker = external.framebufferGraphicsWorker;
    Workload& w = b.workload;
    FramebufferRenderer& renderer = pairDrawing->renderer;
    TextureCache* cache = external.textureCache;
    if (cache != nullptr) {
        // Uploads still under way have to end before the renderer takes over the tables, which
        // this batch then draws with.
        cache->waitForGPUUploads();
        renderer.updateTextureCache(cache->tables(), cache->textureMapMutex());
    } else {
        // updateTextureCache needs a mutex even without a cache. A static one remains valid should
        // the renderer keep a reference to it after this call.
        static std::mutex noCacheMutex;
        renderer.updateTextureCache({}, noCacheMutex);
    }
    // The preceding batch has been waited for, so its framebuffer changes are no longer in use and
    // their pool can start over.
    framebufferChangePool.reset();
    framebufferManager.resetOperations();
    renderer.resetFramebuffers(worker, false, w.ditherNoiseStrength, renderTargetManager.multisampling);
    renderer.setVertexBuffers(FramebufferRenderer::vertexBuffersOf(w));
    for (uint32_t p = b.first; p < end; p++) {
        // Pairs that cannot be prepared get no instructions. drawPairToRAM asks the same question
        // again, so it records only pairs that were built here.
        if (!WorkloadQueue::preparePair(b.context, p)) {
            continue;
        }
        WorkloadQueue::PairPreparation& c = b.context;
        // A pair without its own depth image draws with the shared depth target, so that its
        // storage still has one.
        RenderTarget* depth = c.depthTarget != nullptr ? c.depthTarget : sharedDepthTarget.get();
        FramebufferRenderer::PairParams params;
        params.worker = worker;
        // The pointer goes into the cache and is used until the pair is recorded, so no target may
        // be resized between here and the end of the batch.
        params.storage = &framebufferStorageCache->get(c.storageKey, c.colorTarget, depth);
        params.workload = &w;
        params.pairIndex = p;
        params.nativeWidth = c.width;
        params.nativeHeight = c.height;
        params.targetWidth = c.scaled.width;
        // The colour target's real height is used, as it can differ from the scaled height of this
        // pair. A pair with depth only has just the scaled one.
        params.targetHeight = c.colorTarget != nullptr ? c.colorTarget->height : c.scaled.height;
        params.rasterShaderCache = external.rasterShaderCache;
        params.resolutionScale = c.scale;
        params.sourceAspect = b.settings.nativeAspectRatio;
        params.targetAspect = b.settings.targetAspectRatio;
        params.originWeight = b.settings.extendedAspectFactor;
        if (external.emulatorConfig != nullptr) {
            params.ditherNoisePost = external.emulatorConfig->postBlendNoise;
            params.ditherNoiseVariant = external.emulatorConfig->postBlendNoiseNegative ? 1 : 0;
        }
        renderer.buildPairInstructions(params);
    }
    uploadBatchTiles(b);
}

// The tiles the texture pass has hashed so far, resolved and uploaded on
// the third uploader.
void State::uploadBatchTiles(PairBatch& b) {
    DrawData& data = b.workload.drawData;
    BufferUploader* uploader = external.uploaders[2];
    // With 40 of 100 call tiles hashed, the first 40 are resolved and sent. Each batch starts
    // again from tile 0, so tiles of earlier batches are resolved anew.
    const uint32_t tiles = uint32_t(std::min<uint64_t>(b.pass.tileIndex, data.callTiles.size()));
    if (uploader == nullptr || tiles == 0) {
        return;
    }
    // Sized for all call tiles at once, so a tile keeps the same index in every batch and later
    // batches do not move the storage.
    data.gpuTiles.resize(data.callTiles.size(), GPUTile{});
    TextureCache* cache = external.textureCache;
    const TextureUseFunction use = [cache](uint64_t hash, uint64_t workloadId) {
        return cache != nullptr ? cache->tileUse(hash, workloadId) : TextureUse{};
    };
    pairDrawing->renderer.resolveTileTextures(data.callTiles, tiles, data.gpuTiles, framebufferManager, use,
                                              b.workload.id);
    BufferUploader::Upload upload;
    // The upload holds a raw pointer into the vector, which must not be resized until
    // waitForUploaders has returned.
    upload.source = data.gpuTiles.data();
    upload.last = tiles;
    upload.stride = sizeof(GPUTile);
    upload.bufferFlags = strata::RenderBufferFlags::STORAGE;
    upload.buffers = &b.workload.drawBuffers.holder(Holder::GpuTiles);
    uploader->submit(external.framebufferGraphicsWorker, {upload});
}

// Records one pair in the order its images need: start operations, refresh from RDRAM, draw,
// write-back copies, end operations. The operations run even for a pair that draws nothing,
// because other pairs may depend on them.
void State::drawPairToRAM(PairBatch& b, uint32_t p) {
    RenderWorker* worker = external.framebufferGraphicsWorker;
    Workload& w = b.workload;
    const ShaderLibrary* library = external.shaderLibrary;
    FramebufferPair& pair = w.fbPairs[p];
    WorkloadQueue::PairPreparation& c = b.context;
    // startBatch left the context at the last pair of the batch, so it is filled again for this
    // one.
    const bool draws = WorkloadQueue::preparePair(c, p);
    framebufferManager.processWorkloadOperations(worker, framebufferChangePool, w.ramSnapshot, library,
                                                 external.textureCache, pair.startOperations, renderTargetManager, p,
                                                 w.id);
    if (draws) {
        // Both images are brought up to date before the draw, as a refresh recorded after it would
        // cover what the pair drew.
        WorkloadQueue::refreshTarget(b.targets, w, p, c.colorFramebuffer, c.colorTarget, c.depthTarget,
                                     Framebuffer::kWriteColor, c.colorSync, rdram);
        WorkloadQueue::refreshTarget(b.targets, w, p, c.depthFramebuffer, c.depthTarget, c.colorTarget,
                                     Framebuffer::kWriteDepth, c.depthSync, rdram);
        pairDrawing->renderer.recordFramebufferPair(worker, p);
        WorkloadQueue::finishPairTargets(b.targets, c);
        WorkloadQueue::markPairWritten(c, pair);
        // Recorded before the end operations and before later pairs, so the copy holds the image
        // as this pair left it.
        recordWriteBacks(b, pair);
    }
    framebufferManager.processWorkloadOperations(worker, framebufferChangePool, w.ramSnapshot, library,
                                                 external.textureCache, pair.endOperations, renderTargetManager, p,
                                                 w.id);
}

// The drawn rows of the pair's images, encoded into N64 pixels with the
// image's dominant dither.
void State::recordWriteBacks(PairBatch& b, const FramebufferPair& pair) {
    RenderWorker* worker = external.framebufferGraphicsWorker;
    const WorkloadQueue::PairPreparation& c = b.context;
    const uint32_t seed = uint32_t(frameCounter);
    if (Framebuffer* fb = c.colorFramebuffer; fb != nullptr && c.colorTarget != nullptr) {
        // Negative rows are clamped before the cast, since -3 as unsigned would be 4294967293. A
        // rectangle from row -3 to 250 on an image 240 high gives rows 0 to 240, with the end row
        // not included.
        const uint32_t top = uint32_t(std::max(0, pair.drawColorRect.topPixels(false)));
        const uint32_t bottom = std::min(uint32_t(std::max(0, pair.drawColorRect.bottomPixels(true))), fb->height);
        // The rows are listed only when the copy was recorded; otherwise writeBackPairs would
        // bring stale readback data into RDRAM. An empty range is skipped.
        if (top < bottom && fb->copyTargetToReadback(worker, c.colorTarget, fb->width, top, bottom, pair.colorFormat,
                                                     seed, external.shaderLibrary)) {
            b.writeBacks.push_back({fb, top, bottom});
        }
    }
    const FixedPointRect* depthRows = depthRowsOf(pair, c.colorFramebuffer);
    if (Framebuffer* fb = c.depthFramebuffer; fb != nullptr && c.depthTarget != nullptr && depthRows != nullptr) {
        const uint32_t top = uint32_t(std::max(0, depthRows->topPixels(false)));
        const uint32_t bottom = std::min(uint32_t(std::max(0, depthRows->bottomPixels(true))), fb->height);
        if (top < bottom &&
            fb->copyTargetToReadback(worker, c.depthTarget, fb->width, top, bottom, 5, seed, external.shaderLibrary)) {
            b.writeBacks.push_back({fb, top, bottom});
        }
    }
}

// After the batch ran: its images into RDRAM in the order they were read,
// and their change trackers told that RDRAM now holds those rows.
void State::writeBackPairs(PairBatch& b) {
    RenderWorker* worker = external.framebufferGraphicsWorker;
    // List order is draw order, so where two images overlap in RDRAM the later pair's pixels
    // remain, as they would on the console.
    for (const WriteBack& back : b.writeBacks) {
        back.framebuffer->copyReadbackToRAM(rdram, back.framebuffer->width, back.firstRow, back.endRow);
    }
    // A separate loop after all copies: tracking an image right after its own copy could record
    // rows that a later, overlapping copy still changes. Without this step, the rows written here
    // could later pass for changes made by the game.
    RenderWorkerExecution execution(worker);
    for (const WriteBack& back : b.writeBacks) {
        back.framebuffer->trackRAMRows(worker, rdram, back.firstRow, back.framebuffer->width, back.endRow);
    }
}

} // namespace Glint
