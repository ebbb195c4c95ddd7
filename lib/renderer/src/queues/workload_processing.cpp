// One output frame of the workload thread: the pairs' render targets sized
// and grown, their framebuffer operations, the pipeline choice of every draw,
// the draw-data uploads and the pairs recorded, all on one command list of
// the "Workload Graphics" worker between two timestamps, after the upload
// processors derived the frame's interpolated streams.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "present_debug.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "raster/framebuffer_renderer.h"
#include "rsp_rdp/rsp_processor.h"
#include "shaders/shader_library.h"
#include "textures/texture_cache.h"
#include "workers/render_worker.h"
#include "xlate/rdram.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

// Process-wide: the render-target trace and the vertex comparison lines.
xlate::TraceEvery renderTargetTrace(60);
xlate::TraceEvery vertexComparisons(0, 3);

constexpr uint32_t kDepthCompare = 0x10;
constexpr uint32_t kDepthUpdate = 0x20;
// A bit of the pair's flags. With it set, preparePair takes the pair's colour address as its depth
// framebuffer and gives the pair no colour target.
constexpr uint32_t kClearsDepthOnly = 1;

bool pairUsesDepth(const FramebufferPair& pair) {
    // Both counts are capped by the size of their vectors, so a count larger than its vector
    // cannot lead the loops past the end.
    const uint32_t projections = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
    for (uint32_t p = 0; p < projections; p++) {
        const Projection& projection = pair.projections[p];
        const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, uint32_t(projection.drawCalls.size()));
        for (uint32_t c = 0; c < calls; c++) {
            // Either bit is enough: a draw that only tests depth needs the depth image as much as
            // one that writes it. The first such draw ends the search.
            if ((projection.drawCalls[c].omL & (kDepthCompare | kDepthUpdate)) != 0) {
                return true;
            }
        }
    }
    return false;
}

// Each side grows on its own and never shrinks: 640x480 with a target of 800x400 becomes 800x480.
// A null target changes nothing.
void growTo(uint32_t& width, uint32_t& height, const RenderTarget* target) {
    if (target != nullptr) {
        width = std::max(width, target->width);
        height = std::max(height, target->height);
    }
}

// Each target is kept once, so its storages are removed a single time and finishPairTargets has
// one entry to erase. The list does not own its pointers.
void addResized(std::vector<RenderTarget*>& resized, RenderTarget* target) {
    if (std::find(resized.begin(), resized.end(), target) == resized.end()) {
        resized.push_back(target);
    }
}

strata::RenderBuffer* target(const BufferPair& pair) {
    return pair.targetBuffer.get();
}

// The first eight floats of the GPU's transformed positions against the
// first eight of the CPU's vertex stream, for the first three frames.
void compareVertices(RenderWorker* worker, Workload& workload) {
    const std::vector<float>& cpu = workload.drawData.positions;
    strata::RenderBuffer* gpu = workload.drawBuffers.output(OutputBufferKind::TransformedPositions).buffer.get();
    uint64_t earlier = 0;
    // The trace is asked last, so a frame with nothing to compare does not reach its counter.
    if (cpu.size() < 8 || gpu == nullptr || !vertexComparisons.due(earlier)) {
        return;
    }
    const uint32_t number = uint32_t(earlier) + 1;
    // A GPU-only buffer cannot be read by the CPU, so the data goes through a readback buffer. It
    // holds 64 bytes, of which the first 32, eight floats, are printed.
    std::unique_ptr<strata::RenderBuffer> readback =
        worker->device->createBuffer({64, strata::RenderHeapType::READBACK});
    if (readback == nullptr) {
        return;
    }
    strata::RenderCommandList& list = *worker->commandList;
    list.begin();
    const strata::RenderBufferBarrier barrier = {gpu, strata::RenderBufferAccess::READ};
    // The vertex pass wrote this buffer, so it is made readable for the copy stage first.
    list.barriers(strata::RenderBarrierStages::COPY, &barrier, 1, nullptr, 0);
    list.copyBufferRegion({readback.get(), 0}, {gpu, 0}, 64);
    list.end();
    // The copy must have finished on the GPU before the buffer is mapped below. This uses the
    // worker's own command list, so it may only run after the frame's list was waited for.
    worker->execute();
    worker->wait();
    float g[8] = {};
    // If the mapping fails the line is still printed, with zeros for the GPU side.
    if (const void* mapped = readback->map(); mapped != nullptr) {
        std::memcpy(g, mapped, sizeof(g));
        readback->unmap();
    }
    const float* c = cpu.data();
    std::fprintf(stderr,
                 "[brx][gpuverts#%d] GPU=(%.2f,%.2f,%.2f,%.2f)(%.2f,%.2f,%.2f,%.2f) "
                 "CPU=(%.2f,%.2f,%.2f,%.2f)(%.2f,%.2f,%.2f,%.2f)\n",
                 int(number), g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                 c[7]);
}

} // namespace

