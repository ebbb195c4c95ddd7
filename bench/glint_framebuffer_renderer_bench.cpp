// The framebuffer renderer over a device without a GPU (the renderer tests'
// fakes): building and recording a pair of 1,000 draws against a recorder
// that binds everything per draw, and the texture-array update of a workload
// whose texture cache did not change against a full rewrite of the array;
// each timed against its baseline in the same run.
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "raster/framebuffer_renderer.h"
#include "raster/raster_shader_cache.h"
#include "raster_fakes.h"
#include "shaders/shader_library.h"
#include "workers/render_worker.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Glint;

// Two comparisons run on a Rig, which holds a renderer, a worker and one framebuffer pair over the
// fake device. The first builds the pair's instructions and records them twice per round, once
// through the renderer and once through a loop that repeats the bindings for each draw. The second
// submits a table of 2,000 textures twice per round, once untouched and once with every version
// raised. Both keep their own clocks and counters inside the benchmark loop, so the results to
// read are the reported ratios and counts rather than the loop time.
constexpr uint32_t kDraws = 1000;
constexpr uint32_t kTextures = 2000;

// A renderer on the fake device with one colour and depth pair.
struct Rig {
    // The device comes first because members are destroyed in reverse order: the worker, the
    // renderer and the textures made from it are gone before it is.
    test::FakeDevice device;
    ShaderLibrary library{false, false};
    RasterShaderCache cache{1, 1};
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<FramebufferRenderer> renderer;
    RenderTarget color{0x100000, RenderTarget::kColor, Multisampling{}, false};
    RenderTarget depth{0x200000, RenderTarget::kDepth, Multisampling{}, false};
    FramebufferStorage storage;
    Workload workload;

    Rig() {
        cache.setup(&device, strata::RenderShaderFormat::SPIRV, &library, Multisampling{});
        // Waits for the uber shader's threads here, so that their work does not overlap the timed
        // rounds.
        cache.getUber()->joinThreads();
        worker = std::make_unique<RenderWorker>(&device, "Bench", strata::RenderCommandListType::DIRECT);
        renderer = std::make_unique<FramebufferRenderer>(&device, &library);
        color.texture = device.createTexture({});
        color.width = 640;
        color.height = 480;
        depth.texture = device.createTexture({});
        storage.colorTarget = &color;
        storage.depthTarget = &depth;
        storage.framebuffer = device.createFramebuffer({});
        storage.readOnlyDepthFramebuffer = device.createFramebuffer({});
        // A frame's mix: 3D draws in runs of one pipeline, rectangles after.
        workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        FramebufferPair& pair = workload.currentFramebufferPair();
        // Scissor coordinates are in quarter pixels, so 320 x 240 becomes 1280 x 960.
        pair.scissorRect = {0, 0, 320 * 4, 240 * 4};
        pair.projections[pair.addProjection(0, Projection::Perspective)].rect = pair.scissorRect;
        for (uint32_t i = 0; i < kDraws; i++) {
            // At draw 750 a second projection is opened, which splits the pair into 750
            // perspective draws and 250 rectangles.
            if (i == kDraws * 3 / 4) {
                pair.projections[pair.addProjection(0, Projection::Rectangle)].rect = pair.scissorRect;
            }
            DrawCall call;
            call.callIndex = i;
            call.triangleCount = 4;
            // The depth mode flips every 50 draws: 0 to 49 have no depth, 50 to 99 compare and
            // update it, and so on for 20 runs. Draw 750 starts a run too (750 / 50 = 15), so the
            // change of projection does not cut one in two.
            call.omL = (i / 50) % 2 != 0 ? OtherMode::kDepthCompare | OtherMode::kDepthUpdate : 0;
            call.scissor = pair.scissorRect;
            call.rect = {0, 0, 64, 64};
            pair.addDrawCall(call);
        }
        workload.fbPairCount = 1;
    }

    // The cast is unchecked and relies on the worker having been built over the fake device.
    test::RecordingCommandList& list() { return *static_cast<test::RecordingCommandList*>(worker->commandList.get()); }

    void build() {
        // Each build starts from a reset, which lets both recorders address the pair as index 0 in
        // every round.
        renderer->resetFramebuffers(worker.get(), false, 1.0f, Multisampling{});
        FramebufferRenderer::PairParams p;
        p.storage = &storage;
        p.workload = &workload;
        p.nativeWidth = 320;
        p.nativeHeight = 240;
        p.targetWidth = 640;
        p.targetHeight = 480;
        p.rasterShaderCache = &cache;
        // Must agree with the sizes above: 640 / 320 and 480 / 240 are both 2.
        p.resolutionScale = {2, 2};
        renderer->buildPairInstructions(p);
    }
};

