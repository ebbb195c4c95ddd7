#include "workers/buffer_uploader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "utilities/thread_utilities.h"
#include "workers/render_worker.h"

namespace Glint {

namespace {

// Larger requests would overflow the half-again sizing; no caller comes near.
constexpr uint64_t kMaxRequestBytes = std::numeric_limits<uint64_t>::max() / 4;
// Small enough that two takers share a few megabytes evenly, large enough
// that taking one costs nothing beside its copy.
constexpr uint64_t kPieceBytes = 512 * 1024;
constexpr std::size_t kPiecesForTheWaiter = 2;

// Cleared, never freed, between calls: recording allocates nothing once warm.
thread_local std::vector<strata::RenderBufferBarrier> t_barriersBefore;
thread_local std::vector<strata::RenderBufferBarrier> t_barriersAfter;

bool isPending(const BufferUploader::Upload& upload) {
    return upload.source != nullptr && upload.first < upload.last && upload.buffers != nullptr &&
           upload.buffers->uploadBuffer != nullptr && upload.buffers->targetBuffer != nullptr;
}

// Refuses a request whose byte count overflows; it is then left out entirely.
bool requestBytes(const BufferUploader::Upload& upload, uint64_t& bytes) {
    if (upload.stride != 0 && upload.last > kMaxRequestBytes / upload.stride) {
        std::fprintf(stderr, "Glint Buffer: a request of %llu elements of %llu bytes is too large; it is skipped.\n",
                     static_cast<unsigned long long>(upload.last), static_cast<unsigned long long>(upload.stride));
        return false;
    }
    bytes = upload.last * upload.stride;
    return true;
}

void recordBarriers(RenderWorker* worker, const std::vector<BufferUploader::Upload>& uploads,
                    std::vector<strata::RenderBufferBarrier>& barriers, strata::RenderBufferAccess access,
                    strata::RenderBarrierStages stages) {
    barriers.clear();
    for (const BufferUploader::Upload& upload : uploads) {
        if (isPending(upload)) {
            barriers.push_back({upload.buffers->targetBuffer.get(), access});
        }
    }
    if (!barriers.empty()) {
        worker->commandList->barriers(stages, barriers.data(), static_cast<uint32_t>(barriers.size()), nullptr, 0);
    }
}

} // namespace

uint64_t BufferUploader::allocationSize(uint64_t bytes) {
    uint64_t size = (3 * bytes) / 2;
    if (size < 257) {
        size = 256;
    }
    return (size + 255) / 256 * 256;
}

BufferUploader::BufferUploader(strata::RenderDevice* device) : device(device) {
    thread = platform::start_thread([this] { threadLoop(); });
}

BufferUploader::~BufferUploader() {
    if (thread.joinable()) {
        stop();
    }
}

void BufferUploader::stop() {
    {
        // Under the lock, so the thread cannot miss the wake-up between its
        // check and its wait.
        std::lock_guard<std::mutex> lock(workMutex);
        running.store(false);
    }
    workCondition.notify_all();
    thread.join();
    std::lock_guard<std::mutex> lock(workMutex);
    uploads.clear();
    uploads.shrink_to_fit();
    // A list submitted but never copied no longer keeps a waiter waiting;
    // its buffers are unmapped without it.
    if (piecesToCopy.exchange(0) != 0) {
        nextPiece.store(pieces.size());
        endPass();
    }
}

void BufferUploader::submit(const RenderWorker* worker, const std::vector<Upload>& uploadList) {
    bool copies = false;
    {
        std::lock_guard<std::mutex> lock(workMutex);
        if (&uploadList != &uploads) {
            uploads = uploadList;
        }
        prepare(worker->device, uploads);
        makePieces();
        copies = !pieces.empty();
        if (copies) {
            std::lock_guard<std::mutex> idle(idleMutex);
            busy = true;
        }
    }
    // A pass of a piece or two is left to the waiter: waking the thread costs
    // about as much as such a copy, and on a busy machine the woken thread
    // takes the cores the caller and the GPU's own copy would run on.
    if (copies && pieces.size() > kPiecesForTheWaiter) {
        workCondition.notify_all();
    }
}

void BufferUploader::makePieces() {
    pieces.clear();
    mapped.clear();
    for (const Upload& upload : uploads) {
        if (!isPending(upload)) {
            continue;
        }
        const uint64_t begin = upload.first * upload.stride;
        const uint64_t end = upload.last * upload.stride;
        void* target = upload.buffers->uploadBuffer->map(0, nullptr);
        if (target == nullptr) {
            std::fprintf(stderr, "Glint Buffer: an upload buffer could not be mapped; %llu bytes were not uploaded.\n",
                         static_cast<unsigned long long>(end - begin));
            continue;
        }
        mapped.push_back({upload.buffers->uploadBuffer.get(), {begin, end}});
        auto* to = static_cast<uint8_t*>(target);
        const auto* from = static_cast<const uint8_t*>(upload.source);
        for (uint64_t at = begin; at < end; at += kPieceBytes) {
            pieces.push_back({to + at, from + at, std::min(kPieceBytes, end - at)});
        }
    }
    piecesToCopy.store(pieces.size());
    nextPiece.store(0);
}

void BufferUploader::takePieces() {
    for (;;) {
        const std::size_t i = nextPiece.fetch_add(1);
        if (i >= pieces.size()) {
            return;
        }
        std::memcpy(pieces[i].to, pieces[i].from, pieces[i].bytes);
        if (piecesToCopy.fetch_sub(1) == 1) {
            endPass();
        }
    }
}

void BufferUploader::endPass() {
    for (const Mapped& m : mapped) {
        m.buffer->unmap(0, &m.written);
    }
    {
        std::lock_guard<std::mutex> idle(idleMutex);
        busy = false;
    }
    idleCondition.notify_all();
}

void BufferUploader::prepare(strata::RenderDevice* renderDevice, std::vector<Upload>& list) {
    for (Upload& upload : list) {
        uint64_t bytes = 0;
        if (upload.buffers == nullptr || !requestBytes(upload, bytes)) {
            upload.source = nullptr;
            continue;
        }
        BufferPair& pair = *upload.buffers;
        const bool grows = upload.source != nullptr && upload.first < upload.last && pair.allocatedSize < bytes;
        if (pair.targetBuffer != nullptr && !grows) {
            continue;
        }
        pair.views.clear();
        pair.allocatedSize = allocationSize(bytes);
        pair.uploadBuffer.reset();
        pair.uploadBuffer = renderDevice->createBuffer({pair.allocatedSize, strata::RenderHeapType::UPLOAD});
        pair.targetBuffer.reset();
        pair.targetBuffer =
            renderDevice->createBuffer({pair.allocatedSize, strata::RenderHeapType::DEFAULT, upload.bufferFlags});
        for (strata::RenderFormat format : upload.formats) {
            pair.views.push_back(pair.targetBuffer->createBufferFormattedView(format));
        }
        // New buffers hold nothing yet: the whole prefix goes up.
        upload.first = 0;
    }
}

void BufferUploader::recordBarriersBeforeCopy(RenderWorker* worker) {
    recordBarriers(worker, uploads, t_barriersBefore, strata::RenderBufferAccess::WRITE,
                   strata::RenderBarrierStages::COPY);
}

void BufferUploader::recordCopies(RenderWorker* worker) {
    for (const Upload& upload : uploads) {
        if (!isPending(upload)) {
            continue;
        }
        const uint64_t offset = upload.first * upload.stride;
        const uint64_t size = (upload.last - upload.first) * upload.stride;
        worker->commandList->copyBufferRegion({upload.buffers->targetBuffer.get(), offset},
                                              {upload.buffers->uploadBuffer.get(), offset}, size);
    }
}

void BufferUploader::recordBarriersAfterCopy(RenderWorker* worker) {
    recordBarriers(worker, uploads, t_barriersAfter, strata::RenderBufferAccess::READ,
                   strata::RenderBarrierStages::GRAPHICS | strata::RenderBarrierStages::COMPUTE |
                       strata::RenderBarrierStages::COPY);
}

void BufferUploader::waitForIdle() {
    // The submitting thread is this one or done, so the pieces stand still.
    // A stopped uploader copies nothing more.
    if (running.load()) {
        takePieces();
    }
    std::unique_lock<std::mutex> lock(idleMutex);
    idleCondition.wait(lock, [this] { return !busy; });
}

void BufferUploader::threadLoop() {
    platform::set_current_thread_name("Glint Buffer");
    std::unique_lock<std::mutex> lock(workMutex);
    while (running.load()) {
        workCondition.wait(lock, [this] { return !running.load() || piecesLeft(); });
        if (running.load()) {
            takePieces();
        }
    }
}

} // namespace Glint