// The debugger's limit is the index of the last pair to show: -1 gives every pair, 0 gives one,
// and 5 with three pairs gives three.
uint32_t WorkloadQueue::pairLimit(int32_t debuggerLimit, uint32_t pairCount) {
    if (debuggerLimit < 0) {
        return pairCount;
    }
    return std::min<uint32_t>(uint32_t(debuggerLimit) + 1, pairCount);
}

// Also the index of the last call, but not capped by callCount: a limit of 9 gives 10 even for 4
// calls. buildInstructions cuts it down to each pair's own calls.
uint32_t WorkloadQueue::callLimit(int32_t debuggerLimit, uint32_t callCount) {
    return debuggerLimit < 0 ? callCount : uint32_t(debuggerLimit) + 1;
}

// Fills the shared context for pair p and returns false when the pair has nothing to draw. It runs
// in each of the three passes, so it must come to the same targets and sizes each time; the
// renderer's instructions and the recording both rely on that.
bool WorkloadQueue::preparePair(PairPreparation& c, uint32_t p) {
    // Everything is reset before the early returns, so a skipped pair never leaves the pointers of
    // the pair before it in the context.
    c.colorFramebuffer = nullptr;
    c.depthFramebuffer = nullptr;
    c.colorTarget = nullptr;
    c.depthTarget = nullptr;
    c.colorSync = false;
    c.depthSync = false;
    c.storageKey = FramebufferStorageKey{};
    c.scale = {c.settings->resolutionScale[0], c.settings->resolutionScale[1], 0.0f, 0.0f};
    Workload& w = *c.workload;
    if (p >= w.fbPairCount || p >= w.fbPairs.size()) {
        return false;
    }
    const FramebufferPair& pair = w.fbPairs[p];
    if (pair.drawColorRect.isEmpty()) {
        return false;
    }
    c.width = pair.colorWidth;
    // The height is not declared anywhere in the pair, so the bottom of the drawn rectangle stands
    // for it. A negative bottom counts as 0.
    c.height = uint32_t(std::max(0, pair.drawColorRect.bottomPixels(true)));
    // One and a half times the video height: 240 gives 360 and 480 gives 720. An unknown height is
    // treated like 240.
    const uint32_t threshold = w.videoResolution[1] != 0 ? w.videoResolution[1] * 3 / 2 : 360;
    uint32_t downsample = c.settings->downsampleMultiplier;
    // At a video height of 240, a framebuffer 480 rows high at a vertical scale of 4 is drawn at
    // 2, with its downsample multiplier halved as well, from 4 to 2. None of the three falls below
    // 1.
    if (c.height >= threshold && c.scale.y >= 2.0f) {
        // Tall framebuffers (interlaced or scratch images) at half the scale.
        c.scale.x = std::max(1.0f, c.scale.x / 2.0f);
        c.scale.y = std::max(1.0f, c.scale.y / 2.0f);
        downsample = std::max(1u, downsample / 2);
    }

    FramebufferManager& framebuffers = *c.framebufferManager;
    RenderTargetManager& targets = *c.renderTargetManager;
    const bool clearsDepthOnly = (pair.flags & kClearsDepthOnly) != 0;
    if (clearsDepthOnly || pairUsesDepth(pair)) {
        // A pair that only clears depth names the depth image as its colour image, so the address
        // and the sync flag are both taken from the colour side.
        const uint32_t address = clearsDepthOnly ? pair.colorAddress : pair.depthAddress;
        c.depthFramebuffer = &framebuffers.get(address, 2, c.width, c.height);
        c.depthFramebuffer->usedAsDepth = true;
        c.depthSync = clearsDepthOnly ? pair.colorSync : pair.depthSync;
    }
    if (!clearsDepthOnly) {
        c.colorFramebuffer = &framebuffers.get(pair.colorAddress, pair.colorSiz, c.width, c.height);
        c.colorSync = pair.colorSync;
    }
    if (Framebuffer* fb = c.colorFramebuffer) {
        // The key is built from the framebuffer's own address, width and size, not from the
        // pair's, so pairs that share a framebuffer also share its target.
        c.storageKey.colorKey = {fb->addressStart, fb->width, fb->siz, RenderTarget::kColor};
        c.colorTarget = targets.get(c.storageKey.colorKey, false);
        // While an override is set, the manager hands out the interpolation target under the
        // regular key. The discriminator gives each interpolated frame its own storage, since the
        // key alone would find the one of another texture.
        if (c.interpolationTarget != nullptr && c.colorTarget == c.interpolationTarget) {
            c.storageKey.discriminator = c.interpolatedFrameNumber;
        }
        const PresentEnvironment& environment = presentEnvironment();
        if (environment.log) {
            uint64_t before = 0;
            if (renderTargetTrace.due(before)) {
                std::fprintf(stderr, "[brx][render-target#%d] addr=0x%X w=%d siz=%d ptr=%p\n", int(before + 1),
                             fb->addressStart, int(fb->width), int(fb->siz), static_cast<void*>(c.colorTarget));
            }
        }
        if (environment.luminance) {
            // One log for the whole process, created the first time a pair gets here with
            // luminance logging on.
            static PresentLogFile renderLog("brx_render_log.csv");
            char line[96];
            std::snprintf(line, sizeof(line), "%.1f,0x%X,%d,%d\n", steadyMilliseconds(), fb->addressStart, int(p),
                          int(c.height));
            renderLog.line(line);
        }
    }
    // The scale is corrected for this width first, because the scaled size and its misalignment
    // are computed from the corrected value.
    c.scale = fixResolutionScale(c.width, c.scale);
    c.scaled = computeScaledSize(c.width, c.height, c.scale);
    c.largestWidth = c.scaled.width;
    c.largestHeight = c.scaled.height;
    if (Framebuffer* fb = c.depthFramebuffer) {
        c.storageKey.depthKey = {fb->addressStart, fb->width, 2, RenderTarget::kDepth};
        c.depthTarget = targets.get(c.storageKey.depthKey, false);
        c.depthTarget->resolutionScale = c.scale;
        // A target that is already larger than the computed size raises the largest extent, since
        // targets can stay bigger than one pair needs.
        growTo(c.largestWidth, c.largestHeight, c.depthTarget);
    }
    growTo(c.largestWidth, c.largestHeight, c.colorTarget);
    // Never null here: a pair that only clears depth has a depth target, and any other pair has a
    // colour target.
    RenderTarget* main = c.colorTarget != nullptr ? c.colorTarget : c.depthTarget;
    main->resolutionScale = c.scale;
    main->downsampleMultiplier = downsample;
    main->misalignX = c.scaled.misalignX;
    // What is left of one scaled pixel after the misalignment: a vertical scale of 4 with a
    // misalignment of 1 gives 3. An aligned target keeps 0.
    main->boxFilterMisalignment = c.scaled.misalignX != 0 ? uint32_t(lroundf(c.scale.y)) - c.scaled.misalignX : 0;
    return true;
}

