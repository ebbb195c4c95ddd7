// The framebuffer renderer on a device without a GPU: instruction building
// per pair (pipeline choice, clears, vertex-test-Z regions, limits) and
// recording against a command list that writes a trace, for the binding
// sequence, the depth switches, clears, skips, post passes and the texture
// array's growth and writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "raster/framebuffer_renderer.h"
#include "raster/raster_shader_cache.h"
#include "raster_fakes.h"
#include "shaders/shader_library.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Instruction = FramebufferRenderer::Instruction;
using R = FramebufferRenderer;

// The tests check the renderer's two halves apart from each other. Recording tests hand a list of
// instructions to record(), which puts it in place of a built pair and returns the trace lines
// with the wanted prefixes. Building tests fill a Workload with projections and draw calls, run
// build() and look at the instructions that result. Both share the fixture's fake device, targets
// and buffers, which the trace tells apart by label. The renderer's counters outlive a test, so
// the tests compare them with a reading taken before.
constexpr uint32_t kDecal = OtherMode::kDepthModeDecal;
constexpr uint32_t kUpdate = OtherMode::kDepthUpdate;
// The cycle type belongs to the high word of the other mode and is passed as omH, while the two
// depth values above go into the low word, omL.
constexpr uint32_t kFillCycle = OtherMode::kCycleFill << OtherMode::kCycleTypeShift;
constexpr uint32_t kCopyCycle = OtherMode::kCycleCopy << OtherMode::kCycleTypeShift;

class FramebufferRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache.setup(&device, strata::RenderShaderFormat::SPIRV, &library, Multisampling{});
        // uber() reads the pipelines straight out of the cache, so the threads that setup started
        // have to be done first.
        cache.getUber()->joinThreads();
        worker = std::make_unique<RenderWorker>(&device, "Test", strata::RenderCommandListType::DIRECT);
        renderer = std::make_unique<FramebufferRenderer>(&device, &library);
        makeTarget(color, strata::RenderFormat::R8G8B8A8_UNORM);
        makeTarget(depth, strata::RenderFormat::D32_FLOAT);
        // The storage points at the fixture's own targets. A test sets colorTarget to null to get
        // a pair that has depth alone.
        storage.colorTarget = &color;
        storage.depthTarget = &depth;
        storage.framebuffer = device.createFramebuffer({});
        // Two framebuffers over the same targets: their labels show in the trace whether depth was
        // bound for writing or as read-only.
        storage.readOnlyDepthFramebuffer = device.createFramebuffer({});
        for (auto* buffer : {&triPositions, &rectPositions, &indices, &tested, &other}) {
            *buffer = device.createBuffer({256, strata::RenderHeapType::DEFAULT});
        }
        FramebufferRenderer::VertexBuffers v;
        // The three triangle streams share one buffer and the three rectangle streams another, so
        // a single label in a "vertex 3" line says which set was bound.
        v.trianglePositions = v.triangleTexcoords = v.triangleColors = triPositions.get();
        v.rectPositions = v.rectTexcoords = v.rectColors = rectPositions.get();
        v.indexBuffer = indices.get();
        v.indexBufferBytes = 256;
        v.testedIndexBuffer = tested.get();
        v.testedIndexBytes = 256;
        v.sourceFaceIndices = other.get();
        // The reset comes before the buffers are set here, but record() and build() reset again
        // without setting them, so the vertex buffers have to survive a reset.
        renderer->resetFramebuffers(worker.get(), false, 1.0f, Multisampling{});
        renderer->setVertexBuffers(v);
    }

    // The 64 x 32 size matters to the tests: it is the default scissor of draw(), and a clear of
    // exactly this rectangle counts as a whole clear.
    void makeTarget(RenderTarget& target, strata::RenderFormat format) {
        strata::RenderTextureDesc desc;
        desc.format = format;
        target.texture = device.createTexture(desc);
        target.width = 64;
        target.height = 32;
    }

    // The cast is unchecked and relies on the fake device giving the worker a
    // RecordingCommandList.
    RecordingCommandList& list() { return *static_cast<RecordingCommandList*>(worker->commandList.get()); }
    // Pass a pointer whose type is strata::RenderPipeline: the cast back from void* does not
    // adjust the address, so a pointer to a derived class could come out wrong.
    static std::string name(const void* object) {
        return RecordingCommandList::name(static_cast<const strata::RenderPipeline*>(object));
    }
    template <typename T>
    static std::string label(const T* object) {
        return RecordingCommandList::name(object);
    }

    // One pair whose single list is `sequence`, recorded.
    std::vector<std::string> record(const std::vector<Instruction>& sequence,
                                    std::initializer_list<const char*> prefixes) {
        // These parameters carry no workload. Building with them is just a way to get a pair
        // record that has its storage and shader cache; the instructions are then replaced by the
        // test's own.
        FramebufferRenderer::PairParams params;
        params.storage = &storage;
        params.rasterShaderCache = &cache;
        renderer->resetFramebuffers(worker.get(), false, 1.0f, Multisampling{});
        renderer->buildPairInstructions(params);
        renderer->instructions = sequence;
        // Keeps one render index entry for each instruction, as building does.
        renderer->renderIndices.resize(sequence.size());
        FramebufferRenderer::PairRecord& pair = *renderer->pairRecords[0];
        // One list that names the instructions in order, so three instructions give {0, 1, 2}, and
        // below it one group that refers to list 0. Without a group the pair would bind its
        // framebuffer and draw nothing.
        pair.instructionLists = {{}};
        for (uint32_t i = 0; i < sequence.size(); i++) {
            pair.instructionLists[0].push_back(i);
        }
        pair.groups = {0};
        // Cleared right before recording, so the result holds none of the lines that setup or an
        // earlier record() left.
        list().trace.clear();
        renderer->recordFramebufferPair(worker.get(), 0);
        return list().linesStartingWith(prefixes);
    }

    // Two triangles from position 6 on make 2 x 3 = 6 vertices or indices, which is the "draw 6
    // @6" of the expected traces. The pipeline is left unset, and such an instruction is skipped;
    // drawWith() supplies one.
    static Instruction draw(uint32_t type, uint32_t omL = 0, uint8_t flags = 0, PixelRect scissor = {0, 0, 64, 32}) {
        Instruction i;
        i.type = type;
        i.otherModeL = omL;
        i.flags = flags;
        i.scissor = scissor;
        i.triangleCount = 2;
        i.first = 6;
        return i;
    }
    Instruction drawWith(const strata::RenderPipeline* pipeline, uint32_t type, uint32_t omL = 0, uint8_t flags = 0) {
        Instruction i = draw(type, omL, flags);
        i.pipeline = pipeline;
        return i;
    }
    const strata::RenderPipeline* uber(int i) const { return cache.getUber()->pipelines[i].get(); }

    FakeDevice device;
    ShaderLibrary library{false, false};
    RasterShaderCache cache{1, 1};
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<FramebufferRenderer> renderer;
    RenderTarget color{0x100000, RenderTarget::kColor, Multisampling{}, false};
    RenderTarget depth{0x200000, RenderTarget::kDepth, Multisampling{}, false};
    FramebufferStorage storage;
    std::unique_ptr<strata::RenderBuffer> triPositions, rectPositions, indices, tested, other;
};

