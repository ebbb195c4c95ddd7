// One present entry on the screen: its framebuffer operations, the choice of
// the picture, then per output frame acquire, clear, VI blit, the UI hook,
// the inspector, the optional luminance capture, submit, pacing and present.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "glint/render_hooks.h"
#include "present_debug.h"
#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "raster/framebuffer_renderer.h"
#include "utilities/precise_sleep.h"
#include "workers/render_worker.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

using strata::RenderBarrierStages;
using strata::RenderTextureLayout;

// Takes one present entry through to the swap chain. presentFrame copies the settings, runs the
// entry's framebuffer operations, lets choosePicture find a render target, then loops over the
// output frames; each is waited for, recorded, submitted, published and presented in that order.
// The render lock travels by reference from choosePicture into that loop, which drops it once a
// frame's commands have finished. The PresentFrames record is shared with the workload thread:
// this code waits on readyCount and advances presentedCount, and the record stays marked as
// showing from takeRecord to releaseRecord.
enum BlitKind : uint32_t { kNotVisible = 0, kOk = 1, kEmpty = 2, kScratch = 3 };

// Process-wide, touched by the present thread only.
struct PresentStatistics {
    uint32_t presents = 0;
    uint32_t black = 0;
    // Indexed by BlitKind, so a new kind needs a larger array here and another column in the log
    // line.
    uint32_t kinds[4] = {};
    double acquireSum = 0.0;
    double acquireMax = 0.0;
};

PresentStatistics statistics;
// The renderer's ubershader draws at the last statistics line.
uint32_t uberDrawsBefore = 0;
// The traces: the first 40 framebuffer operations then every 60th, every
// 30th scratch present, every 61st blit and every 60th loop.
xlate::TraceEvery operationTrace(60, 40);
xlate::TraceEvery scratchTrace(30);
xlate::TraceEvery blitTrace(61);
xlate::TraceEvery loopTrace(60);
// Numbers the submitted frames while luminance logging is on; the capture window and the bitmap
// names both depend on it.
std::atomic<uint32_t> luminanceCounter{0};

void barrier(strata::RenderCommandList* list, RenderBarrierStages stages, strata::RenderTexture* texture,
             RenderTextureLayout layout) {
    const strata::RenderTextureBarrier b{texture, layout};
    list->barriers(stages, nullptr, 0, &b, 1);
}

// Collects 60 presents, prints them if logging is on, and starts again from zero either way, so
// the average and maximum cover just the latest window. Acquire times are in milliseconds.
void countPresent(uint32_t kind, bool black, double acquireMilliseconds) {
    PresentStatistics& s = statistics;
    s.black += black ? 1 : 0;
    s.kinds[kind] += 1;
    s.acquireSum += acquireMilliseconds;
    s.acquireMax = std::max(s.acquireMax, acquireMilliseconds);
    s.presents += 1;
    if (s.presents == 60) {
        if (presentEnvironment().log) {
            // Draws that took the ubershader since the last line: 0 once
            // the shader threads have built every description drawn.
            const uint32_t uberDraws = FramebufferRenderer::counters().uberFallbacks;
            std::fprintf(stderr,
                         "[brx][present] last %d presents: black=%d | notvis=%d ok=%d empty=%d scratch=%d | acquire "
                         "avg=%.1fms max=%.1fms | uber draws=%u\n",
                         60, static_cast<int>(s.black), static_cast<int>(s.kinds[0]), static_cast<int>(s.kinds[1]),
                         static_cast<int>(s.kinds[2]), static_cast<int>(s.kinds[3]), s.acquireSum / s.presents,
                         s.acquireMax, uberDraws - uberDrawsBefore);
            uberDrawsBefore = uberDraws;
        }
        s = PresentStatistics{};
    }
}

// Rounds up to a multiple of 64 pixels, so 854 becomes 896 and 1280 stays. At four bytes a pixel
// that is a multiple of 256 bytes, the row alignment Direct3D 12 requires for copies between
// textures and buffers.
uint32_t rowWidthFor(uint32_t width) {
    return (width + 63) / 64 * 64;
}

bool holds(const PresentFrames& record, uint32_t address) {
    return std::find(record.frameAddresses.begin(), record.frameAddresses.end(), address) !=
           record.frameAddresses.end();
}

} // namespace

// Averages the three colour bytes of every eighth pixel in both directions, giving 0 to 255. At
// 1920x1080 that is 240 * 135 = 32400 pixels. The channels are unweighted, so BGRA and RGBA give
// the same result. rowWidth is the stride in pixels, not bytes.
double presentLuminance(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowWidth) {
    uint64_t sum = 0;
    uint64_t count = 0;
    for (uint32_t y = 0; y < height; y += 8) {
        for (uint32_t x = 0; x < width; x += 8) {
            const uint8_t* p = pixels + (static_cast<size_t>(y) * rowWidth + x) * 4;
            sum += p[0] + p[1] + p[2];
            count += 3;
        }
    }
    return count == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(count);
}

