// The ring of four present entries between the display-list State (the only
// producer, on the "Gfx Thread") and the "Glint Present" thread, which keeps
// the swap chain in step with the window, keeps the display refresh rate in
// the shared resources current and shows each entry once its workload's
// first frame is recorded, or skips it when a newer one waits or the window
// has no area.
//
// Cursors: the producer fills entries[writeCursor] and publishes it with
// advanceWriteCursor, never onto retireCursor, the oldest entry not yet
// finished (so three entries can be published before the first present
// ends). The cursors are atomic so that latestIndex needs no lock; they are
// only written under ringMutex.
//
// Locks of the present thread: presentMutex for a whole entry; inside it
// ringMutex, the shared mutex, presentFramesMutex, presentedMutex and
// operationsMutex one at a time; presentFrame adds renderMutex, targetsMutex
// and inspectorMutex in the order presentMutex -> operationsMutex or
// renderMutex -> presentFramesMutex (-> targetsMutex) or inspectorMutex ->
// presentedMutex. renderMutex covers the choice of the picture up to the
// first frame's submission and the recording of every interpolated frame,
// whose target the workload thread may be redrawing for the next workload.
// workloadQueueMutex is held only around the wait for a workload.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_change_pool.h"
#include "inspector/inspector.h"
#include "strata/render_interface.h"
#include "utilities/profiling_timer.h"
#include "vi/vi.h"
#include "vi/vi_blit.h"
#include "workload/draw_records.h"

namespace Glint {

class ApplicationWindow;
class RenderTarget;
class ShaderLibrary;
class WorkloadQueue;
struct PresentFrames;
struct RenderWorker;
struct SharedResources;

// One VI update as the State queues it.
struct PresentEntry {
    VIRegisters vi;
    // The RDRAM bytes of the framebuffer the VI shows, in RDRAM order.
    std::vector<uint8_t> ramCopy;
    // Run before the frame is shown; their change textures come from the
    // queue's operationsChangePool.
    std::vector<FramebufferOperation> operations;
    uint32_t debugFramebufferAddress = 0;
    bool debugFramebufferSelected = false;
    bool replay = false;
    uint64_t presentId = 0;
    // The newest workload queued before this entry.
    uint64_t workloadId = 0;
};

// What the thread did since set-up, for the inspector and the tests. Blit
// kinds: 0 not visible, 1 ok, 2 empty target, 3 scratch.
struct PresentTotals {
    uint64_t entries = 0;
    uint64_t skipped = 0;
    uint64_t presents = 0;
    uint64_t black = 0;
    uint64_t kinds[4] = {};
    uint64_t acquireFailures = 0;
    uint64_t resizes = 0;
};

class PresentQueue {
public:
    struct References {
        ApplicationWindow* window = nullptr;
        strata::RenderDevice* device = nullptr;
        strata::RenderSwapChain* swapChain = nullptr;
        RenderWorker* presentWorker = nullptr;
        WorkloadQueue* workloadQueue = nullptr;
        SharedResources* sharedResources = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        uint32_t graphicsAPI = 4;
    };

    PresentQueue();
    ~PresentQueue();
    PresentQueue(const PresentQueue&) = delete;
    PresentQueue& operator=(const PresentQueue&) = delete;

    // Copies the references, creates the VI blit and starts "Glint Present".
    void setup(const References& refs);

    void advanceWriteCursor();
    uint32_t latestIndex() const;
    void skipToLatest();
    void sync();
    void waitForPresented(uint64_t presentId);
    // The workload queue is going away: entries no longer wait for it.
    void detachWorkloadQueue();
    PresentTotals totals();

    // One entry that is not skipped; may clear swapChainValid.
    void presentFrame(PresentEntry& entry, bool& swapChainValid);