TEST_F(FramebufferRendererTest, BuffersRebindOnlyOnTypeOrIndexBufferChange) {
    // One pipeline and one scissor serve all six draws, so both are bound once, and the repeated
    // lines come from the buffers alone.
    const auto* p = uber(0);
    const std::vector<std::string> lines =
        record({drawWith(p, R::IndexedTriangles), drawWith(p, R::IndexedTriangles),
                drawWith(p, R::IndexedTriangles, 0, R::kFromTestedIndices), drawWith(p, R::Rectangle),
                drawWith(p, R::Triangles), drawWith(p, R::Rectangle)},
               {"vertex", "index", "pipeline", "scissor", "draw"});
    const std::string tri = "vertex 3 " + label(triPositions.get());
    const std::string rect = "vertex 3 " + label(rectPositions.get());
    // The second draw adds just its own line. Moving to the tested indices binds the vertex
    // buffers again along with the index buffer. The plain triangles read from the rectangle
    // buffers, and the change of type still binds them anew although the buffer is the same.
    EXPECT_THAT(lines, ElementsAre(tri, "index " + label(indices.get()), "scissor 0,0-64,32", "pipeline " + name(p),
                                   "drawIndexed 6 @6", "drawIndexed 6 @6", tri, "index " + label(tested.get()),
                                   "drawIndexed 6 @6", rect, "draw 6 @6", rect, "draw 6 @6", rect, "draw 6 @6"));
}