// Builds an uncompressed 32-bit BMP in memory: 14 bytes of file header, 40 of info header, then
// the pixels. Header fields not written here rely on the vector starting as zeros. BMP stores blue
// first, which matches the B8G8R8A8 layout that captureLuminance copies.
std::vector<uint8_t> presentBitmap(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowWidth) {
    const uint32_t imageSize = width * height * 4;
    std::vector<uint8_t> out(54 + static_cast<size_t>(imageSize));
    uint8_t* h = out.data();
    // memcpy is used because some fields, such as the file size at offset 2, are not aligned for
    // their type. It writes the host's byte order, and BMP expects little-endian.
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(h + at, &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(h + at, &v, 4); };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, 54 + imageSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, static_cast<uint32_t>(-static_cast<int32_t>(height))); // rows top-down
    put16(26, 1);
    put16(28, 32);
    put32(34, imageSize);
    for (uint32_t y = 0; y < height; ++y) {
        // Drops the padding at the end of each source row: the source advances by rowWidth, the
        // output by width. Four-byte pixels already meet BMP's four-byte row alignment, so the
        // output needs no padding of its own.
        std::memcpy(h + 54 + static_cast<size_t>(y) * width * 4, pixels + static_cast<size_t>(y) * rowWidth * 4,
                    static_cast<size_t>(width) * 4);
    }
    return out;
}

// Only records the copy into the list. The pixels are there once submitFrame has waited for the
// fence, and writeLuminance reads them after that.
void PresentQueue::captureLuminance(strata::RenderCommandList* list, strata::RenderTexture* texture) {
    strata::RenderSwapChain* swapChain = references.swapChain;
    const uint32_t width = swapChain->getWidth();
    const uint32_t height = swapChain->getHeight();
    // The buffer is kept between frames and replaced when the swap chain changes size. Replacing
    // it here is possible because submitFrame waited for the previous frame's copy to finish.
    if (luminanceReadback == nullptr || width != readbackWidth || height != readbackHeight) {
        readbackWidth = width;
        readbackHeight = height;
        readbackRowWidth = rowWidthFor(width);
        strata::RenderBufferDesc desc;
        desc.size = static_cast<uint64_t>(height) * readbackRowWidth * 4;
        desc.heapType = strata::RenderHeapType::READBACK;
        luminanceReadback = references.device->createBuffer(desc);
    }
    // No copy is recorded without a buffer; submitFrame tests the same pointer before it calls
    // writeLuminance.
    if (luminanceReadback == nullptr) {
        return;
    }
    // Leaves the texture in the copy layout; submitFrame moves it on to the present layout.
    barrier(list, RenderBarrierStages::COPY, texture, RenderTextureLayout::COPY_SOURCE);
    strata::RenderTextureCopyLocation destination;
    destination.buffer = luminanceReadback.get();
    destination.type = strata::RenderTextureCopyType::PLACED_FOOTPRINT;
    destination.placedFootprint.format = strata::RenderFormat::B8G8R8A8_UNORM;
    destination.placedFootprint.width = width;
    destination.placedFootprint.height = height;
    destination.placedFootprint.depth = 1;
    destination.placedFootprint.rowWidth = readbackRowWidth;
    destination.placedFootprint.offset = 0;
    strata::RenderTextureCopyLocation source;
    source.texture = texture;
    source.type = strata::RenderTextureCopyType::SUBRESOURCE;
    source.subresource.mipLevel = 0;
    source.subresource.arrayIndex = 0;
    list->copyTextureRegion(destination, source, 0, 0, 0, nullptr);
}

// Must run after the fence wait in submitFrame, since it maps the buffer the GPU copy writes. It
// uses the size stored at capture time, which is the size the buffer was laid out for.
void PresentQueue::writeLuminance(uint32_t frame, uint32_t viAddress, uint32_t shownAddress) {
    static PresentLogFile luminanceLog("brx_present_lum.csv");
    if (luminanceReadback == nullptr) {
        return;
    }
    const auto* pixels = static_cast<const uint8_t*>(luminanceReadback->map());
    if (pixels == nullptr) {
        return;
    }
    const double average = presentLuminance(pixels, readbackWidth, readbackHeight, readbackRowWidth);
    char line[128];
    // The columns are frame number, milliseconds, VI address, shown address and average. The shown
    // address is 0 unless a framebuffer's own target was chosen, so scratch pictures log 0 too.
    std::snprintf(line, sizeof(line), "%d,%.1f,0x%X,0x%X,%.2f\n", static_cast<int>(frame), steadyMilliseconds(),
                  viAddress, shownAddress, average);
    luminanceLog.line(line);
    const PresentEnvironment& environment = presentEnvironment();
    // Subtracting after the first test avoids an overflow of start + count. The defaults 600 and
    // 13 select frames 600 to 612, provided they also lie in the capture window of submitFrame.
    if (frame >= environment.bitmapStart && frame - environment.bitmapStart < environment.bitmapCount) {
        char name[32];
        std::snprintf(name, sizeof(name), "brx_present_%04d.bmp", static_cast<int>(frame));
        if (std::FILE* file = std::fopen(name, "wb")) {
            const std::vector<uint8_t> bitmap = presentBitmap(pixels, readbackWidth, readbackHeight, readbackRowWidth);
            std::fwrite(bitmap.data(), 1, bitmap.size(), file);
            std::fclose(file);
        }
    }
    luminanceReadback->unmap();
}

