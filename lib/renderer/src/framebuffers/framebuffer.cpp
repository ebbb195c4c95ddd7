/*
 * Turns row ranges of a framebuffer into RDRAM byte ranges and passes the rows, in console byte
 * order, to the change tracker, which does the GPU work. A change that uploadRAMRows finds waits
 * in pendingDraws until drawChanges copies it into the render target. Write-back takes two steps:
 * copyTargetToReadback records it, and copyReadbackToRAM stores the rows once the worker's list
 * has run. The methods that convert bytes share one scratch buffer, so its contents last only
 * until the next of them fills it.
 */
#include "framebuffers/framebuffer.h"

#include <algorithm>

#include "framebuffers/framebuffer_change_pool.h"
#include "framebuffers/render_target.h"
#include "shaders/shader_library.h"
#include "workload/workload.h"
#include "xlate/rdram.h"

namespace Glint {

namespace {

// Bytes copied out of RDRAM at N64 address `address` (a snapshot region
// holds the host bytes [address, address + length)) into console order. The
// aligned middle goes a word at a time; a byte of the unaligned head or tail
// whose host lane lies outside the copy was not captured and reads as 0.
void regionToConsoleOrder(uint8_t* dst, const uint8_t* region, uint32_t address, uint32_t length) {
    // Bytes up to the next word boundary, capped for a copy that ends before it. Address 0x1002
    // with length 9 splits into a head of 2, a middle of 4 and a tail of 3.
    const uint32_t head = std::min<uint32_t>((4 - (address & 3)) & 3, length);
    const uint32_t middle = (length - head) & ~3u;
    const auto byteAt = [&](uint32_t k) {
        // RDRAM bytes sit reversed within each host word, hence the ^ 3. The difference is signed
        // because a lane can lie before the copy: at address 0x1001, k = 0 reads lane 1 and k = 1
        // lane 0, but k = 2 gives -1 and so reads as 0.
        const int64_t lane = int64_t((address + k) ^ 3) - int64_t(address);
        return lane >= 0 && lane < int64_t(length) ? region[lane] : uint8_t(0);
    };
    for (uint32_t k = 0; k < head; k++) {
        dst[k] = byteAt(k);
    }
    // address + head is a multiple of four whenever middle is not zero, so the words start at
    // region + head and address 0 gives the right lanes.
    copyRDRAMToConsoleOrder(dst + head, region + head, 0, middle);
    for (uint32_t k = head + middle; k < length; k++) {
        dst[k] = byteAt(k);
    }
}

} // namespace

Framebuffer::Framebuffer() : drawnRect(FixedPointRect::makeNull()) {
    // At one element per bucket, the eight buckets asked for below take eight tile copies before
    // the map has to rehash.
    tileCopies.max_load_factor(1.0f);
    tileCopies.rehash(8);
}

// With kWriteNone set, isLastWriteDifferent is false for either kind. The format and timestamp of
// the last write keep their values.
void Framebuffer::clearLastWrite() {
    lastWriteKind = kWriteNone;
    drawnRect = FixedPointRect::makeNull();
}

void Framebuffer::clearChangeFlags() {
    widthChanged = false;
    sizChanged = false;
    rdramChanged = false;
}

// Adds to the running sums from which dominantDitherPattern picks the pattern for a write-back.
void Framebuffer::addDrawCounts(const uint32_t counts[4]) {
    for (int i = 0; i < 4; i++) {
        ditherCounts[i] += counts[i];
    }
}

bool Framebuffer::rowsInsideRDRAM(uint32_t firstRow, uint32_t rows, uint32_t rowWidth) const {
    const uint64_t rowBytes = imageRowBytes(rowWidth);
    // Computed in 64 bits so that a large row number cannot wrap round and pass the test. Rows
    // that end exactly at the window's end are accepted.
    const uint64_t end = addressStart + (uint64_t(firstRow) + rows) * rowBytes;
    return end <= xlate::kRdramWindowSize;
}

uint32_t Framebuffer::uploadRAMRows(RenderWorker* worker, const FramebufferChange& change, const uint8_t* rdram,
                                    uint32_t firstRow, uint32_t rows, uint32_t fmt, bool noCompare,
                                    const ShaderLibrary* shaderLibrary) {
    if (rows == 0 || !rowsInsideRDRAM(firstRow, rows, width)) {
        return 0;
    }
    const uint32_t rowBytes = imageRowBytes(width);
    const uint32_t length = rows * rowBytes;
    scratch.resize(length);
    copyRDRAMToConsoleOrder(scratch.data(), rdram, addressStart + firstRow * rowBytes, length);
    const uint32_t changed =
        changes.uploadRegion(worker, change, width, rows, siz, fmt, scratch.data(), noCompare, shaderLibrary);
    if (changed > 0) {
        // Only the address of the change is stored, so the change must stay alive, and not be
        // handed out for other data, until drawChanges has run.
        changes.pendingDraws.push_back({&change, firstRow, rows});
    }
    return changed;
}

const FramebufferChange* Framebuffer::copyRAMToNative(RenderWorker* worker, FramebufferChangePool& pool, uint32_t kind,
                                                      uint32_t fmt, const uint8_t* bytes, uint32_t firstRow,
                                                      uint32_t rows, const ShaderLibrary* shaderLibrary) {
    if (rows == 0 || width == 0 || siz > 3) {
        return nullptr;
    }
    const uint32_t rowBytes = imageRowBytes(width);
    const uint32_t length = rows * rowBytes;
    // On success the item stays in use and is not queued in pendingDraws: the caller draws it and
    // gives it back to the pool by its id.
    FramebufferChange& change = pool.use(worker, kind == kChangeDepth, width, rows, shaderLibrary->usesHDR);
    scratch.resize(length);
    // The address serves only to find the word alignment; the bytes are read from the start of the
    // given pointer.
    regionToConsoleOrder(scratch.data(), bytes, addressStart + firstRow * rowBytes, length);
    // Without a comparison the result is rows x width, so 0 means that nothing was recorded and
    // the item can go straight back to the pool.
    if (changes.uploadRegion(worker, change, width, rows, siz, fmt, scratch.data(), true, shaderLibrary) == 0) {
        pool.release(change.id);
        return nullptr;
    }
    return &change;
}

const FramebufferChange* Framebuffer::uploadRAMChanges(RenderWorker* worker, const RAMSnapshot& snapshot,
                                                       FramebufferChangePool& pool, uint32_t kind, uint32_t fmt,
                                                       uint32_t pairIndex, uint32_t firstRow, uint32_t rows,
                                                       const ShaderLibrary* shaderLibrary) {
    // Zero is ruled out here because the row count is divided by it further down.
    const uint32_t rowBytes = imageRowBytes(width);
    if (rowBytes == 0) {
        return nullptr;
    }
    const std::optional<RAMSnapshot::Region> region =
        snapshot.findRegion(pairIndex, addressStart + firstRow * rowBytes);
    if (!region || uint64_t(region->offset) + region->length > snapshot.bytes.size()) {
        return nullptr;
    }
    // Only the rows the captured copy holds.
    rows = std::min(rows, region->length / rowBytes);
    // A region shorter than one row leaves rows at 0, which copyRAMToNative answers with null.
    return copyRAMToNative(worker, pool, kind, fmt, snapshot.regionData(*region), firstRow, rows, shaderLibrary);
}

bool Framebuffer::seedChanges(RenderWorker* worker, const uint8_t* words, uint32_t length) {
    const uint32_t rowBytes = imageRowBytes(width);
    const uint32_t head = addressStart & 3;
    // Whole words only, less the bytes before addressStart; the test keeps the unsigned
    // subtraction from wrapping. With length 4098 and head 2, 4096 - 2 = 4094 bytes remain, which
    // is 6 rows of 640 bytes.
    const uint32_t available = (length & ~3u) > head ? (length & ~3u) - head : 0;
    const uint32_t rows = rowBytes == 0 ? 0 : std::min(height, available / rowBytes);
    scratch.resize(size_t(rows) * rowBytes);
    // The copy starts on a word, as RDRAM does: the same lanes.
    copyRDRAMToConsoleOrder(scratch.data(), words, head, size_t(rows) * rowBytes);
    // Called even with 0 rows, because seed then still forgets the earlier uploads.
    return changes.seed(worker, width, rows, siz, scratch.data());
}

void Framebuffer::drawChanges(RenderWorker* worker, RenderTarget* target, const ShaderLibrary* shaderLibrary) {
    if (target != nullptr) {
        for (const FramebufferChanges::PendingDraw& draw : changes.pendingDraws) {
            // The row count comes before the first row in this call, the reverse of their order in
            // PendingDraw.
            target->copyFromChanges(worker, *draw.change, width, draw.rows, draw.firstRow, shaderLibrary);
        }
    }
    // Also done without a target: the queued changes are dropped, so no pointer to them outlives
    // this call.
    changes.pendingDraws.clear();
}

bool Framebuffer::copyTargetToReadback(RenderWorker* worker, RenderTarget* target, uint32_t rowWidth, uint32_t firstRow,
                                       uint32_t endRow, uint32_t fmt, uint32_t ditherSeed,
                                       const ShaderLibrary* shaderLibrary) {
    // Each success takes one readback item, and copyReadbackToRAM consumes the items in the same
    // order, so both calls must be made for the same rows in the same sequence.
    return changes.readTarget(worker, target, rowWidth, firstRow, endRow, siz, fmt, dominantDitherPattern(), ditherSeed,
                              shaderLibrary);
}

bool Framebuffer::copyReadbackToRAM(uint8_t* rdram, uint32_t rowWidth, uint32_t firstRow, uint32_t endRow) {
    // The order of the tests matters: endRow - firstRow is unsigned and would wrap if endRow were
    // smaller.
    if (endRow < firstRow || !rowsInsideRDRAM(firstRow, endRow - firstRow, rowWidth)) {
        // The readback is consumed all the same, so later ones stay in order.
        changes.readbackCursor = std::min(changes.readbackCursor + 1, changes.readbacksUsed);
        return false;
    }
    const uint32_t rowBytes = imageRowBytes(rowWidth);
    const uint32_t length = (endRow - firstRow) * rowBytes;
    scratch.resize(length);
    // Fetched into scratch before RDRAM is written, so a failure leaves RDRAM as it was.
    if (!changes.copyReadbackRows(firstRow, endRow, rowWidth, siz, scratch.data())) {
        return false;
    }
    copyConsoleOrderToRDRAM(rdram, addressStart + firstRow * rowBytes, scratch.data(), length);
    return true;
}

bool Framebuffer::trackRAMRows(RenderWorker* worker, const uint8_t* rdram, uint32_t firstRow, uint32_t rowWidth,
                               uint32_t endRow) {
    // An empty range is refused here, while copyReadbackToRAM lets one through to the tracker,
    // since it has a readback item to consume.
    if (endRow <= firstRow || !rowsInsideRDRAM(firstRow, endRow - firstRow, rowWidth)) {
        return false;
    }
    const uint32_t rowBytes = imageRowBytes(rowWidth);
    const uint32_t length = (endRow - firstRow) * rowBytes;
    scratch.resize(length);
    copyRDRAMToConsoleOrder(scratch.data(), rdram, addressStart + firstRow * rowBytes, length);
    return changes.trackRows(worker, rowWidth, firstRow, endRow, siz, scratch.data());
}

} // namespace Glint