TEST_F(FramebufferRendererTest, OneBarrierPerDepthSwitch) {
    const auto* p = uber(2);
    // Write, read, read, write: the second decal draw finds depth already readable, so four draws
    // need three states in a row.
    const std::vector<std::string> lines =
        record({drawWith(p, R::Rectangle, kUpdate), drawWith(p, R::Rectangle, kDecal),
                drawWith(p, R::Rectangle, kDecal), drawWith(p, R::Rectangle, kUpdate)},
               {"barriers", "framebuffer", "set3"});
    const FramebufferRenderer::PairRecord& pair = *renderer->pairRecords[0];
    const std::string readSet = "set3 " + label(pair.depthReadSet->descriptorSet.get());
    const std::string writeSet = "set3 " + label(pair.depthWriteSet->descriptorSet.get());
    const std::string d = label(depth.texture.get());
    // The opening barrier also moves the colour target, and the later ones touch depth alone. Each
    // switch changes the framebuffer and descriptor set 3 together, since both depend on whether
    // depth is written or read.
    EXPECT_THAT(lines, ElementsAre("barriers graphics " + label(color.texture.get()) + ":color " + d + ":depthWrite",
                                   "framebuffer " + label(storage.framebuffer.get()), writeSet,
                                   "barriers compute graphics " + d + ":depthRead",
                                   "framebuffer " + label(storage.readOnlyDepthFramebuffer.get()), readSet,
                                   "barriers graphics " + d + ":depthWrite",
                                   "framebuffer " + label(storage.framebuffer.get()), writeSet));
}

TEST_F(FramebufferRendererTest, WholeAgainstRectangleClears) {
    Instruction whole;
    whole.type = R::Clear;
    // Equal to the target's size, so it is traced as "all"; the smaller rectangle of `part` is
    // passed on with the clear.
    whole.clearRect = {0, 0, 64, 32};
    whole.clearValue[0] = 1.0f;
    whole.clearValue[3] = 1.0f;
    Instruction part = whole;
    part.clearRect = {1, 2, 5, 6};
    EXPECT_THAT(record({whole, part}, {"clear"}),
                ElementsAre("clearColor 0 (1,0,0,1) all", "clearColor 0 (1,0,0,1) 1,2-5,6"));
    // Without a colour target the value clears depth, and no raster state is bound.
    storage.colorTarget = nullptr;
    Instruction depthClear = whole;
    // Component 0 is the depth when there is no colour target. `part` keeps the 1 it had as red,
    // which is why the second line clears to 1.
    depthClear.clearValue[0] = 0.5f;
    EXPECT_THAT(record({depthClear, part}, {"clear", "layout"}),
                ElementsAre("clearDepth 10 0.5 all", "clearDepth 10 1 1,2-5,6"));
}

TEST_F(FramebufferRendererTest, EmptyScissorsAreSkippedAndTraced) {
    const FramebufferRenderer::Counters before = FramebufferRenderer::counters();
    Instruction empty = drawWith(uber(0), R::Rectangle);
    // Left equals right, so the width is 0 although the height is 5; one empty direction is enough
    // to skip the draw.
    empty.scissor = {5, 5, 5, 10};
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> lines = record({empty, drawWith(uber(0), R::Rectangle)}, {"draw"});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(lines, ElementsAre("draw 6 @6"));
    const FramebufferRenderer::Counters after = FramebufferRenderer::counters();
    EXPECT_EQ(after.skippedEmptyScissor, before.skippedEmptyScissor + 1);
    EXPECT_EQ(after.executed, before.executed + 1);
    // The message carries a running number, starting from 1, that goes on across tests. It is
    // checked while fewer than eight skips came before; after that the test looks at the counters
    // alone.
    if (before.skippedEmptyScissor < 8) {
        EXPECT_THAT(said, HasSubstr("[brx][SKIP-emptyscissor] #" + std::to_string(before.skippedEmptyScissor + 1) +
                                    " scissor=(5,5)-(5,10) viewport=(0.0,0.0 0.0x0.0)\n"));
    }
}

TEST_F(FramebufferRendererTest, DrawExecTraceEveryTwoThousandDraws) {
    const FramebufferRenderer::Counters before = FramebufferRenderer::counters();
    std::vector<Instruction> many(2001, drawWith(uber(0), R::Rectangle));
    // Stops the list from keeping a line for each of the 2001 draws; this test reads what goes to
    // stderr instead.
    list().keepTrace = false;
    ::testing::internal::CaptureStderr();
    record(many, {});
    const std::string said = ::testing::internal::GetCapturedStderr();
    uint32_t expected = 0;
    // Works out how many totals in this run leave 1 when divided by 2000. From zero the run covers
    // 1 to 2001 and hits twice, at 1 and 2001; with five draws before it covers 6 to 2006 and hits
    // once, at 2001.
    for (uint32_t total = before.executed + before.skippedEmptyScissor + 1;
         total <= before.executed + before.skippedEmptyScissor + 2001; total++) {
        expected += total % 2000 == 1 ? 1 : 0;
    }
    size_t lines = 0;
    for (size_t at = said.find("[brx][drawexec]"); at != std::string::npos; at = said.find("[brx][drawexec]", at + 1)) {
        lines++;
    }
    EXPECT_EQ(lines, expected);
    // The exact totals are known only if no earlier test in the process has drawn or skipped
    // anything.
    if (before.executed + before.skippedEmptyScissor == 0) {
        EXPECT_THAT(said, HasSubstr("[brx][drawexec] executed=1 skippedEmptyScissor=0\n"));
        EXPECT_THAT(said, HasSubstr("[brx][drawexec] executed=2001 skippedEmptyScissor=0\n"));
    }
}