// Draws one output frame: the upload processors run first, then every workload slot of the current
// frame goes through processPairs. drawOutputFrames calls it once for each frame it keeps, with
// other weights and often another target.
void WorkloadQueue::processWorkload(const ProcessArguments& arguments) {
    // When set, the function stands in for the whole frame, so neither the device checks nor the
    // locks below are reached.
    if (processFunction) {
        processFunction(*this, arguments);
        return;
    }
    SharedResources* shared = references.sharedResources;
    if (references.device == nullptr || references.shaderLibrary == nullptr || shared == nullptr ||
        references.workloadWorker == nullptr || arguments.current == nullptr || arguments.settings == nullptr) {
        return; // nothing to draw with
    }
    // The four objects are made together, so one test covers them all on later frames.
    if (framebufferRenderer == nullptr) {
        // Made with the first frame, on this thread.
        framebufferRenderer = std::make_unique<FramebufferRenderer>(references.device, references.shaderLibrary);
        rspProcessor = std::make_unique<RSPProcessor>(references.device);
        worldVertexProcessor = std::make_unique<WorldVertexProcessor>(references.device);
        timestampPool = references.device->createQueryPool(2);
    }
    // Held until the function returns, which includes the wait for the GPU in recordPairs, so the
    // present thread cannot work on framebuffers in the middle of a frame.
    std::lock_guard render(shared->renderMutex);
    RenderTargetManager& targets = *shared->renderTargetManager;
    const uint32_t sampleCount = targets.multisampling.sampleCount;
    rendererCpuTimer.start();
    // Must run before processPairs: it fills processorUploaders, which uploadTiles adds to the
    // list the recording waits for.
    runUploadProcessors(arguments);
    shared->framebufferManager->resetTracking();
    // Without multisampling the frame can be drawn straight into the interpolation target. With 2
    // samples or more it is drawn into the regular target and copied out in drawPair.
    const bool overrides = arguments.interpolationTarget != nullptr && sampleCount < 2;
    if (overrides) {
        targets.setOverride(arguments.displayedKey, arguments.interpolationTarget);
    }
    // Textures the cache lets go meanwhile live until the recordings ran.
    const TextureCacheLock textureLock(references.textureCache);
    for (uint32_t slot : arguments.current->workloads) {
        // A slot outside the ring is skipped.
        if (slot < workloads.size()) {
            shared->framebufferManager->ageTileCopies(workloads[slot].id);
            processPairs(arguments, workloads[slot], sampleCount);
        }
    }
    if (overrides) {
        // Taken back before the lock is released, so later users of the key get the regular target
        // again.
        targets.removeOverride(arguments.displayedKey);
    }
    framebufferRenderer->advanceFrame();
    rendererCpuTimer.end();
    rendererCpuTimer.log();
    rendererCpuTimer.reset();
}

