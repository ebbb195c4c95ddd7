/*
 * Sets up and tears down the cache's GPU objects and threads, and gives the renderer its locked
 * entry points. queueGPUUpload fills a queue under the upload mutex and wakes the upload thread;
 * the upload and stream-result waits sleep on a second condition until that work is used up.
 * Lookups go through the texture map under the map mutex. Texture pointers are used after that
 * mutex is released, so callers keep the lock counter raised around them, as readTexture does.
 */
#include "textures/texture_cache.h"

#include <algorithm>

#include "platform/platform.h"
#include "shaders/descriptor_sets.h"
#include "workers/render_worker.h"

namespace Glint {

TextureCache::TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t streamWorkerCount,
                           const ShaderLibrary* library)
    : directWorker(directWorker), copyWorker(copyWorker), library(library), streamWorkers(streamWorkerCount) {
    map.setReplacementsEnabled(true);
    strata::RenderDevice* device = directWorker->device;
    copyToDirect = device->createCommandSemaphore();
    loaderWorker =
        std::make_unique<RenderWorker>(copyWorker->device, "Glint Pack Loader", strata::RenderCommandListType::COPY);
    strata::RenderPoolDesc pool;
    pool.heapType = strata::RenderHeapType::UPLOAD;
    pool.useLinearAlgorithm = true;
    pool.allowOnlyBuffers = true;
    uploadPool = device->createPool(pool);
    uploadThreadRunning = true;
    uploadThread = platform::start_thread([this] { uploadThreadLoop(); });
    // Set before the first worker starts, since each one takes itself off the count at its first
    // wait; four workers begin at 4 and reach 0 once all of them wait.
    streamBusyCount = int32_t(streamWorkers);
    for (uint32_t i = 0; i < streamWorkers; i++) {
        streamWorkerList.push_back(std::make_unique<StreamWorker>(this, device));
    }
}

TextureCache::~TextureCache() {
    // Stream workers go first because they publish into the result list the upload thread empties;
    // that thread is joined before anything below it is released.
    stopStreamWorkers();
    {
        std::lock_guard lock(uploadMutex);
        uploadThreadRunning = false;
    }
    uploadCondition.notify_all();
    uploadThread.join();
    decodeDescriptorSets.clear();
    loaderWorker.reset();
    tmemUploadBuffers.clear();
    uploadPool.reset();
    copyToDirect.reset();
}

void TextureCache::queueGPUUpload(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t byteCount,
                                  uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& tile,
                                  bool decodeTMEM) {
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    upload.tile = tile;
    upload.decodeTMEM = decodeTMEM;
    // The bytes are copied before the call returns, so the caller may reuse its memory. A null
    // pointer or a count of 0 or less still queues the upload, with no bytes.
    if (bytes != nullptr && byteCount > 0) {
        upload.bytes.assign(bytes, bytes + byteCount);
    }
    {
        std::lock_guard lock(uploadMutex);
        uploadQueue.push_back(std::move(upload));
    }
    uploadCondition.notify_all();
}

void TextureCache::waitForGPUUploads() {
    std::unique_lock lock(uploadMutex);
    // Only the queue is tested, so the uploads of a running batch have to stay in it until they
    // are in the map. Uploads added during the wait prolong it.
    uploadFinishedCondition.wait(lock, [this] { return uploadQueue.empty(); });
}

void TextureCache::waitForStreamResults() {
    std::unique_lock lock(uploadMutex);
    // The second count covers results a batch has taken off the list but not finished with.
    uploadFinishedCondition.wait(lock, [this] { return streamResults.empty() && streamResultsInBatch == 0; });
}

void TextureCache::waitForUploadThreadIdle() {
    std::unique_lock lock(uploadMutex);
    uploadFinishedCondition.wait(lock, [this] {
        return uploadQueue.empty() && streamResults.empty() && pendingReplacementUpdates.empty() && !batchRunning;
    });
}

bool TextureCache::hasLoadedReplacement(uint32_t packIndex, const std::string& relativePath) {
    std::lock_guard lock(mapMutex);
    return map.replacementMap.findLoaded(packIndex, relativePath) != nullptr;
}