TEST_F(FramebufferRendererTest, PostPassesRedrawAndForgetThePipeline) {
    const auto* p = uber(0);
    RasterShaderUber& u = *cache.getUber();
    const std::vector<std::string> lines =
        record({drawWith(p, R::Rectangle, 0, R::kDitherPost), drawWith(p, R::Rectangle),
                drawWith(p, R::Rectangle, 0, R::kDitherPost | R::kDitherPostVariant)},
               {"pipeline", "draw"});
    const std::string main = "pipeline " + name(p);
    // The first draw is repeated with the add and the subtract pipeline, which leaves the main one
    // unbound, so the second draw binds it again. The third finds it still bound and draws at
    // once, then repeats with the single full subtract pass. That makes 3 + 1 + 2 = 6 draws.
    EXPECT_THAT(lines, ElementsAre(main, "draw 6 @6", "pipeline " + name(u.postBlendAdd.get()), "draw 6 @6",
                                   "pipeline " + name(u.postBlendSubtract.get()), "draw 6 @6", main, "draw 6 @6",
                                   "draw 6 @6", "pipeline " + name(u.postBlendSubtractFull.get()), "draw 6 @6"));
}

TEST_F(FramebufferRendererTest, VertexTestZRunsOnReadOnlyDepthAndRebindsTheRasterState) {
    Instruction test;
    test.type = R::VertexTestZ;
    test.testZ = {{1, 1}, 3, 9, 0, 6};
    const std::vector<std::string> lines =
        record({test, drawWith(uber(0), R::IndexedTriangles, 0, R::kFromTestedIndices)},
               {"barriers", "compute", "dispatch", "layout", "index"});
    const std::string t = label(tested.get());
    // The test reads depth, so depth turns read-only first. The tested index buffer is then moved
    // to compute for the dispatch and back to graphics for the draw that reads it. The raster
    // layout appears twice because the compute work in between makes the renderer bind its raster
    // state afresh.
    EXPECT_THAT(lines,
                ElementsAre(::testing::StartsWith("barriers graphics"),
                            "layout " + label(cache.getUber()->pipelineLayout.get()),
                            ::testing::StartsWith("barriers compute graphics"), "barriers compute " + t + ":2",
                            "computeLayout " + label(library.rspVertexTestZ.pipelineLayout.get()), "computePush 24",
                            ::testing::StartsWith("computeSet0"), ::testing::StartsWith("computeSet1"),
                            "dispatch 1,1,1", "barriers graphics " + t + ":1",
                            "layout " + label(cache.getUber()->pipelineLayout.get()), "index " + t));
}

TEST_F(FramebufferRendererTest, ANullPipelineIsNotDrawn) {
    EXPECT_THAT(record({draw(R::Rectangle), drawWith(uber(0), R::Rectangle)}, {"draw"}), ElementsAre("draw 6 @6"));
    // Nor is any draw of a pair without a colour target.
    storage.colorTarget = nullptr;
    // The pipeline prefix is asked for as well: such a draw is dropped before it binds anything of
    // its own.
    EXPECT_THAT(record({drawWith(uber(0), R::Rectangle)}, {"draw", "pipeline"}), ElementsAre());
}

TEST_F(FramebufferRendererTest, TextureArrayGrowsByHalfAndWritesOnlyChangedVersions) {
    std::vector<uint32_t> capacities;
    for (uint32_t count = 0; count <= 6; count++) {
        renderer->textureCount = count;
        renderer->submitUploads(worker.get(), {});
        renderer->waitForUploaders();
        capacities.push_back(renderer->textureDescriptorSet->textureCount);
    }
    // The numbers fit one more than the count, times 3 / 2, rounded down. Count 3 gives 4 x 3 / 2
    // = 6, which lasts through count 5, and count 6 gives 7 x 3 / 2 = 10. By the same sum 6000
    // would give 9001, so it stops at the most the array may hold.
    EXPECT_THAT(capacities, ElementsAre(1, 3, 3, 6, 6, 6, 10));
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(6000), TextureArrayDescriptorSet::kMaxTextures);

    std::mutex cacheMutex;
    TextureCacheTables tables;
    std::vector<std::unique_ptr<strata::RenderTexture>> textures;
    for (int i = 0; i < 3; i++) {
        textures.push_back(device.createTexture({}));
        tables.textures.push_back({textures.back().get(), nullptr, nullptr});
        tables.versions.push_back(1);
    }
    tables.setVersion = 1;
    // Returns how many textures one update and upload write, as the difference of the fake set's
    // running count. It reads the set before it submits, so a descriptor set has to exist when it
    // is called.
    const auto writes = [&] {
        renderer->updateTextureCache(tables, cacheMutex);
        auto* set = dynamic_cast<FakeDescriptorSet*>(renderer->textureDescriptorSet->descriptorSet.get());
        const uint32_t before = set->textureWrites;
        renderer->submitUploads(worker.get(), {});
        renderer->waitForUploaders();
        set = dynamic_cast<FakeDescriptorSet*>(renderer->textureDescriptorSet->descriptorSet.get());
        return set->textureWrites - (set == nullptr ? 0 : before);
    };
    // Starts over with a new set, made here before writes() looks at it. The count is still 6 from
    // the loop, so the set has room for the three textures and is not replaced while the writes
    // are counted.
    renderer->textureDescriptorSet.reset();
    renderer->submitUploads(worker.get(), {});
    renderer->waitForUploaders();
    EXPECT_EQ(writes(), 3u);
    EXPECT_EQ(writes(), 0u); // unchanged cache
    tables.versions[1] = 2;
    EXPECT_EQ(writes(), 0u); // the change counter did not move
    tables.setVersion = 2;
    // Now that the counter has moved the versions are compared one by one: index 1 went from 1 to
    // 2 and the others are still 1, so one texture is written.
    EXPECT_EQ(writes(), 1u);
}