// What one entry reads from the shared resources, each part under its lock.
struct PresentQueue::FrameSnapshot {
    uint32_t sampleCount = 1;
    ResolutionScale resolutionScale;
    EnhancementConfiguration::PresentationMode presentationMode{};
    bool removeBlackBorders = false;
    uint32_t filtering = 1;
    uint32_t gameFrameRate = 0;
    uint32_t targetRate = 0;
    // The record of the workload that drew the shown image; the workload
    // thread does not replace it while it is shown.
    PresentFrames* record = nullptr;
    // Copied from the record under its mutex, so the picture can be chosen and the trace printed
    // without taking that mutex again.
    uint32_t frameCount = 0;
    std::vector<uint32_t> frameAddresses;
    // The older record shown in full before: the newest workload may be
    // redrawing its interpolation targets, so only its own picture is shown.
    bool pictureOnly = false;
};

// The picture an entry shows and how many output frames show it.
struct PresentQueue::FramePicture {
    uint32_t viAddress = 0;
    // One is the right count for black and scratch pictures; showFramebuffer raises it for
    // interpolated ones.
    uint32_t framesToPresent = 1;
    uint32_t kind = kNotVisible;
    // Null means there is no picture of its own to show, and a frame that gets no interpolation
    // target either comes out black.
    RenderTarget* target = nullptr;
    uint32_t shownAddress = 0;
};

// Copies the settings in one go, so a change made during the entry takes effect with the next one.
// The record fields stay unset until takeRecord fills them.
PresentQueue::FrameSnapshot PresentQueue::takeSnapshot() {
    SharedResources& shared = *references.sharedResources;
    FrameSnapshot s;
    {
        std::lock_guard lock(shared.mutex);
        s.sampleCount = shared.renderTargetManager->multisampling.sampleCount;
        s.resolutionScale = shared.resolutionScale;
        s.presentationMode = shared.enhancementConfig.presentationMode;
        s.removeBlackBorders = shared.enhancementConfig.removeBlackBorders;
        s.filtering = static_cast<uint32_t>(shared.userConfig.filtering);
        s.gameFrameRate = shared.gameFrameRate;
        s.targetRate = shared.targetRate;
    }
    return s;
}

// The record of the workload whose image at `address` is shown: the older
// one when only its list holds the image, else the newest. Showing the
// newest workload's picture ends the older one's frames, which its
// successor may be waiting for. Under presentFramesMutex.
PresentFrames& PresentQueue::recordShowing(uint32_t address) {
    SharedResources& shared = *references.sharedResources;
    // The two records alternate, and flipping the lowest bit of the index gives the other slot.
    PresentFrames& newest = shared.presentFrames[shared.presentFramesIndex];
    PresentFrames& older = shared.presentFrames[shared.presentFramesIndex ^ 1];
    if (!holds(newest, address) && holds(older, address) && older.workloadId < newest.workloadId) {
        return older;
    }
    // With frameCount 3 and presentedCount 1 the older record jumps to 3, so a thread waiting for
    // its frames to be shown does not wait for two that never will be.
    if (older.workloadId < newest.workloadId && older.presentedCount < older.frameCount) {
        older.presentedCount = older.frameCount;
        shared.presentFramesCondition.notify_all();
    }
    return newest;
}

// Chooses the record, copies what the entry needs and marks it as showing in one critical section,
// so the record cannot change hands in between. Each call must be paired with releaseRecord.
void PresentQueue::takeRecord(FrameSnapshot& s, uint32_t address) {
    SharedResources& shared = *references.sharedResources;
    std::lock_guard lock(shared.presentFramesMutex);
    s.record = &recordShowing(address);
    // True when the older record is shown again after all its ready frames went out:
    // presentedCount 3 with readyCount 3 qualifies, presentedCount 1 with readyCount 3 does not.
    s.pictureOnly = s.record != &shared.presentFrames[shared.presentFramesIndex] && s.record->presentedCount > 0 &&
                    s.record->presentedCount >= s.record->readyCount;
    s.frameCount = s.record->frameCount;
    s.frameAddresses = s.record->frameAddresses;
    s.record->showing = true;
}

// Ends what takeRecord began. The notification matters because the workload thread may be waiting
// to reuse this record.
void PresentQueue::releaseRecord(const FrameSnapshot& s) {
    SharedResources& shared = *references.sharedResources;
    std::lock_guard lock(shared.presentFramesMutex);
    s.record->showing = false;
    shared.presentFramesCondition.notify_all();
}

// Runs before choosePicture looks into the same framebuffer manager, and without the render lock,
// which is taken only later.
void PresentQueue::runOperations(PresentEntry& entry, const FrameSnapshot& s) {
    if (entry.operations.empty()) {
        return;
    }
    SharedResources& shared = *references.sharedResources;
    RenderWorker* worker = references.presentWorker;
    for (const FramebufferOperation& operation : entry.operations) {
        uint64_t n = 0;
        // due counts every operation and fills n, so it must be called even when nothing is
        // printed. Only WriteChanges operations have their address printed; the others show 0.
        if (operationTrace.due(n)) {
            std::fprintf(stderr, "[brx][fbop#%d] type=%d addr=0x%X\n", static_cast<int>(n),
                         static_cast<int>(operation.type),
                         operation.type == FramebufferOperationType::WriteChanges ? operation.address : 0u);
        }
    }
    std::lock_guard lock(operationsMutex);
    RenderWorkerExecution execution(worker);
    shared.framebufferManager->processOperationsAndUpload(
        worker, operationsChangePool, nullptr, references.shaderLibrary, nullptr, entry.operations,
        *shared.renderTargetManager, s.resolutionScale, 0, 0, nullptr);
}

