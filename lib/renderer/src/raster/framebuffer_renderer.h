// Turns the draw calls of a workload's framebuffer pairs into GPU commands,
// one pair at a time: buildPairInstructions makes a compact instruction list
// per pair (with each draw's pipeline, screen transform and scissor), and
// recordFramebufferPair records it with the fewest state changes. The
// renderer also owns what the raster shaders index per workload: the render
// indices, the frame constants, the texture array (cache textures and
// framebuffer tile copies) and two 4x4 dummy targets.
//
// Per workload, on the owner's thread: updateTextureCache, resetFramebuffers,
// buildPairInstructions per pair with draws, resolveTileTextures,
// submitUploads, then inside the open list updateBuffers and
// recordFramebufferPair per pair, and after the list ended waitForUploaders;
// advanceFrame once. The render indices and frame constants must stay
// untouched from submitUploads until waitForUploaders returns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/framebuffer_operations.h"
#include "raster/pair_instructions.h"
#include "raster/shader_description.h"
#include "rsp_rdp/rsp_processor.h"
#include "shaders/descriptor_sets.h"
#include "shaders/multisampling.h"
#include "shaders/shader_records.h"
#include "strata/render_interface.h"
#include "textures/texture_cache_tables.h"
#include "workers/buffer_uploader.h"
#include "workload/workload.h"

namespace Glint {

class WorldVertexProcessor;
struct WorldOutputStreams;

class RasterShaderCache;
class ShaderLibrary;
struct FramebufferStorage;
struct RenderWorker;

class FramebufferRenderer {
public:
    enum InstructionType : uint32_t {
        None = 0,
        IndexedTriangles = 2,
        Triangles = 3,
        Rectangle = 4,
        Clear = 5,
        VertexTestZ = 6,
    };

    // Bits of Instruction::flags.
    static constexpr uint8_t kFromTestedIndices = 1;
    static constexpr uint8_t kDitherPost = 2;
    static constexpr uint8_t kDitherPostVariant = 4;

    struct Instruction {
        uint32_t type = None;
        // Clear
        PixelRect clearRect;
        float clearValue[4] = {}; // the colour, or the depth first
        // VertexTestZ
        RSPVertexTestZCB testZ = {};
        // draws
        uint32_t otherModeL = 0;
        uint32_t otherModeH = 0;
        uint32_t descriptionFlags = 0;
        uint32_t fillColor = 0; // pushed for fill draws that are not clears
        uint32_t colorSiz = 0;
        const strata::RenderPipeline* pipeline = nullptr;
        float screenScale[2] = {1.0f, 1.0f};
        float screenOffset[2] = {};
        PixelRect scissor;
        uint32_t first = 0;
        uint32_t triangleCount = 0;
        uint8_t flags = 0;
    };

    struct PairParams {
        RenderWorker* worker = nullptr;
        FramebufferStorage* storage = nullptr;
        const Workload* workload = nullptr;
        uint32_t pairIndex = 0;
        uint32_t nativeWidth = 0;
        uint32_t nativeHeight = 0;
        uint32_t targetWidth = 0;
        uint32_t targetHeight = 0;
        RasterShaderCache* rasterShaderCache = nullptr;
        ResolutionScale resolutionScale;
        float sourceAspect = 1.0f;
        float targetAspect = 1.0f;
        float originWeight = 0.0f;
        float misalignment = 0.0f;
        bool ubershadersOnly = false;
        bool ditherNoisePost = false;
        uint8_t ditherNoiseVariant = 0;
        uint32_t drawCallLimit = UINT32_MAX;
    };

    struct PairRecord {
        std::unique_ptr<strata::RenderBuffer> paramsBuffer;
        std::unique_ptr<FramebufferDescriptorSet> depthReadSet;
        std::unique_ptr<FramebufferDescriptorSet> depthWriteSet;
        std::vector<RenderTarget*> sampledTargets;
        FramebufferStorage* storage = nullptr;
        std::vector<std::vector<uint32_t>> instructionLists;
        std::vector<uint32_t> groups; // indices into instructionLists
        strata::RenderViewport viewport;
        uint32_t pairIndex = 0; // the workload's pair it was built for
    };