TEST_F(FramebufferRendererTest, TilesResolveToTileCopiesOrTheTextureCache) {
    FramebufferManager manager;
    TileCopy& copy = manager.tileCopy(0xC0FFEE);
    copy.texture = device.createTexture({});
    // The texture is larger than the 48 x 24 part in use. The scales come from the used part and
    // the reported dimensions from the texture.
    copy.textureWidth = 64;
    copy.textureHeight = 32;
    copy.width = 48;
    copy.height = 24;
    copy.scaleULS = 1;
    copy.scaleULT = 0;
    std::vector<DrawCallTile> tiles(4);
    tiles[0].valid = true;
    tiles[0].fromFramebuffer = true;
    tiles[0].textureHash = 0xC0FFEE;
    tiles[0].sampleWidth = 16;
    tiles[0].sampleHeight = 8;
    tiles[1] = tiles[0];
    tiles[1].textureHash = 0xBAD; // no such copy: left as it was
    tiles[2].valid = true;
    tiles[2].textureHash = 0x1234;
    tiles[3].textureHash = 0x1234; // not valid
    std::vector<GPUTile> gpu(4);
    // The 99 here and the 98 below are markers: they must still be there afterwards, which shows
    // that a tile without a copy and an invalid tile are not written to.
    gpu[1].textureIndex = 99;
    gpu[2].flags = 0x40 | 0x1F;
    gpu[3].textureIndex = 98;
    TextureCacheTables tables;
    tables.textures.resize(5);
    tables.versions.resize(5);
    // With no free index to reuse, a tile copy has to take an index after the five cache entries.
    tables.freeIndices = {};
    std::mutex cacheMutex;
    renderer->updateTextureCache(tables, cacheMutex);
    const TextureUseFunction use = [](uint64_t hash, uint64_t workloadId) {
        TextureUse u;
        u.textureIndex = uint32_t(hash & 0xFF) + uint32_t(workloadId);
        u.tcScale[0] = 2.0f;
        u.hasMipmaps = true;
        u.flag5 = true;
        return u;
    };
    renderer->resolveTileTextures(tiles, 4, gpu, manager, use, 1);
    EXPECT_EQ(gpu[0].textureIndex, 5u); // the first index past the cache's textures
    // The used size over the sampled size: 48 / 16 = 3 and 24 / 8 = 3. The upper-left scale
    // follows in S, where scaleULS is set, and stays 1 in T, where scaleULT is not.
    EXPECT_FLOAT_EQ(gpu[0].tcScale[0], 3.0f);
    EXPECT_FLOAT_EQ(gpu[0].tcScale[1], 3.0f);
    EXPECT_FLOAT_EQ(gpu[0].ulScale[0], 3.0f);
    EXPECT_FLOAT_EQ(gpu[0].ulScale[1], 1.0f);
    EXPECT_FLOAT_EQ(gpu[0].textureDimensions[0], 64.0f);
    EXPECT_EQ(gpu[1].textureIndex, 99u);
    // The low byte of the hash plus the workload id that was passed last: 0x34 + 1 = 0x35.
    EXPECT_EQ(gpu[2].textureIndex, 0x35u);
    EXPECT_FLOAT_EQ(gpu[2].ulScale[0], 2.0f);
    EXPECT_EQ(gpu[2].texelMask[0], 0xFFFFFFFFu);
    // The low five bits set beforehand are replaced, 0x40 is kept, and the bits 2 and 32 stand for
    // the two flags the use function turned on.
    EXPECT_EQ(gpu[2].flags, 0x40u | 2u | 32u);
    EXPECT_EQ(gpu[3].textureIndex, 98u);
    EXPECT_EQ(renderer->textureCount, 6u);
    ASSERT_EQ(renderer->tileCopyBindings.size(), 1u);
    EXPECT_EQ(renderer->tileCopyBindings[0].texture, copy.texture.get());
    ASSERT_EQ(renderer->tileCopyBarriers.size(), 1u);

    // The copy is bound at its index, and the next update rebinds the cache's texture there.
    renderer->submitUploads(worker.get(), {});
    renderer->waitForUploaders();
    auto* set = dynamic_cast<FakeDescriptorSet*>(renderer->textureDescriptorSet->descriptorSet.get());
    EXPECT_EQ(set->textures[renderer->textureDescriptorSet->gTextures + 5], copy.texture.get());
    // Texture barriers only; the uploader's buffer barriers come between.
    const auto textureBarriers = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : list().linesStartingWith({"barriers compute graphics texture"})) {
            lines.push_back(line);
        }
        return lines;
    };
    list().trace.clear();
    renderer->updateBuffers(worker.get(), {}, nullptr, nullptr);
    EXPECT_THAT(textureBarriers(), ElementsAre(::testing::EndsWith(":read"), ::testing::EndsWith(":depthRead"),
                                               "barriers compute graphics " + label(copy.texture.get()) + ":read"));
    // The dummies are transitioned once.
    list().trace.clear();
    renderer->updateBuffers(worker.get(), {}, nullptr, nullptr);
    // The line that remains is the barrier of the tile copy, which is recorded on each update.
    EXPECT_EQ(textureBarriers().size(), 1u);
}

