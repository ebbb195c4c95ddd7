/*
 * Keeps one heap-allocated framebuffer per start address and finds where RDRAM no longer matches
 * what was drawn. storeRAMHashes records the state after drawing, checkRAMHashes lists the
 * framebuffers whose bytes differ since, and uploadRAM turns that list into change operations or
 * into addresses to discard. Pointers handed out stay valid while the map grows, but discard
 * destroys the objects, so it has to come after the last use of such a list.
 */
#include "framebuffers/framebuffer_manager.h"

#include <algorithm>

#include <xxhash.h>

#include "framebuffers/framebuffer_change_pool.h"
#include "shaders/shader_library.h"
#include "workload/workload.h"
#include "xlate/rdram.h"

namespace Glint {

namespace {

// Bytes of [address, address + length) that lie inside the RDRAM window.
uint32_t bytesInsideRDRAM(uint32_t address, uint32_t length) {
    // Tested first because the unsigned subtraction below would wrap. A range that starts 16 bytes
    // before the window's end with length 64 gives 16.
    if (address >= xlate::kRdramWindowSize) {
        return 0;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(length, xlate::kRdramWindowSize - address));
}

} // namespace

uint64_t framebufferRAMHash(const Framebuffer& framebuffer, const uint8_t* rdram) {
    const uint32_t length = bytesInsideRDRAM(framebuffer.addressStart, framebuffer.ramSize);
    // With nothing inside the window the base pointer stands in, so no pointer past RDRAM is
    // formed, and the hash of zero bytes does not depend on memory.
    return XXH3_64bits(rdram + (length > 0 ? framebuffer.addressStart : 0), length);
}

Framebuffer& FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    auto& slot = framebuffers[address];
    if (!slot) {
        slot = std::make_unique<Framebuffer>();
    }
    Framebuffer& fb = *slot;
    // Both flags describe this call alone: asking again with the same width and size clears them.
    fb.widthChanged = fb.width != width;
    fb.sizChanged = fb.siz != siz;
    if (fb.widthChanged || fb.sizChanged) {
        fb.maxHeight = height;
        fb.loadedHeight = 0;
    } else {
        // A request for 200 rows after one for 240 keeps 240, and the end address below covers all
        // of them.
        height = std::max(height, fb.maxHeight);
        fb.maxHeight = height;
    }
    fb.height = height;
    fb.siz = siz;
    fb.width = width;
    fb.addressStart = address;
    fb.addressEnd = address + fb.imageRowBytes(width) * height;
    return fb;
}

Framebuffer* FramebufferManager::find(uint32_t address) {
    const auto it = framebuffers.find(address);
    return it == framebuffers.end() ? nullptr : it->second.get();
}

Framebuffer* FramebufferManager::findMostRecentContaining(uint32_t start, uint32_t end) {
    Framebuffer* kept = nullptr;
    for (auto& [address, fb] : framebuffers) {
        // Ties are settled by the iteration order of an unordered map, so callers should not rely
        // on a particular one.
        if (fb->overlaps(start, end) && (kept == nullptr || fb->lastWriteTimestamp >= kept->lastWriteTimestamp)) {
            kept = fb.get();
        }
    }
    return kept;
}

void FramebufferManager::markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end) {
    for (auto& [address, fb] : framebuffers) {
        if (fb.get() != &framebuffer && fb->overlaps(start, end)) {
            fb->overwritten = true;
        }
    }
}

// Width and pixel size stay, so the next get sees no change but takes its height afresh. Run
// storeRAMHashes before this, since it skips framebuffers whose maxHeight is 0.
void FramebufferManager::resetTracking() {
    for (auto& [address, fb] : framebuffers) {
        fb->maxHeight = 0;
        std::fill(std::begin(fb->ditherCounts), std::end(fb->ditherCounts), 0u);
    }
}

