// The ring of four workloads between the display-list State (the only
// producer, on the "Gfx Thread") and the "Glint Workload" thread, which turns
// each published workload into one or more output frames, plus the "Glint
// Idle" thread that keeps the GPU busy while idle work is enabled.
//
// Cursors: the producer fills workloads[writeCursor] and publishes it with
// advanceWriteCursor, never onto lastProcessedCursor (the slot processed
// last may still be the previous game frame or be replayed). The thread takes
// readCursor and, after a workload that is not a replay, moves
// lastProcessedCursor onto it. The cursors are atomic so that latestIndex
// and the State's read of writeCursor need no lock; they are only written
// under ringMutex.
//
// Frames per workload: with a display rate above the game rate the two
// accumulators count display and game ticks; their differences are taken
// signed, since the game side runs ahead of the display side between
// workloads.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target_sizing.h"
#include "interpolation/frame_match.h"
#include "interpolation/upload_processors.h"
#include "interpolation/world_vertex_processor.h"
#include "queues/state_hand_over.h"
#include "utilities/profiling_timer.h"
#include "workload/workload.h"

namespace strata {
class RenderDevice;
class RenderQueryPool;
} // namespace strata

namespace Glint {

class BufferUploader;
class Framebuffer;
class FramebufferManager;
class FramebufferRenderer;
class PresentQueue;
class RSPProcessor;
class RenderTargetManager;
class RasterShaderCache;
class RenderTarget;
class ShaderLibrary;
class TextureCache;
class WorkloadQueue;
struct RenderWorker;
struct SharedResources;

class WorkloadQueue {
public:
    struct References {
        strata::RenderDevice* device = nullptr;
        RenderWorker* workloadWorker = nullptr;
        BufferUploader* bufferUploaders[3] = {};
        PresentQueue* presentQueue = nullptr;
        SharedResources* sharedResources = nullptr;
        RasterShaderCache* rasterShaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        uint32_t graphicsAPI = 4;
    };

    struct FrameSettings {
        float resolutionScale[2] = {1.0f, 1.0f};
        uint32_t downsampleMultiplier = 1;
        float nativeAspectRatio = 4.0f / 3.0f;
        float targetAspectRatio = 1.0f;
        float aspectRatioScale = 1.0f;
        float extendedAspectFactor = 1.0f;
        uint32_t targetRate = 0;
        bool postBlendNoise = false;
        bool postBlendNoiseNegative = false;
    };

    // The arguments of one output frame.
    struct ProcessArguments {
        InterpolationFrame* current = nullptr;
        InterpolationFrame* previous = nullptr;
        const FrameSettings* settings = nullptr;
        const Workload::DebuggerView* debuggerView = nullptr;
        float weightEnd = 1.0f;
        float weightStart = 0.0f;
        float frameDuration = 0.0f;
        RenderTargetKey displayedKey;
        int32_t displayedPairIndex = -1;
        RenderTarget* interpolationTarget = nullptr;
        uint32_t interpolatedFrameNumber = 0;
        MatchResult match;
    };

    // What the three passes over one workload's pairs share; preparePair
    // fills the fields after interpolatedFrameNumber for one pair.
    struct PairPreparation {
        Workload* workload = nullptr;
        const FrameSettings* settings = nullptr;
        FramebufferManager* framebufferManager = nullptr;
        RenderTargetManager* renderTargetManager = nullptr;
        RenderTarget* interpolationTarget = nullptr;
        uint32_t interpolatedFrameNumber = 0;
        ResolutionScale scale; // the pair's working scale
        Framebuffer* colorFramebuffer = nullptr;
        Framebuffer* depthFramebuffer = nullptr;
        uint32_t width = 0;
        uint32_t height = 0; // the draw rectangle's bottom edge, rounded up
        FramebufferStorageKey storageKey;
        RenderTarget* colorTarget = nullptr;
        RenderTarget* depthTarget = nullptr;
        // The pair's sync flags of the two targets' framebuffers (a depth
        // clear drawn as colour takes the colour's): the target is reset and
        // read back from RDRAM before the pair draws.
        bool colorSync = false;
        bool depthSync = false;
        ScaledSize scaled;
        uint32_t largestWidth = 0;
        uint32_t largestHeight = 0;
    };