// What the steps of processPairs share over one workload.
struct WorkloadQueue::PairPasses {
    const ProcessArguments& arguments;
    Workload& workload;
    uint32_t sampleCount = 1;
    uint32_t pairCount = 0;
    uint32_t callLimit = 0;
    PairPreparation context{};
    RSPOutputStreams outputs{};
    WorldOutputStreams worldOutputs{};
    // Null when the previous frame was not matched; the recording then gets no world pass.
    const WorldVertexProcessor* worldPass = nullptr;
};

void WorkloadQueue::processPairs(const ProcessArguments& a, Workload& w, uint32_t sampleCount) {
    pairTargets.worker = references.workloadWorker;
    pairTargets.library = references.shaderLibrary;
    pairTargets.framebufferManager = references.sharedResources->framebufferManager.get();
    // The address of the owning pointer, not of the target, because sizeTargets creates the target
    // the first time a pair has no depth image.
    pairTargets.sharedDepth = &interpolationDummyTarget;
    pairTargets.resized.clear();
    pairTargets.paired.clear();
    uploaderWaitList.clear();

    // The vertex pass of the workload's vertices, from the start of its outputs.
    w.drawBuffers.resetVertexOutputOffsets();
    PairPasses passes{a, w, sampleCount};
    passes.outputs = RSPOutputStreams::of(w.drawBuffers);
    if (rspProcessor != nullptr) {
        // The weights go to the vertex pass here, so the same workload can be processed again with
        // other weights for the next output frame.
        rspProcessor->updateBuffers({&w.drawData, &w.drawBuffers, passes.outputs, a.weightStart, a.weightEnd});
    }
    passes.worldOutputs = WorldOutputStreams::of(w.drawBuffers);
    passes.worldPass = updateWorldPass(a, w, passes.worldOutputs);

    const Workload::DebuggerView view = a.debuggerView != nullptr ? *a.debuggerView : Workload::DebuggerView{};
    passes.pairCount = pairLimit(view.pairLimit, std::min<uint32_t>(w.fbPairCount, w.fbPairs.size()));
    passes.callLimit = callLimit(view.drawCallLimit, w.drawCallCount);
    PairPreparation& c = passes.context;
    c.workload = &w;
    c.settings = a.settings;
    c.framebufferManager = references.sharedResources->framebufferManager.get();
    c.renderTargetManager = references.sharedResources->renderTargetManager.get();
    c.interpolationTarget = a.interpolationTarget;
    c.interpolatedFrameNumber = a.interpolatedFrameNumber;

    // The idle thread shares the worker whenever it finds the lock free: hold
    // it from the first pass's list to the last one's wait.
    std::unique_lock workerLock(workerMutex);
    // The order is fixed: targets get their final size first, then the instructions are built on
    // storages of those targets, the tiles are uploaded, and only then is the list recorded.
    sizePairTargets(passes);
    prepareInstructions(passes);
    buildInstructions(passes);
    uploadTiles(passes);
    recordPairs(passes);
    // recordPairs has waited for the GPU by now, so the worker can go back to the idle thread
    // before the timestamps are read.
    workerLock.unlock();
    logGpuTime();
}

// First pass: targets grown, the operations' targets and tile copies made.
void WorkloadQueue::sizePairTargets(PairPasses& passes) {
    RenderWorker* worker = references.workloadWorker;
    {
        // In a scope of its own, so this execution has ended before the storages of the resized
        // targets are removed.
        RenderWorkerExecution execution(worker);
        for (uint32_t p = 0; p < passes.pairCount; p++) {
            sizePair(passes, p);
        }
        // A later pair may have grown a colour target after its depth target was sized. Only once
        // every pair is seen are the colour sizes final, so the depth targets are brought to them
        // here.
        for (auto& [color, depth] : pairTargets.paired) {
            if (color != nullptr && depth != nullptr && depth->resize(worker, color->width, color->height)) {
                addResized(pairTargets.resized, depth);
            }
        }
    }
    for (RenderTarget* resized : pairTargets.resized) {
        // These storages were built on the old textures. buildInstructions asks the cache again
        // and gets ones for the new size.
        framebufferStorageCache->removeTarget(resized);
    }
}

void WorkloadQueue::sizePair(PairPasses& passes, uint32_t p) {
    PairPreparation& c = passes.context;
    if (!preparePair(c, p)) {
        return;
    }
    sizeTargets(pairTargets, c);
    const FramebufferPair& pair = passes.workload.fbPairs[p];
    RenderWorker* worker = references.workloadWorker;
    // Both lists are handled now, although the end operations take effect after the draws, because
    // the targets they grow must be in the resized list before any storage is built.
    c.framebufferManager->processOperations(worker, pair.startOperations, c.scale, *c.renderTargetManager,
                                            pairTargets.resized);
    c.framebufferManager->processOperations(worker, pair.endOperations, c.scale, *c.renderTargetManager,
                                            pairTargets.resized);
}