TEST_F(FramebufferRendererTest, TilesPastTheArraysMostSampleTheDummy) {
    std::mutex cacheMutex;
    renderer->updateTextureCache({}, cacheMutex);
    // The count is ten past the limit and the copy's index three past it. The array stops at its
    // limit, the copy has no slot to go to, and with an empty cache nothing is written at all.
    renderer->textureCount = TextureArrayDescriptorSet::kMaxTextures + 10;
    auto texture = device.createTexture({});
    renderer->tileCopyBindings.push_back({texture.get(), TextureArrayDescriptorSet::kMaxTextures + 3});
    ::testing::internal::CaptureStderr();
    renderer->submitUploads(worker.get(), {});
    renderer->waitForUploaders();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("The texture array holds 8192 textures"));
    EXPECT_EQ(renderer->textureDescriptorSet->textureCount, TextureArrayDescriptorSet::kMaxTextures);
    auto* set = dynamic_cast<FakeDescriptorSet*>(renderer->textureDescriptorSet->descriptorSet.get());
    EXPECT_EQ(set->textureWrites, 0u);
}

// ---- Building -----------------------------------------------------------------

class PairBuildingTest : public FramebufferRendererTest {
protected:
    void SetUp() override {
        FramebufferRendererTest::SetUp();
        // The addresses are those of the fixture's colour and depth targets. Rectangles and
        // scissors are in quarter pixels, hence the factors of 4.
        workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        pair().scissorRect = {0, 0, 320 * 4, 240 * 4};
    }
    FramebufferPair& pair() { return workload.currentFramebufferPair(); }
    void addProjection(uint32_t type) {
        const uint32_t p = pair().addProjection(0, type);
        // A projection needs a rectangle that is not null, or building passes over it along with
        // its draw calls.
        pair().projections[p].rect = {0, 0, 320 * 4, 240 * 4};
    }
    // The two start positions differ so that a test can see which was used: indexed triangles
    // begin at 30 and rectangles at 12. callIndex counts the calls in the order they are made, not
    // the order they are added.
    DrawCall call(uint32_t omL = 0, uint32_t omH = 0) {
        DrawCall c;
        c.omL = omL;
        c.omH = omH;
        c.triangleCount = 2;
        c.faceIndicesStart = 30;
        c.triangleIndexStart = 12;
        c.rect = {0, 0, 64, 64};
        c.scissor = {0, 0, 320 * 4, 240 * 4};
        c.callIndex = next++;
        return c;
    }
    FramebufferRenderer::PairParams params() {
        FramebufferRenderer::PairParams p;
        p.storage = &storage;
        p.workload = &workload;
        p.nativeWidth = 320;
        p.nativeHeight = 240;
        p.targetWidth = 640;
        p.targetHeight = 480;
        p.rasterShaderCache = &cache;
        // Goes with the sizes above: 320 x 240 doubled is 640 x 480.
        p.resolutionScale = {2, 2};
        return p;
    }
    void build(const FramebufferRenderer::PairParams& p) {
        workload.fbPairCount = 1;
        // Drops what the last build left, so a test can change its draw calls and build again,
        // with the pair at record 0 each time.
        renderer->resetFramebuffers(worker.get(), false, 1.0f, Multisampling{});
        renderer->buildPairInstructions(p);
    }