    References references;
    std::array<PresentEntry, 4> entries;
    std::atomic<uint32_t> readCursor{0};
    std::atomic<uint32_t> writeCursor{0};
    std::atomic<uint32_t> retireCursor{0};
    std::mutex ringMutex;
    std::condition_variable ringCondition;
    uint64_t presentedId = 0;
    std::mutex presentedMutex;
    std::condition_variable presentedCondition;
    std::mutex presentMutex;
    std::atomic<bool> running{false};
    std::recursive_mutex inspectorMutex;
    std::mutex operationsMutex;
    Framebuffer scratchFramebuffer;
    FramebufferChangePool scratchChangePool;
    FramebufferChangePool operationsChangePool;
    std::atomic<bool> presentFromRAM{false};
    std::vector<std::unique_ptr<strata::RenderFramebuffer>> swapChainFramebuffers;
    std::unique_ptr<strata::RenderCommandSemaphore> acquireSemaphore;
    std::vector<std::unique_ptr<strata::RenderCommandSemaphore>> presentSemaphores;
    std::unique_ptr<VIBlit> viBlit;
    std::unique_ptr<Inspector> inspector; // guarded by inspectorMutex
    ProfilingTimer presentTimer{120};     // "Present"
    uint64_t lastPresentTime = 0;
    VIHistory viHistory;
    bool presentWaitSupported = false;

private:
    void threadLoop();
    void serveEntry(uint32_t index, bool more, bool& swapChainValid, uint32_t& lastSwapChainRate, bool displayTiming);
    void detectRefreshRate(uint32_t lastSwapChainRate);
    void appendPresentSemaphores();
    void publishSkipped(const PresentEntry& entry);
    void retire(PresentEntry& entry);
    void drainOnShutdown();

    // The steps of presentFrame, in their order.
    struct FrameSnapshot;
    struct FramePicture;
    FrameSnapshot takeSnapshot();
    void runOperations(PresentEntry& entry, const FrameSnapshot& s);
    FramePicture choosePicture(PresentEntry& entry, FrameSnapshot& s, std::unique_lock<std::mutex>& renderLock);
    PresentFrames& recordShowing(uint32_t address);
    void takeRecord(FrameSnapshot& s, uint32_t address);
    void releaseRecord(const FrameSnapshot& s);
    void showScratch(PresentEntry& entry, FramePicture& picture);
    Framebuffer* markDisplayed(const PresentEntry& entry, const FrameSnapshot& s, Framebuffer* chosen);
    void showFramebuffer(const PresentEntry& entry, const FrameSnapshot& s, const Framebuffer& fbAtVI,
                         const Framebuffer& chosen, FramePicture& picture, std::unique_lock<std::mutex>& renderLock);
    void copyLastWrite(const Framebuffer& chosen, RenderTarget* target);
    void createSwapChainFramebuffers();
    void traceLoop(const FrameSnapshot& s, const FramePicture& picture, bool swapChainValid);
    void notifyPresented(const PresentEntry& entry);
    void presentFrames(const PresentEntry& entry, const FrameSnapshot& s, FramePicture& picture,
                       std::unique_lock<std::mutex>& renderLock, bool& swapChainValid);
    std::optional<uint32_t> waitForFrame(const FrameSnapshot& s, FramePicture& picture, uint32_t i,
                                         RenderTarget*& frameTarget, std::unique_lock<std::mutex>& renderLock);
    bool recordFrame(const PresentEntry& entry, const FrameSnapshot& s, const FramePicture& picture,
                     RenderTarget* frameTarget, bool& swapChainValid, uint32_t& textureIndex);
    VIBlitParameters frameBlit(const PresentEntry& entry, const FrameSnapshot& s, RenderTarget* frameTarget,
                               strata::RenderCommandList* list, strata::RenderTexture*& texture);
    void drawFrame(strata::RenderCommandList* list, const VIBlitParameters& blit, strata::RenderTexture* texture,
                   uint32_t textureIndex);
    void submitFrame(strata::RenderCommandList* list, strata::RenderTexture* swapTexture, uint32_t textureIndex,
                     const FramePicture& picture);
    void paceAndPresent(const FrameSnapshot& s, uint32_t textureIndex, bool& swapChainValid);

    // The luminance capture's readback of the swap-chain texture; it goes
    // with the queue, before the device.
    void captureLuminance(strata::RenderCommandList* list, strata::RenderTexture* texture);
    void writeLuminance(uint32_t frame, uint32_t viAddress, uint32_t shownAddress);

    std::thread presentThread;
    std::mutex workloadQueueMutex;
    PresentTotals totals_; // under presentMutex
    std::unique_ptr<strata::RenderBuffer> luminanceReadback;
    uint32_t readbackWidth = 0;
    uint32_t readbackHeight = 0;
    uint32_t readbackRowWidth = 0;
};

// The luminance average of a BGRA8 readback as the capture takes it: bytes
// 0 to 2 of every eighth pixel of every eighth row.
double presentLuminance(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowWidth);

// A width x height 32-bit top-down bitmap of BGRA8 rows rowWidth pixels apart.
std::vector<uint8_t> presentBitmap(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowWidth);

} // namespace Glint