bool TextureCache::hasReplacement(uint64_t hash) {
    std::lock_guard lock(mapMutex);
    return map.replacementMap.hasReplacement(hash);
}

void TextureCache::incrementLock() {
    std::lock_guard lock(mapMutex);
    map.incrementLock();
}

void TextureCache::decrementLock() {
    std::lock_guard lock(mapMutex);
    map.decrementLock();
}

bool TextureCache::useTexture(uint64_t hash, uint64_t frame, TextureLookup& lookup) {
    std::lock_guard lock(mapMutex);
    return map.use(hash, frame, lookup);
}

bool TextureCache::useTextureForTile(uint64_t hash, uint64_t frame, uint32_t& slot) {
    TextureLookup lookup;
    const bool found = useTexture(hash, frame, lookup);
    slot = lookup.slot;
    return found;
}

TextureUse TextureCache::tileUse(uint64_t hash, uint64_t frame) {
    TextureLookup lookup;
    TextureUse use;
    if (!useTexture(hash, frame, lookup)) {
        return use;
    }
    use.textureIndex = lookup.slot;
    std::copy_n(lookup.scale, 2, use.tcScale);
    std::copy_n(lookup.size, 3, use.dimensions);
    use.hasMipmaps = lookup.hasMipmaps;
    use.flag4 = lookup.hasReplacement;
    use.flag5 = lookup.shiftHalf;
    return use;
}

Texture* TextureCache::getTextureByIndex(uint32_t slot) {
    std::lock_guard lock(mapMutex);
    return map.textureAt(slot);
}

bool TextureCache::readTexture(uint64_t hash, uint64_t frame, const std::function<void(const Texture&)>& read) {
    // Raised before the lookup, so a texture that leaves the map meanwhile is not destroyed while
    // it is read. The map mutex itself is free during the callback, which may therefore call the
    // cache.
    incrementLock();
    uint32_t slot = 0;
    const Texture* texture = useTextureForTile(hash, frame, slot) ? getTextureByIndex(slot) : nullptr;
    if (texture != nullptr) {
        read(*texture);
    }
    decrementLock();
    return texture != nullptr;
}

bool TextureCache::getEvictionCandidates(uint64_t frame, std::vector<uint64_t>& hashes) {
    std::lock_guard lock(mapMutex);
    return map.getEvictionCandidates(frame, hashes);
}

void TextureCache::flipDebugSwitch() {
    std::lock_guard lock(mapMutex);
    // Reading and writing the switch under one lock keeps two flips at once from becoming one.
    map.setReplacementsEnabled(!map.replacementsEnabled.load());
}

void TextureCache::setReplacementMemoryBudget(uint64_t bytes) {
    std::lock_guard lock(mapMutex);
    map.replacementMap.memoryBudget = bytes;
}

uint64_t TextureCache::replacementMemoryBudget() {
    std::lock_guard lock(mapMutex);
    return map.replacementMap.memoryBudget;
}

std::vector<uint64_t> TextureCache::cachedHashes() {
    std::lock_guard lock(mapMutex);
    std::vector<uint64_t> hashes;
    for (uint32_t slot = 0; slot < map.slotCount(); slot++) {
        // Free slots are skipped, so a hash's position is not its slot: with slot 1 empty, slot
        // 2's hash comes second.
        if (map.textureAt(slot) != nullptr) {
            hashes.push_back(map.hashes[slot]);
        }
    }
    return hashes;
}

TextureCache::Statistics TextureCache::statistics() {
    // One lock spans the whole copy, so the figures belong to the same moment.
    std::lock_guard lock(mapMutex);
    Statistics s;
    s.slots = map.slotCount();
    s.freeSlots = uint32_t(map.tables.freeIndices.size());
    s.uploads = uploadCount;
    s.usedMemory = map.replacementMap.usedMemory;
    s.cachedMemory = map.replacementMap.cachedMemory;
    s.memoryBudget = map.replacementMap.memoryBudget;
    return s;
}

} // namespace Glint
