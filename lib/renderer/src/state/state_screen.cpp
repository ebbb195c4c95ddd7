// The screen update: each VI tick keeps the VI history, brings the shown
// framebuffer's target up to date when the game's CPU wrote into it, and
// queues a present entry when anything visible changed; the debugger's pause
// replays the newest workload and entry instead.
#include <xxhash.h>

#include <algorithm>
#include <cstdio>

#include "framebuffers/framebuffer_manager.h"
#include "glint/render_hooks.h"
#include "queues/present_debug.h"
#include "queues/present_queue.h"
#include "queues/state_hand_over.h"
#include "queues/workload_queue.h"
#include "state/state.h"
#include "textures/texture_cache.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "workers/render_worker.h"
#include "workload/workload.h"
#include "xlate/rdram.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

constexpr uint32_t kAddressMask = 0xFFFFFF;
// A game slower than six pictures a second is taken as stalled: the UI's
// own frames go on at the VI rate meanwhile.
constexpr uint32_t kUiRedrawAfterVIs = 10;

// Every 60th pass through the trace point is traced.
xlate::TraceEvery presentTrace(60);

void trace(const VIRegisters& vi, uint32_t address, const Framebuffer* fb, const VIResolution& resolution,
           uint32_t siz) {
    std::fprintf(stderr,
                 "[brx][present] visible=%d fbAddr=0x%X fbFound=%d fbW=%d viW=%d siz=%d/%d serrate=%d origin=0x%X "
                 "h=%u..%u v=%u..%u xs=0x%X/0x%X ys=0x%X/0x%X\n",
                 vi.isDisplayActive() ? 1 : 0, address, fb != nullptr ? 1 : 0, fb != nullptr ? int(fb->width) : -1,
                 int(resolution.width), fb != nullptr ? int(fb->siz) : -1, int(siz), (vi.status >> 6) & 1, vi.origin,
                 (vi.hStart >> 16) & 0x3FF, vi.hStart & 0x3FF, (vi.vStart >> 16) & 0x3FF, vi.vStart & 0x3FF,
                 vi.xScale & 0xFFF, (vi.xScale >> 16) & 0xFFF, vi.yScale & 0xFFF, (vi.yScale >> 16) & 0xFFF);
}

} // namespace

// Each row takes width << (pixelSize - 1) bytes, so a 320x240 image is 240 * 640 = 153600 bytes at
// pixel size 2 and 307200 at size 3. Sizes below 2 give 0, which also keeps the shift count in
// range.
uint32_t shownImageBytes(uint32_t address, const VIResolution& resolution, uint32_t pixelSize) {
    if (pixelSize < 2) {
        return 0;
    }
    const uint64_t bytes = uint64_t(resolution.height) * (uint64_t(resolution.width) << (pixelSize - 1));
    const uint64_t start = address & kAddressMask;
    // An image that would run past the RDRAM window is cut to the bytes left after its start,
    // since updateScreen() copies this many bytes straight from RDRAM.
    return uint32_t(std::min<uint64_t>(bytes, xlate::kRdramWindowSize - start));
}

Workload::FreeCamera State::workloadFreeCamera() const {
    return {debugger.freeCameraEnabled, debugger.freeCameraState, debugger.freeCameraView,
            debugger.freeCameraProjection};
}

// Publishes the newest workload and present entry once more under fresh ids, with the debugger's
// current view, camera and framebuffer choice. Does nothing until both queues and the hand-over
// exist.
void State::pauseReplay() {
    WorkloadQueue* workloads = external.workloadQueue;
    PresentQueue* presents = external.presentQueue;
    if (workloads == nullptr || presents == nullptr) {
        return;
    }
    if (handOver() == nullptr) {
        return;
    }
    // The wait comes before the slots are picked, because the lines below rewrite the newest
    // workload and entry in place.
    handOver()->waitForRings(*workloads, *presents, workloadId, presentId);
    // The slot before the write cursor in a ring of four: cursor 2 gives (2 + 3) % 4 = 1, and
    // cursor 0 wraps to 3.
    Workload& w = workloads->workloads[(workloads->writeCursor.load() + 3) % 4];
    PresentEntry& e = presents->entries[(presents->writeCursor.load() + 3) % 4];
    // With workloadId 7 and presentId 9, the workload gets id 8 and present id 9, then the entry
    // gets present id 10 and workload id 8. The workload is stamped before presentId moves on, so
    // the order of these lines matters.
    workloadId += 1;
    w.id = workloadId;
    w.fullSyncId = workloadId;
    w.presentId = presentId;
    w.debuggerView = debuggerView;
    w.freeCamera = workloadFreeCamera();
    w.replay = true;
    presentId += 1;
    e.presentId = presentId;
    e.workloadId = workloadId;
    e.replay = true;
    e.debugFramebufferAddress = debugFramebufferAddress;
    e.debugFramebufferSelected = debugFramebufferIndex >= 0;
    handOver()->replayLatest(*workloads, *presents);
}

// The inspector builds a frame at every full sync; over a still picture
// nothing else would bring it to the screen.
bool State::inspectorShown() const {
    PresentQueue* queue = external.presentQueue;
    if (queue == nullptr || external.userConfig == nullptr || !external.userConfig->developerMode) {
        return false;
    }
    std::lock_guard lock(queue->inspectorMutex);
    return queue->inspector != nullptr;
}

// updateScreen() caps the counter at the limit and zeroes it with a picture, so once reached, a
// redraw can fall due on each VI until a picture comes. The inspector is asked only when the hook
// is missing or declines.
bool State::uiRedrawDue() const {
    if (visWithoutPicture < kUiRedrawAfterVIs) {
        return false;
    }
    const RenderRedrawHook redraw = getRenderRedrawHook();
    return (redraw != nullptr && redraw()) || inspectorShown();
}