// Returns with renderLock held for a scratch picture and in most framebuffer cases, and without it
// for an inactive display or when showFramebuffer lets it go. presentFrames copes with both
// states.
PresentQueue::FramePicture PresentQueue::choosePicture(PresentEntry& entry, FrameSnapshot& s,
                                                       std::unique_lock<std::mutex>& renderLock) {
    FramePicture picture;
    picture.viAddress = entry.vi.framebufferAddress();
    // The display is off: target stays null and one black frame is shown. The record is still
    // taken, because the frame loop publishes to it and presentFrame releases it.
    if (!entry.vi.isDisplayActive()) {
        takeRecord(s, picture.viAddress);
        return picture;
    }
    FramebufferManager& framebuffers = *references.sharedResources->framebufferManager;
    // The lookups and the displayed marks are read by the workload thread.
    renderLock.lock();
    // presentFromRAM acts as a failed lookup, which leads to the scratch picture below.
    Framebuffer* fbAtVI = presentFromRAM.load() ? nullptr : framebuffers.find(picture.viAddress);
    Framebuffer* chosen = fbAtVI;
    // A debug selection that matches no framebuffer falls back to the one at the VI address.
    if (entry.debugFramebufferSelected) {
        Framebuffer* selected = framebuffers.find(entry.debugFramebufferAddress);
        chosen = selected != nullptr ? selected : fbAtVI;
    }
    // The record is looked up by the framebuffer's start address, the form its address list is
    // compared with. The render lock is already held here, so presentFramesMutex is always taken
    // after it, never before.
    takeRecord(s, chosen != nullptr ? chosen->addressStart : picture.viAddress);
    // A debug selection is shown only if the VI address finds a framebuffer too; showFramebuffer
    // needs that one's width for the VI history.
    if (fbAtVI == nullptr || chosen == nullptr) {
        showScratch(entry, picture);
    } else {
        showFramebuffer(entry, s, *fbAtVI, *markDisplayed(entry, s, chosen), picture, renderLock);
    }
    return picture;
}

// Builds the picture from the RAM bytes carried by the entry, for when no framebuffer is used. It
// stays a single output frame and leaves shownAddress at 0.
void PresentQueue::showScratch(PresentEntry& entry, FramePicture& picture) {
    const VIRegisters& vi = entry.vi;
    const uint32_t viAddress = picture.viAddress;
    RenderWorker* worker = references.presentWorker;
    const ShaderLibrary* library = references.shaderLibrary;
    uint64_t n = 0;
    if (scratchTrace.due(n)) {
        std::fprintf(stderr, "[brx][scratch-present#%d] fbAddr=0x%X (fb lookup MISSED)\n", static_cast<int>(n + 1),
                     viAddress);
    }
    const VIResolution resolution = vi.videoResolution();
    scratchFramebuffer.addressStart = viAddress;
    scratchFramebuffer.width = resolution.width;
    scratchFramebuffer.height = resolution.height;
    scratchFramebuffer.siz = static_cast<uint8_t>(vi.framebufferPixelSize());
    // The rows copied are limited by the bytes at hand: with 640 bytes a row, a copy of 100000
    // bytes holds 156 whole rows, so 156 of 240 are filled. A row size of 0 would divide by zero
    // and gives no rows instead.
    const uint32_t rowBytes = scratchFramebuffer.imageRowBytes(resolution.width);
    // Only the whole rows the State copied.
    const uint32_t rows = rowBytes == 0 ? 0 : std::min<uint32_t>(resolution.height, entry.ramCopy.size() / rowBytes);
    // A size of zero leaves the target null, and the frame is black.
    if (resolution.width != 0 && resolution.height != 0) {
        RenderTarget* target = references.sharedResources->renderTargetManager->get(
            {viAddress, resolution.width, scratchFramebuffer.siz, RenderTarget::kColor}, true);
        picture.target = target;
        target->resize(worker, resolution.width, resolution.height);
        // RAM pixels come at native size, so any scale left on this target is reset. A multiplier
        // of 1 also makes frameBlit resolve the target instead of downsampling it.
        target->resolutionScale = ResolutionScale{};
        target->downsampleMultiplier = 1;
        scratchFramebuffer.changes.reset();
        {
            RenderWorkerExecution execution(worker);
            // Clearing first keeps an earlier picture from showing in rows the RAM copy does not
            // reach, or everywhere when there is no change to copy.
            target->clearColorTarget(worker);
            const FramebufferChange* change =
                rows == 0 ? nullptr
                          : scratchFramebuffer.copyRAMToNative(worker, scratchChangePool, Framebuffer::kChangeColor, 0,
                                                               entry.ramCopy.data(), 0, rows, library);
            if (change != nullptr) {
                target->copyFromChanges(worker, *change, resolution.width, rows, 0, library);
            }
        }
        // The pool is reset only after the execution scope has closed, because the commands
        // recorded there read the change taken from it.
        scratchChangePool.reset();
    }
    // Replayed entries stay out of the history, as do registers equal to the current ones, so its
    // few slots hold distinct states for Skip Buffering to match.
    if (!entry.replay && vi.differsFrom(viHistory.current())) {
        viHistory.push(vi, resolution.width);
    }
    picture.kind = kScratch;
}