    // The vertex and index streams of a workload the draws read.
    struct VertexBuffers {
        strata::RenderBuffer* trianglePositions = nullptr;
        strata::RenderBuffer* triangleTexcoords = nullptr;
        strata::RenderBuffer* triangleColors = nullptr;
        uint32_t triangleVertexCount = 0;
        strata::RenderBuffer* rectPositions = nullptr;
        strata::RenderBuffer* rectTexcoords = nullptr;
        strata::RenderBuffer* rectColors = nullptr;
        uint32_t rectVertexCount = 0;
        strata::RenderBuffer* indexBuffer = nullptr;
        uint32_t indexBufferBytes = 0;
        strata::RenderBuffer* testedIndexBuffer = nullptr;
        uint32_t testedIndexBytes = 0;
        strata::RenderBuffer* sourceFaceIndices = nullptr; // of the vertex-test-Z pass
    };

    // The workload's per-draw buffers set 0 binds.
    struct DrawBufferViews {
        const strata::RenderBuffer* rdpParams = nullptr;
        const strata::RenderBuffer* rdpTiles = nullptr;
        const strata::RenderBuffer* gpuTiles = nullptr;
        const strata::RenderBuffer* renderParams = nullptr;
    };

    // Process-wide trace counters, shared by every renderer.
    struct Counters {
        uint32_t drawCalls, nullPipelines, uberFallbacks, substituted, skippedEmptyScissor, executed, draws, viewports;
    };
    static Counters counters();

    FramebufferRenderer(strata::RenderDevice* device, const ShaderLibrary* shaderLibrary);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer&) = delete;
    FramebufferRenderer& operator=(const FramebufferRenderer&) = delete;

    void updateTextureCache(const TextureCacheTables& tables, std::mutex& cacheMutex);
    void resetFramebuffers(RenderWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                           const Multisampling& multisampling);
    // The vertex streams the pairs' draws read; before buildPairInstructions.
    void setVertexBuffers(const VertexBuffers& buffers);
    // A workload's: screen-space draws read the raw RDP vertices, 3D draws
    // the vertex pass's output through the face indices.
    static VertexBuffers vertexBuffersOf(Workload& workload);
    void buildPairInstructions(const PairParams& params);
    void resolveTileTextures(const std::vector<DrawCallTile>& callTiles, uint32_t tileCount,
                             std::vector<GPUTile>& gpuTiles, const FramebufferManager& framebufferManager,
                             const TextureUseFunction& useTexture, uint64_t workloadId);
    void submitUploads(RenderWorker* worker, const DrawBufferViews& drawBuffers);
    // The world pass, when given, is recorded right after the vertex pass.
    void updateBuffers(RenderWorker* worker, const std::vector<BufferUploader*>& uploaders, RSPProcessor* processor,
                       const RSPOutputStreams* processorOutputs, const WorldVertexProcessor* worldProcessor = nullptr,
                       const WorldOutputStreams* worldOutputs = nullptr);
    // The pair built for that workload pair index; nothing when none was.
    void recordFramebufferPair(RenderWorker* worker, uint32_t pairIndex);
    void waitForUploaders();
    void advanceFrame() { frameParams.frameCount++; }
    // The dummies are made again, with the current multisampling, by the
    // next resetFramebuffers.
    void resetDummyTargets();

    // The array's capacity after growing for textureCount cache textures:
    // half again plus one, held to the set's most.
    static uint32_t textureArrayCapacity(uint32_t textureCount);