void WorkloadQueue::sizeTargets(PairTargets& targets, const PairPreparation& c) {
    RenderWorker* worker = targets.worker;
    if (c.colorFramebuffer != nullptr) {
        c.colorFramebuffer->changes.reset();
    }
    if (c.depthFramebuffer != nullptr) {
        c.depthFramebuffer->changes.reset();
    }
    if (c.colorTarget != nullptr && c.colorTarget->resize(worker, c.scaled.width, c.scaled.height)) {
        addResized(targets.resized, c.colorTarget);
        // The new texture holds none of the old rows, so refreshTarget has to load the image again
        // from the top.
        c.colorFramebuffer->loadedHeight = 0;
    }
    if (c.depthFramebuffer == nullptr) {
        std::unique_ptr<RenderTarget>& shared = *targets.sharedDepth;
        // Pairs without a depth image share one depth target. It is made on first use and
        // afterwards resized like the others.
        if (shared == nullptr) {
            const RenderTargetManager& manager = *c.renderTargetManager;
            shared = std::make_unique<RenderTarget>(0, RenderTarget::kDepth, manager.multisampling, manager.usesHDR);
            shared->setupDepth(worker, c.scaled.width, c.scaled.height);
            addResized(targets.resized, shared.get());
        } else if (shared->resize(worker, c.scaled.width, c.scaled.height)) {
            addResized(targets.resized, shared.get());
        }
        // The shared target is paired with each colour target that uses it, so the closing step in
        // sizePairTargets can match their sizes.
        targets.paired.emplace_back(c.colorTarget, shared.get());
    } else if (c.depthTarget != nullptr) {
        // The colour target may be null here, for a pair that only clears depth; the closing step
        // skips such entries.
        targets.paired.emplace_back(c.colorTarget, c.depthTarget);
        if (c.depthTarget->resize(worker, c.scaled.width, c.scaled.height)) {
            addResized(targets.resized, c.depthTarget);
            c.depthFramebuffer->loadedHeight = 0;
        }
    }
}

// The renderer's tables for the frame: texture cache, discards, framebuffers
// and vertex buffers.
void WorkloadQueue::prepareInstructions(PairPasses& passes) {
    Workload& w = passes.workload;
    FramebufferManager& framebuffers = *passes.context.framebufferManager;
    FramebufferRenderer& renderer = *framebufferRenderer;
    if (TextureCache* cache = references.textureCache) {
        // The renderer gets the mutex along with the tables, because the cache may change its
        // texture map from other threads.
        renderer.updateTextureCache(cache->tables(), cache->textureMapMutex());
    } else {
        // Without a cache every tile samples the renderer's dummy texture.
        static std::mutex noCacheMutex;
        // The call needs a mutex even when there is nothing to guard. This one is static, so a
        // reference to it stays valid after the function returns.
        renderer.updateTextureCache({}, noCacheMutex);
    }
    for (uint32_t p = 0; p < passes.pairCount; p++) {
        framebuffers.discard(w.fbPairs[p].discards);
    }
    // Changes and operations start afresh for the workload; drawPair takes its changes from this
    // pool while recording.
    framebuffers.changePool.reset();
    framebuffers.resetOperations();
    renderer.resetFramebuffers(references.workloadWorker, ubershadersVisible.load(), w.ditherNoiseStrength,
                               passes.context.renderTargetManager->multisampling);
    renderer.setVertexBuffers(FramebufferRenderer::vertexBuffersOf(w));
}

// Second pass: the instruction lists with every draw's pipeline.
void WorkloadQueue::buildInstructions(PairPasses& passes) {
    PairPreparation& c = passes.context;
    const FrameSettings& settings = *passes.arguments.settings;
    // The calls of the pairs handled so far, which spreads the debugger's limit over the workload.
    // Skipped pairs add nothing to it.
    uint32_t calls = 0;
    for (uint32_t p = 0; p < passes.pairCount; p++) {
        if (!preparePair(c, p)) {
            continue;
        }
        RenderTarget* depth = c.depthTarget != nullptr ? c.depthTarget : interpolationDummyTarget.get();
        FramebufferStorage& storage = framebufferStorageCache->get(c.storageKey, c.colorTarget, depth);
        RenderTarget* main = c.colorTarget != nullptr ? c.colorTarget : c.depthTarget;
        FramebufferRenderer::PairParams params;
        params.worker = references.workloadWorker;
        params.storage = &storage;
        params.workload = &passes.workload;
        params.pairIndex = p;
        params.nativeWidth = c.width;
        params.nativeHeight = c.height;
        params.targetWidth = c.scaled.width;
        // The target's real height, which can exceed the pair's scaled height when another pair or
        // an operation made it taller.
        params.targetHeight = main != nullptr ? main->height : c.scaled.height;
        params.rasterShaderCache = references.rasterShaderCache;
        params.ubershadersOnly = ubershadersOnly.load();
        params.resolutionScale = c.scale;
        params.sourceAspect = settings.nativeAspectRatio;
        params.targetAspect = settings.targetAspectRatio;
        params.originWeight = settings.extendedAspectFactor;
        params.misalignment = float(c.scaled.misalignX);
        params.ditherNoisePost = settings.postBlendNoise;
        params.ditherNoiseVariant = settings.postBlendNoiseNegative ? 1 : 0;
        const uint32_t pairCalls = passes.workload.fbPairs[p].drawCallCount;
        // With a limit of 10 and pairs of 6, 7 and 3 calls, the pairs get 6, 4 and 0. The
        // comparison comes first because the unsigned subtraction would wrap once the limit is
        // used up.
        params.drawCallLimit = passes.callLimit > calls ? std::min(pairCalls, passes.callLimit - calls) : 0;
        framebufferRenderer->buildPairInstructions(params);
        calls += pairCalls;
    }
}