void FramebufferManager::storeRAMHashes(const uint8_t* rdram, RenderWorker* worker) {
    for (auto& [address, fb] : framebuffers) {
        if (fb->maxHeight == 0 || fb->ramSize == 0) {
            continue;
        }
        if (worker == nullptr) {
            fb->ramHash = framebufferRAMHash(*fb, rdram);
            continue;
        }
        // One copy of the whole words, so that a CPU write during the full
        // sync is in both the hash and the seed or in neither. The window
        // ends on a word, so the rounded copy stays inside it.
        const uint32_t length = bytesInsideRDRAM(fb->addressStart, fb->ramSize);
        // Start 0x1002 with length 5 gives head 2 and first 0x1000, and 8 bytes are copied.
        const uint32_t head = length > 0 ? fb->addressStart & 3 : 0;
        const uint32_t first = length > 0 ? fb->addressStart - head : 0;
        ramCopy.assign(rdram + first, rdram + first + ((head + length + 3) & ~3u));
        // The head bytes are left out so that the hash covers the same range as
        // framebufferRAMHash; otherwise checkRAMHashes would report unchanged memory.
        fb->ramHash = XXH3_64bits(ramCopy.data() + head, length);
        fb->seedChanges(worker, ramCopy.data(), uint32_t(ramCopy.size()));
    }
}

void FramebufferManager::checkRAMHashes(const uint8_t* rdram, std::vector<Framebuffer*>& out, bool store) {
    out.clear();
    for (auto& [address, fb] : framebuffers) {
        const uint64_t hash = framebufferRAMHash(*fb, rdram);
        // Without store the old hash remains, so the same difference is reported again by the next
        // call.
        if (hash != fb->ramHash) {
            out.push_back(fb.get());
            if (store) {
                fb->ramHash = hash;
            }
        }
    }
}

void FramebufferManager::captureRAM(RAMSnapshot& snapshot, const uint8_t* rdram, uint32_t pairIndex) const {
    for (const auto& [address, fb] : framebuffers) {
        const uint32_t length = bytesInsideRDRAM(fb->addressStart, fb->ramSize);
        snapshot.addRegion(pairIndex, fb->addressStart, rdram + (length > 0 ? fb->addressStart : 0), length);
    }
}

void FramebufferManager::uploadRAM(RenderWorker* worker, Framebuffer* const* list, size_t count,
                                   FramebufferChangePool& pool, const uint8_t* rdram, bool allowDiscard,
                                   std::vector<FramebufferOperation>& operations, std::vector<uint32_t>& discards,
                                   const ShaderLibrary* shaderLibrary) {
    const bool usesHDR = shaderLibrary != nullptr && shaderLibrary->usesHDR;
    for (size_t i = 0; i < count; i++) {
        Framebuffer& fb = *list[i];
        FramebufferChange& change = pool.use(worker, fb.lastWriteFormat == 5, fb.width, fb.height, usesHDR);
        const uint32_t pixels =
            fb.uploadRAMRows(worker, change, rdram, 0, fb.height, fb.lastWriteFormat, false, shaderLibrary);
        // Turns pixels into bytes: 100 pixels of size 2 are 200 bytes, of size 0 they are 50. The
        // sum builds up over calls, so many small changes can also reach the limit.
        fb.changedBytes += static_cast<int32_t>((uint64_t(pixels) << fb.siz) >> 1);
        // For 153600 bytes the limit is 38400, or 19200 pixels of 16 bits. The framebuffer is only
        // listed here; the caller passes the addresses to discard.
        if (allowDiscard && int64_t(fb.changedBytes) >= int64_t(fb.ramSize >> 2)) {
            discards.push_back(fb.addressStart);
            continue;
        }
        FramebufferOperation operation;
        operation.type = FramebufferOperationType::WriteChanges;
        operation.address = fb.addressStart;
        // The operation names the change by id, so the pool entry must stay in use until the
        // operation has run.
        operation.id = change.id;
        operations.push_back(operation);
    }
}

void FramebufferManager::discard(const std::vector<uint32_t>& addresses) {
    for (uint32_t address : addresses) {
        framebuffers.erase(address);
    }
}

} // namespace Glint
