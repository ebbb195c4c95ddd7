// Everything the display-list side records between two RDP full syncs: the
// draw data (typed append-only streams), the GPU buffers they go up into,
// and the framebuffer pairs with their projections and draw calls.
//
// A workload of the queue's ring is written only by the "Gfx Thread" between
// `begin` and the advance of the write cursor, and read only by the workload
// thread afterwards; the records take no locks. Clearing keeps every
// allocation, and pairs, projections and call slots are reused in place by
// counts, so recording allocates nothing once the ring is warm.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "math/fixed_point_rect.h"
#include "math/matrix.h"
#include "shaders/shader_records.h"
#include "workers/buffer_uploader.h"
#include "workload/draw_records.h"
#include "workload/light_list.h"

namespace Glint {

struct RenderWorker;

using MaterialBlock = std::array<uint32_t, kMaterialWords>;
using ClipRatios = std::array<int16_t, 4>;

// The streams whose lengths the count table keeps, in its order. Vertex
// attribute streams count their scalar entries, record streams records.
enum class CountedStream : uint32_t {
    Positions,
    Velocities,
    Texcoords,
    TexcoordVelocities,
    NormalColors,
    ViewProjIndices,
    WorldIndices,
    FogIndices,
    LightIndices,
    LightCounts,
    LookAtIndices,
    FaceIndices,
    ModifyRecords,
    RdpParams,
    RenderParams,
    CallMaterials,
    RenderIndices,
    ViewProjTransforms,
    WorldTransforms,
    RdpTiles,
    GpuTiles,
    CallTiles,
    RspViewports,
    RspFogs,
    RspLights,
    RspLookAts,
    LoadOperations,
    RawPositions,
    RawTexcoords,
    RawColors,
    Count,
};
inline constexpr std::size_t kCountedStreamCount = static_cast<std::size_t>(CountedStream::Count);

struct StreamCount {
    uint64_t uploaded = 0; // already handed to the GPU
    uint64_t current = 0;  // length at the last updateStreamCounts
};

struct DrawData {
    std::vector<float> positions;          // 3 per vertex
    std::vector<float> velocities;         // 3 per vertex
    std::vector<float> texcoords;          // 2 per vertex
    std::vector<float> texcoordVelocities; // 2 per vertex
    std::vector<uint8_t> normalColors;     // 4 per vertex
    std::vector<uint16_t> viewProjIndices;
    std::vector<uint16_t> worldIndices; // its length is the vertex count
    std::vector<uint16_t> fogIndices;   // fog record + 1, 0 = none
    std::vector<uint16_t> lightIndices;
    std::vector<uint8_t> lightCounts;
    std::vector<uint16_t> lookAtIndices; // record << 2, bit 0 texgen, bit 1 linear
    std::vector<uint32_t> faceIndices;
    std::vector<uint32_t> modifyRecords; // two words per modification
    std::vector<Vector4> transformedPositions;
    std::vector<Vector4> screenPositions;
    std::vector<RDPParams> rdpParams;
    std::vector<RenderParams> renderParams;
    std::vector<MaterialBlock> callMaterials;
    std::vector<RenderIndices> renderIndices;
    std::vector<Matrix4> viewTransforms;
    std::vector<Matrix4> projTransforms;
    std::vector<Matrix4> viewProjTransforms;
    std::vector<Matrix4> interpViewTransforms;
    std::vector<Matrix4> interpProjTransforms;
    std::vector<Matrix4> interpViewProjTransforms;
    std::vector<Matrix4> prevInterpViewTransforms;
    std::vector<Matrix4> prevInterpProjTransforms;
    std::vector<Matrix4> prevInterpViewProjTransforms;
    std::vector<Matrix4> worldTransforms;
    std::vector<Matrix4> prevInterpWorldTransforms;
    std::vector<Matrix4> interpWorldTransformsInvT;
    std::vector<Matrix4> interpWorldTransforms;
    std::vector<RDPTile> rdpTiles;
    std::vector<RDPTile> interpRdpTiles;
    std::vector<GPUTile> gpuTiles;
    std::vector<DrawCallTile> callTiles;
    std::vector<RSPViewport> rspViewports;
    std::vector<ClipRatios> viewportClipRatios;
    std::vector<uint16_t> viewportOrigins; // 2048 and above: none
    std::vector<RSPFog> rspFogs;
    std::vector<RSPLight> rspLights;
    std::vector<RSPLookAt> rspLookAts;
    std::vector<RSPLookAt> interpRspLookAts;
    std::vector<LoadOperation> loadOperations;
    std::vector<float> rawPositions; // 4 per RDP vertex
    std::vector<float> rawTexcoords; // 2 per RDP vertex
    std::vector<float> rawColors;    // 4 per RDP vertex
    std::vector<TransformGroup> transformGroups;
    std::vector<uint32_t> worldTransformGroups;
    std::vector<uint32_t> viewProjTransformGroups;
    std::vector<uint32_t> worldTransformSegmentedAddresses;
    std::vector<uint32_t> worldTransformPhysicalAddresses;
    std::vector<uint32_t> worldTransformVertexIndices;