// The tiles' textures, uploaded on the sixth uploader.
void WorkloadQueue::uploadTiles(PairPasses& passes) {
    Workload& w = passes.workload;
    BufferUploader* tileUploader = references.bufferUploaders[2];
    DrawData& data = w.drawData;
    if (!data.callTiles.empty() && tileUploader != nullptr) {
        // One GPU tile for each call tile, default-filled when new; resolveTileTextures writes the
        // textures in before the upload is submitted.
        data.gpuTiles.resize(data.callTiles.size(), GPUTile{});
        TextureCache* cache = references.textureCache;
        const TextureUseFunction use = [cache](uint64_t hash, uint64_t workloadId) {
            // Without a cache each lookup gives an empty use, so tiles are still resolved and the
            // upload keeps its full length.
            return cache != nullptr ? cache->tileUse(hash, workloadId) : TextureUse{};
        };
        framebufferRenderer->resolveTileTextures(data.callTiles, uint32_t(data.callTiles.size()), data.gpuTiles,
                                                 *passes.context.framebufferManager, use, w.id);
        BufferUploader::Upload upload;
        // A raw pointer into gpuTiles, so the vector must keep its storage while the uploader
        // reads from it.
        upload.source = data.gpuTiles.data();
        upload.last = data.gpuTiles.size();
        upload.stride = sizeof(GPUTile);
        upload.bufferFlags = strata::RenderBufferFlags::STORAGE;
        upload.buffers = &w.drawBuffers.holder(Holder::GpuTiles);
        tileUploader->submit(references.workloadWorker, {upload});
    }
    // On the list even when there were no tiles to submit.
    if (tileUploader != nullptr) {
        uploaderWaitList.push_back(tileUploader);
    }
    // The matching step uploads through uploader 1, so it is waited for only when the match says
    // it did.
    if (passes.arguments.match.matchingUploaded && references.bufferUploaders[1] != nullptr) {
        uploaderWaitList.push_back(references.bufferUploaders[1]);
    }
    uploaderWaitList.insert(uploaderWaitList.end(), processorUploaders.begin(), processorUploaders.end());
}

// The one list of the frame between two timestamps: uploads, the vertex
// pass and every pair, submitted and waited for.
void WorkloadQueue::recordPairs(PairPasses& passes) {
    Workload& w = passes.workload;
    RenderWorker* worker = references.workloadWorker;
    FramebufferRenderer& renderer = *framebufferRenderer;
    strata::RenderCommandList& list = *worker->commandList;
    list.begin();
    // Queries have to be reset before they are written again, and the reset goes into the list
    // ahead of the first timestamp.
    if (timestampPool != nullptr) {
        list.resetQueryPool(timestampPool.get(), 0, 2);
        list.writeTimestamp(timestampPool.get(), 0);
    }
    FramebufferRenderer::DrawBufferViews views;
    views.rdpParams = target(w.drawBuffers.holder(Holder::RdpParams));
    views.rdpTiles = target(w.drawBuffers.holder(Holder::RdpTiles));
    views.gpuTiles = target(w.drawBuffers.holder(Holder::GpuTiles));
    views.renderParams = target(w.drawBuffers.holder(Holder::RenderParams));
    renderer.submitUploads(worker, views);
    // The copies of every uploader, the processors' included, come before
    // the vertex pass that reads them.
    renderer.updateBuffers(worker, uploaderWaitList, rspProcessor.get(), &passes.outputs, passes.worldPass,
                           &passes.worldOutputs);

    // Third pass: operations, targets brought up to date, the draws.
    for (uint32_t p = 0; p < passes.pairCount; p++) {
        // Pairs are recorded in workload order, because a later pair may read or copy what an
        // earlier one drew.
        drawPair(passes, p);
    }

    if (timestampPool != nullptr) {
        list.writeTimestamp(timestampPool.get(), 1);
    }
    list.end();
    // The list copies from buffers the uploader threads are still filling, so they must be done
    // before it is submitted.
    renderer.waitForUploaders();
    worker->execute();
    // Three things depend on this wait: reading the timestamps, using the command list again in
    // compareVertices, and handing the worker to the idle thread.
    worker->wait();
    compareVertices(worker, w);
}

