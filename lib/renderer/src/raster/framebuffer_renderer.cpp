/*
 * Turns the draw calls of a workload's framebuffer pairs into a flat list of instructions, then
 * records them on the worker's command list. A frame starts with resetFramebuffers and
 * updateTextureCache; buildPairInstructions then appends one instruction and one render index per
 * call, and resolveTileTextures hands out texture slots. submitUploads needs the results of both
 * and the buffers from setVertexBuffers, since it uploads the render indices and writes the
 * descriptor sets. updateBuffers records the copies and compute work that the draws read, and
 * recordFramebufferPair replays one pair's instructions. Pair records live across frames and are
 * refilled in build order.
 */
#include "raster/framebuffer_renderer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "interpolation/world_vertex_processor.h"
#include "presets/color_conversions.h"
#include "raster/raster_shader.h"
#include "raster/raster_shader_cache.h"
#include "shaders/shader_library.h"
#include "workers/render_worker.h"
#include "xlate/trace_counter.h"

namespace Glint {

using strata::RenderBarrierStages;
using strata::RenderTextureLayout;

namespace {

// Process-wide: both renderers feed the same traces.
std::atomic<uint32_t> drawCallCounter{0};
// Counts a compiled shader without a pipeline even when the ubershader then stands in for it, and
// also a fallback that found no ubershader pipeline.
std::atomic<uint32_t> nullPipelineCounter{0};
// Counts calls that got no raster shader of their own, including those where ubershadersOnly or an
// absent cache ruled one out.
std::atomic<uint32_t> uberFallbackCounter{0};
std::atomic<uint32_t> substitutedCounter{0};

strata::RenderBuffer* holderTarget(const BufferPair& pair) {
    return pair.targetBuffer.get();
}
// Counts empty scissors only: a draw dropped for want of a pipeline or a colour target is neither
// in this count nor in executedCounter.
std::atomic<uint32_t> skippedCounter{0};
std::atomic<uint32_t> executedCounter{0};
std::atomic<uint32_t> drawCounter{0};
std::atomic<uint32_t> viewportCounter{0};
xlate::TraceOnce arrayFullSaid;

// The stages for resources that both the raster shaders and the compute passes may read.
constexpr RenderBarrierStages kGraphicsCompute = RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE;

// A fill rectangle of one value becomes a clear: a depth fill, a 32-bit
// colour fill, or a 16-bit one whose two halves (the even and the odd pixel)
// agree. Fill triangles and 16-bit fills of two colours are drawn: the raster
// pipelines write the fill word per pixel.
bool fillBecomesClear(uint32_t projectionType, bool hasColor, uint32_t colorSiz, uint32_t fillColor) {
    if (projectionType != Projection::Rectangle) {
        return false;
    }
    // With colour, 0xF801F801 has equal halves and becomes a clear, while 0xF8010001 alternates
    // two colours and is drawn. Without colour the pair is a depth fill, whatever the halves hold.
    return !hasColor || colorSiz == 3 || (fillColor >> 16) == (fillColor & 0xFFFF);
}

// The barriers of one pair, kept by the recording thread.
thread_local std::vector<strata::RenderTextureBarrier> pairBarriers;

// The texture that is drawn into, as opposed to getResolvedTexture, which the descriptor sets and
// barriers for sampled colour use.
strata::RenderTexture* mainTexture(RenderTarget* target) {
    return target != nullptr ? target->texture.get() : nullptr;
}

void textureBarrier(strata::RenderCommandList& list, RenderBarrierStages stages, strata::RenderTexture* texture,
                    RenderTextureLayout layout) {
    // A null texture records nothing, so toDepthRead and toDepthWrite also work for a pair without
    // a depth target.
    if (texture != nullptr) {
        const strata::RenderTextureBarrier barrier{texture, layout};
        list.barriers(stages, nullptr, 0, &barrier, 1);
    }
}

strata::RenderRect toRenderRect(const PixelRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// A scissor the device takes: an edge moved by an origin and the target's
// misalignment can lie a few pixels outside the target, which a scissor
// may not.
PixelRect insideTarget(const PixelRect& scissor, uint32_t targetWidth, uint32_t targetHeight) {
    // On a 640x480 target the scissor (-3,0)-(643,480) becomes (0,0)-(640,480). One wholly outside
    // comes out empty, which makes drawRecorded drop the draw.
    return scissor.intersection({0, 0, int32_t(targetWidth), int32_t(targetHeight)});
}

} // namespace

FramebufferRenderer::Counters FramebufferRenderer::counters() {
    // The order must match the fields of Counters. Each value is loaded on its own, so the set is
    // not one snapshot while another thread is recording.
    return {drawCallCounter.load(), nullPipelineCounter.load(), uberFallbackCounter.load(), substitutedCounter.load(),
            skippedCounter.load(),  executedCounter.load(),     drawCounter.load(),         viewportCounter.load()};
}

uint32_t FramebufferRenderer::textureArrayCapacity(uint32_t count) {
    // Half as much again, rounded up: 100 textures give 303 / 2 = 151 slots and 0 gives 1. Below
    // the cap the result is at least count + 1, which is what updateRasterDescriptorSets asks for.
    // The 64-bit product keeps a large count from wrapping before the cap applies.
    const uint64_t grown = (3 * uint64_t(count) + 3) / 2;
    return uint32_t(std::min<uint64_t>(grown, TextureArrayDescriptorSet::kMaxTextures));
}

// Both pointers are dereferenced here and kept for later calls, so neither may be null and both
// must outlive the renderer.
FramebufferRenderer::FramebufferRenderer(strata::RenderDevice* device, const ShaderLibrary* shaderLibrary)
    : device(device), shaderLibrary(shaderLibrary) {
    uploader = std::make_unique<BufferUploader>(device);
    rasterDescriptorSet = std::make_unique<RasterDescriptorSet>(
        shaderLibrary->linearSamplers, shaderLibrary->nearestSamplers, device->getCapabilities().raytracing, device);
    // One slot each for positions, texture coordinates and colours, in the order in which
    // setVertexBuffers fills the views.
    for (uint32_t i = 0; i < 3; i++) {
        vertexInputSlots[i] = kRasterInputSlots[i];
    }
}

// Releases the descriptor sets and the pairs' buffers, so command lists that use them must have
// finished on the GPU by now.
FramebufferRenderer::~FramebufferRenderer() {
    resetDummyTargets();
    vertexTestZDescriptorSet.reset();
    textureDescriptorSet.reset();
    rasterDescriptorSet.reset();
    pairRecords.clear();
    uploader->stop();
    uploader.reset();
}

// The views go before the textures they were made from. The next resetFramebuffers makes new
// dummies, which is how a changed sample count reaches them.
void FramebufferRenderer::resetDummyTargets() {
    dummyColorView.reset();
    dummyDepthView.reset();
    dummyColorTexture.reset();
    dummyDepthTexture.reset();
}

// Takes the cache's tables over under its mutex, so that the later steps of the frame can use the
// members without holding it. The textures behind the entries must stay alive until the frame has
// been drawn.
void FramebufferRenderer::updateTextureCache(const TextureCacheTables& tables, std::mutex& cacheMutex) {
    std::lock_guard lock(cacheMutex);
    textureVersions = tables.versions;
    cacheTextures = tables.textures;
    freeTextureIndices = tables.freeIndices;
    // The count starts again at the size of the cache, which gives back the slots that
    // resolveTileTextures appended for the previous frame's tile copies.
    textureCount = uint32_t(cacheTextures.size());
    textureSetVersion = tables.setVersion;
    useReplacements = tables.useReplacements;
    // Bindings and barriers of tile copies hold for one frame; resolveTileTextures fills both
    // lists again.
    tileCopyBindings.clear();
    tileCopyBarriers.clear();
}

void FramebufferRenderer::resetFramebuffers(RenderWorker*, bool viewUbershaders, float ditherNoiseStrength,
                                            const Multisampling& newMultisampling) {
    instructions.clear();
    renderIndices.clear();
    frameParams.viewUbershaders = viewUbershaders ? 1 : 0;
    frameParams.ditherNoiseStrength = ditherNoiseStrength;
    // Only the count returns to zero. The records stay in pairRecords, so their buffers and
    // descriptor sets are reused by the pairs built next.
    pairCount = 0;
    multisampling = newMultisampling;
    // Makes a small 4x4 texture that fills a descriptor where a pair has no target to show. If the
    // texture cannot be created the view stays null, and updateBuffers skips its barrier.
    const auto makeDummy = [&](strata::RenderFormat format, strata::RenderTextureFlags flags, const char* name,
                               std::unique_ptr<strata::RenderTexture>& texture,
                               std::unique_ptr<strata::RenderTextureView>& view, bool& ready) {
        strata::RenderTextureDesc desc;
        desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
        desc.width = 4;
        desc.height = 4;
        desc.format = format;
        desc.flags = flags;
        desc.committed = true;
        desc.multisampling.sampleCount = multisampling.sampleCount;
        texture = device->createTexture(desc);
        if (texture != nullptr) {
            texture->setName(name);
            strata::RenderTextureViewDesc viewDesc;
            viewDesc.format = format;
            viewDesc.dimension = strata::RenderTextureViewDimension::TEXTURE_2D;
            view = texture->createTextureView(viewDesc);
        }
        // A new texture has no usable layout yet; clearing the flag makes the next updateBuffers
        // record its first transition.
        ready = false;
    };
    // Dummies are made only when missing, so a different sample count has no effect on existing
    // ones until resetDummyTargets has been called.
    if (dummyColorTexture == nullptr) {
        makeDummy(colorBufferFormat(shaderLibrary->usesHDR), strata::RenderTextureFlags::RENDER_TARGET,
                  "Framebuffer Renderer Color Dummy", dummyColorTexture, dummyColorView, dummyColorReady);
    }
    if (dummyDepthTexture == nullptr) {
        makeDummy(depthBufferFormat(), strata::RenderTextureFlags::DEPTH_TARGET, "Framebuffer Renderer Depth Dummy",
                  dummyDepthTexture, dummyDepthView, dummyDepthReady);
    }
}

// Keeps the raw buffer pointers and the views built on them, so the buffers must outlive the
// recording. It has to run before submitUploads, which binds some of them for the vertex test.
void FramebufferRenderer::setVertexBuffers(const VertexBuffers& buffers) {
    vertexBuffers = buffers;
    const uint32_t n = buffers.triangleVertexCount;
    const uint32_t m = buffers.rectVertexCount;
    // Positions and colours take 16 bytes per vertex and texture coordinates 8: 100 vertices give
    // views of 1600, 800 and 1600 bytes. vertexBuffersOf caps the counts so that these products
    // fit 32 bits.
    triangleVertexViews[0] = {{buffers.trianglePositions, 0}, n * 16};
    triangleVertexViews[1] = {{buffers.triangleTexcoords, 0}, n * 8};
    triangleVertexViews[2] = {{buffers.triangleColors, 0}, n * 16};
    rectVertexViews[0] = {{buffers.rectPositions, 0}, m * 16};
    rectVertexViews[1] = {{buffers.rectTexcoords, 0}, m * 8};
    rectVertexViews[2] = {{buffers.rectColors, 0}, m * 16};
    // View 0 holds the ordinary indices and view 1 the vertex test's output; bindDrawState picks
    // between them by that number. The mask rounds the size down to whole 32-bit indices, so 14
    // bytes become 12.
    indexViews[0] = {{buffers.indexBuffer, 0}, buffers.indexBufferBytes & ~3u, strata::RenderFormat::R32_UINT};
    indexViews[1] = {{buffers.testedIndexBuffer, 0}, buffers.testedIndexBytes, strata::RenderFormat::R32_UINT};
}

// Looks for the call's own raster shader first and falls back to the ubershader with the same
// depth and coverage switches. The result may be null, in which case drawRecorded leaves the draw
// out.
const strata::RenderPipeline* FramebufferRenderer::choosePipeline(const PairParams& p, const DrawCall& call) {
    const ShaderDescription description{call.ccL, call.ccH, call.omL, call.omH, call.renderParams.flags};
    const RasterPipelineDesc switches = RasterShader::pipelineSwitches(description);
    const bool depthWrite = switches.depthWrite;
    const bool depthTest = switches.depthTest;
    const bool coverageAdd = switches.coverageAdd;
    RasterShaderUber* uber = p.rasterShaderCache != nullptr ? p.rasterShaderCache->getUber() : nullptr;
    const strata::RenderPipeline* pipeline = nullptr;
    bool compiled = false;
    if (!p.ubershadersOnly && p.rasterShaderCache != nullptr) {
        if (RasterShader* shader = p.rasterShaderCache->getRasterShader(description); shader != nullptr) {
            // The shader object can exist while its pipeline is null, so finding the shader and
            // having something to draw with are told apart.
            compiled = true;
            pipeline = shader->pipeline.get();
        }
    }
    if (compiled) {
        if (pipeline == nullptr) {
            nullPipelineCounter++;
            // A draw cannot be recorded without a pipeline: the ubershader's
            // for the same switches stands in.
            if (uber != nullptr) {
                pipeline = uber->getPipeline(depthTest, depthWrite, coverageAdd);
                substitutedCounter++;
            }
        }
    } else {
        uberFallbackCounter++;
        pipeline = uber != nullptr ? uber->getPipeline(depthTest, depthWrite, coverageAdd) : nullptr;
        if (pipeline == nullptr) {
            nullPipelineCounter++;
        }
    }
    // Counts pipeline choices, not recorded draws: clears and vertex tests do not come through
    // here. The trace appears at calls 1, 501, 1001 and so on.
    const uint32_t number = ++drawCallCounter;
    if (number % 500 == 1) {
        std::fprintf(stderr, "[brx][drawcall#%d] nullPipelines=%d uberFallbacks=%d\n", int(number),
                     int(nullPipelineCounter.load()), int(uberFallbackCounter.load()));
    }
    return pipeline;
}

// What building one pair's instructions shares between its draws.
struct FramebufferRenderer::PairBuild {
    const PairParams& p;
    const FramebufferPair& pair;
    const DrawData& data;
    PairGeometry g;
    bool hasColor = false;
    int32_t misalignment = 0;
    // The next free position in the tested index buffer. It runs on from one vertex-test region to
    // the next within a pair, so that their outputs do not overlap.
    uint32_t destinationIndex = 0;
    int32_t activeTest = -1; // instruction index of the open vertex-test-Z region