    // What sizing and refreshing a pair's targets reach, on either drawing
    // side: the workload thread's, and the State's when it renders to RAM.
    struct PairTargets {
        RenderWorker* worker = nullptr;
        const ShaderLibrary* library = nullptr;
        FramebufferManager* framebufferManager = nullptr;
        // The depth target of pairs without a depth image, made on first use.
        std::unique_ptr<RenderTarget>* sharedDepth = nullptr;
        // Targets resized or made since they last drew: cleared before they do.
        std::vector<RenderTarget*> resized;
        std::vector<std::pair<RenderTarget*, RenderTarget*>> paired;
    };

    // Overrides of the drawing of one output frame and the matching of the
    // current game frame against the previous one, for tests. Without a
    // process function processWorkload draws the frame; without a match
    // function matching reports "not matched".
    using ProcessFunction = std::function<void(WorkloadQueue&, const ProcessArguments&)>;
    using MatchFunction =
        std::function<MatchResult(InterpolationFrame& current, RenderWorker* worker, WorkloadQueue& queue,
                                  InterpolationFrame& previous, BufferUploader* uploader)>;
    // Monotonic microseconds; the time budget and the drop check read it.
    using Clock = std::function<uint64_t()>;

    WorkloadQueue();
    ~WorkloadQueue();
    WorkloadQueue(const WorkloadQueue&) = delete;
    WorkloadQueue& operator=(const WorkloadQueue&) = delete;

    // Before setup only: the seams and the clock.
    void setProcessFunction(ProcessFunction function) { processFunction = std::move(function); }
    void setMatchFunction(MatchFunction function) { matchFunction = std::move(function); }
    void setClock(Clock function) { clock = std::move(function); }

    // Copies the references and starts "Glint Workload" and "Glint Idle".
    void setup(const References& refs);

    void advanceWriteCursor();
    uint32_t latestIndex() const;
    void skipToLatest();
    void sync();
    void waitForProcessed(uint64_t workloadId);
    void resetForSampleCount();
    // One output frame: the pairs' targets, operations and draws on one
    // command list of the workload worker, between two timestamps.
    void processWorkload(const ProcessArguments& arguments);
    // Sizes pair p into `context`; false when the pair draws nothing.
    static bool preparePair(PairPreparation& context, uint32_t p);
    // The prepared pair's targets grown to its scaled size (the shared depth
    // target when it has no depth image) and paired for the depth resize.
    static void sizeTargets(PairTargets& targets, const PairPreparation& context);
    // Brings a pair's target up to date before it draws. With `rdram`, the
    // rows not yet loaded are first added to the workload's RAM snapshot
    // from it (the State's side, where RDRAM is current).
    static void refreshTarget(PairTargets& targets, Workload& w, uint32_t p, Framebuffer* fb, RenderTarget* t,
                              RenderTarget* other, uint32_t kind, bool sync, const uint8_t* rdram = nullptr);
    static void finishPairTargets(PairTargets& targets, const PairPreparation& c);
    static void markPairWritten(PairPreparation& c, const FramebufferPair& pair);
    // The pairs processWorkload draws and the calls it submits: the debugger's
    // limits plus one (held to what the workload holds), else all.
    static uint32_t pairLimit(int32_t debuggerLimit, uint32_t pairCount);
    static uint32_t callLimit(int32_t debuggerLimit, uint32_t callCount);