    std::array<StreamCount, kCountedStreamCount> counts{};

    StreamCount& count(CountedStream stream) { return counts[static_cast<std::size_t>(stream)]; }
    const StreamCount& count(CountedStream stream) const { return counts[static_cast<std::size_t>(stream)]; }

    // Empties every stream, keeping its allocation, then appends the
    // defaults, so that index 0 of every indexed table is valid.
    void clear();
    void updateStreamCounts();
    void markUploaded();
};

// Holder numbers of the draw buffers (1-based, as the RSP passes bind them).
enum class Holder : uint32_t {
    Positions = 1,
    Velocities = 2,
    Texcoords = 3,
    TexcoordVelocities = 4,
    NormalColors = 5,
    ViewProjIndices = 6,
    WorldIndices = 7,
    FogIndices = 8,
    LightIndices = 9,
    LightCounts = 10,
    LookAtIndices = 11,
    FaceIndices = 12,
    ModifyRecords = 13,
    RdpParams = 14,
    RenderParams = 15,
    RenderIndices = 17,
    RdpTiles = 18,
    GpuTiles = 19, // filled by the tile resolution of the framebuffer renderer
    RspViewports = 20,
    RspFogs = 21,
    RspLights = 22,
    RspLookAts = 23,
    WorldTransforms = 24,
    ViewProjTransforms = 25,
    PrevWorldTransforms = 26,
    InvTWorldTransforms = 27,
    RawPositions = 28,
    RawTexcoords = 29,
    RawColors = 30,
};
inline constexpr std::size_t kHolderCount = 30;

enum class OutputBufferKind : uint32_t {
    TransformedPositions,
    Texcoords,
    Colors,
    WorldPositions,
    WorldNormals,
    WorldVelocities,
    TestedFaceIndices,
    Count,
};
inline constexpr std::size_t kOutputBufferCount = static_cast<std::size_t>(OutputBufferKind::Count);

struct OutputBuffer {
    std::unique_ptr<strata::RenderBuffer> buffer;
    uint64_t capacity = 0;    // bytes
    uint64_t writeOffset = 0; // where the next pass writes
};

struct DrawBuffers {
    std::array<BufferPair, kHolderCount> holders;
    std::array<OutputBuffer, kOutputBufferCount> outputs;

    BufferPair& holder(Holder h) { return holders[static_cast<std::size_t>(h) - 1]; }
    OutputBuffer& output(OutputBufferKind kind) { return outputs[static_cast<std::size_t>(kind)]; }

    // Uploads [uploaded, current) of every uploaded stream into its holder,
    // in holder order, through the uploader.
    void queueUploads(const DrawData& drawData, RenderWorker* worker, BufferUploader* uploader);
    // Grows the output buffers for `vertexCount` vertices and
    // `testedIndexCount` tested face indices on the worker's device.
    void ensureOutputBuffers(RenderWorker* worker, uint64_t vertexCount, uint64_t testedIndexCount);
    void resetVertexOutputOffsets();
    void resetWorldOutputOffsets();

private:
    // Built once; each call only updates pointers and ranges.
    std::vector<BufferUploader::Upload> uploads_;
    bool raytracingUses_ = false;
};

struct Projection {
    enum Type : uint32_t { Unknown = 0, Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };

    // The framebuffer renderer's working block; cleared by reset.
    struct WorkingBlock {
        std::vector<uint32_t> callOrder;
        std::vector<uint32_t> instanceIndices;
        uint32_t counters[3] = {};

        void clear();
    };

    uint32_t type = Unknown;
    uint32_t transformIndex = 0;
    std::vector<DrawCall> drawCalls; // only the first drawCallCount are valid
    uint32_t drawCallCount = 0;
    WorkingBlock working;
    std::vector<LightRecord> lights;
    uint32_t lightCount = 0;
    LightList lightList; // the RSP lights of its lit calls
    FixedPointRect rect = FixedPointRect::makeNull();