void WorkloadQueue::drawPair(PairPasses& passes, uint32_t p) {
    PairPreparation& c = passes.context;
    Workload& w = passes.workload;
    RenderWorker* worker = references.workloadWorker;
    FramebufferManager& framebuffers = *c.framebufferManager;
    const ShaderLibrary* library = references.shaderLibrary;
    // The context still holds the last pair of the pass before, so it is filled again for this
    // one.
    const bool draws = preparePair(c, p);
    FramebufferPair& pair = w.fbPairs[p];
    // Start operations are recorded before the check below, so a pair that draws nothing still has
    // them carried out.
    framebuffers.processWorkloadOperations(worker, framebuffers.changePool, w.ramSnapshot, library,
                                           references.textureCache, pair.startOperations, *c.renderTargetManager, p,
                                           w.id);
    if (!draws) {
        return;
    }
    // Colour before depth, each with the other as a possible source, for memory that is used as
    // both kinds of image.
    refreshTarget(pairTargets, w, p, c.colorFramebuffer, c.colorTarget, c.depthTarget, Framebuffer::kWriteColor,
                  c.colorSync);
    refreshTarget(pairTargets, w, p, c.depthFramebuffer, c.depthTarget, c.colorTarget, Framebuffer::kWriteDepth,
                  c.depthSync);
    framebufferRenderer->recordFramebufferPair(worker, p);
    // Leaves the colour target readable, which the copy to the interpolation target below needs.
    finishPairTargets(pairTargets, c);
    const ProcessArguments& a = passes.arguments;
    // With multisampling the displayed image is copied out right after its own draws, before the
    // end operations or a later pair can change it.
    if (int32_t(p) == a.displayedPairIndex && passes.sampleCount >= 2 && a.interpolationTarget != nullptr &&
        c.colorTarget != nullptr) {
        a.interpolationTarget->resize(worker, c.colorTarget->width, c.colorTarget->height);
        a.interpolationTarget->copyTextureFromTarget(worker, c.colorTarget, library);
    }
    // Recorded before the end operations, so the framebuffers already show this pair as their last
    // writer when those run.
    markPairWritten(c, pair);
    framebuffers.processWorkloadOperations(worker, framebuffers.changePool, w.ramSnapshot, library,
                                           references.textureCache, pair.endOperations, *c.renderTargetManager, p,
                                           w.id);
}

// The pair's targets, drawn, are left readable and marked changed; they are
// no longer new, so a later pair of the frame does not clear them again.
void WorkloadQueue::finishPairTargets(PairTargets& targets, const PairPreparation& c) {
    RenderWorker* worker = targets.worker;
    // Without this, refreshTarget would find the target in the list at the next pair that uses it
    // and clear away what was just drawn.
    std::erase_if(targets.resized, [&](const RenderTarget* t) { return t == c.colorTarget || t == c.depthTarget; });
    strata::RenderTextureBarrier barriers[2];
    uint32_t barrierCount = 0;
    for (RenderTarget* t : {c.colorTarget, c.depthTarget}) {
        // Either target may be missing, so the barriers are packed from the front and counted; the
        // call below passes only the filled ones.
        if (t != nullptr && t->texture != nullptr) {
            barriers[barrierCount++] = {t->texture.get(), strata::RenderTextureLayout::SHADER_READ};
            t->markDirty();
        }
    }
    if (barrierCount != 0) {
        worker->commandList->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, barrierCount);
    }
}