// Marks the one framebuffer of the shown workload's list that is shown,
// which Skip Buffering may take from the VI history in place of the chosen
// one.
Framebuffer* PresentQueue::markDisplayed(const PresentEntry& entry, const FrameSnapshot& s, Framebuffer* chosen) {
    SharedResources& shared = *references.sharedResources;
    std::lock_guard lock(shared.targetsMutex);
    // A debug selection switches Skip Buffering off, or the history could replace the framebuffer
    // picked by hand.
    const bool skipBuffering = s.presentationMode == EnhancementConfiguration::PresentationMode::SkipBuffering &&
                               !entry.debugFramebufferSelected;
    for (const uint32_t address : s.frameAddresses) {
        Framebuffer* fb = shared.framebufferManager->find(address);
        if (fb == nullptr) {
            continue;
        }
        fb->displayed = false;
        bool found = false;
        if (skipBuffering) {
            // Compares the framebuffer with the three history slots. Address, width and pixel size
            // must all agree, and the old registers must have the output geometry of this entry,
            // since the blit uses the entry's registers.
            for (uint32_t h = 0; h < 3 && !found; ++h) {
                const VIRegisters& shown = viHistory.registersAt(h);
                found = fb->addressStart == shown.framebufferAddress() && fb->width == viHistory.valueAt(h) &&
                        fb->siz == shown.framebufferPixelSize() && shown.sameOutputGeometry(entry.vi);
            }
            if (found) {
                chosen = fb;
            }
        }
        // The first hit in list order wins. With the list B, A and A chosen, B is shown if the
        // history holds it; with the list A, B the loop stops at A. A chosen framebuffer outside
        // the list is returned unchanged.
        found = found || fb == chosen;
        if (found) {
            fb->displayed = true;
            break;
        }
    }
    return chosen;
}

void PresentQueue::showFramebuffer(const PresentEntry& entry, const FrameSnapshot& s, const Framebuffer& fbAtVI,
                                   const Framebuffer& chosen, FramePicture& picture,
                                   std::unique_lock<std::mutex>& renderLock) {
    // The mark set by markDisplayed decides between a single frame and the workload's interpolated
    // frames.
    const bool interpolated = chosen.displayed;
    // The first frame is an interpolation target of its own: the
    // lock goes once the target is found.
    const bool keepLock = !interpolated || s.sampleCount < 2 || s.frameCount < 2;
    if (interpolated) {
        // Before the first workload the record holds no frames: its
        // own picture is still one frame.
        picture.framesToPresent = s.pictureOnly ? 1 : std::max(s.frameCount, 1u);
    }
    RenderTarget* target = references.sharedResources->renderTargetManager->get(
        {chosen.addressStart, chosen.width, chosen.siz, RenderTarget::kColor}, true);
    uint64_t n = 0;
    if (blitTrace.due(n)) {
        std::fprintf(stderr, "[brx][blit#%d] addr=0x%X w=%d siz=%d empty=%d interp=%d\n", static_cast<int>(n + 1),
                     chosen.addressStart, static_cast<int>(chosen.width), static_cast<int>(chosen.siz),
                     target->isEmpty() ? 1 : 0, interpolated ? 1 : 0);
    }
    // An empty target leaves picture.target null. The frame count is unchanged, so later output
    // frames can still show interpolation targets.
    if (target->isEmpty()) {
        picture.kind = kEmpty;
    } else {
        picture.kind = kOk;
        picture.target = target;
        picture.shownAddress = chosen.addressStart;
        copyLastWrite(chosen, target);
    }
    // The width stored is that of the framebuffer at the VI address, not of the chosen one, so it
    // belongs to the registers pushed with it. markDisplayed later compares both together.
    if (!entry.replay && entry.vi.differsFrom(viHistory.current())) {
        viHistory.push(entry.vi, fbAtVI.width);
    }
    // With sampleCount 4 and frameCount 3 the lock goes here, and waitForFrame takes it back once
    // a target is ready. With sampleCount 1 it stays, because output frame 0 draws the chosen
    // target itself.
    if (!keepLock) {
        renderLock.unlock();
    }
}