    void reset();
    void addDrawCall(const DrawCall& call);
    void addLight(const LightRecord& light);
    bool usesViewProjection() const { return type == Perspective || type == Orthographic; }
};

struct FramebufferPair {
    uint32_t colorAddress = 0;
    uint8_t colorFormat = 0;
    uint8_t colorSiz = 0;
    uint16_t colorWidth = 0;
    bool colorSync = false;
    uint32_t depthAddress = 0;
    bool depthSync = false;
    uint8_t flags = 0; // bit 0: clears the depth image of the next pair
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    std::vector<Projection> projections; // only the first projectionCount are valid
    uint32_t projectionCount = 0;
    uint32_t drawCallCount = 0;
    bool depthRead = false;
    bool depthWrite = false;
    bool syncRequired = false;
    bool fillRectOnly = true;
    std::vector<uint32_t> discards;
    std::vector<FramebufferOperation> startOperations;
    std::vector<FramebufferOperation> endOperations;
    std::array<uint32_t, 4> ditherCounts{};
    FixedPointRect scissorRect = FixedPointRect::makeNull();
    FixedPointRect drawColorRect = FixedPointRect::makeNull();
    FixedPointRect drawDepthRect = FixedPointRect::makeNull();
    uint32_t endReason = 0;

    void reset();
    // No draw calls and no operations; discards do not count.
    bool isEmpty() const;
    // To the last projection; the caller adds one before the first call.
    void addDrawCall(const DrawCall& call);
    // Looks only at the last projection.
    bool findProjection(uint32_t transformIndex, uint32_t type) const;
    uint32_t addProjection(uint32_t transformIndex, uint32_t type);
    bool isPresentable() const;
};

struct RAMSnapshot {
    struct Region {
        uint32_t pairIndex = 0;
        uint32_t address = 0;
        uint32_t offset = 0; // into bytes
        uint32_t length = 0;
    };

    uint32_t usedBytes = 0;
    std::vector<uint8_t> bytes;
    std::vector<Region> regions;

    void init();
    void reset();
    // False (nothing added) when the snapshot would pass 4 GiB.
    bool addRegion(uint32_t pairIndex, uint32_t address, const uint8_t* source, uint32_t length);
    // The latest region of that address captured at or before the pair.
    std::optional<Region> findRegion(uint32_t pairIndex, uint32_t address) const;
    const uint8_t* regionData(const Region& region) const { return bytes.data() + region.offset; }
};

struct Workload {
    struct Warning {
        uint32_t kind = 0;
        std::string message;
        uint32_t indices[3] = {};
    };
    // The inspector debugger's selection; a replay draws at replayWeight.
    // The limits are the last pair and call drawn, -1 for all.
    struct DebuggerView {
        float replayWeight = 1.0f;
        int32_t pairLimit = -1;
        int32_t drawCallLimit = -1;
    };

    // The inspector's free camera: its view and projection replace those of
    // one perspective group, which is then not interpolated.
    struct FreeCamera {
        bool enabled = false;
        uint32_t group = 0; // index among the frame's perspective groups
        Matrix4 view = identityMatrix();
        Matrix4 projection = identityMatrix();
    };

    uint64_t id = 0;
    DrawData drawData;
    DrawBuffers drawBuffers;
    std::vector<FramebufferPair> fbPairs; // only the first fbPairCount are valid
    std::vector<Warning> warnings;
    std::vector<CallGroup> callGroups;
    std::vector<LightRecord> presetLights;
    uint32_t fbPairCount = 0;
    uint32_t fbPairsEnded = 0;
    uint32_t drawCallCount = 0;
    RAMSnapshot ramSnapshot;
    uint32_t gameFrameRate = 0;
    uint32_t videoResolution[2] = {};
    std::multimap<uint32_t, uint32_t> transformIdMap;
    std::vector<uint32_t> unorderedWorldTransforms;
    // RDRAM address -> transform index, in recording order; a flat list, so
    // clearing keeps its allocation (only the extended commands search it).
    std::vector<std::pair<uint32_t, uint32_t>> matrixAddressMap;
    uint64_t fullSyncId = 0;
    uint64_t presentId = 0;
    bool interpolationBlocked = false;
    bool replay = false; // the newest workload taken again (debugger pause)
    DebuggerView debuggerView;
    uint32_t testZIndexCount = 0;
    float ditherNoiseStrength = 1.0f;
    float extendedCoordinates[2] = {};
    FreeCamera freeCamera;

    Workload();

    void begin(uint64_t workloadId);
    void reset();
    // True when a pair was appended; false when the empty last pair was reused.
    bool addFramebufferPair(uint32_t colorAddress, uint8_t colorFormat, uint8_t colorSiz, uint16_t colorWidth,
                            uint32_t depthAddress);
    uint32_t currentFramebufferPairIndex() const { return fbPairCount == 0 ? 0 : fbPairCount - 1; }
    FramebufferPair& currentFramebufferPair() { return fbPairs[currentFramebufferPairIndex()]; }
    // The full-sync order: counts, uploads, output buffers.
    void queueUploads(RenderWorker* worker, BufferUploader* uploader);
    void ensureOutputBuffers(RenderWorker* worker);
};

} // namespace Glint
