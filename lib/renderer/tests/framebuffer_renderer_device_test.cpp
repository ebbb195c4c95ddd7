// Two framebuffer pairs recorded on the driver under validation: a
// depth-only pair with a whole and a partial depth fill, then a colour pair
// with a whole and a partial colour fill, a depth-writing draw, a decal draw
// on read-only depth and two vertex-test-Z regions, one of which the
// background depth hides. Colours and depths are read back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "device_buffers.h"
#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "raster/framebuffer_renderer.h"
#include "raster/raster_shader_cache.h"
#include "shaders/shader_library.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using namespace strata;
using R = FramebufferRenderer;

// Runs the framebuffer renderer on a Vulkan device and checks the pixels it leaves in one small
// colour and one small depth target. Vertex streams and a hand-built workload come first; then the
// renderer builds its instructions for both pairs, submits its uploads and records both pairs into
// one command list, which is executed once. The pairs share the depth target, so the second one
// tests against depths filled by the first. Each group of four columns shows the result of a
// different draw, so a wrong column points at its draw.
constexpr uint32_t kWidth = 16;
constexpr uint32_t kHeight = 8;
// The cycle type lives in the high mode word, so this value is passed as omH. Calls made with it
// take their colour or depth from fillColor.
constexpr uint32_t kFill = OtherMode::kCycleFill << OtherMode::kCycleTypeShift;

struct Vertex {
    float position[4];
};

class FramebufferRendererDevice : public strata::test::VulkanTest {
protected:
    // A device-local buffer holding `bytes`, copied in through an upload buffer.
    std::unique_ptr<RenderBuffer> gpuBuffer(const void* bytes, uint64_t size, RenderBufferFlags flags) {
        // The staging buffer is destroyed when deviceBuffer returns, so submitCommands has to wait
        // until the copy is done.
        return deviceBuffer(
            *device_, [this](const auto& record) { submitCommands(record); }, bytes, size, flags);
    }
    template <typename T>
    std::unique_ptr<RenderBuffer> gpuBuffer(const std::vector<T>& v, RenderBufferFlags flags) {
        return gpuBuffer(v.data(), v.size() * sizeof(T), flags);
    }
    template <typename T>
    std::vector<T> read(RenderTexture* texture, RenderFormat format) {
        // Four bytes a pixel fit both formats read below, 8-bit RGBA and 32-bit float depth. T has
        // to be four bytes wide as well.
        auto readback = device_->createBuffer({kWidth * kHeight * 4, RenderHeapType::READBACK});
        submitCommands([&](RenderCommandList& list) {
            strata::test::recordReadback(list, texture, readback.get(), format, kWidth, kHeight);
        });
        return strata::test::readBack<T>(*readback, kWidth * kHeight);
    }
};

// Two triangles over [x0, x1) x [y0, y1) at depth z, as six vertices.
void quad(std::vector<float>& positions, std::vector<float>& colors, float x0, float y0, float x1, float y1, float z,
          std::array<float, 4> color) {
    // Both triangles go round in the same direction and share the diagonal from x1, y0 to x0, y1,
    // so they cover the quad without a gap.
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners) {
        positions.insert(positions.end(), {c[0], c[1], z, 1.0f});
        colors.insert(colors.end(), color.begin(), color.end());
    }
}