    References references;
    // What the State publishes and submits through (queueHandOver).
    const StateHandOver* handOver = nullptr;
    std::array<Workload, 4> workloads;
    std::atomic<uint32_t> readCursor{0};
    std::atomic<uint32_t> writeCursor{0};
    std::atomic<uint32_t> lastProcessedCursor{3};
    std::mutex ringMutex;
    std::condition_variable ringCondition;
    uint64_t processedWorkloadId = 0;
    uint64_t lastPresentId = 0;
    std::mutex processedMutex;
    std::condition_variable processedCondition;
    bool idleWorkEnabled = false;
    std::mutex idleMutex;
    std::condition_variable idleCondition;
    std::mutex workerMutex;
    std::mutex processingMutex;
    std::atomic<bool> running{false};
    std::unique_ptr<FramebufferStorageCache> framebufferStorageCache;
    std::unique_ptr<RenderTarget> interpolationDummyTarget;
    // Made by the first processWorkload with a device and a shader library.
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    std::unique_ptr<RSPProcessor> rspProcessor;
    std::unique_ptr<WorldVertexProcessor> worldVertexProcessor;
    std::unique_ptr<strata::RenderQueryPool> timestampPool;
    // The workload thread's scratch, emptied at the start of each workload.
    PairTargets pairTargets;
    std::vector<BufferUploader*> uploaderWaitList;
    // The inspector's "Ubershaders Only" and "Ubershaders Visible": every
    // draw takes the ubershader, and the ubershader's draws are marked.
    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};
    ProfilingTimer rendererCpuTimer{120};
    ProfilingTimer rendererGpuTimer{120};
    ProfilingTimer matchingTimer{120};
    ProfilingTimer workloadTimer{120};
    std::array<InterpolationFrame, 2> interpolationFrames;
    uint32_t previousFrameIndex = 1;
    uint32_t currentFrameIndex = 0;
    // Destroyed in the reverse order: view-projection, world, lookAt, tile.
    TileProcessor tileProcessor;
    LookAtProcessor lookAtProcessor;
    WorldTransformProcessor worldTransformProcessor;
    ViewProjectionProcessor viewProjectionProcessor;
    // The processors' uploaders that submitted for the frame being drawn.
    std::vector<BufferUploader*> processorUploaders;

private:
    void processPairs(const ProcessArguments& arguments, Workload& workload, uint32_t sampleCount);
    // The steps of processPairs, in their order.
    struct PairPasses;
    void sizePairTargets(PairPasses& passes);
    void sizePair(PairPasses& passes, uint32_t p);
    void prepareInstructions(PairPasses& passes);
    void buildInstructions(PairPasses& passes);
    void uploadTiles(PairPasses& passes);
    void recordPairs(PairPasses& passes);
    void drawPair(PairPasses& passes, uint32_t p);
    void logGpuTime();
    // The interpolation's steps (workload_interpolation.cpp).
    MatchResult matchFrame(InterpolationFrame& current, InterpolationFrame& previous);
    void setUpProcessors();
    void runUploadProcessors(const ProcessArguments& arguments);
    // The world pass's update for a frame with a matched previous game
    // frame; the processor to record, else null.
    const WorldVertexProcessor* updateWorldPass(const ProcessArguments& arguments, Workload& workload,
                                                const WorldOutputStreams& outputs);

    // The thread's interpolation state, kept between workloads.
    struct Accumulators {
        uint64_t target = 0;
        uint64_t game = 0;
        uint32_t lastGameRate = 0;
        uint32_t lastTargetRate = 0;
        bool catchUpPending = false;
    };

    void threadLoop();
    void idleThreadLoop();
    void processTakenWorkload(uint32_t index, FrameSettings& settings, Accumulators& acc);
    // The steps of processTakenWorkload, in their order.
    struct TakenWorkload;
    void countOutputFrames(TakenWorkload& t);
    void startHandshake(TakenWorkload& t);
    void growInterpolationTargets(TakenWorkload& t);
    void drawOutputFrames(TakenWorkload& t);
    ProcessArguments frameArguments(const TakenWorkload& t);
    void takeInterpolationTarget(TakenWorkload& t, ProcessArguments& arguments, uint32_t n);
    bool publishReadyFrame(TakenWorkload& t, uint32_t k, uint64_t& nextGame);
    void finishTakenWorkload(TakenWorkload& t);
    void refreshSettings(FrameSettings& settings, const uint32_t videoResolution[2]);
    uint64_t now() const;

    ProcessFunction processFunction;
    MatchFunction matchFunction;
    Clock clock;
    std::thread workloadThread;
    std::thread idleThread;
};

// The weights of an interpolated frame: the start and end of its interval
// between the previous and the current game frame, from the accumulators
// before the frame. Exposed for the benchmarks and tests.
void interpolationWeights(uint64_t gameAccumulator, uint64_t targetAccumulator, uint32_t gameRate, uint32_t targetRate,
                          float& weightStart, float& weightEnd);

// The trace lines of a workload, as written for every 61st one; `number` is
// the workload counter after the increment.
std::string workloadTraces(const Workload& workload, int number);

// True unless the pair is only a rectangle copy of a single call.
bool isInterpolationCandidate(const FramebufferPair& pair);

} // namespace Glint