// Brings a pair's target up to date before it draws: cleared and read from
// RDRAM when new or synced, else copied from the other kind when that was
// written last, then the rows not yet loaded.
void WorkloadQueue::refreshTarget(PairTargets& targets, Workload& w, uint32_t p, Framebuffer* fb, RenderTarget* t,
                                  RenderTarget* other, uint32_t kind, bool sync, const uint8_t* rdram) {
    if (fb == nullptr || t == nullptr) {
        return;
    }
    RenderWorker* worker = targets.worker;
    FramebufferManager& framebuffers = *targets.framebufferManager;
    const ShaderLibrary* library = targets.library;
    // In the resized list means the texture was created during this workload and no pair has drawn
    // into it yet.
    const bool fresh = std::find(targets.resized.begin(), targets.resized.end(), t) != targets.resized.end();
    if (fresh || sync) {
        // A new texture holds nothing, and a framebuffer that
        // changed its size or was drawn over by another image no
        // longer holds what the target shows: start from the
        // clear value and RDRAM.
        fb->resetChangeCounters();
        kind == Framebuffer::kWriteColor ? t->clearColorTarget(worker) : t->clearDepthTarget(worker);
        // Setting this to 0 makes the load step below fetch the whole image, not just rows added
        // since.
        fb->loadedHeight = 0;
    } else if (fb->isLastWriteDifferent(kind) && other != nullptr && !other->isEmpty()) {
        const PixelRect r = {fb->drawnRect.leftPixels(false), fb->drawnRect.topPixels(false),
                             fb->drawnRect.rightPixels(true), fb->drawnRect.bottomPixels(true)};
        if (!r.isEmpty()) {
            // A rectangle that starts left of or above the image is cut at 0 and its size with it:
            // left at -4 and right at 100 copies 100 columns from column 0.
            t->copyFromTarget(worker, other, uint32_t(std::max(0, r.left)), uint32_t(std::max(0, r.top)),
                              uint32_t(r.right - std::max(0, r.left)), uint32_t(r.bottom - std::max(0, r.top)),
                              library);
        }
        fb->resetChangeCounters();
    }
    // Only the missing rows are loaded. If 200 rows are loaded and the height has grown to 240,
    // the 40 rows from row 200 on are fetched and the drawn ones above stay untouched.
    if (fb->loadedHeight < fb->height) {
        const uint32_t changeKind =
            kind == Framebuffer::kWriteColor ? Framebuffer::kChangeColor : Framebuffer::kChangeDepth;
        const uint32_t fmt = kind == Framebuffer::kWriteColor ? w.fbPairs[p].colorFormat : 0;
        const uint32_t rows = fb->height - fb->loadedHeight;
        const uint32_t rowBytes = fb->imageRowBytes(fb->width);
        // Without an RDRAM pointer, which is how drawPair calls this, the upload works from the
        // regions the snapshot already holds.
        if (rdram != nullptr && rowBytes != 0) {
            const uint64_t start = fb->addressStart + uint64_t(fb->loadedHeight) * rowBytes;
            // Cut at the end of the RDRAM window, so an image that reaches past it is read only up
            // to there, and one that starts beyond it adds no region.
            const uint64_t end = std::min<uint64_t>(start + uint64_t(rows) * rowBytes, xlate::kRdramWindowSize);
            if (start < end) {
                w.ramSnapshot.addRegion(p, uint32_t(start), rdram + start, uint32_t(end - start));
            }
        }
        // A null result means there is nothing to copy. The rows count as loaded either way, so
        // the next pair does not ask for them again.
        if (const FramebufferChange* change = fb->uploadRAMChanges(
                worker, w.ramSnapshot, framebuffers.changePool, changeKind, fmt, p, fb->loadedHeight, rows, library)) {
            t->copyFromChanges(worker, *change, fb->width, rows, fb->loadedHeight, library);
        }
        fb->loadedHeight = fb->height;
    }
}

// The pair's framebuffers record the write: its time, kind, format and the
// drawn rectangle at the working scale.
void WorkloadQueue::markPairWritten(PairPreparation& c, const FramebufferPair& pair) {
    // One timestamp for both framebuffers, as the pair wrote them in the same step; two values
    // would make one look newer than the other.
    const uint64_t timestamp = c.framebufferManager->nextWriteTimestamp();
    const FixedPointRect drawn = pair.drawColorRect.scaled(c.scale.x, c.scale.y);
    if (c.colorFramebuffer != nullptr) {
        c.colorFramebuffer->lastWriteTimestamp = timestamp;
        // refreshTarget compares this kind with the one it is about to draw and copies from the
        // other target when they differ.
        c.colorFramebuffer->lastWriteKind = Framebuffer::kWriteColor;
        c.colorFramebuffer->lastWriteFormat = pair.colorFormat;
        // Merged, not replaced, so the rectangle covers the draws of several pairs and a later
        // copy between colour and depth takes them all in.
        c.colorFramebuffer->drawnRect.merge(drawn);
    }
    if (c.depthFramebuffer != nullptr) {
        c.depthFramebuffer->lastWriteTimestamp = timestamp;
        c.depthFramebuffer->lastWriteKind = Framebuffer::kWriteDepth;
        c.depthFramebuffer->lastWriteFormat = 5;
        c.depthFramebuffer->drawnRect.merge(drawn);
    }
}

void WorkloadQueue::logGpuTime() {
    if (timestampPool == nullptr) {
        return;
    }
    // Fetches the two values that the finished list wrote, so it may only run after recordPairs
    // has waited for the GPU.
    timestampPool->queryResults();
    const uint64_t* results = timestampPool->getResults();
    // An end before the start would wrap in the unsigned subtraction and log a huge time, so such
    // a pair is skipped.
    if (results != nullptr && timestampPool->getCount() >= 2 && results[1] >= results[0]) {
        // The difference is divided by a million for the log: 4500000 is logged as 4.5.
        rendererGpuTimer.logValue(double(results[1] - results[0]) / 1000000.0);
    }
}

} // namespace Glint