    Workload workload;
    uint32_t next = 0;
};

TEST_F(PairBuildingTest, VertexTestZRegionsDrawAtConsecutiveDestinations) {
    addProjection(Projection::Perspective);
    DrawCall start = call();
    // Mode 1 opens a region and mode 2 closes it. The calls between them draw from the tested
    // index buffer.
    start.vertexTestZMode = 1;
    start.vertexTestZIndex = 77;
    pair().addDrawCall(start);
    DrawCall three = call();
    three.triangleCount = 3;
    pair().addDrawCall(call());
    pair().addDrawCall(three);
    DrawCall end = call();
    end.vertexTestZMode = 2;
    pair().addDrawCall(end);
    pair().addDrawCall(call());
    addProjection(Projection::Rectangle);
    pair().addDrawCall(call());
    build(params());

    const std::vector<Instruction>& ins = renderer->instructions;
    ASSERT_EQ(ins.size(), 6u);
    EXPECT_EQ(ins[0].type, R::VertexTestZ);
    EXPECT_EQ(ins[0].testZ.vertexIndex, 77u);
    // Three indices past the opening call's start: 30 + 3 = 33. The 15 indices are those of the
    // two calls inside, (2 + 3) x 3, and they are packed from destination 0, so the second call
    // begins at 2 x 3 = 6.
    EXPECT_EQ(ins[0].testZ.srcIndexStart, 33u);
    EXPECT_EQ(ins[0].testZ.dstIndexStart, 0u);
    EXPECT_EQ(ins[0].testZ.indexCount, 15u);
    EXPECT_EQ(ins[1].first, 0u);
    EXPECT_EQ(ins[1].flags & R::kFromTestedIndices, R::kFromTestedIndices);
    EXPECT_EQ(ins[2].first, 6u);
    // The closing call draws nothing but keeps its place in the list, so instructions and render
    // indices stay in step.
    EXPECT_EQ(ins[3].type, R::None);
    EXPECT_EQ(ins[4].first, 30u);
    EXPECT_EQ(ins[4].flags & R::kFromTestedIndices, 0);
    EXPECT_EQ(ins[5].type, R::Rectangle);
    EXPECT_EQ(ins[5].first, 12u);
    EXPECT_EQ(renderer->renderIndices.size(), 6u);
    EXPECT_EQ(renderer->renderIndices[1].instanceIndex, 2u); // built before `three`
    EXPECT_THAT(renderer->pairRecords[0]->instructionLists, ElementsAre(ElementsAre(0, 1, 2, 3, 4, 5)));
}

TEST_F(PairBuildingTest, PipelineChoiceFallsBackToTheUbershader) {
    addProjection(Projection::Rectangle);
    // With all three flags the expected ubershader pipeline is 7. Copy mode loses the two depth
    // flags and leaves 4, and the decal draw, which has no coverage flag, comes down to 0.
    const uint32_t omL = OtherMode::kDepthCompare | OtherMode::kDepthUpdate | OtherMode::kCoverageWrap;
    pair().addDrawCall(call(omL));
    pair().addDrawCall(call(omL, kCopyCycle));
    pair().addDrawCall(call(OtherMode::kDepthCompare | kDecal));
    // A compiled shader for the first description, and one whose pipeline is null.
    cache.build = [](const RasterShaderBuildInputs& inputs) {
        auto shader = std::make_unique<RasterShader>();
        if (inputs.description.omL != 0) {
            FakePipeline* pipeline = new FakePipeline;
            pipeline->label = "specialised";
            shader->pipeline.reset(pipeline);
        }
        return shader;
    };
    const FramebufferRenderer::Counters before = FramebufferRenderer::counters();
    build(params());
    const std::vector<Instruction>& ins = renderer->instructions;
    ASSERT_EQ(ins.size(), 3u);
    EXPECT_EQ(ins[0].pipeline, uber(7));
    EXPECT_EQ(ins[1].pipeline, uber(4)); // copy mode: no depth, coverage kept
    EXPECT_EQ(ins[2].pipeline, uber(0)); // decal: no depth test
    FramebufferRenderer::Counters after = FramebufferRenderer::counters();
    EXPECT_EQ(after.uberFallbacks - before.uberFallbacks, 3u);
    EXPECT_EQ(after.drawCalls - before.drawCalls, 3u);

    cache.submit(ShaderDescription{0, 0, omL, 0, 0});
    cache.submit(ShaderDescription{0, 0, 0, kCopyCycle, 0});
    // The cache compiles on its own thread. Building before both shaders are in would count
    // fallbacks instead of reaching the specialised pipeline and the null one.
    while (cache.shaderCount() < 2) {
        std::this_thread::yield();
    }
    // Makes the second call match the second description submitted, the one whose shader has no
    // pipeline.
    pair().projections[0].drawCalls[1].omL = 0;
    build(params());
    EXPECT_EQ(name(renderer->instructions[0].pipeline), "specialised");
    // The compiled shader without a pipeline: the ubershader's stands in.
    EXPECT_EQ(renderer->instructions[1].pipeline, uber(0));
    const FramebufferRenderer::Counters last = FramebufferRenderer::counters();
    EXPECT_EQ(last.substituted - after.substituted, 1u);
    EXPECT_EQ(last.nullPipelines - after.nullPipelines, 1u);

    FramebufferRenderer::PairParams onlyUber = params();
    // The specialised shader for the first call is ready by now and is still passed over.
    onlyUber.ubershadersOnly = true;
    build(onlyUber);
    EXPECT_EQ(renderer->instructions[0].pipeline, uber(7));
}

