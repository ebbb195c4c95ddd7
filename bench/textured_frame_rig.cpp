/*
 * Draws one fixed scene of textured rectangles and measures the wall time from the start of
 * recording to the end of the GPU's work. The constructor prepares shaders, targets and textures,
 * then builds the workload and its buffers once, and each frame reuses them with a new renderer. A
 * caller that wants the specialised pipeline in its timings compiles it before the first frame.
 * The draw calls and the compiled description are built from the same constants, which ties the
 * pipeline to the scene.
 */
#include "textured_frame_rig.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "raster/pair_instructions.h"
#include "raster/raster_shader.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Glint;

constexpr uint32_t kRectangles = 1000;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kSide = 32; // texels of the first level
// Both two-bit dither fields hold 3, which makes 0xF0.
constexpr uint32_t kNoDither = (3u << 6) | (3u << 4);
constexpr uint32_t kTextureLOD = 1u << 16;
constexpr uint32_t kBilinear = 2u << 12;
// (texel 1 - texel 0) x LOD fraction + texel 0.
constexpr uint32_t kLodL = (0xFCu << 24) | (2u << 20) | (13u << 15) | (2u << 12) | (8u << 5) | 16u;
constexpr uint32_t kLodH = (1u << 28) | (8u << 24) | (7u << 21) | (7u << 18) | (1u << 15) | (1u << 12) | (1u << 9) |
                           (7u << 6) | (7u << 3) | 7u;
// Flags: smooth shade, linear filtering, usesTexture0 and 1.
constexpr uint32_t kFlags = (1u << 3) | (1u << 4) | (1u << 17) | (1u << 18);
constexpr uint32_t kOtherModeH = kNoDither | kTextureLOD | kBilinear;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Fills a DEFAULT heap buffer from a vector by way of a mapped staging buffer and a copy on the
// worker, and leaves it readable by the graphics stages.
template <typename T>
std::unique_ptr<strata::RenderBuffer> gpuBuffer(strata::RenderDevice& device, RenderWorker& worker,
                                                const std::vector<T>& v, strata::RenderBufferFlags flags) {
    // At least 16 bytes are allocated: a single 4-byte index still gets a 16-byte buffer.
    const uint64_t size = std::max<uint64_t>(v.size() * sizeof(T), 16);
    auto buffer = device.createBuffer({size, strata::RenderHeapType::DEFAULT, flags});
    auto staging = device.createBuffer({size, strata::RenderHeapType::UPLOAD});
    // Only the vector's own bytes are read, since the rounded-up size could run past its end.
    std::memcpy(staging->map(), v.data(), v.size() * sizeof(T));
    staging->unmap();
    // Declared after staging, so it is destroyed first and the copy's source still exists when its
    // destructor runs.
    RenderWorkerExecution execution(&worker);
    const strata::RenderBufferBarrier copy[] = {{buffer.get(), strata::RenderBufferAccess::WRITE},
                                                {staging.get(), strata::RenderBufferAccess::READ}};
    worker.commandList->barriers(strata::RenderBarrierStages::COPY, copy, 2, nullptr, 0);
    worker.commandList->copyBufferRegion({buffer.get(), 0}, {staging.get(), 0}, size);
    // The copy left the buffer in write access; draws read it, so the access changes before the
    // buffer is handed out.
    const strata::RenderBufferBarrier after = {buffer.get(), strata::RenderBufferAccess::READ};
    worker.commandList->barriers(strata::RenderBarrierStages::GRAPHICS, &after, 1, nullptr, 0);
    return buffer;
}