// With a queue present, a full sync always fills an entry, while a VI tick needs a change or a due
// redraw. The full sync leaves lastVI alone there, so a register change it saw first still counts
// at the next tick.
void State::updateScreen(const VIRegisters& vi, bool fromFullSync) {
    if (!fromFullSync && paused) {
        // The inspector's frame first: its pick tints calls of the workload
        // that the replay then hands to the workload thread.
        inspect();
        pauseReplay();
        // Read again because inspect() has run in between; if the pause is over, the tick goes on
        // as an ordinary one.
        if (paused) {
            return;
        }
    }
    PresentQueue* queue = external.presentQueue;
    if (queue == nullptr) {
        lastVI = vi; // before setup nothing is presented
        return;
    }
    // A tick that presents nothing leaves its data in this slot, so both lists are cleared before
    // the slot is filled.
    PresentEntry& e = queue->entries[queue->writeCursor.load() % queue->entries.size()];
    e.ramCopy.clear();
    e.operations.clear();
    const bool presentEarly =
        !queue->presentFromRAM.load() && external.enhancementConfig != nullptr &&
        external.enhancementConfig->presentationMode == EnhancementConfiguration::PresentationMode::PresentEarly;
    // The origin register holds 24 address bits.
    const uint32_t address = vi.framebufferAddress() & kAddressMask;
    const VIResolution resolution = vi.videoResolution();
    const uint32_t siz = vi.framebufferPixelSize();
    const bool active = vi.isDisplayActive();

    bool viChanged = false;
    bool uiRedraw = false;
    if (!fromFullSync) {
        viChanged = vi.differsFrom(lastVI);
        lastVI = vi;
        if (active && viChanged) {
            viChangedTimer.logAndRestart();
            viHistory.push(vi, resolution.width);
            // This tick is not in visSinceChange yet, hence the + 1: two unchanged ticks and then
            // a change give an interval of 3.
            viHistory.pushFrameInterval(visSinceChange + 1);
            visSinceChange = 0;
        } else if (active) {
            visSinceChange += 1;
        }
        uiRedraw = uiRedrawDue();
        // The early return still counts the tick, or a UI redraw could not fall due in this mode.
        if (presentEarly && !uiRedraw) {
            visWithoutPicture = std::min(visWithoutPicture + 1, kUiRedrawAfterVIs);
            return; // the full sync presents
        }
    }

    updateScreenTimer.start();
    Framebuffer* fb = active ? framebufferManager.find(address) : nullptr;
    if (presentEnvironment().log && presentTrace.due()) {
        trace(vi, address, fb, resolution, siz);
    }
    bool uploaded = false;
    bool imageChanged = false;
    if (active) {
        RenderWorker* worker = external.framebufferGraphicsWorker;
        if (fb != nullptr && fb->width == resolution.width && fb->siz == siz && worker != nullptr) {
            const uint64_t hash = framebufferRAMHash(*fb, rdram);
            if (hash != fb->ramHash) {
                // The CPU changed the image after the renderer drew it.
                {
                    std::lock_guard lock(queue->operationsMutex);
                    // Declared after the lock and so destroyed before it: the execution ends while
                    // operationsMutex is still held.
                    RenderWorkerExecution execution(worker);
                    Framebuffer* list[1] = {fb};
                    std::vector<uint32_t> discards;
                    FramebufferManager::uploadRAM(worker, list, 1, queue->operationsChangePool, rdram, false,
                                                  e.operations, discards, external.shaderLibrary);
                    static const RAMSnapshot noSnapshot;
                    std::vector<RenderTarget*> resized;
                    framebufferManager.runOperations(
                        worker, queue->operationsChangePool, noSnapshot, external.shaderLibrary, external.textureCache,
                        e.operations, renderTargetManager, {1.0f, 1.0f, 0.0f, 0.0f}, 0, frameCounter, resized);
                }
                // The new hash is kept only when the upload yielded a write. Otherwise the old one
                // stays, so the next tick finds the difference again and retries.
                if (!e.operations.empty() && e.operations.front().type == FramebufferOperationType::WriteChanges) {
                    fb->ramHash = hash;
                    uploaded = true;
                } else {
                    e.operations.clear();
                }
            }
        }
        if (const uint32_t bytes = shownImageBytes(address, resolution, siz); siz >= 2) {
            // The hash of this copy also moves on during a full sync, so the next VI tick does not
            // take the same image for a new picture.
            e.ramCopy.assign(rdram + address, rdram + address + bytes);
            const uint64_t hash = XXH3_64bits(e.ramCopy.data(), e.ramCopy.size());
            imageChanged = hash != lastPresentHash;
            lastPresentHash = hash;
        }
    }

    // With Present Early only the full sync brings the game's pictures.
    const bool picture = fromFullSync || (!presentEarly && (viChanged || uploaded || imageChanged));
    visWithoutPicture = picture ? 0 : std::min(visWithoutPicture + 1, kUiRedrawAfterVIs);
    if (picture || uiRedraw) {
        e.vi = vi;
        presentId += 1;
        e.presentId = presentId;
        e.workloadId = workloadId;
        e.replay = false;
        e.debugFramebufferAddress = debugFramebufferAddress;
        e.debugFramebufferSelected = debugFramebufferIndex >= 0;
        if (handOver() != nullptr) {
            handOver()->publishPresent(*queue);
        }
        // This tick was already counted in visSinceChange above, so there is no + 1: an image that
        // changes on the second tick after a register change gives 2.
        if (picture && !fromFullSync && !viChanged && !uploaded) {
            viHistory.pushFrameInterval(visSinceChange);
            visSinceChange = 0;
        }
    }
    updateScreenTimer.end();
}

} // namespace Glint
