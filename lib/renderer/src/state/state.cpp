// The State's construction and services, the framebuffer RAM check, and the
// functions through which the interpreter and the RSP and RDP models reach
// it (interpreter/interpreter_state.h, rsp_rdp/model_state.h).
#include "state/state.h"

#include "interpreter/gbi.h"
#include "interpreter/interpreter.h"
#include "queues/workload_queue.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "shaders/shader_library.h"
#include "textures/texture_cache.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "workers/render_worker.h"
#include "workload/workload.h"

namespace Glint {

// Builds the State around the RSP and RDP models, then connects it to the application in a second
// step. The constructor makes the models with a pointer back to the State; setup later stores the
// queue, device and configurations, and until then recording falls back to a private workload.
// Starting a workload and checking RAM prepare the draw call and pending lists that the drawing
// code then consumes. The free functions at the end forward requests to the State and choose
// defaults where a configuration is missing.
State::State(uint8_t* rdram, uint32_t* miInterrupt, void (*checkInterrupts)())
    : rdram(rdram), miInterrupt(miInterrupt), checkInterrupts(checkInterrupts) {
    rsp = std::make_unique<RSP>(this);
    rdp = std::make_unique<RDP>(this);
    rsp->reset();
    rdp->setInitialState();
    drawStatus.clear();
    drawCall = DrawCall{};
    // The first draw copies every attribute.
    drawStatus.setAll(DrawStatus::kAllAttributes);
}

// Members go in reverse order of declaration, the models last.
State::~State() = default;

// The cursor is taken modulo the number of workloads, so it may run past the end: cursor 5 in a
// queue of 4 gives workload 1. The result changes when the cursor moves, so ask again instead of
// keeping the pointer.
Workload* State::workload() const {
    if (external.workloadQueue == nullptr) {
        return nullptr;
    }
    WorkloadQueue& queue = *external.workloadQueue;
    return &queue.workloads[queue.writeCursor % queue.workloads.size()];
}

const StateHandOver* State::handOver() const {
    return external.workloadQueue != nullptr ? external.workloadQueue->handOver : nullptr;
}

// Lets flush, rebuildTiles and endFramebufferPair record without a null check. Once the queue
// exists the private workload is no longer returned, and its contents are not carried over.
Workload& State::recordingWorkload() {
    if (Workload* w = workload()) {
        return *w;
    }
    // Lists run before setup record into a workload of the State's own,
    // which nothing submits.
    if (unqueuedWorkload == nullptr) {
        unqueuedWorkload = std::make_unique<Workload>();
        beginWorkload(*unqueuedWorkload);
    }
    return *unqueuedWorkload;
}

void State::setup(const ExternalContext& context) {
    // Stored first, because buildMultisampling and workload read their services from it.
    external = context;
    framebufferStorageCache = std::make_unique<FramebufferStorageCache>(external.device);
    installMultisampling(buildMultisampling());
    if (external.shaderLibrary != nullptr) {
        renderTargetManager.setUsesHDR(external.shaderLibrary->usesHDR);
    }
    // Only a workload without a pair is begun, so a repeated setup leaves one already being
    // recorded as it is.
    if (Workload* w = workload(); w != nullptr && w->fbPairCount == 0) {
        beginWorkload(*w);
    }
}

Multisampling State::buildMultisampling() const {
    Multisampling multisampling;
    if (external.userConfig != nullptr) {
        multisampling.sampleCount = external.userConfig->msaaSampleCount();
    }
    if (external.device != nullptr) {
        multisampling.sampleLocationsEnabled = external.device->getCapabilities().sampleLocations;
    }
    return multisampling;
}

// Besides passing the setting on, derives the base-2 logarithm of the sample count: for 4 samples
// the loop steps past 1 and 2 and stops at shift 2. A count of 0, above 8, or not a power of two
// (6 & 5 is 4) leaves sampleCountShiftSet false, and sampleCountShift then holds a stale value.
void State::installMultisampling(const Multisampling& multisampling) {
    renderTargetManager.setMultisampling(multisampling);
    const uint32_t count = multisampling.sampleCount;
    sampleCountShiftSet = false;
    if (count != 0 && (count & (count - 1)) == 0) {
        uint32_t shift = 0;
        while ((1u << shift) < count) {
            shift++;
        }
        if (shift <= 3) {
            sampleCountShift = shift;
            sampleCountShiftSet = true;
        }
    }
}

// Drops the render targets before the new setting is installed, so that those made afterwards take
// it. The storage cache is null before setup; the shared depth target and pair drawing stay null
// until made again.
void State::updateMultisampling() {
    const Multisampling multisampling = buildMultisampling();
    if (framebufferStorageCache != nullptr) {
        framebufferStorageCache->clear();
    }
    renderTargetManager.destroyAll();
    sharedDepthTarget.reset();
    pairDrawing.reset();
    installMultisampling(multisampling);
}

// The bit is ORed in, so other pending interrupts stay raised, and it is set before the callback
// runs, which can then see it. The callback may be null, miInterrupt may not.
void State::dpInterrupt() {
    *miInterrupt |= kDPInterrupt;
    if (checkInterrupts != nullptr) {
        checkInterrupts();
    }
}

void State::spInterrupt() {
    *miInterrupt |= kSPInterrupt;
    if (checkInterrupts != nullptr) {
        checkInterrupts();
    }
}

void State::beginWorkload(Workload& w) {
    w.begin(frameCounter);
    // The call under construction must not keep tiles or loads of the
    // previous workload's streams.
    drawStatus.set(DrawAttribute::Texture);
    // rebuildTiles subtracts loadsAtRebuild from the stream's length in unsigned arithmetic; a
    // value left from a longer stream would wrap around.
    loadsAtRebuild = 0;
    drawCall.loadIndex = 0;
    drawCall.loadCount = 0;
    // Opens the workload with a pair for the images the RDP holds now, so flush has somewhere to
    // close calls even if no image command follows.
    w.addFramebufferPair(rdp->colorImage.address, rdp->colorImage.fmt, rdp->colorImage.siz, rdp->colorImage.width,
                         rdp->depthImageAddress);
}

// The hash check fills changedFramebuffers, uploadRAM is handed the two pending lists, and
// endFramebufferPair later moves their contents into the pair it ends. The flag is cleared only
// after a completed check, so an early return leaves the work due.
void State::checkFramebufferRAM() {
    if (!checkRAMNeeded) {
        return;
    }
    Workload& w = recordingWorkload();
    framebufferManager.captureRAM(w.ramSnapshot, rdram, w.currentFramebufferPairIndex());
    framebufferManager.checkRAMHashes(rdram, changedFramebuffers, true);
    if (!changedFramebuffers.empty()) {
        if (external.framebufferGraphicsWorker == nullptr) {
            return; // before setup: the changes wait for the first check with a worker
        }
        // Lives only for this block, so its destructor runs before the discards below.
        RenderWorkerExecution execution(external.framebufferGraphicsWorker);
        FramebufferManager::uploadRAM(external.framebufferGraphicsWorker, changedFramebuffers.data(),
                                      changedFramebuffers.size(), framebufferChangePool, rdram, true, pendingOperations,
                                      pendingDiscards, external.shaderLibrary);
    }
    framebufferManager.discard(pendingDiscards);
    checkRAMNeeded = false;
}

// The arguments count quarters: 6 becomes 1.5 and -3 becomes -0.75.
void State::setExtendedCoordinates(int16_t a, int16_t b) {
    extendedCoordinates[0] = static_cast<float>(a) * 0.25f;
    extendedCoordinates[1] = static_cast<float>(b) * 0.25f;
}

void State::setExtendedOpcode(uint8_t opcode) {
    if (external.interpreter != nullptr) {
        external.interpreter->setExtendedOpcode(opcode);
    }
}

void State::clearExtendedOpcode() {
    if (external.interpreter != nullptr) {
        external.interpreter->clearExtendedOpcode();
    }
}

void State::setRDPGBI(const GBI& gbi) {
    rdp->setGBI(gbi);
}

// The field number is the index, so the bound must change together with the list; numbers beyond
// it give "Unknown" instead of reading past the array.
const char* emulatorConfigurationLabel(uint32_t field) {
    static const char* const labels[] = {"Post Blend Noise", "Post Blend Noise Negative", "Render to RAM",
                                         "Copy with GPU"};
    return field < 4 ? labels[field] : "Unknown";
}

const char* enhancementConfigurationLabel(uint32_t field) {
    static const char* const labels[] = {"Reinterpretation Fix ULS", "Presentation Mode", "Remove Black Borders",
                                         "Fix LR with Scissor",      "Force Branch",      "Fix Bilerp Mismatch",
                                         "Framebuffer Fast Path",    "Scale LOD"};
    return field < 8 ? labels[field] : "Unknown";
}

const char* presentationModeLabel(uint32_t mode) {
    static const char* const labels[] = {"Console", "Skip Buffering", "Present Early"};
    return mode < 3 ? labels[mode] : "Unknown";
}

// What the interpreter and the models reach of the State.

uint8_t* stateRDRAM(State& state) {
    return state.rdram;
}
DisplayListStack& stateDisplayListStack(State& state) {
    return state.displayListStack;
}
RDPListState& stateRDPListState(State& state) {
    return state.rdp->rdpList;
}
void stateStartProfiling(State& state) {
    state.startProfiling();
}
double stateEndProfiling(State& state) {
    return state.endProfiling();
}
// endFramebufferPair copies both values into the pair, which ties it to the list running when it
// ended.
void stateBeginDisplayList(State& state, uint32_t listAddress) {
    state.displayListAddress = listAddress;
    state.displayListCounter++;
}
void stateCheckFramebufferRAM(State& state) {
    state.checkFramebufferRAM();
}
void stateFlush(State& state) {
    state.flush();
}
void stateSetRSPGBI(State& state, const GBI& gbi) {
    state.rsp->setGBI(gbi);
}
Workload& stateWorkload(State& state) {
    return state.recordingWorkload();
}
RDP& stateRDP(State& state) {
    return *state.rdp;
}
void stateUpdateDrawStatus(State& state, DrawAttribute attribute) {
    state.updateDrawStatus(attribute);
}
bool stateExtendedRDRAM(State& state) {
    return state.extendedRDRAM;
}
void stateEndFramebufferPair(State& state, EndReason reason) {
    state.endFramebufferPair(reason);
}
DrawCall& stateDrawCall(State& state) {
    return state.drawCall;
}
bool stateFlushIfChanged(State& state) {
    return state.flushIfChanged();
}
void stateApplyDrawStatus(State& state) {
    state.applyDrawStatus();
}
// Gives 0 without an interpreter or a current GBI. flush also requires the geometry mode's bit
// before it treats lights as points.
uint32_t statePointLighting(State& state) {
    const Interpreter* interpreter = state.external.interpreter;
    const GBI* gbi = interpreter != nullptr ? interpreter->currentGBI() : nullptr;
    return gbi != nullptr ? gbi->pointLighting : 0;
}
bool stateFixRectLR(State& state) {
    return state.external.enhancementConfig != nullptr && state.external.enhancementConfig->fixRectLR;
}
bool stateForceBranch(State& state) {
    return state.external.enhancementConfig != nullptr && state.external.enhancementConfig->forceBranch;
}
// A missing configuration means on here, as it does for the bilerp fix and the GPU copy, while the
// two options above are then off.
bool stateFramebufferFastPath(State& state) {
    return state.external.enhancementConfig == nullptr || state.external.enhancementConfig->framebufferFastPath;
}
bool stateFixBilerpMismatch(State& state) {
    return state.external.enhancementConfig == nullptr || state.external.enhancementConfig->fixBilerpMismatch;
}
void stateBeginCallGroup(State& state, const void* key) {
    state.beginCallGroup(key);
}
void stateEndCallGroup(State& state) {
    state.endCallGroup();
}
bool stateDeveloperMode(State& state) {
    return state.external.userConfig != nullptr && state.external.userConfig->developerMode;
}
TextureCache* stateTextureCache(State& state) {
    return state.external.textureCache;
}
bool stateCopyWithGPU(State& state) {
    return state.external.emulatorConfig == nullptr || state.external.emulatorConfig->copyWithGPU;
}
FramebufferManager& stateFramebufferManager(State& state) {
    return state.framebufferManager;
}
std::vector<FramebufferOperation>& statePendingOperations(State& state) {
    return state.pendingOperations;
}

} // namespace Glint
