// Moves arrays from CPU memory into GPU buffers. Per request it keeps a
// CPU-visible upload buffer and a device-local target buffer (the caller's
// BufferPair, which only grows), fills the upload buffers on its own "Glint
// Buffer" thread while the caller records, and records the copies and their
// barriers into the caller's command list.
//
// The caller's protocol: submit; record the three recording operations into
// the list that runs the copies; waitForIdle; only then execute that list.
// The next submit comes after those copies have executed. submit, the
// recording operations and waitForIdle are called from one thread at a time.
//
// A copy pass is cut into pieces that the thread and a caller waiting in
// waitForIdle take in turn, so a large upload is copied by both; whoever
// copies the last piece unmaps the upload buffers and ends the pass. A pass
// of at most two pieces does not wake the thread: the waiter copies it.
//
// Locks: workMutex guards the request list and the pieces and is held by the
// thread while it takes pieces, so submit never remakes them under it;
// idleMutex guards `busy`. workMutex is taken first whenever both are held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "strata/render_interface.h"

namespace Glint {

struct RenderWorker;

struct BufferPair {
    std::unique_ptr<strata::RenderBuffer> uploadBuffer; // heap UPLOAD
    std::unique_ptr<strata::RenderBuffer> targetBuffer; // heap DEFAULT
    std::vector<std::unique_ptr<strata::RenderBufferFormattedView>> views;
    uint64_t allocatedSize = 0; // bytes of both buffers; 0 before the first creation
};

class BufferUploader {
public:
    struct Upload {
        const void* source = nullptr; // element 0 of the CPU array; null: nothing to upload
        uint64_t first = 0;           // first element to upload
        uint64_t last = 0;            // one past the last; also the elements the buffers hold
        uint64_t stride = 0;          // bytes per element
        strata::RenderBufferFlags bufferFlags = strata::RenderBufferFlags::NONE;
        std::vector<strata::RenderFormat> formats; // one formatted view on the target each
        BufferPair* buffers = nullptr;
    };

    // Buffer size for `bytes`: half again, at least 256, a multiple of 256.
    static uint64_t allocationSize(uint64_t bytes);

    explicit BufferUploader(strata::RenderDevice* device);
    // Stops the thread when stop() was not called.
    ~BufferUploader();
    BufferUploader(const BufferUploader&) = delete;
    BufferUploader& operator=(const BufferUploader&) = delete;

    // Ends and joins the thread, then frees the request list. Once only.
    void stop();
    // Takes a copy of the list, makes every request's buffers and views with
    // their final size, and wakes the thread.
    void submit(const RenderWorker* worker, const std::vector<Upload>& uploadList);
    void recordBarriersBeforeCopy(RenderWorker* worker);
    void recordCopies(RenderWorker* worker);
    void recordBarriersAfterCopy(RenderWorker* worker);
    // Until everything submitted is copied, taking pieces itself meanwhile;
    // at once when idle.
    void waitForIdle();

private:
    // Bytes of one request's mapped upload buffer, copied by one taker.
    struct Piece {
        uint8_t* to = nullptr;
        const uint8_t* from = nullptr;
        uint64_t bytes = 0;
    };
    // A mapped upload buffer and the range the pass writes.
    struct Mapped {
        strata::RenderBuffer* buffer = nullptr;
        strata::RenderRange written;
    };

    void prepare(strata::RenderDevice* device, std::vector<Upload>& list);
    void threadLoop();
    // Maps the pending requests' upload buffers and cuts their bytes into pieces.
    void makePieces();
    bool piecesLeft() const { return nextPiece.load() < pieces.size(); }
    void takePieces();
    void endPass();

    std::thread thread;
    std::atomic<bool> running{true};
    bool busy = false;
    std::mutex workMutex;
    std::mutex idleMutex;
    std::condition_variable workCondition;
    std::condition_variable idleCondition;
    strata::RenderDevice* device = nullptr;
    std::vector<Upload> uploads;
    std::vector<Piece> pieces;
    std::vector<Mapped> mapped;
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<std::size_t> piecesToCopy{0};
};

} // namespace Glint