// A framebuffer whose last write went to another kind of target shows that
// target's drawn rectangle.
void PresentQueue::copyLastWrite(const Framebuffer& chosen, RenderTarget* target) {
    if (!chosen.isLastWriteDifferent(Framebuffer::kWriteColor)) {
        return;
    }
    RenderWorker* worker = references.presentWorker;
    RenderTarget* source = references.sharedResources->renderTargetManager->get(
        {chosen.addressStart, chosen.width, chosen.siz, chosen.lastWriteKind}, true);
    const FixedPointRect& rect = chosen.drawnRect;
    if (!source->isEmpty() && !rect.isNull() && !rect.isEmpty()) {
        // The clamps keep the unsigned casts from wrapping. Edges of -4 and 320 give left 0 and
        // width 320; a right edge of -2 is raised to left, giving width 0.
        const int32_t left = std::max(0, rect.leftPixels(false));
        const int32_t top = std::max(0, rect.topPixels(false));
        const int32_t right = std::max(left, rect.rightPixels(true));
        const int32_t bottom = std::max(top, rect.bottomPixels(true));
        RenderWorkerExecution execution(worker);
        target->copyFromTarget(worker, source, static_cast<uint32_t>(left), static_cast<uint32_t>(top),
                               static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top),
                               references.shaderLibrary);
    }
}

void PresentQueue::createSwapChainFramebuffers() {
    // Builds the framebuffers once, and again whenever the vector has been emptied.
    if (!swapChainFramebuffers.empty()) {
        return;
    }
    strata::RenderSwapChain* swapChain = references.swapChain;
    const uint32_t count = swapChain->getTextureCount();
    swapChainFramebuffers.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const strata::RenderTexture* texture = swapChain->getTexture(i);
        // The slot stays null and keeps its index; recordFrame treats a null slot as a failed
        // acquire.
        if (texture == nullptr) {
            continue;
        }
        strata::RenderFramebufferDesc desc;
        desc.colorAttachments = &texture;
        desc.colorAttachmentsCount = 1;
        swapChainFramebuffers[i] = references.device->createFramebuffer(desc);
    }
}

void PresentQueue::traceLoop(const FrameSnapshot& s, const FramePicture& picture, bool swapChainValid) {
    uint64_t n = 0;
    // due comes first so the loop count advances even when logging is off.
    if (loopTrace.due(n) && presentEnvironment().log) {
        uint32_t readyCount = 0;
        {
            // readyCount can still change while frames are being drawn, so it is read under the
            // mutex and not from the snapshot.
            std::lock_guard lock(references.sharedResources->presentFramesMutex);
            readyCount = s.record->readyCount;
        }
        std::fprintf(stderr,
                     "[brx][present-loop#%d] framesToPresent=%d counters.count=%u avail=%u target=%p "
                     "swapValid=%d\n",
                     static_cast<int>(n + 1), static_cast<int>(picture.framesToPresent), s.frameCount, readyCount,
                     static_cast<void*>(picture.target), swapChainValid ? 1 : 0);
    }
}

// The id changes under the mutex, so a thread that checks it and then waits cannot miss the
// notification.
void PresentQueue::notifyPresented(const PresentEntry& entry) {
    std::lock_guard lock(presentedMutex);
    presentedId = entry.presentId;
    presentedCondition.notify_all();
}

// The target output frame i shows and the presented count it publishes: an
// interpolated frame waits until the workload thread has drawn it.
std::optional<uint32_t> PresentQueue::waitForFrame(const FrameSnapshot& s, FramePicture& picture, uint32_t i,
                                                   RenderTarget*& frameTarget,
                                                   std::unique_lock<std::mutex>& renderLock) {
    SharedResources& shared = *references.sharedResources;
    PresentFrames* record = s.record;
    // Stays empty when this frame publishes nothing, as for output frame 0 of several without
    // multisampling.
    std::optional<uint32_t> publish;
    if (picture.framesToPresent >= 2 && (s.sampleCount >= 2 || i > 0)) {
        // Without multisampling, output frame 0 is the picture itself and the interpolation
        // targets follow: frames 0, 1, 2 show the picture, target 0, target 1. With it they show
        // targets 0, 1, 2.
        const uint32_t n = s.sampleCount < 2 ? i - 1 : i;
        std::unique_lock lock(shared.presentFramesMutex);
        bool ready = true;
        while (record->readyCount <= n) {
            // A stopped workload will not draw this frame; at shut-down
            // nobody will.
            if (record->stopped || !running.load()) {
                // n is at most i, so the new count is no larger than i; this frame is skipped and
                // the loop in presentFrames ends. Publishing the full frameCount frees a thread
                // waiting for the remaining frames.
                picture.framesToPresent = std::min(n, i + 1);
                publish = record->frameCount;
                ready = false;
                break;
            }
            shared.presentFramesCondition.wait(lock);
        }
        if (ready) {
            // Only computed here. presentFrames stores it after the frame has been drawn, so the
            // target is not given up while the GPU still reads it.
            publish = record->presentedCount + 1;
            std::lock_guard targets(shared.targetsMutex);
            // An index past the list gives a null target and so a black frame.
            frameTarget = n < shared.interpolationTargets.size() ? shared.interpolationTargets[n].get() : nullptr;
        }
        // presentFramesMutex is released before renderMutex is taken, because choosePicture takes
        // them in the opposite order and holding both here could deadlock.
        if (ready && !renderLock.owns_lock()) {
            // The workload thread may already redraw this target for
            // the next workload: its recording waits for ours.
            lock.unlock();
            renderLock.lock();
        }
    } else if (picture.framesToPresent == 1) {
        // A single frame completes the whole record, so any further frames of that workload count
        // as shown.
        publish = s.frameCount;
    }
    return publish;
}