// Every piece of state bound again for every draw.
void recordBindingEverything(FramebufferRenderer& r, strata::RenderCommandList& list) {
    // Reads the pair record and the instructions left by Rig::build, so a build has to come first.
    const FramebufferRenderer::PairRecord& record = *r.pairRecords[0];
    list.setFramebuffer(record.storage->framebuffer.get());
    for (uint32_t i = 0; i < r.instructions.size(); i++) {
        const FramebufferRenderer::Instruction& ins = r.instructions[i];
        list.setGraphicsPipelineLayout(r.rasterPipelineLayout);
        list.setGraphicsDescriptorSet(r.rasterDescriptorSet->descriptorSet.get(), 0);
        list.setGraphicsDescriptorSet(nullptr, 1);
        list.setGraphicsDescriptorSet(nullptr, 2);
        list.setGraphicsDescriptorSet(record.depthWriteSet->descriptorSet.get(), 3);
        list.setViewports(&record.viewport, 1);
        // The instruction's type selects the vertex views and the draw call together. Triangles go
        // through the index buffer, and everything else is drawn straight from the rectangle
        // views.
        const bool indexed = ins.type == FramebufferRenderer::IndexedTriangles;
        list.setVertexBuffers(0, indexed ? r.triangleVertexViews : r.rectVertexViews, 3, r.vertexInputSlots);
        if (indexed) {
            list.setIndexBuffer(&r.indexViews[0]);
        }
        const strata::RenderRect scissor{ins.scissor.left, ins.scissor.top, ins.scissor.right, ins.scissor.bottom};
        list.setScissors(&scissor, 1);
        list.setPipeline(ins.pipeline);
        // The first word is the instruction's index and the other seven are zero; all 32 bytes are
        // pushed.
        const uint32_t push[8] = {i};
        list.setGraphicsPushConstants(0, push, 0, sizeof(push));
        if (indexed) {
            // Counts are in indices, three per triangle, so 4 triangles give 12. Here ins.first is
            // the first index, while in the other branch it is the first vertex.
            list.drawIndexedInstanced(3 * ins.triangleCount, 1, ins.first, 0, 0);
        } else {
            list.drawInstanced(3 * ins.triangleCount, 1, ins.first, 0);
        }
    }
}

void BM_FramebufferRendererRecordingAgainstBindingEverything(benchmark::State& state) {
    Rig rig;
    test::RecordingCommandList& list = rig.list();
    // With the trace off, the timings do not include keeping one, and the bind counter is all this
    // loop reads from the list.
    list.keepTrace = false;
    double recordMs = 0, baselineMs = 0;
    uint64_t binds = 0, baselineBinds = 0, rounds = 0;
    for (auto _ : state) {
        // Cleared before each half, outside the clock, so that each total belongs to one recorder.
        list.binds = 0;
        Clock::time_point start = Clock::now();
        rig.build();
        rig.renderer->recordFramebufferPair(rig.worker.get(), 0);
        recordMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        binds += list.binds;

        list.binds = 0;
        start = Clock::now();
        // Built again so that both halves pay for the same build. The ratio therefore compares
        // build plus recording, not recording alone.
        rig.build();
        recordBindingEverything(*rig.renderer, list);
        baselineMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        baselineBinds += list.binds;
        rounds++;
    }
    state.counters["binds_per_pair"] = double(binds) / double(rounds);
    state.counters["baseline_binds_per_pair"] = double(baselineBinds) / double(rounds);
    // Below 1 the renderer is faster than binding everything; 0.5 would mean half the time.
    state.counters["time_over_baseline"] = baselineMs > 0 ? recordMs / baselineMs : 0.0;
}
BENCHMARK(BM_FramebufferRendererRecordingAgainstBindingEverything)->Unit(benchmark::kMicrosecond);

void BM_TextureArrayUnchangedAgainstFullRewrite(benchmark::State& state) {
    Rig rig;
    std::mutex cacheMutex;
    TextureCacheTables tables;
    std::vector<std::unique_ptr<strata::RenderTexture>> textures;
    for (uint32_t i = 0; i < kTextures; i++) {
        textures.push_back(rig.device.createTexture({}));
        // The table holds raw pointers while the textures vector owns the objects. Growing that
        // vector moves the owners, not the textures, so the pointers stay valid.
        tables.textures.push_back({textures.back().get(), nullptr, nullptr});
        // One version per texture, at the same index as its entry in tables.textures.
        tables.versions.push_back(1);
    }
    tables.setVersion = 1;
    // Done once and outside the clock; the rounds below repeat only the submit.
    rig.build();
    const auto submit = [&] {
        rig.renderer->updateTextureCache(tables, cacheMutex);
        rig.renderer->submitUploads(rig.worker.get(), {});
        // Waiting puts the uploaders' work inside the timed span and finishes it before the write
        // counter is read.
        rig.renderer->waitForUploaders();
    };
    submit(); // the first workload binds every texture
    // The counter is a running total, so callers take a reading before and after and use the
    // difference.
    const auto writes = [&] {
        return dynamic_cast<test::FakeDescriptorSet*>(rig.renderer->textureDescriptorSet->descriptorSet.get())
            ->textureWrites;
    };
    double unchangedMs = 0, rewriteMs = 0;
    uint64_t unchangedWrites = 0, rewriteWrites = 0, rounds = 0;
    for (auto _ : state) {
        uint32_t before = writes();
        Clock::time_point start = Clock::now();
        // The tables are as the previous submit left them, either the warm-up or the rewrite of
        // the last round, so this one finds nothing new.
        submit();
        unchangedMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        unchangedWrites += writes() - before;

        // Every version moves: the whole array is written again.
        for (uint32_t& version : tables.versions) {
            version++;
        }
        // The set's version moves along with the textures' own, before the clock starts, so the
        // timing covers only the submit.
        tables.setVersion++;
        before = writes();
        start = Clock::now();
        submit();
        rewriteMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        rewriteWrites += writes() - before;
        rounds++;
    }
    state.counters["writes_unchanged"] = double(unchangedWrites) / double(rounds);
    state.counters["writes_full_rewrite"] = double(rewriteWrites) / double(rounds);
    state.counters["time_over_rewrite"] = rewriteMs > 0 ? unchangedMs / rewriteMs : 0.0;
}
BENCHMARK(BM_TextureArrayUnchangedAgainstFullRewrite)->Unit(benchmark::kMicrosecond);

} // namespace