// An RGBA8 texture of a side, filled with a pattern, left readable.
std::unique_ptr<strata::RenderTexture> patternTexture(strata::RenderDevice& device, RenderWorker& worker, uint32_t side,
                                                      std::unique_ptr<strata::RenderBuffer>& upload) {
    strata::RenderTextureDesc desc;
    desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
    desc.width = side;
    desc.height = side;
    desc.mipLevels = 1;
    desc.format = strata::RenderFormat::R8G8B8A8_UNORM;
    auto texture = device.createTexture(desc);
    // Sides of 32 and 16 need 128 and 64 bytes a row, and both are raised to 256. The fill below
    // therefore steps by pitch and not by the row's own length.
    const uint32_t pitch = std::max<uint32_t>(side * 4, 256);
    // Stored through the caller's reference, so the copy's source outlives this function; the rig
    // keeps it beside the texture.
    upload = device.createBuffer({uint64_t(pitch) * side, strata::RenderHeapType::UPLOAD});
    auto* bytes = static_cast<uint8_t*>(upload->map());
    for (uint32_t y = 0; y < side; y++) {
        for (uint32_t x = 0; x < side * 4; x++) {
            // x counts bytes, so the four channels of a texel differ by 37 a step. The cast wraps
            // at 256: x = 7, y = 0 gives 259, stored as 3.
            bytes[y * pitch + x] = uint8_t(x * 37 + y * 11);
        }
    }
    upload->unmap();
    RenderWorkerExecution execution(&worker);
    const strata::RenderTextureBarrier destination = {texture.get(), strata::RenderTextureLayout::COPY_DEST};
    worker.commandList->barriers(strata::RenderBarrierStages::COPY, nullptr, 0, &destination, 1);
    strata::RenderTextureCopyLocation to;
    to.texture = texture.get();
    to.type = strata::RenderTextureCopyType::SUBRESOURCE;
    to.subresource = {0, 0};
    strata::RenderTextureCopyLocation from;
    from.buffer = upload.get();
    from.type = strata::RenderTextureCopyType::PLACED_FOOTPRINT;
    // The row length is given in texels, hence 256 / 4 = 64 even for a texture 32 texels wide.
    from.placedFootprint = {strata::RenderFormat::R8G8B8A8_UNORM, side, side, 1, pitch / 4, 0};
    worker.commandList->copyTextureRegion(to, from);
    const strata::RenderTextureBarrier read = {texture.get(), strata::RenderTextureLayout::SHADER_READ};
    worker.commandList->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &read, 1);
    return texture;
}

} // namespace

// The rig keeps a reference to the shared device, so the HeadlessDevice must outlive it. The
// library's shaders are set up before the cache, which is given a pointer to that library.
TexturedFrameRig::TexturedFrameRig(HeadlessDevice& shared)
    : device(*shared.device), worker(shared.device.get(), "Bench", strata::RenderCommandListType::DIRECT),
      storages(shared.device.get()) {
    library.setupCommonShaders(*shared.interface, device);
    library.setupMultisamplingShaders(*shared.interface, device, Multisampling{});
    cache.setup(&device, strata::RenderShaderFormat::SPIRV, &library, Multisampling{});
    // The ubershader's threads are joined here, before any frame is timed.
    cache.getUber()->joinThreads();
    {
        // The inner scope ends this execution before patternTexture opens its own on the same
        // worker.
        RenderWorkerExecution execution(&worker);
        color.setupColor(&worker, kWidth, kHeight);
        depth.setupDepth(&worker, kWidth, kHeight);
    }
    FramebufferStorageKey key;
    // The addresses and width repeat those of the two render targets and of the framebuffer pair
    // in buildScene; change them together.
    key.depthKey = {0x200000, kWidth, 2, 2};
    key.colorKey = {0x100000, kWidth, 2, 0};
    storage = &storages.get(key, &color, &depth);
    textures[0] = patternTexture(device, worker, kSide, uploads[0]);
    textures[1] = patternTexture(device, worker, kSide / 2, uploads[1]);
    tables.versions = {1, 1};
    // The order matters: the tile of the second level refers to its texture by index 1, which is
    // the 16-texel one.
    tables.textures = {{textures[0].get()}, {textures[1].get()}};
    tables.setVersion = 1;
    buildScene();
}

// These must stay the same values as the renderParams of each draw call, or compileSpecialised
// would prepare a pipeline that the scene doesn't ask for.
ShaderDescription TexturedFrameRig::description() const {
    return {kLodL, kLodH, 0, kOtherModeH, kFlags};
}