// The VI blit of a frame's target, resolved or downsampled first; texture is
// left empty for a black frame.
VIBlitParameters PresentQueue::frameBlit(const PresentEntry& entry, const FrameSnapshot& s, RenderTarget* frameTarget,
                                         strata::RenderCommandList* list, strata::RenderTexture*& texture) {
    RenderWorker* worker = references.presentWorker;
    const ShaderLibrary* library = references.shaderLibrary;
    VIBlitParameters blit;
    blit.device = references.device;
    blit.commandList = list;
    blit.targetWidth = references.swapChain->getWidth();
    blit.targetHeight = references.swapChain->getHeight();
    blit.shaderLibrary = library;
    blit.filterMode = frameTarget != nullptr ? s.filtering : 1;
    blit.vi = entry.vi;
    blit.removeBlackBorders = s.removeBlackBorders;
    texture = nullptr;
    if (frameTarget != nullptr) {
        blit.resolutionScale[0] = frameTarget->resolutionScale.x;
        blit.resolutionScale[1] = frameTarget->resolutionScale.y;
        // A multiplier below 2 needs only a resolve. Otherwise the blit gets the reduced size and
        // the divisor: a width of 2560 with a factor of 2 becomes 1280.
        if (frameTarget->downsampleMultiplier < 2) {
            frameTarget->resolveTarget(worker, library);
            texture = frameTarget->getResolvedTexture();
            blit.textureWidth = frameTarget->width;
            blit.textureHeight = frameTarget->height;
        } else {
            const uint32_t factor = frameTarget->downsampleMultiplier;
            frameTarget->downsampleTarget(worker, library);
            texture = frameTarget->downsampledTexture.get();
            blit.textureWidth = frameTarget->width / factor;
            blit.textureHeight = frameTarget->height / factor;
            blit.downsamplingDivisor = factor;
        }
    }
    blit.texture = texture;
    return blit;
}

// Clear, VI blit and the UI hook on the acquired swap-chain texture.
void PresentQueue::drawFrame(strata::RenderCommandList* list, const VIBlitParameters& blit,
                             strata::RenderTexture* texture, uint32_t textureIndex) {
    strata::RenderFramebuffer* framebuffer = swapChainFramebuffers[textureIndex].get();
    list->setFramebuffer(framebuffer);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The clear is the whole picture for a black frame and fills whatever the VI blit leaves
    // uncovered.
    list->clearColor(0, black);
    if (texture != nullptr) {
        barrier(list, RenderBarrierStages::GRAPHICS, texture, RenderTextureLayout::SHADER_READ);
        viBlit->draw(blit);
    }
    // Runs after the blit, so the UI lies on top of the picture, and it runs for black frames as
    // well.
    if (RenderDrawHook hook = getRenderDrawHook()) {
        hook(list, framebuffer);
    }
}

// The optional luminance capture, then the list submitted and waited for.
void PresentQueue::submitFrame(strata::RenderCommandList* list, strata::RenderTexture* swapTexture,
                               uint32_t textureIndex, const FramePicture& picture) {
    const PresentEnvironment& environment = presentEnvironment();
    RenderWorker* worker = references.presentWorker;
    bool captured = false;
    uint32_t luminanceFrame = 0;
    if (environment.luminance) {
        const uint32_t before = luminanceCounter.fetch_add(1);
        luminanceFrame = before + 1;
        // before is the count ahead of this frame, so capture starts with frame 240 and ends with
        // frame luminanceEnd, 1500 by default.
        if (before >= 239 && before < environment.luminanceEnd) {
            captureLuminance(list, swapTexture);
            captured = luminanceReadback != nullptr;
        }
    }
    // Must follow the capture, which leaves the texture in the copy layout, and must be recorded
    // before the list ends.
    barrier(list, RenderBarrierStages::NONE, swapTexture, RenderTextureLayout::PRESENT);
    list->end();
    strata::RenderCommandList* lists[] = {list};
    // The GPU starts once the acquired texture is available and then signals the semaphore of that
    // texture, the one paceAndPresent hands to the present call.
    strata::RenderCommandSemaphore* waits[] = {acquireSemaphore.get()};
    strata::RenderCommandSemaphore* signals[] = {presentSemaphores[textureIndex].get()};
    worker->commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, worker->commandFence.get());
    // Waiting here lets the next frame reuse the command list and the readback buffer. The caller
    // still holds the render lock if it had it, so the targets are not redrawn before the GPU has
    // read them.
    worker->wait();
    if (captured) {
        writeLuminance(luminanceFrame, picture.viAddress, picture.shownAddress);
    }
}