TEST_F(FramebufferRendererDevice, TwoPairsWithClearsDepthSwitchesAndVertexTests) {
    ShaderLibrary library(false, false);
    library.setupCommonShaders(*interface_, *device_);
    library.setupMultisamplingShaders(*interface_, *device_, Multisampling{});
    RasterShaderCache cache(1, 2);
    cache.setup(device_.get(), RenderShaderFormat::SPIRV, &library, Multisampling{});
    // Waits for the cache's threads here, so that the later recording does not depend on their
    // timing.
    cache.getUber()->joinThreads();
    RenderWorker worker(device_.get(), "Test", RenderCommandListType::DIRECT);

    RenderTarget color(0x100000, RenderTarget::kColor, Multisampling{}, false);
    RenderTarget depth(0x200000, RenderTarget::kDepth, Multisampling{}, false);
    {
        // Has its own scope, so that this use of the worker is over before the test begins the
        // worker's command list by hand.
        RenderWorkerExecution execution(&worker);
        color.setupColor(&worker, kWidth, kHeight);
        depth.setupDepth(&worker, kWidth, kHeight);
    }
    FramebufferStorageCache storages(device_.get());
    FramebufferStorageKey depthOnlyKey;
    depthOnlyKey.depthKey = {0x200000, kWidth, 2, 2};
    // Starts as a copy of the depth-only key, so both storages name the same depth target. The
    // second pair depends on this to see the first pair's fills.
    FramebufferStorageKey bothKey = depthOnlyKey;
    bothKey.colorKey = {0x100000, kWidth, 2, 1};
    FramebufferStorage& depthOnly = storages.get(depthOnlyKey, nullptr, &depth);
    FramebufferStorage& both = storages.get(bothKey, &color, &depth);

    // Screen-space draws (rectangle stream): blue depth writer, white decal.
    std::vector<float> rectPositions, rectColors;
    quad(rectPositions, rectColors, 4, 0, 8, 8, 0.25f, {0, 0, 1, 1});
    quad(rectPositions, rectColors, 12, 0, 16, 8, 0.75f, {1, 1, 1, 1});
    // Positions have four floats a vertex and texture coordinates two, so half the size is right:
    // 48 floats give 24.
    std::vector<float> rectTexcoords(rectPositions.size() / 2, 0.0f);
    // 3D draws (triangle stream): magenta over columns 0-3, yellow over 8-11.
    std::vector<float> triPositions, triColors;
    // Covers only the rows 0 to 3, so the green fill has to show in the rows below it.
    quad(triPositions, triColors, 0, 0, 4, 4, 0.5f, {1, 0, 1, 1});
    quad(triPositions, triColors, 8, 0, 12, 4, 0.5f, {1, 1, 0, 1});
    std::vector<float> triTexcoords(triPositions.size() / 2, 0.0f);
    // Face indices: each region's test reads from 3 past its marker's first index.
    const std::vector<uint32_t> faces = {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 11};

    const auto vertexFlags = RenderBufferFlags::VERTEX | RenderBufferFlags::STORAGE;
    auto rectPos = gpuBuffer(rectPositions, vertexFlags);
    auto rectTc = gpuBuffer(rectTexcoords, vertexFlags);
    auto rectCol = gpuBuffer(rectColors, vertexFlags);
    auto triPos = gpuBuffer(triPositions, vertexFlags);
    auto triTc = gpuBuffer(triTexcoords, vertexFlags);
    auto triCol = gpuBuffer(triColors, vertexFlags);
    auto faceBuffer = gpuBuffer(faces, RenderBufferFlags::INDEX | RenderBufferFlags::STORAGE);
    const std::vector<uint32_t> zeros(12, 0);
    // Twelve zeros, room for six indices from each region. If the vertex test wrote nothing, the
    // draws would collapse onto vertex 0 and the magenta quad would be missing, so its presence
    // proves that indices arrived.
    auto testedBuffer =
        gpuBuffer(zeros, RenderBufferFlags::INDEX | RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS);

    Workload workload;
    // Half the image size serves both as scale and as centre, so the viewport covers exactly the
    // 16 x 8 pixels.
    workload.drawData.rspViewports.push_back({{kWidth / 2.0f, kHeight / 2.0f, 1}, {kWidth / 2.0f, kHeight / 2.0f, 0}});
    workload.drawData.viewportClipRatios.push_back({1, 1, -1, -1});
    workload.drawData.viewportOrigins.push_back(kNoOrigin);
    const FixedPointRect whole(0, 0, kWidth * 4, kHeight * 4);
    uint32_t nextCall = 0;
    std::vector<RenderParams> params;
    // Makes a call over the whole image and appends its parameters in the same step, which keeps
    // callIndex equal to the position in params. The mode words have to be passed in here:
    // changing omL or omH on the returned call would leave the parameters with the old values.
    const auto call = [&](uint32_t omL, uint32_t omH) {
        DrawCall c;
        c.omL = omL;
        c.omH = omH;
        c.rect = whole;
        c.scissor = whole;
        c.triangleCount = 2;
        c.callIndex = nextCall++;
        // The combiner passes the shade colour and alpha; no dither.
        params.push_back({0, (4u << 15) | (4u << 9), omL, omH | (3u << 6) | (3u << 4), 1u << 3});
        return c;
    };
    const auto addProjection = [&](FramebufferPair& pair, uint32_t viewport, uint32_t type) {
        pair.projections[pair.addProjection(viewport, type)].rect = whole;
    };

    // The colour image has the same address as the depth image. On the N64 this is how depth is
    // cleared, and it sends the two fills below to the depth target.
    workload.addFramebufferPair(0x200000, 0, 2, kWidth, 0x200000);
    FramebufferPair& pair0 = workload.currentFramebufferPair();
    pair0.scissorRect = whole;
    addProjection(pair0, 0, Projection::Rectangle);
    DrawCall farFill = call(0, kFill);
    farFill.fillColor = 0xFFFC; // depth 1.0
    pair0.addDrawCall(farFill);
    DrawCall nearFill = call(0, kFill);
    nearFill.fillColor = 0; // depth 0.0 over columns 8-15
    nearFill.rect = {8 * 4, 0, kWidth * 4, kHeight * 4};
    pair0.addDrawCall(nearFill);

    workload.addFramebufferPair(0x100000, 0, 2, kWidth, 0x200000);
    FramebufferPair& pair1 = workload.currentFramebufferPair();
    pair1.scissorRect = whole;
    addProjection(pair1, 0, Projection::Rectangle);
    DrawCall red = call(0, kFill);
    // A fill value holds two 16-bit pixels, here 0xF801 twice, which is opaque red.
    red.fillColor = 0xF801F801;
    pair1.addDrawCall(red);
    DrawCall green = call(0, kFill);
    green.fillColor = 0x07C107C1;
    // Comes after the red fill and replaces it in the columns 0 to 3 only, which shows that the
    // partial fill keeps to its rectangle.
    green.rect = {0, 0, 4 * 4, kHeight * 4};
    pair1.addDrawCall(green);
    addProjection(pair1, 0, Projection::Triangle);
    // Updates depth without comparing, so 0.25 replaces the far fill's 1.0 in the columns 4 to 7.
    DrawCall writer = call(OtherMode::kDepthUpdate, 0);
    writer.triangleIndexStart = 0;
    pair1.addDrawCall(writer);
    // Compares without kDepthUpdate, so the columns 12 to 15 must turn white and still hold depth
    // 0.0 at the end.
    DrawCall decal = call(OtherMode::kDepthModeDecal | OtherMode::kDepthCompare, 0);
    // The white quad follows the six vertices of the blue one in the rectangle stream.
    decal.triangleIndexStart = 6;
    pair1.addDrawCall(decal);
    addProjection(pair1, 1, Projection::Perspective);
    // A region is three calls: a marker with mode 1, the draw under test and a marker with mode 2.
    // Both test a vertex at depth 0.5. Vertex 0 lies over the far fill of 1.0 and is visible,
    // vertex 6 over the near fill of 0.0 and is hidden.
    for (uint32_t region = 0; region < 2; region++) {
        DrawCall start = call(0, 0);
        start.vertexTestZMode = 1;
        start.vertexTestZIndex = 6 * region;
        // Region 0 marks entry 1 and reads from 1 + 3 = 4, where the indices 0 to 5 begin. Region
        // 1 marks entry 10 and reads from 13, where 6 to 11 begin.
        start.faceIndicesStart = 9 * region + 1;
        pair1.addDrawCall(start);
        pair1.addDrawCall(call(0, 0));
        DrawCall end = call(0, 0);
        end.vertexTestZMode = 2;
        pair1.addDrawCall(end);
    }
    ASSERT_EQ(workload.fbPairCount, 2u);

    // Built only after the last call was made, because params grows by one entry with each call
    // and this list needs the same length.
    std::vector<RDPParams> rdp(params.size(), RDPParams{});
    auto rdpBuffer = gpuBuffer(rdp, RenderBufferFlags::STORAGE);
    auto paramsBuffer = gpuBuffer(params, RenderBufferFlags::STORAGE);
    const std::vector<RDPTile> rdpTiles(1);
    const std::vector<GPUTile> gpuTiles(1);
    auto rdpTileBuffer = gpuBuffer(rdpTiles, RenderBufferFlags::STORAGE);
    auto gpuTileBuffer = gpuBuffer(gpuTiles, RenderBufferFlags::STORAGE);

    FramebufferRenderer renderer(device_.get(), &library);
    std::mutex cacheMutex;
    renderer.updateTextureCache({}, cacheMutex);
    renderer.resetFramebuffers(&worker, false, 1.0f, Multisampling{});
    R::VertexBuffers v;
    v.trianglePositions = triPos.get();
    v.triangleTexcoords = triTc.get();
    v.triangleColors = triCol.get();
    v.triangleVertexCount = 12;
    v.rectPositions = rectPos.get();
    v.rectTexcoords = rectTc.get();
    v.rectColors = rectCol.get();
    v.rectVertexCount = 12;
    v.indexBuffer = faceBuffer.get();
    v.indexBufferBytes = uint32_t(faces.size() * 4);
    v.testedIndexBuffer = testedBuffer.get();
    // Two regions of six 4-byte indices.
    v.testedIndexBytes = 48;
    // The same buffer that ordinary draws index from also feeds the vertex tests, whose output
    // goes to the tested buffer.
    v.sourceFaceIndices = faceBuffer.get();
    renderer.setVertexBuffers(v);
    for (uint32_t p = 0; p < 2; p++) {
        R::PairParams pp;
        pp.worker = &worker;
        // The first pair draws to depth alone, so it gets the storage without a colour target.
        pp.storage = p == 0 ? &depthOnly : &both;
        pp.workload = &workload;
        pp.pairIndex = p;
        pp.nativeWidth = kWidth;
        pp.nativeHeight = kHeight;
        pp.targetWidth = kWidth;
        pp.targetHeight = kHeight;
        pp.rasterShaderCache = &cache;
        renderer.buildPairInstructions(pp);
    }
    // One instruction for each call: two in the first pair and ten in the second. Counting from 0,
    // the regions' start markers are therefore the instructions 6 and 9.
    ASSERT_EQ(renderer.instructions.size(), 12u);
    EXPECT_EQ(renderer.instructions[6].testZ.indexCount, 6u);
    // The second region writes behind the six indices of the first, so the two cannot overwrite
    // each other.
    EXPECT_EQ(renderer.instructions[9].testZ.dstIndexStart, 6u);
    renderer.submitUploads(&worker, {rdpBuffer.get(), rdpTileBuffer.get(), gpuTileBuffer.get(), paramsBuffer.get()});
    worker.commandList->begin();
    renderer.updateBuffers(&worker, {}, nullptr, nullptr);
    renderer.recordFramebufferPair(&worker, 0);
    renderer.recordFramebufferPair(&worker, 1);
    worker.commandList->end();
    // The uploads were submitted apart from this list, which reads what they bring, so they have
    // to be finished before it is executed.
    renderer.waitForUploaders();
    worker.execute();
    // Stops the test here, since the targets hold no meaningful result if the work did not finish.
    ASSERT_TRUE(worker.wait());

    const auto colors = read<uint32_t>(color.texture.get(), RenderFormat::R8G8B8A8_UNORM);
    const auto depths = read<float>(depth.texture.get(), RenderFormat::D32_FLOAT);
    const auto colorAt = [&](uint32_t x, uint32_t y) { return colors[y * kWidth + x]; };
    const auto depthAt = [&](uint32_t x, uint32_t y) { return depths[y * kWidth + x]; };
    // Bytes R, G, B, A from the lowest address: 0xAABBGGRR.
    constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kWhite = 0xFFFFFFFF;
    constexpr uint32_t kMagenta = 0xFFFF00FF;
    // The columns 1, 5, 9 and 13 each lie inside one group of four, away from the edges between
    // draws.
    for (uint32_t y = 0; y < kHeight; y++) {
        EXPECT_EQ(colorAt(1, y), y < 4 ? kMagenta : kGreen) << y;
        EXPECT_EQ(colorAt(5, y), kBlue) << y;
        EXPECT_EQ(colorAt(9, y), kRed) << y; // the hidden region drew nothing
        EXPECT_EQ(colorAt(13, y), kWhite) << y;
        // The magenta draw had no kDepthUpdate, so the far fill's 1.0 is still there in the rows
        // it covered.
        EXPECT_EQ(depthAt(1, y), 1.0f) << y;
        EXPECT_EQ(depthAt(5, y), 0.25f) << y;
        EXPECT_EQ(depthAt(9, y), 0.0f) << y;
        EXPECT_EQ(depthAt(13, y), 0.0f) << y; // the decal kept depth
    }
}

} // namespace
} // namespace Glint::test