    // Whether a rectangle covers the pair's scissor from side to side.
    bool spansBounds(const FixedPointRect& r) const {
        // The edges may coincide: with a scissor from 0 to 1280, a rectangle from 0 to 1280 spans
        // it, while one that starts at 4 does not.
        return !(r.left > pair.scissorRect.left || r.right < pair.scissorRect.right);
    }
};

// Grows the pool up to record n and leaves it that size for later frames. The records sit behind
// unique pointers, so a reference to one stays valid when the vector reallocates.
FramebufferRenderer::PairRecord& FramebufferRenderer::pairRecordFor(uint32_t n) {
    while (pairRecords.size() <= n) {
        auto record = std::make_unique<PairRecord>();
        strata::RenderBufferDesc desc;
        desc.size = 256;
        desc.heapType = strata::RenderHeapType::UPLOAD;
        desc.flags = strata::RenderBufferFlags::CONSTANT;
        record->paramsBuffer = device->createBuffer(desc);
        record->depthReadSet = std::make_unique<FramebufferDescriptorSet>(device);
        record->depthWriteSet = std::make_unique<FramebufferDescriptorSet>(device);
        record->viewport.maxDepth = 1.0f;
        pairRecords.push_back(std::move(record));
    }
    return *pairRecords[n];
}

// The pair's parameters and its two descriptor sets, the colour target (or
// the dummy) and, for reading, its depth; true when it has a colour target.
bool FramebufferRenderer::bindPairDescriptors(PairRecord& record, const PairParams& p) {
    const ResolutionScale& S = p.resolutionScale;
    // The buffer is written in place and reused each time this record is, so the GPU must be done
    // with the record's previous draws.
    if (record.paramsBuffer != nullptr) {
        if (void* mapped = record.paramsBuffer->map(); mapped != nullptr) {
            const FramebufferParams params{
                {S.x != 0.0f ? float(p.targetWidth) / S.x : 0.0f, S.y != 0.0f ? float(p.targetHeight) / S.y : 0.0f},
                {S.x, S.y},
                p.misalignment};
            std::memcpy(mapped, &params, sizeof(params));
            record.paramsBuffer->unmap();
        }
    }
    RenderTarget* colorTarget = p.storage != nullptr ? p.storage->colorTarget : nullptr;
    RenderTarget* depthTarget = p.storage != nullptr ? p.storage->depthTarget : nullptr;
    // An empty colour target counts as none, so the pair is then built as a depth pair with the
    // dummy bound in its place.
    const bool hasColor = colorTarget != nullptr && !colorTarget->isEmpty();
    const strata::RenderTexture* colorTexture = hasColor ? colorTarget->getResolvedTexture() : dummyColorTexture.get();
    const strata::RenderTextureView* colorView =
        hasColor ? colorTarget->getResolvedTextureView() : dummyColorView.get();
    // The sets differ only in the depth they show. recordFramebufferPair switches between them as
    // the depth target changes between readable and writable.
    for (FramebufferDescriptorSet* set : {record.depthReadSet.get(), record.depthWriteSet.get()}) {
        if (set->descriptorSet == nullptr) {
            continue;
        }
        const bool read = set == record.depthReadSet.get();
        set->descriptorSet->setBuffer(set->FbParams, record.paramsBuffer.get(), sizeof(FramebufferParams));
        set->descriptorSet->setTexture(set->gFramebufferColor, colorTexture, RenderTextureLayout::SHADER_READ,
                                       colorView);
        if (read) {
            set->descriptorSet->setTexture(set->gBackgroundDepth, mainTexture(depthTarget),
                                           RenderTextureLayout::DEPTH_READ,
                                           depthTarget != nullptr ? depthTarget->textureView.get() : nullptr);
        } else {
            // While the depth target is being written it cannot be sampled as well, so the writing
            // set shows the dummy depth.
            set->descriptorSet->setTexture(set->gBackgroundDepth, dummyDepthTexture.get(),
                                           RenderTextureLayout::DEPTH_READ, dummyDepthView.get());
        }
    }
    return hasColor;
}

void FramebufferRenderer::buildPairInstructions(const PairParams& p) {
    // The record is taken before the checks below. A pair that fails them keeps a record with
    // empty lists, so recording it binds its targets but draws nothing.
    const uint32_t n = pairCount++;
    PairRecord& record = pairRecordFor(n);
    record.pairIndex = p.pairIndex;
    const bool hasColor = bindPairDescriptors(record, p);
    RasterShaderUber* uber = p.rasterShaderCache != nullptr ? p.rasterShaderCache->getUber() : nullptr;
    // The layout and post passes belong to the renderer, not to the pair, so the last pair built
    // decides them for the whole recording. Without an ubershader they are null.
    rasterPipelineLayout = uber != nullptr ? uber->pipelineLayout.get() : nullptr;
    postPipelines[0] = uber != nullptr ? uber->postBlendAdd.get() : nullptr;
    postPipelines[1] = uber != nullptr ? uber->postBlendSubtract.get() : nullptr;
    postPipelines[2] = uber != nullptr ? uber->postBlendSubtractFull.get() : nullptr;
    // The record may come from an earlier frame; its old lists would point at instructions that no
    // longer exist.
    record.instructionLists.clear();
    record.groups.clear();
    record.storage = p.storage;

    // Both the stated pair count and the real size of the vector are checked, as the count may
    // differ from what the vector holds.
    if (p.workload == nullptr || p.pairIndex >= p.workload->fbPairCount || p.pairIndex >= p.workload->fbPairs.size()) {
        return;
    }
    const Workload& w = *p.workload;
    const FramebufferPair& pair = w.fbPairs[p.pairIndex];
    PairBuild b{p, pair, w.drawData,
                pairGeometry(pair.scissorRect, p.nativeWidth, p.nativeHeight, p.targetHeight, p.resolutionScale,
                             p.sourceAspect, p.targetAspect)};
    b.hasColor = hasColor;
    b.misalignment = int32_t(p.misalignment);
    record.viewport = {0.0f, 0.0f, b.g.viewportWidth, b.g.viewportHeight, 0.0f, 1.0f};

    std::vector<uint32_t> list;
    // Each call visited counts towards the limit, clears and region ends included. Projections
    // with a null rectangle are skipped without being counted.
    uint32_t processed = 0;
    const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
    for (uint32_t pi = 0; pi < projectionCount && processed < p.drawCallLimit; pi++) {
        const Projection& projection = pair.projections[pi];
        if (projection.rect.isNull()) {
            continue;
        }
        const ProjectionScreen screen = screenOf(b, projection);
        const uint32_t callCount = std::min<uint32_t>(projection.drawCallCount, uint32_t(projection.drawCalls.size()));
        for (uint32_t ci = 0; ci < callCount && processed < p.drawCallLimit; ci++, processed++) {
            const DrawCall& call = projection.drawCalls[ci];
            // One render index and one instruction are appended for each call, even one that draws
            // nothing. The two lists must stay in step, because recordDraw pushes the
            // instruction's index to the shaders that read the render indices.
            renderIndices.push_back(
                {call.callIndex, call.faceIndicesStart, call.tileIndex, call.tileCount, call.highlightColor});
            const Instruction ins = callInstruction(b, projection, screen, call);
            list.push_back(uint32_t(instructions.size()));
            instructions.push_back(ins);
        }
    }
    // The calls of a pair form a single list and a single group; a pair without calls gets
    // neither.
    if (!list.empty()) {
        record.instructionLists.push_back(std::move(list));
        record.groups.push_back(uint32_t(record.instructionLists.size() - 1));
    }
}

// Where a projection's draws land on the target; without a view projection
// the whole target at the pair's base placement.
ProjectionScreen FramebufferRenderer::screenOf(const PairBuild& b, const Projection& projection) {
    ProjectionScreen screen;
    screen.offsetX = b.g.pixelOffset[0];
    // The widest possible rectangle, so that intersecting a scissor with it changes nothing when
    // no viewport applies.
    screen.viewportRect = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    if (!projection.usesViewProjection()) {
        return screen;
    }
    ProjectionInputs in;
    // One index selects the viewport, the clip ratios and the origins. Each table is checked
    // against its own size, and an entry past the end leaves the default in place.
    const uint32_t vi = projection.transformIndex;
    if (vi < b.data.rspViewports.size()) {
        in.viewport = b.data.rspViewports[vi];
    }
    if (vi < b.data.viewportClipRatios.size()) {
        std::copy_n(b.data.viewportClipRatios[vi].begin(), 4, in.clip);
    }
    in.origin = vi < b.data.viewportOrigins.size() ? b.data.viewportOrigins[vi] : kNoOrigin;
    in.bounds = projection.rect;
    in.pairScissor = b.pair.scissorRect;
    in.nativeWidth = b.p.nativeWidth;
    in.scale = b.p.resolutionScale;
    in.originWeight = b.p.originWeight;
    return projectionScreen(b.g, in);
}

FramebufferRenderer::Instruction FramebufferRenderer::callInstruction(PairBuild& b, const Projection& projection,
                                                                      const ProjectionScreen& screen,
                                                                      const DrawCall& call) {
    Instruction ins;
    const uint32_t cycle = OtherMode::cycleType(call.omH);
    // The order matters: a fill that can be a clear is taken before the vertex-test modes are
    // looked at, and one that cannot goes on to the cases below.
    if (cycle == OtherMode::kCycleFill &&
        fillBecomesClear(projection.type, b.hasColor, b.pair.colorSiz, call.fillColor)) {
        placeClear(b, call, ins);
    } else if (call.vertexTestZMode == 1) {
        const ResolutionScale& S = b.p.resolutionScale;
        ins.type = VertexTestZ;
        // The source starts three indices, one triangle, past the call's own start. The index
        // count begins at 0 and is raised by placeIndexedTriangles for each draw inside the
        // region.
        ins.testZ = {{S.x, S.y}, call.vertexTestZIndex, call.faceIndicesStart + 3, b.destinationIndex, 0};
        // The instruction is not in the list yet; its index will be the current size, because the
        // caller appends it right after this returns.
        b.activeTest = int32_t(instructions.size());
    } else if (call.vertexTestZMode == 2) {
        // Mode 2 closes the region, so later draws read the ordinary indices again. The empty
        // instruction still takes its place in the list to keep the indices in step.
        ins.type = None;
        b.activeTest = -1;
    } else {
        ins.pipeline = choosePipeline(b.p, call);
        ins.otherModeL = call.omL;
        ins.otherModeH = call.omH;
        ins.descriptionFlags = call.renderParams.flags;
        ins.fillColor = call.fillColor;
        ins.colorSiz = b.pair.colorSiz;
        ins.triangleCount = call.triangleCount;
        // Set for any draw inside an open region; the branches that draw without an index buffer
        // take it off again.
        ins.flags = b.activeTest >= 0 ? kFromTestedIndices : 0;
        if (projection.usesViewProjection()) {
            placeIndexedTriangles(b, screen, call, ins);
        } else if (projection.type == Projection::Triangle) {
            const ResolutionScale& S = b.p.resolutionScale;
            ins.type = Triangles;
            // These triangles are drawn without indices from the rectangle buffers, so the start
            // is a vertex number and the tested indices do not apply.
            ins.first = call.triangleIndexStart;
            ins.flags &= ~kFromTestedIndices;
            ins.screenOffset[0] = b.g.pixelOffset[0];
            ins.screenOffset[1] = b.g.pixelOffset[1];
            ins.scissor = scaleFixedRectWithOrigins(call.scissor, S, b.p.nativeWidth, b.g.baseScale, b.p.originWeight,
                                                    0, call.scissorLeftOrigin, call.scissorRightOrigin);
        } else if (projection.type == Projection::Rectangle) {
            placeRectangle(b, call, cycle, ins);
        } else {
            // Draws of an unknown projection kind have no placement.
            ins.type = None;
        }
    }
    return ins;
}

// A fill of one value becomes a clear of the fill rectangle inside the
// scissor, as the RDP keeps it.
void FramebufferRenderer::placeClear(const PairBuild& b, const DrawCall& call, Instruction& ins) {
    const ResolutionScale& S = b.p.resolutionScale;
    const uint32_t W = b.p.nativeWidth;
    ins.type = Clear;
    Float4 value{};
    // A nonzero highlight colour replaces the fill colour.
    if (call.highlightColor != 0) {
        value = rgba8ToFloat4(call.highlightColor);
    } else if (b.hasColor) {
        // For 16-bit colour the low half stands for both, since fillBecomesClear let through only
        // equal halves: 0xF801F801 clears with 0xF801, an opaque red.
        value =
            b.pair.colorSiz == 3 ? rgba8ToFloat4(call.fillColor) : rgba5551ToFloat4(uint16_t(call.fillColor & 0xFFFF));
    } else {
        // Depth uses the first component alone, which is the one recordClear passes on for a pair
        // without colour.
        value[0] = n64DepthToFloat(uint16_t(call.fillColor & 0xFFFF));
    }
    std::copy(value.begin(), value.end(), ins.clearValue);
    // A fill as wide as the pair's scissor keeps its full width, with scale 1 and no shift. A
    // narrower one follows the base placement. The scissor below takes the same scale and shift,
    // or the two would not line up.
    const bool spans = b.spansBounds(call.rect);
    const float xScale = spans ? 1.0f : b.g.baseScale;
    const int32_t shift = spans ? 0 : b.misalignment;
    // A fill stays inside the scissor, as the RDP keeps it.
    ins.clearRect = scaleFixedRectWithOrigins(call.rect, S, W, xScale, b.p.originWeight, shift, call.rectLeftOrigin,
                                              call.rectRightOrigin)
                        .intersection(scaleFixedRectWithOrigins(call.scissor, S, W, xScale, b.p.originWeight, shift,
                                                                call.scissorLeftOrigin, call.scissorRightOrigin));
}

// Triangles of a view projection; inside a vertex-test-Z region their
// indices come from the test's output, packed one draw after the other.
void FramebufferRenderer::placeIndexedTriangles(PairBuild& b, const ProjectionScreen& screen, const DrawCall& call,
                                                Instruction& ins) {
    ins.type = IndexedTriangles;
    // Inside a region the draws are packed: two draws of 2 and 5 triangles start at 0 and 6, and
    // leave the region's index count and destinationIndex at 21 if it began at 0. Recording the
    // test needs the full count, so it is complete only once the pair is built.
    if (b.activeTest >= 0) {
        ins.first = b.destinationIndex;
        instructions[b.activeTest].testZ.indexCount += 3 * call.triangleCount;
        b.destinationIndex += 3 * call.triangleCount;
    } else {
        ins.first = call.faceIndicesStart;
    }
    // The projection changes the horizontal placement alone; vertically the scale is 1 and the
    // offset is the pair's.
    ins.screenScale[0] = screen.scaleX;
    ins.screenScale[1] = 1.0f;
    ins.screenOffset[0] = screen.offsetX;
    ins.screenOffset[1] = b.g.pixelOffset[1];
    ins.scissor = scaleFixedRectWithOrigins(call.scissor, b.p.resolutionScale, b.p.nativeWidth, screen.horizontalScale,
                                            b.p.originWeight, 0, call.scissorLeftOrigin, call.scissorRightOrigin)
                      .intersection(screen.viewportRect);
}

// A screen rectangle, adapted to the target's placement unless it samples a
// framebuffer copy or spans the scissor without origins; dithered noise may
// add the post passes.
void FramebufferRenderer::placeRectangle(const PairBuild& b, const DrawCall& call, uint32_t cycle, Instruction& ins) {
    const PairParams& p = b.p;
    ins.type = Rectangle;
    ins.first = call.triangleIndexStart;
    ins.flags &= ~kFromTestedIndices;
    // Flag 1 forbids the adaptation and flag 2 forces it. With any other value the sampled tiles,
    // the origins and the width decide.
    bool adapt = true;
    if (call.rectFlag == 1) {
        adapt = false;
    } else if (call.rectFlag != 2) {
        bool samplesCopy = false;
        for (uint32_t t = 0; t < call.tileCount; t++) {
            // The sum is taken in 64 bits so that a large tile index cannot wrap to a valid one.
            // Tiles past the table count as not sampling a copy.
            const uint64_t ti = uint64_t(call.tileIndex) + t;
            samplesCopy |= ti < b.data.callTiles.size() && b.data.callTiles[ti].fromFramebuffer;
        }
        const bool noOrigins = !hasOrigin(call.rectLeftOrigin) && !hasOrigin(call.rectRightOrigin);
        // A copy already has the target's placement, and a rectangle over the whole scissor
        // without origins is meant to reach both edges, so scaling either would misplace it.
        adapt = !samplesCopy && !(noOrigins && b.spansBounds(call.rect));
    }
    const float xScale = adapt ? b.g.baseScale : 1.0f;
    const float shift = adapt ? p.misalignment : 0.0f;
    const RectangleScreen rs = rectangleScreen(b.g, call.rect, call.rectLeftOrigin, call.rectRightOrigin, xScale, shift,
                                               p.nativeWidth, p.resolutionScale, p.originWeight);
    std::copy_n(rs.screenScale, 2, ins.screenScale);
    std::copy_n(rs.screenOffset, 2, ins.screenOffset);
    // The post passes apply only to dither mode 2, outside fill cycles and without depth compare.
    const uint32_t dither = (call.omH >> OtherMode::kRGBDitherShift) & 3;
    if (p.ditherNoisePost && dither == 2 && cycle != OtherMode::kCycleFill &&
        (call.omL & OtherMode::kDepthCompare) == 0) {
        // A draw that updates depth gets no post pass. It may still carry the variant flag, which
        // recordDraw ignores without kDitherPost.
        if ((call.omL & OtherMode::kDepthUpdate) == 0) {
            ins.flags |= kDitherPost;
        }
        if (p.ditherNoiseVariant != 0) {
            ins.flags |= kDitherPostVariant;
        }
    }
    // The scissor takes the same scale as the rectangle, but the misalignment in whole pixels.
    ins.scissor =
        scaleFixedRectWithOrigins(call.scissor, p.resolutionScale, p.nativeWidth, xScale, p.originWeight,
                                  adapt ? b.misalignment : 0, call.scissorLeftOrigin, call.scissorRightOrigin);
}

// Writes the texture fields of the GPU tiles. It must follow updateTextureCache, whose free slots
// and count it uses up, and come before submitUploads, which binds the copies it lists.
void FramebufferRenderer::resolveTileTextures(const std::vector<DrawCallTile>& callTiles, uint32_t tileCount,
                                              std::vector<GPUTile>& gpuTiles,
                                              const FramebufferManager& framebufferManager,
                                              const TextureUseFunction& useTexture, uint64_t workloadId) {
    // The shortest of the three sizes bounds the loop, since tile i is read from one table and
    // written to the other.
    const uint32_t count = std::min<uint32_t>(tileCount, uint32_t(std::min(callTiles.size(), gpuTiles.size())));
    for (uint32_t i = 0; i < count; i++) {
        const DrawCallTile& tile = callTiles[i];
        if (!tile.valid) {
            continue;
        }
        GPUTile& gpu = gpuTiles[i];
        if (tile.fromFramebuffer) {
            const auto found = framebufferManager.tileCopies.find(tile.textureHash);
            // Without a finished copy the GPU tile is left as it was, and so are invalid tiles
            // above.
            if (found == framebufferManager.tileCopies.end() || found->second.texture == nullptr) {
                continue;
            }
            const TileCopy& copy = found->second;
            // At least 1, to avoid dividing by zero. A copy 640 wide for a sample width of 320
            // gives a coordinate scale of 2.
            const float nativeW = std::max<float>(tile.sampleWidth, 1.0f);
            const float nativeH = std::max<float>(tile.sampleHeight, 1.0f);
            gpu.tcScale[0] = float(copy.width) / nativeW;
            gpu.tcScale[1] = float(copy.height) / nativeH;
            // The upper-left corner is scaled with the coordinates only if the copy asks for it,
            // separately for each axis.
            gpu.ulScale[0] = copy.scaleULS != 0 ? gpu.tcScale[0] : 1.0f;
            gpu.ulScale[1] = copy.scaleULT != 0 ? gpu.tcScale[1] : 1.0f;
            std::copy_n(copy.texelShift, 2, gpu.texelShift);
            std::copy_n(copy.texelMask, 2, gpu.texelMask);
            // Free slots of the cache are used first, then new ones past its end: with 100
            // textures and none free, the copy takes slot 100 and the count becomes 101. Every
            // tile takes a slot of its own, even when two show the same copy.
            uint32_t index = 0;
            if (!freeTextureIndices.empty()) {
                index = freeTextureIndices.back();
                freeTextureIndices.pop_back();
            } else {
                index = textureCount++;
            }
            tileCopyBindings.push_back({copy.texture.get(), index});
            // The barrier is recorded by updateBuffers, before the pairs draw.
            tileCopyBarriers.push_back({copy.texture.get(), RenderTextureLayout::SHADER_READ});
            gpu.textureIndex = index;
            gpu.textureDimensions[0] = float(copy.textureWidth);
            gpu.textureDimensions[1] = float(copy.textureHeight);
            gpu.textureDimensions[2] = 1.0f;
            // The call tiles carry no sampling field of their own yet: 0.
            gpu.flags = (gpu.flags & ~0x1Fu) | (0u ^ 7u);
        } else {
            // Without a lookup function the tile gets the default TextureUse.
            const TextureUse use = useTexture ? useTexture(tile.textureHash, workloadId) : TextureUse{};
            std::copy_n(use.tcScale, 2, gpu.tcScale);
            std::copy_n(use.tcScale, 2, gpu.ulScale);
            // No shift and a full mask leave the texel coordinates as they are; only framebuffer
            // copies need other values.
            gpu.texelShift[0] = gpu.texelShift[1] = 0;
            gpu.texelMask[0] = gpu.texelMask[1] = 0xFFFFFFFFu;
            gpu.textureIndex = use.textureIndex;
            std::copy_n(use.dimensions, 3, gpu.textureDimensions);
            // Six bits are rebuilt here, one more than for a copy: mipmaps and flag5 alone give 2
            // + 32 = 34. Higher bits are kept.
            uint32_t flags = gpu.flags & ~0x3Fu;
            flags |= use.hasMipmaps ? 2u : 0u;
            flags |= tile.rawTMEM ? kGPUTileRawTMEM : 0u;
            flags |= use.flag4 ? 16u : 0u;
            flags |= use.flag5 ? 32u : 0u;
            gpu.flags = flags;
        }
    }
}

void FramebufferRenderer::submitUploads(RenderWorker* worker, const DrawBufferViews& drawBuffers) {
    std::vector<BufferUploader::Upload> uploads(2);
    // With no calls the source is null and the range empty, so the entry describes nothing to
    // copy.
    uploads[0].source = renderIndices.empty() ? nullptr : renderIndices.data();
    uploads[0].last = renderIndices.size();
    uploads[0].stride = sizeof(RenderIndices);
    uploads[0].bufferFlags = strata::RenderBufferFlags::STORAGE;
    uploads[0].buffers = &renderIndicesBuffer;
    uploads[1].source = &frameParams;
    uploads[1].last = 1;
    uploads[1].stride = sizeof(FrameParams);
    uploads[1].bufferFlags = strata::RenderBufferFlags::CONSTANT;
    uploads[1].buffers = &frameParamsBuffer;
    uploader->submit(worker, uploads);
    // The sets bind the target buffers of the two pairs as they stand after the submit, so this
    // must not move ahead of it.
    updateRasterDescriptorSets(drawBuffers);
    updateVertexTestZDescriptorSet();
}

void FramebufferRenderer::updateRasterDescriptorSets(const DrawBufferViews& drawBuffers) {
    const uint32_t needed = textureCount + 1;
    // The array is remade when it is too small, but not once it has reached the maximum, or it
    // would be rebuilt every frame. Made for 100 textures it has 151 slots and lasts until the
    // count passes 150.
    if (textureDescriptorSet == nullptr ||
        (textureDescriptorSet->textureCount < needed &&
         textureDescriptorSet->textureCount < TextureArrayDescriptorSet::kMaxTextures)) {
        textureDescriptorSet = std::make_unique<TextureArrayDescriptorSet>(textureArrayCapacity(textureCount), device);
        // A new array holds nothing, so the record of what is bound is emptied and the entries are
        // bound again.
        boundTextureVersions.clear();
        lastBoundSetVersion = 0;
    }
    // Switching replacements changes which texture an entry shows without changing its version, so
    // the versions alone would not reveal it.
    if (useReplacements != lastUseReplacements) {
        boundTextureVersions.clear();
        lastBoundSetVersion = 0;
        lastUseReplacements = useReplacements;
    }
    if (strata::RenderDescriptorSet* set = rasterDescriptorSet->descriptorSet.get(); set != nullptr) {
        const RasterDescriptorSet& r = *rasterDescriptorSet;
        const auto structured = [&](uint32_t index, const strata::RenderBuffer* buffer, uint32_t stride) {
            const strata::RenderBufferStructuredView view{stride, 0};
            set->setBuffer(index, buffer, 0, &view);
        };
        set->setBuffer(r.FrParams, frameParamsBuffer.targetBuffer.get(), sizeof(FrameParams));
        structured(r.instanceRenderIndices, renderIndicesBuffer.targetBuffer.get(), sizeof(RenderIndices));
        structured(r.instanceRDPParams, drawBuffers.rdpParams, sizeof(RDPParams));
        structured(r.RDPTiles, drawBuffers.rdpTiles, sizeof(RDPTile));
        structured(r.GPUTiles, drawBuffers.gpuTiles, sizeof(GPUTile));
        structured(r.DynamicRenderParams, drawBuffers.renderParams, sizeof(RenderParams));
    }
    strata::RenderDescriptorSet* textures = textureDescriptorSet->descriptorSet.get();
    const uint32_t capacity = textureDescriptorSet->textureCount;
    const auto bind = [&](uint32_t index, const strata::RenderTexture* texture) {
        // A slot past the end is dropped instead of being written outside the array. The message
        // is printed once.
        if (index >= capacity) {
            if (arrayFullSaid.first()) {
                std::fprintf(stderr, "The texture array holds %u textures; tiles past it sample the dummy texture.\n",
                             capacity);
            }
            return;
        }
        if (textures != nullptr) {
            textures->setTexture(textureDescriptorSet->gTextures + index, texture, RenderTextureLayout::SHADER_READ);
        }
    };
    // New slots start at version 0, which counts as nothing bound. A cache entry whose own version
    // is 0 is therefore skipped below.
    boundTextureVersions.resize(textureCount, 0);
    if (textureSetVersion != lastBoundSetVersion) {
        const uint32_t cached = uint32_t(std::min(cacheTextures.size(), textureVersions.size()));
        for (uint32_t i = 0; i < cached; i++) {
            if (textureVersions[i] == boundTextureVersions[i]) {
                continue;
            }
            // The version is noted even if the entry has no texture yet, so a texture that arrives
            // later must bring a new version to be bound.
            boundTextureVersions[i] = textureVersions[i];
            const TextureCacheTables::Entry& entry = cacheTextures[i];
            // A replacement wins when replacements are on, then the entry's own texture, then its
            // alternative.
            const strata::RenderTexture* texture = entry.texture != nullptr ? entry.texture : entry.alternative;
            if (useReplacements && entry.replacement != nullptr) {
                texture = entry.replacement;
            }
            if (texture != nullptr) {
                bind(i, texture);
            }
        }
        lastBoundSetVersion = textureSetVersion;
    }
    // Copies come after the cached textures because they may sit in slots of the cache's own range
    // and must have the last word there.
    for (const TileCopyBinding& binding : tileCopyBindings) {
        bind(binding.index, binding.texture);
        if (binding.index < boundTextureVersions.size()) {
            // The slot no longer shows its cache texture. Version 0 makes a later entry there
            // differ, so it is bound once the set version changes.
            boundTextureVersions[binding.index] = 0;
        }
    }
}

// Binds the buffers last given to setVertexBuffers: positions and source indices to read, the
// tested indices to write.
void FramebufferRenderer::updateVertexTestZDescriptorSet() {
    if (vertexTestZDescriptorSet == nullptr) {
        vertexTestZDescriptorSet = std::make_unique<RSPVertexTestZDescriptorSet>(device);
    }
    strata::RenderDescriptorSet* set = vertexTestZDescriptorSet->descriptorSet.get();
    if (set == nullptr) {
        return;
    }
    const RSPVertexTestZDescriptorSet& z = *vertexTestZDescriptorSet;
    const strata::RenderBufferStructuredView positions{16, 0};
    const strata::RenderBufferStructuredView indices{4, 0};
    set->setBuffer(z.screenPos, vertexBuffers.trianglePositions, 0, &positions);
    set->setBuffer(z.srcFaceIndices, vertexBuffers.sourceFaceIndices, 0, &indices);
    set->setBuffer(z.dstFaceIndices, vertexBuffers.testedIndexBuffer, 0, &indices);
}

void FramebufferRenderer::updateBuffers(RenderWorker* worker, const std::vector<BufferUploader*>& uploaders,
                                        RSPProcessor* processor, const RSPOutputStreams* processorOutputs,
                                        const WorldVertexProcessor* worldProcessor,
                                        const WorldOutputStreams* worldOutputs) {
    strata::RenderCommandList& list = *worker->commandList;
    // The first transition of a dummy is recorded once after its creation; the descriptor sets
    // expect it to be readable.
    if (!dummyColorReady && dummyColorTexture != nullptr) {
        textureBarrier(list, kGraphicsCompute, dummyColorTexture.get(), RenderTextureLayout::SHADER_READ);
        dummyColorReady = true;
    }
    if (!dummyDepthReady && dummyDepthTexture != nullptr) {
        textureBarrier(list, kGraphicsCompute, dummyDepthTexture.get(), RenderTextureLayout::DEPTH_READ);
        dummyDepthReady = true;
    }
    // Grouped by kind: the barriers before the copies, then the copies, then the barriers after
    // them, so that no copy runs ahead of the transition it needs.
    for (BufferUploader* external : uploaders) {
        external->recordBarriersBeforeCopy(worker);
    }
    uploader->recordBarriersBeforeCopy(worker);
    for (BufferUploader* external : uploaders) {
        external->recordCopies(worker);
    }
    uploader->recordCopies(worker);
    // These must precede the two processors below, which work on the uploaded data in compute
    // passes.
    for (BufferUploader* external : uploaders) {
        external->recordBarriersAfterCopy(worker);
    }
    if (processor != nullptr && processorOutputs != nullptr) {
        processor->recordProcessing(worker, *shaderLibrary, *processorOutputs);
    }
    if (worldProcessor != nullptr && worldOutputs != nullptr) {
        worldProcessor->recordDispatch(worker, *shaderLibrary, *worldOutputs);
    }
    uploader->recordBarriersAfterCopy(worker);
    // Kept for waitForUploaders, so the uploaders must stay alive until that has been called.
    waitUploaders = uploaders;
    if (!tileCopyBarriers.empty()) {
        list.barriers(kGraphicsCompute, nullptr, 0, tileCopyBarriers.data(), uint32_t(tileCopyBarriers.size()));
    }
}

// Waits for the renderer's own uploader and for those handed to the last updateBuffers.
void FramebufferRenderer::waitForUploaders() {
    uploader->waitForIdle();
    for (BufferUploader* external : waitUploaders) {
        external->waitForIdle();
    }
}

// What is currently bound on the command list, so that bindDrawState can skip repeats. The
// defaults match no recorded draw, so a fresh value makes the next one bind everything.
struct FramebufferRenderer::Trackers {
    uint32_t type = None;
    bool testedIndices = false;
    const strata::RenderPipeline* pipeline = nullptr;
    bool scissorSet = false;
    PixelRect scissor;
};

void FramebufferRenderer::bindRasterState(strata::RenderCommandList& list, const PairRecord& record, bool depthRead,
                                          Trackers& trackers) {
    // Forgetting the tracked state makes the next draw set its buffers, scissor and pipeline
    // again.
    trackers = Trackers{};
    list.setGraphicsPipelineLayout(rasterPipelineLayout);
    list.setGraphicsDescriptorSet(rasterDescriptorSet->descriptorSet.get(), 0);
    const strata::RenderDescriptorSet* textures =
        textureDescriptorSet != nullptr ? textureDescriptorSet->descriptorSet.get() : nullptr;
    // The one texture array is bound as both set 1 and set 2.
    list.setGraphicsDescriptorSet(textures, 1);
    list.setGraphicsDescriptorSet(textures, 2);
    // Set 3 must agree with the depth layout in force, so the caller passes the current state.
    list.setGraphicsDescriptorSet(
        depthRead ? record.depthReadSet->descriptorSet.get() : record.depthWriteSet->descriptorSet.get(), 3);
    list.setViewports(&record.viewport, 1);
    const uint32_t number = ++viewportCounter;
    if (number % 100 == 1) {
        const strata::RenderViewport& v = record.viewport;
        std::fprintf(stderr, "[brx][gpuviewport#%d] x=%.1f y=%.1f w=%.1f h=%.1f minD=%.2f maxD=%.2f\n", int(number),
                     v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth);
    }
}

// What recording one pair's instruction lists keeps between instructions.
struct FramebufferRenderer::PairRecording {
    strata::RenderCommandList& list;
    const PairRecord& record;
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    strata::RenderTexture* color = nullptr;
    strata::RenderTexture* depth = nullptr;
    // The first framebuffer is bound while depth is written and the second while it is read;
    // depthRead tells which one is in use.
    const strata::RenderFramebuffer* framebuffer = nullptr;
    const strata::RenderFramebuffer* readOnlyFramebuffer = nullptr;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    bool depthRead = false;
    Trackers trackers{};
};

void FramebufferRenderer::recordFramebufferPair(RenderWorker* worker, uint32_t pairIndex) {
    // Records are in build order; pairs that draw nothing were not built.
    uint32_t n = 0;
    while (n < pairCount && n < pairRecords.size() && pairRecords[n]->pairIndex != pairIndex) {
        n++;
    }
    if (n >= pairCount || n >= pairRecords.size()) {
        return;
    }
    const PairRecord& record = *pairRecords[n];
    FramebufferStorage* storage = record.storage;
    PairRecording r{*worker->commandList, record};
    r.colorTarget = storage != nullptr ? storage->colorTarget : nullptr;
    r.depthTarget = storage != nullptr ? storage->depthTarget : nullptr;
    r.color = mainTexture(r.colorTarget);
    r.depth = mainTexture(r.depthTarget);
    r.framebuffer = storage != nullptr ? storage->framebuffer.get() : nullptr;
    r.readOnlyFramebuffer = storage != nullptr ? storage->readOnlyDepthFramebuffer.get() : nullptr;
    // The size comes from the colour target, else from the depth target. Without either it is 0,
    // which makes every scissor and clear empty.
    r.targetWidth = r.color != nullptr ? r.colorTarget->width : (r.depthTarget ? r.depthTarget->width : 0);
    r.targetHeight = r.color != nullptr ? r.colorTarget->height : (r.depthTarget ? r.depthTarget->height : 0);

    // The targets have to be in their writable layouts before the framebuffer is bound and drawn
    // to.
    barrierPairTargets(r);
    r.list.setFramebuffer(r.framebuffer);
    for (uint32_t group : record.groups) {
        if (group < record.instructionLists.size()) {
            recordGroup(r, record.instructionLists[group]);
        }
    }
}

// The sampled targets readable, the pair's own writable.
void FramebufferRenderer::barrierPairTargets(PairRecording& r) {
    pairBarriers.clear();
    for (RenderTarget* sampled : r.record.sampledTargets) {
        if (strata::RenderTexture* texture = sampled->getResolvedTexture(); texture != nullptr) {
            pairBarriers.push_back({texture, RenderTextureLayout::SHADER_READ});
        }
    }
    if (r.color != nullptr) {
        pairBarriers.push_back({r.color, RenderTextureLayout::COLOR_WRITE});
    }
    if (r.depth != nullptr) {
        pairBarriers.push_back({r.depth, RenderTextureLayout::DEPTH_WRITE});
    }
    if (!pairBarriers.empty()) {
        r.list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, pairBarriers.data(), uint32_t(pairBarriers.size()));
    }
}

void FramebufferRenderer::toDepthRead(PairRecording& r) {
    // Compute is included because the vertex test reads depth in a compute pass, while decal draws
    // read it in the graphics stages.
    textureBarrier(r.list, RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, r.depth,
                   RenderTextureLayout::DEPTH_READ);
    // The layout, framebuffer and descriptor set change together; leaving one behind would have
    // depth bound for writing and reading at once.
    r.list.setFramebuffer(r.readOnlyFramebuffer);
    r.depthRead = true;
    r.list.setGraphicsDescriptorSet(r.record.depthReadSet->descriptorSet.get(), 3);
}

void FramebufferRenderer::toDepthWrite(PairRecording& r, bool bindSet) {
    textureBarrier(r.list, RenderBarrierStages::GRAPHICS, r.depth, RenderTextureLayout::DEPTH_WRITE);
    r.list.setFramebuffer(r.framebuffer);
    r.depthRead = false;
    // The set is left alone when the raster state is about to be bound, as bindRasterState chooses
    // it from depthRead.
    if (bindSet) {
        r.list.setGraphicsDescriptorSet(r.record.depthWriteSet->descriptorSet.get(), 3);
    }
}

// One instruction list: each starts writing depth with the raster state bound.
void FramebufferRenderer::recordGroup(PairRecording& r, const std::vector<uint32_t>& indices) {
    // The previous list may have ended with depth readable.
    if (r.depthRead) {
        toDepthWrite(r, false);
    }
    // Without a colour target no draw is recorded, so the raster state would go unused; clears and
    // vertex tests can still run.
    if (r.color != nullptr) {
        bindRasterState(r.list, r.record, r.depthRead, r.trackers);
    }
    for (uint32_t index : indices) {
        if (index >= instructions.size()) {
            continue;
        }
        const Instruction& ins = instructions[index];
        switch (ins.type) {
            case IndexedTriangles:
            case Triangles:
            case Rectangle:
                recordDraw(r, ins, index);
                break;
            case Clear:
                recordClear(r, ins);
                break;
            case VertexTestZ:
                recordVertexTestZ(r, ins);
                break;
            default:
                break;
        }
    }
    // Both targets are marked even if every draw of the list was left out.
    if (r.colorTarget != nullptr) {
        r.colorTarget->markDirty();
    }
    if (r.depthTarget != nullptr) {
        r.depthTarget->markDirty();
    }
}

// False for a draw left out: an empty scissor, no pipeline, or no colour
// target, which every raster pipeline writes.
bool FramebufferRenderer::drawRecorded(const PairRecording& r, const Instruction& ins) {
    if (insideTarget(ins.scissor, r.targetWidth, r.targetHeight).isEmpty()) {
        const uint32_t skipped = ++skippedCounter;
        // The first eight are printed in full; after that only the totals below are traced.
        if (skipped <= 8) {
            const strata::RenderViewport& v = r.record.viewport;
            std::fprintf(stderr,
                         "[brx][SKIP-emptyscissor] #%d scissor=(%d,%d)-(%d,%d) "
                         "viewport=(%.1f,%.1f %.1fx%.1f)\n",
                         int(skipped), ins.scissor.left, ins.scissor.top, ins.scissor.right, ins.scissor.bottom, v.x,
                         v.y, v.width, v.height);
        }
        // The trace goes by the sum of skipped and executed draws: at 1, 2001, 4001 and so on. The
        // same test stands below for executed draws.
        if ((skipped + executedCounter.load()) % 2000 == 1) {
            std::fprintf(stderr, "[brx][drawexec] executed=%d skippedEmptyScissor=%d\n", int(executedCounter.load()),
                         int(skipped));
        }
        return false;
    }
    if (ins.pipeline == nullptr || r.color == nullptr) {
        return false;
    }
    const uint32_t executed = ++executedCounter;
    if ((executed + skippedCounter.load()) % 2000 == 1) {
        std::fprintf(stderr, "[brx][drawexec] executed=%d skippedEmptyScissor=%d\n", int(executed),
                     int(skippedCounter.load()));
    }
    return true;
}

// Vertex and index buffers on a change of draw type or index buffer, the
// depth switch the draw needs, scissor and pipeline when they differ.
void FramebufferRenderer::bindDrawState(PairRecording& r, const Instruction& ins) {
    strata::RenderCommandList& list = r.list;
    Trackers& trackers = r.trackers;
    const bool tested = (ins.flags & kFromTestedIndices) != 0;
    // The index buffer matters only to indexed triangles. For them a change between ordinary and
    // tested indices also needs a new binding, even though the type stays the same.
    if (ins.type != trackers.type || (ins.type == IndexedTriangles && tested != trackers.testedIndices)) {
        if (ins.type == IndexedTriangles) {
            list.setVertexBuffers(0, triangleVertexViews, 3, vertexInputSlots);
            list.setIndexBuffer(&indexViews[tested ? 1 : 0]);
        } else {
            list.setVertexBuffers(0, rectVertexViews, 3, vertexInputSlots);
        }
        trackers.type = ins.type;
        trackers.testedIndices = tested;
    }
    // A decal needs depth it can read, so it switches to read-only depth. A draw that updates
    // depth switches back, and one that does neither keeps the current state, which saves
    // barriers.
    if (OtherMode::isDecal(ins.otherModeL)) {
        if (!r.depthRead) {
            toDepthRead(r);
        }
    } else if ((ins.otherModeL & OtherMode::kDepthUpdate) != 0 && r.depthRead) {
        toDepthWrite(r, true);
    }
    const PixelRect scissor = insideTarget(ins.scissor, r.targetWidth, r.targetHeight);
    // The flag covers the first draw, whose scissor could happen to equal the tracker's default.
    if (!trackers.scissorSet || !(trackers.scissor == scissor)) {
        const strata::RenderRect rect = toRenderRect(scissor);
        list.setScissors(&rect, 1);
        trackers.scissor = scissor;
        trackers.scissorSet = true;
    }
    if (ins.pipeline != trackers.pipeline) {
        list.setPipeline(ins.pipeline);
        trackers.pipeline = ins.pipeline;
    }
}

void FramebufferRenderer::recordDraw(PairRecording& r, const Instruction& ins, uint32_t index) {
    if (!drawRecorded(r, ins)) {
        return;
    }
    // This may change the framebuffer and set 3, so it has to come before the constants and the
    // draw.
    bindDrawState(r, ins);
    strata::RenderCommandList& list = r.list;
    // The index is the instruction's place in the list and thus also the number of its render
    // index.
    const RasterParams params{index,
                              ins.fillColor,
                              ins.colorSiz,
                              0,
                              {ins.screenScale[0], ins.screenScale[1]},
                              {ins.screenOffset[0], ins.screenOffset[1]}};
    list.setGraphicsPushConstants(0, &params, 0, sizeof(params));
    const uint32_t number = ++drawCounter;
    if (number % 500 == 1) {
        std::fprintf(stderr, "[brx][draw#%d] type=%d faces=%d scale=(%.3f,%.3f) offset=(%.3f,%.3f)\n", int(number),
                     int(ins.type), int(ins.triangleCount), ins.screenScale[0], ins.screenScale[1], ins.screenOffset[0],
                     ins.screenOffset[1]);
    }
    // Shared by the draw and its post passes, so they cover the same triangles with the same
    // buffers and constants: 2 triangles make 6 vertices or indices.
    const auto draw = [&] {
        if (ins.type == IndexedTriangles) {
            list.drawIndexedInstanced(3 * ins.triangleCount, 1, ins.first, 0, 0);
        } else {
            list.drawInstanced(3 * ins.triangleCount, 1, ins.first, 0);
        }
    };
    draw();
    if ((ins.flags & kDitherPost) != 0) {
        const bool full = (ins.flags & kDitherPostVariant) != 0;
        // The variant runs one full subtracting pass; otherwise an adding pass is followed by a
        // subtracting one. Absent pipelines are passed over.
        const strata::RenderPipeline* const passes[2] = {full ? postPipelines[2] : postPipelines[0],
                                                         full ? nullptr : postPipelines[1]};
        for (const strata::RenderPipeline* pass : passes) {
            if (pass != nullptr) {
                list.setPipeline(pass);
                draw();
            }
        }
        // A post pipeline is bound now. If the tracker kept the draw's own, the next draw with
        // that pipeline would skip setPipeline and run with the post pass.
        r.trackers.pipeline = nullptr;
    }
}

void FramebufferRenderer::recordClear(PairRecording& r, const Instruction& ins) {
    // A clear outside the render area is not allowed.
    const PixelRect whole{0, 0, int32_t(r.targetWidth), int32_t(r.targetHeight)};
    const PixelRect rect = ins.clearRect.intersection(whole);
    if (rect.isEmpty()) {
        return;
    }
    // A clear of the whole target is given without a rectangle; any smaller one passes its area.
    const bool all = rect == whole;
    const strata::RenderRect area = toRenderRect(rect);
    // A pair with a colour target clears colour, and depth is cleared only when there is none.
    if (r.color != nullptr) {
        r.list.clearColor(0, ins.clearValue, all ? nullptr : &area, all ? 0 : 1);
    } else {
        r.list.clearDepth(true, false, ins.clearValue[0], 0, all ? nullptr : &area, all ? 0 : 1);
    }
}

// The compute pass that writes the indices of the triangles passing the
// depth test, reading depth; the raster state is bound again after it.
void FramebufferRenderer::recordVertexTestZ(PairRecording& r, const Instruction& ins) {
    strata::RenderCommandList& list = r.list;
    if (!r.depthRead) {
        toDepthRead(r);
    }
    // The multisampled shader is chosen by the colour target's sample count; without a colour
    // target the plain one runs.
    const bool multisampled = r.colorTarget != nullptr && r.colorTarget->multisampling.sampleCount >= 2;
    const PipelineEntry& entry = multisampled ? shaderLibrary->rspVertexTestZMS : shaderLibrary->rspVertexTestZ;
    const strata::RenderBufferBarrier toCompute{vertexBuffers.testedIndexBuffer, strata::RenderBufferAccess::WRITE};
    if (vertexBuffers.testedIndexBuffer != nullptr) {
        list.barriers(RenderBarrierStages::COMPUTE, &toCompute, 1, nullptr, 0);
    }
    list.setPipeline(entry.pipeline.get());
    list.setComputePipelineLayout(entry.pipelineLayout.get());
    // By now the index count covers all draws of the region, since the whole pair was built before
    // recording began.
    list.setComputePushConstants(0, &ins.testZ, 0, sizeof(ins.testZ));
    list.setComputeDescriptorSet(
        vertexTestZDescriptorSet != nullptr ? vertexTestZDescriptorSet->descriptorSet.get() : nullptr, 0);
    list.setComputeDescriptorSet(r.record.depthReadSet->descriptorSet.get(), 1);
    list.dispatch(1, 1, 1);
    // The draws that follow read these indices, so the writes of the compute pass must be finished
    // and visible first.
    const strata::RenderBufferBarrier toIndices{vertexBuffers.testedIndexBuffer, strata::RenderBufferAccess::READ};
    if (vertexBuffers.testedIndexBuffer != nullptr) {
        list.barriers(RenderBarrierStages::GRAPHICS, &toIndices, 1, nullptr, 0);
    }
    if (r.color != nullptr) {
        // The compute pipeline has displaced the raster one, so the state is bound anew and the
        // trackers start over. Depth is still readable here, and depthRead selects the matching
        // set.
        bindRasterState(list, r.record, r.depthRead, r.trackers);
    } else {
        r.trackers = Trackers{};
    }
}

// Triangles of a view projection take the processed output streams, while rectangles and raw
// triangles take the uploaded vertices directly. The pointers belong to the workload's draw
// buffers and are valid only as long as those are.
FramebufferRenderer::VertexBuffers FramebufferRenderer::vertexBuffersOf(Workload& workload) {
    DrawBuffers& b = workload.drawBuffers;
    const DrawData& d = workload.drawData;
    FramebufferRenderer::VertexBuffers v;
    v.trianglePositions = b.output(OutputBufferKind::TransformedPositions).buffer.get();
    v.triangleTexcoords = b.output(OutputBufferKind::Texcoords).buffer.get();
    v.triangleColors = b.output(OutputBufferKind::Colors).buffer.get();
    // Capped so that 16 bytes per vertex still fit 32 bits: 268435455 * 16 = 4294967280.
    v.triangleVertexCount = uint32_t(std::min<size_t>(d.worldIndices.size(), UINT32_MAX / 16));
    v.rectPositions = holderTarget(b.holder(Holder::RawPositions));
    v.rectTexcoords = holderTarget(b.holder(Holder::RawTexcoords));
    v.rectColors = holderTarget(b.holder(Holder::RawColors));
    // Four floats make one position, so 400 values are 100 vertices.
    v.rectVertexCount = uint32_t(std::min<size_t>(d.rawPositions.size() / 4, UINT32_MAX / 16));
    v.indexBuffer = holderTarget(b.holder(Holder::FaceIndices));
    // The cap is applied to the number of indices before the multiplication, so the byte size
    // cannot wrap and stays a multiple of 4.
    v.indexBufferBytes = uint32_t(std::min<size_t>(d.faceIndices.size(), UINT32_MAX / 4) * 4);
    v.testedIndexBuffer = b.output(OutputBufferKind::TestedFaceIndices).buffer.get();
    v.testedIndexBytes = uint32_t(std::min<uint64_t>(workload.testZIndexCount, UINT32_MAX / 4) * 4);
    // The vertex test reads the same indices that ordinary draws use and writes its results to the
    // tested buffer.
    v.sourceFaceIndices = v.indexBuffer;
    return v;
}

} // namespace Glint