bool TexturedFrameRig::compileSpecialised() {
    if (!RasterShader::parseSpirvModules(cache.spirvModules)) {
        return false;
    }
    // The build function has to be in place before submit queues the description that needs it.
    cache.build = RasterShader::build;
    cache.submit(description());
    // The cache stores nothing for a build that fails: give it a minute.
    for (int i = 0; i < 3000 && cache.shaderCount() == 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A null shader covers the wait running out; a shader without a pipeline also counts as
    // failure.
    const RasterShader* shader = cache.getRasterShader(description());
    return shader != nullptr && shader->pipeline != nullptr;
}

// Rectangles of 24 x 24 pixels at 1.5 texels a pixel over the screen in
// turn: the LOD picks the first level with a fraction of one half.
void TexturedFrameRig::buildScene() {
    workload.drawData.rspViewports.push_back({{kWidth / 2.0f, kHeight / 2.0f, 1}, {kWidth / 2.0f, kHeight / 2.0f, 0}});
    workload.drawData.viewportClipRatios.push_back({1, 1, -1, -1});
    workload.drawData.viewportOrigins.push_back(kNoOrigin);
    workload.addFramebufferPair(0x100000, 0, 2, kWidth, 0x200000);
    FramebufferPair& pair = workload.currentFramebufferPair();
    // Fixed-point rectangles count quarter pixels, so a width of 320 becomes 1280.
    const FixedPointRect whole{0, 0, kWidth * 4, kHeight * 4};
    pair.scissorRect = whole;
    pair.projections[pair.addProjection(0, Projection::Rectangle)].rect = whole;
    std::vector<float> p, t, c;
    std::vector<RenderParams> rp;
    for (uint32_t i = 0; i < kRectangles; i++) {
        DrawCall call;
        call.ccL = kLodL;
        call.ccH = kLodH;
        call.omH = kOtherModeH;
        call.rect = whole;
        call.scissor = whole;
        call.callIndex = i;
        call.tileIndex = 0;
        call.tileCount = 2;
        call.triangleCount = 2;
        // Each call owns six consecutive vertices, matching the six corners pushed below: call 10
        // starts at 60.
        call.triangleIndexStart = i * 6;
        call.renderParams = {call.ccL, call.ccH, 0, call.omH, kFlags};
        // One entry per call in callIndex order, later uploaded as the params buffer.
        rp.push_back(call.renderParams);
        pair.addDrawCall(call);
        // A row holds 312 / 24 = 13 rectangles and the screen 216 / 24 = 9 rows. Call 14 lands at
        // (24, 24), and call 117 is back at (0, 0), so 1,000 calls cover the same area more than
        // eight times.
        const float x0 = float(i * 24 % 312), y0 = float(i * 24 / 312 * 24 % 216);
        const float corners[6][2] = {{0, 0}, {24, 0}, {0, 24}, {24, 0}, {24, 24}, {0, 24}};
        for (const auto& k : corners) {
            p.insert(p.end(), {x0 + k[0], y0 + k[1], 0.5f, 1.0f});
            // The far corner reaches 24 x 1.5 = 36 texels, past the 32 of the first level, so the
            // wrap is exercised as well.
            t.insert(t.end(), {k[0] * 1.5f, k[1] * 1.5f});
            c.insert(c.end(), {1, 1, 1, 1});
        }
    }
    workload.fbPairCount = 1;
    const auto vertex = strata::RenderBufferFlags::VERTEX | strata::RenderBufferFlags::STORAGE;
    positions = gpuBuffer(device, worker, p, vertex);
    texcoords = gpuBuffer(device, worker, t, vertex);
    colors = gpuBuffer(device, worker, c, vertex);
    // One zero index gives the 4 bytes that frame declares for both index buffers.
    const std::vector<uint32_t> none = {0};
    faces = gpuBuffer(device, worker, none, strata::RenderBufferFlags::INDEX | strata::RenderBufferFlags::STORAGE);
    tested = gpuBuffer(device, worker, none,
                       strata::RenderBufferFlags::INDEX | strata::RenderBufferFlags::STORAGE |
                           strata::RenderBufferFlags::UNORDERED_ACCESS);
    rdp =
        gpuBuffer(device, worker, std::vector<RDPParams>(kRectangles, RDPParams{}), strata::RenderBufferFlags::STORAGE);
    params = gpuBuffer(device, worker, rp, strata::RenderBufferFlags::STORAGE);
    // Two levels, wrapping by their masks; texturing off holds each to
    // its first texel, clamped.
    std::vector<RDPTile> on(2, RDPTile{}), off(2, RDPTile{});
    for (uint32_t level = 0; level < 2; level++) {
        RDPTile& tile = on[level];
        tile.siz = 3;
        tile.masks = tile.maskt = int32_t(kSide >> level);
        // The second level has half the texels, so its coordinates are halved: 36 on the first
        // level becomes 18 here.
        tile.shifts = tile.shiftt = level == 0 ? 1.0f : 0.5f;
        // The last texel in quarter texels: (32 - 1) x 4 = 124 for the first level and 60 for the
        // second.
        tile.lrs = tile.lrt = float(((kSide >> level) - 1) * 4);
        // Copied after the shared fields are set and before the overrides, so the two sets differ
        // only in extent and clamping.
        off[level] = tile;
        off[level].lrs = off[level].lrt = 0;
        off[level].cms = off[level].cmt = 2;
    }
    rdpTiles[0] = gpuBuffer(device, worker, on, strata::RenderBufferFlags::STORAGE);
    rdpTiles[1] = gpuBuffer(device, worker, off, strata::RenderBufferFlags::STORAGE);
    std::vector<GPUTile> gpu(2, GPUTile{{1, 1}, {1, 1}, {0, 0}, {~0u, ~0u}, 0, {kSide, kSide, 1}, 0});
    // The second entry starts as a copy of the first; it needs its own texture index and a side of
    // 16.
    gpu[1].textureIndex = 1;
    gpu[1].textureDimensions[0] = gpu[1].textureDimensions[1] = kSide / 2;
    gpuTiles = gpuBuffer(device, worker, gpu, strata::RenderBufferFlags::STORAGE);
}

// The clock covers building the renderer, recording, submission and the wait for the GPU, so the
// result is the cost of a whole frame and not GPU time alone.
double TexturedFrameRig::frame(bool textured, bool ubershadersOnly) {
    const Clock::time_point start = Clock::now();
    FramebufferRenderer renderer(&device, &library);
    renderer.updateTextureCache(tables, cacheMutex);
    renderer.resetFramebuffers(&worker, false, 1.0f, Multisampling{});
    FramebufferRenderer::VertexBuffers v;
    // Rectangle and triangle inputs share the same buffers, with 6,000 vertices in all.
    v.rectPositions = v.trianglePositions = positions.get();
    v.rectTexcoords = v.triangleTexcoords = texcoords.get();
    v.rectColors = v.triangleColors = colors.get();
    v.rectVertexCount = v.triangleVertexCount = kRectangles * 6;
    v.indexBuffer = v.sourceFaceIndices = faces.get();
    v.indexBufferBytes = 4;
    v.testedIndexBuffer = tested.get();
    v.testedIndexBytes = 4;
    renderer.setVertexBuffers(v);
    FramebufferRenderer::PairParams pp;
    pp.worker = &worker;
    pp.storage = storage;
    pp.workload = &workload;
    pp.nativeWidth = pp.targetWidth = kWidth;
    pp.nativeHeight = pp.targetHeight = kHeight;
    pp.rasterShaderCache = &cache;
    pp.ubershadersOnly = ubershadersOnly;
    renderer.buildPairInstructions(pp);
    // The tile set is the only input that textured changes. Calls, shader description and vertices
    // stay the same, so the two timings can be compared directly.
    renderer.submitUploads(&worker, {rdp.get(), rdpTiles[textured ? 0 : 1].get(), gpuTiles.get(), params.get()});
    worker.commandList->begin();
    renderer.updateBuffers(&worker, {}, nullptr, nullptr);
    renderer.recordFramebufferPair(&worker, 0);
    worker.commandList->end();
    // The uploads must be finished before the command list that reads them is executed.
    renderer.waitForUploaders();
    worker.execute();
    // Waiting brings the GPU's work into the measured time and leaves the command list free for
    // the next frame to begin.
    worker.wait();
    return millisecondsSince(start);
}