// One output frame on an acquired swap-chain texture: clear, VI blit, UI
// hook, inspector, submit. False when no texture could be acquired.
bool PresentQueue::recordFrame(const PresentEntry& entry, const FrameSnapshot& s, const FramePicture& picture,
                               RenderTarget* frameTarget, bool& swapChainValid, uint32_t& textureIndex) {
    strata::RenderSwapChain* swapChain = references.swapChain;
    const auto t0 = std::chrono::steady_clock::now();
    swapChainValid = swapChain->acquireTexture(acquireSemaphore.get(), &textureIndex);
    const double acquireMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    strata::RenderTexture* swapTexture = swapChainValid ? swapChain->getTexture(textureIndex) : nullptr;
    // The framebuffer and semaphore are checked along with the texture, because the later steps
    // index both arrays without a test.
    const bool acquired = swapTexture != nullptr && textureIndex < swapChainFramebuffers.size() &&
                          swapChainFramebuffers[textureIndex] != nullptr && textureIndex < presentSemaphores.size();
    if (!acquired) {
        totals_.acquireFailures += 1;
        // Also stops the remaining output frames from being drawn, while presentFrames goes on
        // publishing their counts.
        swapChainValid = false;
        return false;
    }
    strata::RenderCommandList* list = references.presentWorker->commandList.get();
    list->begin();
    barrier(list, RenderBarrierStages::GRAPHICS, swapTexture, RenderTextureLayout::COLOR_WRITE);
    strata::RenderTexture* texture = nullptr;
    const VIBlitParameters blit = frameBlit(entry, s, frameTarget, list, texture);
    // Black is counted by the missing texture, not by the kind, so an empty picture that shows an
    // interpolation target is not black.
    countPresent(picture.kind, texture == nullptr, acquireMilliseconds);
    totals_.presents += 1;
    totals_.black += texture == nullptr ? 1 : 0;
    totals_.kinds[picture.kind] += 1;
    drawFrame(list, blit, texture, textureIndex);
    // Held to the end of the function, so code that takes this mutex cannot replace the inspector
    // before its draws have finished on the GPU.
    std::lock_guard inspectorLock(inspectorMutex);
    if (inspector != nullptr) {
        inspector->draw(list);
    }
    submitFrame(list, swapTexture, textureIndex, picture);
    return true;
}

// Holds the frame to the target rate when it is above the game's, then
// presents it.
void PresentQueue::paceAndPresent(const FrameSnapshot& s, uint32_t textureIndex, bool& swapChainValid) {
    // Sleeps only when more frames are wanted than the game makes. A target rate of 60 spaces
    // presents 16666666 ns apart; a zero lastPresentTime means there is nothing to measure from.
    if (lastPresentTime != 0 && s.targetRate != 0 && s.targetRate > s.gameFrameRate) {
        preciseSleepUntil(lastPresentTime + 1000000000ull / s.targetRate);
    }
    if (presentWaitSupported) {
        references.swapChain->wait();
    }
    // Taken after both waits, so the next interval starts from when this frame really went out and
    // not from its planned time.
    lastPresentTime = steadyClockNanoseconds();
    strata::RenderCommandSemaphore* waits[] = {presentSemaphores[textureIndex].get()};
    // A failed present clears the flag, and presentFrames draws no further frames of this entry.
    swapChainValid = references.swapChain->present(textureIndex, waits, 1);
    presentTimer.logAndRestart();
}

void PresentQueue::presentFrames(const PresentEntry& entry, const FrameSnapshot& s, FramePicture& picture,
                                 std::unique_lock<std::mutex>& renderLock, bool& swapChainValid) {
    SharedResources& shared = *references.sharedResources;
    // The limit is read again on each pass, because waitForFrame can lower it.
    for (uint32_t i = 0; i < picture.framesToPresent; ++i) {
        RenderTarget* frameTarget = picture.target;
        const std::optional<uint32_t> publish = waitForFrame(s, picture, i, frameTarget, renderLock);
        const bool doPresent = i < picture.framesToPresent && swapChainValid;
        uint32_t textureIndex = 0;
        const bool acquired = doPresent && recordFrame(entry, s, picture, frameTarget, swapChainValid, textureIndex);
        // Dropped before publishing and pacing, so the workload thread can record while this one
        // sleeps.
        if (renderLock.owns_lock()) {
            renderLock.unlock();
        }
        // Published even if nothing was acquired; otherwise a lost swap chain would leave a
        // waiting workload thread stuck.
        if (publish.has_value()) {
            std::lock_guard lock(shared.presentFramesMutex);
            s.record->presentedCount = *publish;
            shared.presentFramesCondition.notify_all();
        }
        // The entry counts as presented once its first output frame is handled, without waiting
        // for the interpolated ones.
        if (i == 0) {
            notifyPresented(entry);
        }
        if (acquired) {
            paceAndPresent(s, textureIndex, swapChainValid);
        }
    }
}

void PresentQueue::presentFrame(PresentEntry& entry, bool& swapChainValid) {
    FrameSnapshot s = takeSnapshot();
    runOperations(entry, s);
    // Created unlocked; choosePicture locks it only if the display is active.
    std::unique_lock renderLock(references.sharedResources->renderMutex, std::defer_lock);
    FramePicture picture = choosePicture(entry, s, renderLock);
    createSwapChainFramebuffers();
    traceLoop(s, picture, swapChainValid);
    if (picture.framesToPresent < 1) {
        releaseRecord(s);
        notifyPresented(entry);
        return;
    }
    presentFrames(entry, s, picture, renderLock, swapChainValid);
    // Comes after the last output frame, since waitForFrame and the publishing step both use the
    // record until then.
    releaseRecord(s);
    // A frame loop cut short keeps no lock.
    if (renderLock.owns_lock()) {
        renderLock.unlock();
    }
}

} // namespace Glint