TEST_F(PairBuildingTest, FillRectanglesBecomeClears) {
    addProjection(Projection::Rectangle);
    // In 16 bits 0xF801 is red 31, green 0, blue 0 and alpha 1, which clears to (1, 0, 0, 1).
    DrawCall fill = call(0, kFillCycle);
    fill.fillColor = 0xF801F801;
    fill.rect = {0, 0, 320 * 4, 240 * 4};
    pair().addDrawCall(fill);
    DrawCall lit = fill;
    // The highlight colour takes the place of the fill colour and is read as RGBA8, so this clear
    // is green. Its rectangle of 4 to 8 quarter pixels is pixel 1 to 2, or 2 to 4 at scale 2.
    lit.highlightColor = 0x00FF00FF;
    lit.rect = {4, 4, 8, 8};
    pair().addDrawCall(lit);
    build(params());
    ASSERT_EQ(renderer->instructions.size(), 2u);
    const Instruction& whole = renderer->instructions[0];
    EXPECT_EQ(whole.type, R::Clear);
    EXPECT_EQ(whole.clearRect, (PixelRect{0, 0, 640, 480}));
    EXPECT_THAT(whole.clearValue, ElementsAre(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_THAT(renderer->instructions[1].clearValue, ElementsAre(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(renderer->instructions[1].clearRect, (PixelRect{2, 2, 4, 4}));

    // At size 3 the fill colour is one 32-bit pixel: 0x0000FFFF has blue and alpha full.
    pair().colorSiz = 3;
    pair().projections[0].drawCalls[0].fillColor = 0x0000FFFF;
    build(params());
    EXPECT_THAT(renderer->instructions[0].clearValue, ElementsAre(0.0f, 0.0f, 1.0f, 1.0f));

    storage.colorTarget = nullptr;
    // Without a colour target the fill is taken as a 16-bit depth. 0xFFFC has every bit set above
    // the lowest two, which is the farthest depth, 1.
    pair().projections[0].drawCalls[0].fillColor = 0xFFFC;
    build(params());
    EXPECT_FLOAT_EQ(renderer->instructions[0].clearValue[0], 1.0f);
}

TEST_F(PairBuildingTest, LimitsAndInvertedProjections) {
    addProjection(Projection::Rectangle);
    pair().addDrawCall(call());
    pair().addDrawCall(call());
    addProjection(Projection::Rectangle);
    pair().addDrawCall(call());
    // Leaves 2 + 1 = 3 calls that count, from the first and the last projection.
    pair().projections[1].rect = FixedPointRect::makeNull();
    addProjection(Projection::Rectangle);
    pair().addDrawCall(call());
    FramebufferRenderer::PairParams p = params();
    build(p);
    // The inverted projection neither counts nor produces anything.
    EXPECT_EQ(renderer->instructions.size(), 3u);
    p.drawCallLimit = 1;
    build(p);
    EXPECT_EQ(renderer->instructions.size(), 1u);
    // Zero is a real limit and does not mean unlimited: no instruction, render index or group is
    // made, though the pair record itself exists and can be recorded.
    p.drawCallLimit = 0;
    build(p);
    EXPECT_TRUE(renderer->instructions.empty());
    EXPECT_TRUE(renderer->renderIndices.empty());
    EXPECT_TRUE(renderer->pairRecords[0]->groups.empty());
    // Recording a pair without groups binds the framebuffer and nothing else.
    list().trace.clear();
    renderer->recordFramebufferPair(worker.get(), 0);
    EXPECT_THAT(list().trace, ElementsAre(::testing::StartsWith("barriers"), ::testing::StartsWith("framebuffer")));
}

} // namespace
} // namespace Glint::test