    strata::RenderDevice* device;
    const ShaderLibrary* shaderLibrary;
    std::vector<uint32_t> textureVersions;
    std::vector<TextureCacheTables::Entry> cacheTextures;
    std::vector<uint32_t> freeTextureIndices;
    uint32_t textureCount = 0;
    uint32_t textureSetVersion = 0;
    bool useReplacements = false;
    std::vector<Instruction> instructions;
    std::vector<RenderIndices> renderIndices;
    struct TileCopyBinding {
        strata::RenderTexture* texture = nullptr;
        uint32_t index = 0;
    };
    std::vector<TileCopyBinding> tileCopyBindings;
    std::vector<strata::RenderTextureBarrier> tileCopyBarriers;
    std::unique_ptr<BufferUploader> uploader;
    strata::RenderInputSlot vertexInputSlots[3] = {};
    strata::RenderVertexBufferView triangleVertexViews[3] = {};
    strata::RenderVertexBufferView rectVertexViews[3] = {};
    strata::RenderIndexBufferView indexViews[2] = {};
    VertexBuffers vertexBuffers;
    BufferPair renderIndicesBuffer;
    BufferPair frameParamsBuffer;
    const strata::RenderPipelineLayout* rasterPipelineLayout = nullptr;
    const strata::RenderPipeline* postPipelines[3] = {};
    std::unique_ptr<RasterDescriptorSet> rasterDescriptorSet;
    std::unique_ptr<TextureArrayDescriptorSet> textureDescriptorSet;
    std::unique_ptr<strata::RenderTexture> dummyColorTexture;
    std::unique_ptr<strata::RenderTexture> dummyDepthTexture;
    std::unique_ptr<strata::RenderTextureView> dummyColorView;
    std::unique_ptr<strata::RenderTextureView> dummyDepthView;
    bool dummyColorReady = false;
    bool dummyDepthReady = false;
    std::vector<uint32_t> boundTextureVersions;
    uint32_t lastBoundSetVersion = 0;
    bool lastUseReplacements = false;
    std::unique_ptr<RSPVertexTestZDescriptorSet> vertexTestZDescriptorSet;
    FrameParams frameParams = {0, 0, 1.0f};
    std::vector<std::unique_ptr<PairRecord>> pairRecords;
    std::vector<BufferUploader*> waitUploaders;
    uint32_t pairCount = 0;
    Multisampling multisampling;

private:
    struct Trackers;
    void bindRasterState(strata::RenderCommandList& list, const PairRecord& record, bool depthRead, Trackers& trackers);
    const strata::RenderPipeline* choosePipeline(const PairParams& params, const DrawCall& call);
    void updateRasterDescriptorSets(const DrawBufferViews& drawBuffers);
    void updateVertexTestZDescriptorSet();

    // The steps of buildPairInstructions, in their order.
    struct PairBuild;
    PairRecord& pairRecordFor(uint32_t n);
    bool bindPairDescriptors(PairRecord& record, const PairParams& params);
    ProjectionScreen screenOf(const PairBuild& build, const Projection& projection);
    Instruction callInstruction(PairBuild& build, const Projection& projection, const ProjectionScreen& screen,
                                const DrawCall& call);
    void placeClear(const PairBuild& build, const DrawCall& call, Instruction& ins);
    void placeIndexedTriangles(PairBuild& build, const ProjectionScreen& screen, const DrawCall& call,
                               Instruction& ins);
    void placeRectangle(const PairBuild& build, const DrawCall& call, uint32_t cycle, Instruction& ins);

    // The steps of recordFramebufferPair, in their order.
    struct PairRecording;
    void barrierPairTargets(PairRecording& recording);
    void recordGroup(PairRecording& recording, const std::vector<uint32_t>& indices);
    void toDepthRead(PairRecording& recording);
    void toDepthWrite(PairRecording& recording, bool bindSet);
    bool drawRecorded(const PairRecording& recording, const Instruction& ins);
    void bindDrawState(PairRecording& recording, const Instruction& ins);
    void recordDraw(PairRecording& recording, const Instruction& ins, uint32_t index);
    void recordClear(PairRecording& recording, const Instruction& ins);
    void recordVertexTestZ(PairRecording& recording, const Instruction& ins);
};

} // namespace Glint
