// The "Glint Texture" thread: whatever was queued while the last batch ran is
// one batch, one copy submission (the TMEM bytes) and one direct submission
// (the RGBA32 decodes, and the stream results made readable) that waits for
// it on the copy-to-direct semaphore. Nothing enters the map or the loaded
// replacements before the direct worker's fence was waited on.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shaders/descriptor_sets.h"
#include "shaders/shader_library.h"
#include "shaders/shader_records.h"
#include "textures/texture_cache.h"
#include "workers/render_worker.h"

namespace Glint {

using strata::RenderBarrierStages;
using strata::RenderTextureLayout;

namespace {

// Also the size of each slot's upload buffer, so copies into it are cut off at this length.
constexpr uint64_t kTMEMBytes = 4096;
// Sizes come from display lists: the decoded image is held to what TMEM
// can describe.
constexpr uint32_t kLargestSide = 4096;

// A side of 0 becomes 1 and one of 5000 becomes 4096, so neither the image nor the dispatch is
// ever empty or oversized.
uint32_t imageSide(uint32_t side) {
    return std::clamp<uint32_t>(side, 1, kLargestSide);
}

// Process-wide: names stay unique across caches.
std::atomic<uint64_t> tmemTextureNumber{0};
std::atomic<uint64_t> rgba32TextureNumber{0};

// The counter hands out its value before the increment, so the third TMEM texture of the process
// is "Texture Cache TMEM #2". The name is also left in the caller's string.
std::unique_ptr<strata::RenderTexture> createNamedTexture(strata::RenderDevice* device,
                                                          const strata::RenderTextureDesc& desc, const char* prefix,
                                                          std::atomic<uint64_t>& counter, std::string& name) {
    std::unique_ptr<strata::RenderTexture> texture = device->createTexture(desc);
    name = prefix + std::to_string(counter.fetch_add(1));
    texture->setName(name.c_str());
    return texture;
}

// The buffer is described as a single row of one-byte texels, starting at offset 0.
strata::RenderTextureCopyLocation bytesOf(const strata::RenderBuffer* buffer, uint32_t count) {
    strata::RenderTextureCopyLocation location;
    location.buffer = buffer;
    location.type = strata::RenderTextureCopyType::PLACED_FOOTPRINT;
    location.placedFootprint = {strata::RenderFormat::R8_UINT, count, 1, 1, count, 0};
    return location;
}

strata::RenderTextureCopyLocation firstSubresourceOf(const strata::RenderTexture* texture) {
    strata::RenderTextureCopyLocation location;
    location.texture = texture;
    location.type = strata::RenderTextureCopyType::SUBRESOURCE;
    location.subresource = {0, 0};
    return location;
}

void recordBarriers(strata::RenderCommandList& list, RenderBarrierStages stages,
                    const std::vector<strata::RenderTextureBarrier>& barriers) {
    list.barriers(stages, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
}

// A preloaded image stays loaded and counts as used for as long as its pack.
// The texture stays reachable from the result for the batch's barriers.
void addStreamResults(ReplacementMap& replacements, std::vector<StreamResult>& results,
                      std::vector<strata::RenderTexture*>& images) {
    for (StreamResult& result : results) {
        // The memory and the image pointer are read first, because the texture is moved away
        // below.
        const uint64_t memory = result.texture->memory;
        images.push_back(result.texture->texture.get());
        replacements.addLoadedTexture(std::move(result.texture), result.packIndex, result.relativePath,
                                      !result.preload);
        if (result.preload) {
            replacements.usedMemory += memory;
            replacements.cachedMemory += memory;
        }
    }
}

bool halfShift(const ReplacementResolvedPath& update) {
    return update.resolvedShift == ReplacementShift::Half;
}

} // namespace

// The state of one pass of the upload thread, reused for the next. additions[i] belongs to
// uploads[i], and also to upload buffer i and descriptor set i. Clearing frees the buffers of
// loaded files, so it has to wait until the GPU has finished the batch.
struct TextureCache::UploadBatch {
    // A replacement to show once the batch is done. The pointer is not owned; it may be used only
    // while the pack generation is the one noted in the batch.
    struct Application {
        uint64_t hash = 0;
        Texture* texture = nullptr;
        bool shiftHalf = false;
        bool takeReference = false;
    };

    std::vector<TextureUpload> uploads;
    std::vector<StreamResult> results;
    std::vector<strata::RenderTexture*> resultImages;
    std::vector<ReplacementResolvedPath> updates;
    std::vector<Application> applications;
    std::vector<std::unique_ptr<strata::RenderBuffer>> updateBuffers; // of files loaded here
    TextureList discarded;                                            // loaded for packs a clear has since removed
    // Noted in handleUpdates; a different value in the map later means that the packs were cleared
    // in between.
    uint64_t generation = 0;
    std::vector<std::unique_ptr<Texture>> additions; // in upload order
    std::vector<strata::RenderTextureBarrier> beforeCopy;
    std::vector<strata::RenderTextureBarrier> afterCopy;
    std::vector<strata::RenderTextureBarrier> ready;

    void clear() {
        uploads.clear();
        results.clear();
        resultImages.clear();
        updates.clear();
        applications.clear();
        updateBuffers.clear();
        discarded.clear();
        additions.clear();
        beforeCopy.clear();
        afterCopy.clear();
        ready.clear();
    }
};

void TextureCache::uploadThreadLoop() {
    platform::set_current_thread_name("Glint Texture");
    UploadBatch batch;
    while (uploadThreadRunning) {
        batch.clear();
        // False means the thread was woken to stop and found nothing queued; the loop condition
        // then ends it.
        if (!takeBatch(batch)) {
            continue;
        }
        // This comes before handleUpdates, so that updates waiting for these files find them
        // loaded and are not sent to wait again.
        takeWaitingUpdates(batch);
        if (batch.uploads.empty() && batch.updates.empty() && batch.resultImages.empty()) {
            publishBatch(batch);
            continue;
        }
        prepareSlots(batch);
        // Textures the batch records barriers for outlive it even when a
        // pack clear takes them out meanwhile.
        incrementLock();
        // The copy list is opened here and stays open through handleUpdates, which may decode
        // replacement files into it; submitCopies closes it. The order of these calls therefore
        // matters.
        recordCopies(batch);
        handleUpdates(batch);
        submitCopies();
        recordDecodes(batch);
        // Runs when the GPU work is finished but nothing of the batch is in the map yet.
        if (batchHook) {
            batchHook();
        }
        publishBatch(batch);
        decrementLock();
    }
}

// The queue is copied, not emptied: it shortens only once the batch is
// published, so waitForGPUUploads keeps waiting until then.
bool TextureCache::takeBatch(UploadBatch& batch) {
    std::unique_lock lock(uploadMutex);
    uploadCondition.wait(lock, [this] {
        return !uploadThreadRunning || !uploadQueue.empty() || !streamResults.empty() ||
               !pendingReplacementUpdates.empty();
    });
    batch.uploads = uploadQueue;
    batch.results = std::move(streamResults);
    // A vector that was moved from has no guaranteed content, so it is cleared explicitly.
    streamResults.clear();
    batch.updates = std::move(pendingReplacementUpdates);
    pendingReplacementUpdates.clear();
    // These results have left the queue but are not published yet; the count keeps them visible
    // until publishBatch resets it.
    streamResultsInBatch = batch.results.size();
    batchRunning = !batch.uploads.empty() || !batch.results.empty() || !batch.updates.empty();
    return batchRunning;
}

void TextureCache::prepareSlots(UploadBatch& batch) {
    const size_t count = batch.uploads.size();
    {
        std::lock_guard lock(uploadPoolMutex);
        // Slots are added up to the largest batch seen and then reused. Reuse is possible because
        // each batch waits for the GPU before the next one begins.
        while (tmemUploadBuffers.size() < count) {
            tmemUploadBuffers.push_back(uploadPool->createBuffer({kTMEMBytes, strata::RenderHeapType::UPLOAD}));
        }
    }
    while (decodeDescriptorSets.size() < count) {
        decodeDescriptorSets.push_back(std::make_unique<TextureDecodeDescriptorSet>(directWorker->device));
    }
}

void TextureCache::recordCopies(UploadBatch& batch) {
    strata::RenderCommandList& list = *copyWorker->commandList;
    list.begin();
    for (size_t i = 0; i < batch.uploads.size(); i++) {
        TextureUpload& upload = batch.uploads[i];
        auto texture = std::make_unique<Texture>();
        texture->creationFrame = upload.creationFrame;
        texture->format = kTMEMTextureFormat;
        texture->width = upload.width;
        texture->height = upload.height;
        strata::RenderTextureDesc desc;
        desc.dimension = strata::RenderTextureDimension::TEXTURE_1D;
        // An upload without bytes still gets a texture, one texel wide, because a width of 0 is
        // not valid.
        desc.width = std::max<uint32_t>(uint32_t(upload.bytes.size()), 1);
        desc.height = 1;
        desc.format = strata::RenderFormat::R8_UINT;
        texture->tmem =
            createNamedTexture(copyWorker->device, desc, "Texture Cache TMEM #", tmemTextureNumber, texture->tmemName);
        texture->tlut = upload.tlut;
        texture->tile = upload.tile;
        texture->decodeTMEM = upload.decodeTMEM;
        // Kept on the CPU side as well: lookupReplacement computes the hashes of older pack
        // versions from these bytes.
        texture->bytes = upload.bytes;
        if (!upload.bytes.empty()) {
            void* mapped = tmemUploadBuffers[i]->map();
            // The buffer holds 4096 bytes, so a longer upload is cut off here and, in the same
            // way, in the copy below.
            std::memcpy(mapped, upload.bytes.data(), std::min<size_t>(upload.bytes.size(), kTMEMBytes));
            tmemUploadBuffers[i]->unmap();
        }
        batch.beforeCopy.push_back({texture->tmem.get(), RenderTextureLayout::COPY_DEST});
        batch.additions.push_back(std::move(texture));
    }
    // One call covers all textures of the batch, which is why they are created in a first loop and
    // copied to in a second.
    recordBarriers(list, RenderBarrierStages::COPY, batch.beforeCopy);
    for (size_t i = 0; i < batch.uploads.size(); i++) {
        const TextureUpload& upload = batch.uploads[i];
        Texture& texture = *batch.additions[i];
        if (!upload.bytes.empty()) {
            const uint32_t count = uint32_t(std::min<size_t>(upload.bytes.size(), kTMEMBytes));
            list.copyTextureRegion(firstSubresourceOf(texture.tmem.get()), bytesOf(tmemUploadBuffers[i].get(), count));
        }
        // Textures without bytes are listed too, as they also have to leave the copy layout before
        // a shader reads them.
        batch.afterCopy.push_back({texture.tmem.get(), RenderTextureLayout::SHADER_READ});
        if (upload.decodeTMEM) {
            texture.format = kRGBA32TextureFormat;
            strata::RenderTextureDesc desc;
            desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
            // Only the image is clamped; the texture's own width and height keep the values that
            // were uploaded.
            desc.width = imageSide(upload.width);
            desc.height = imageSide(upload.height);
            desc.format = strata::RenderFormat::R8G8B8A8_UNORM;
            desc.flags = strata::RenderTextureFlags::STORAGE | strata::RenderTextureFlags::UNORDERED_ACCESS;
            texture.texture = createNamedTexture(directWorker->device, desc, "Texture Cache RGBA32 #",
                                                 rgba32TextureNumber, texture.textureName);
            TextureDecodeDescriptorSet& set = *decodeDescriptorSets[i];
            // The layouts named here have to match those the barriers in afterCopy bring about
            // before the dispatch.
            set.descriptorSet->setTexture(set.TMEM, texture.tmem.get(), RenderTextureLayout::SHADER_READ);
            set.descriptorSet->setTexture(set.RGBA32, texture.texture.get(), RenderTextureLayout::GENERAL);
            batch.afterCopy.push_back({texture.texture.get(), RenderTextureLayout::GENERAL});
        }
    }
}

void TextureCache::submitCopies() {
    strata::RenderCommandList& list = *copyWorker->commandList;
    list.end();
    strata::RenderCommandList* lists[] = {&list};
    strata::RenderCommandSemaphore* signal[] = {copyToDirect.get()};
    // No fence is given: the direct submission waits for the semaphore, so its fence also proves
    // that the copies are done. Each signal needs that one wait, so the two submissions always go
    // in pairs.
    copyWorker->commandQueue->executeCommandLists(lists, 1, nullptr, 0, signal, 1, nullptr);
}

void TextureCache::recordDecodes(UploadBatch& batch) {
    strata::RenderCommandList& list = *directWorker->commandList;
    list.begin();
    // Besides the new textures this covers the low-mip images that handleUpdates shows for the
    // first time, so afterCopy has to be complete by now.
    recordBarriers(list, RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, batch.afterCopy);
    for (size_t i = 0; i < batch.uploads.size(); i++) {
        const TextureUpload& upload = batch.uploads[i];
        if (!upload.decodeTMEM) {
            continue;
        }
        const uint32_t width = imageSide(upload.width), height = imageSide(upload.height);
        // TMEM addresses and line lengths count 64-bit words, so they are multiplied by 8 to get
        // bytes: a tile at 256 starts at byte 2048.
        const TextureDecodeCB constants = {{width, height},
                                           upload.tile.fmt,
                                           upload.tile.siz,
                                           uint32_t(upload.tile.tmem) * 8,
                                           uint32_t(upload.tile.line) * 8,
                                           upload.tlut,
                                           upload.tile.palette};
        list.setPipeline(library->textureDecode.pipeline.get());
        list.setComputePipelineLayout(library->textureDecode.pipelineLayout.get());
        list.setComputePushConstants(0, &constants);
        list.setComputeDescriptorSet(decodeDescriptorSets[i]->descriptorSet.get(), 0);
        // The groups cover 8 by 8 texels and are rounded up, so that a partly filled edge is
        // decoded too: 33 by 16 texels take 5 by 2 groups.
        list.dispatch((width + 7) / 8, (height + 7) / 8, 1);
        batch.ready.push_back({batch.additions[i]->texture.get(), RenderTextureLayout::SHADER_READ});
    }
    // Streamed images were filled by other workers and are only made readable here; they need no
    // decode.
    for (strata::RenderTexture* image : batch.resultImages) {
        batch.ready.push_back({image, RenderTextureLayout::SHADER_READ});
    }
    if (!batch.ready.empty()) {
        recordBarriers(list, RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, batch.ready);
    }
    list.end();
    strata::RenderCommandList* lists[] = {&list};
    strata::RenderCommandSemaphore* wait[] = {copyToDirect.get()};
    directWorker->commandQueue->executeCommandLists(lists, 1, wait, 1, nullptr, 0, directWorker->commandFence.get());
    // After this the upload buffers and descriptor sets may be reused and the file buffers freed,
    // and what publishBatch puts in the map is ready to be drawn with.
    directWorker->wait();
}

void TextureCache::publishBatch(UploadBatch& batch) {
    const size_t count = batch.uploads.size();
    {
        std::lock_guard lock(mapMutex);
        // The new textures come first, because replacements found for them go to slots that exist
        // only after this loop.
        for (size_t i = 0; i < count; i++) {
            map.add(batch.uploads[i].hash, batch.uploads[i].creationFrame, std::move(batch.additions[i]));
        }
        // After a pack clear the pointers name images that were taken out, so the replacements are
        // dropped while the new textures are still added.
        if (batch.generation == map.replacementMap.generation) {
            for (const UploadBatch::Application& application : batch.applications) {
                map.replace(application.hash, application.texture, application.shiftHalf, application.takeReference);
            }
        }
        for (std::unique_ptr<Texture>& texture : batch.discarded) {
            map.deferredDeletion.push_back(std::move(texture));
        }
        // This runs after the replacements were applied, so the references the slots have just
        // taken count when images are chosen for unloading.
        map.replacementMap.enforceMemoryBudget(map.deferredDeletion);
        uploadCount += count;
    }
    {
        std::lock_guard lock(uploadMutex);
        // The batch copied the queue from its front, so the first entries are its own. With 3 in
        // the batch and 2 queued meanwhile, those 2 remain. This relies on others adding only at
        // the end and removing nothing.
        uploadQueue.erase(uploadQueue.begin(), uploadQueue.begin() + std::ptrdiff_t(count));
        streamResultsInBatch = 0;
        batchRunning = false;
    }
    uploadFinishedCondition.notify_all();
}

// Stream results enter the loaded replacements, and the updates waiting for
// their files join the batch, which finds them loaded.
void TextureCache::takeWaitingUpdates(UploadBatch& batch) {
    if (batch.results.empty()) {
        return;
    }
    std::lock_guard lock(mapMutex);
    ReplacementMap& replacements = map.replacementMap;
    for (const StreamResult& result : batch.results) {
        // The pack list became shorter since the file was requested, so no update can be waiting
        // under this index.
        if (result.packIndex >= replacements.waitingUpdates.size()) {
            continue;
        }
        WaitingUpdates& waiting = replacements.waitingUpdates[result.packIndex];
        // Several textures can wait for one file, and all of them are served by its arrival.
        const auto [first, last] = waiting.equal_range(result.relativePath);
        for (auto update = first; update != last; ++update) {
            batch.updates.push_back(update->second);
        }
        waiting.erase(first, last);
    }
    addStreamResults(replacements, batch.results, batch.resultImages);
}

// The new textures are looked up, then every update is applied: a loaded
// image at once, a streamed one through its low-mip image until the file
// arrives, a preload or stall one from its file loaded here.
void TextureCache::handleUpdates(UploadBatch& batch) {
    std::vector<ReplacementResolvedPath> loads;
    {
        std::lock_guard lock(mapMutex);
        ReplacementMap& replacements = map.replacementMap;
        // Noted under the same lock as the lookups, so all pointers collected below belong to this
        // generation.
        batch.generation = replacements.generation;
        // New textures are not in the map yet, so reloadReplacements cannot see them and they are
        // looked up here. What is found joins the queued updates and goes through the same loop.
        for (size_t i = 0; i < batch.uploads.size(); i++) {
            lookupReplacement(batch.uploads[i].hash, *batch.additions[i], batch.updates, 0);
        }
        for (const ReplacementResolvedPath& update : batch.updates) {
            const uint32_t pack = update.fileSystemIndex;
            if (pack >= replacements.requestedPaths.size() || pack >= replacements.waitingUpdates.size()) {
                continue; // of packs unloaded since
            }
            if (Texture* loaded = replacements.findLoaded(pack, update.relativePath); loaded != nullptr) {
                batch.applications.push_back({update.hash, loaded, halfShift(update), true});
                continue;
            }
            if (update.resolvedOperation != ReplacementOperation::Stream) {
                // Reading and decoding can take long, so it is left until mapMutex is free again.
                loads.push_back(update);
                continue;
            }
            LowMipTexture* lowMip = nullptr;
            if (const auto found = replacements.lowMipTextures.find(update.relativePath);
                found != replacements.lowMipTextures.end()) {
                lowMip = &found->second;
                // The image is still in the copy layout its cache load left it in. The flag makes
                // sure that the change is recorded once, however many textures show it.
                if (!lowMip->barrierRecorded) {
                    batch.afterCopy.push_back({lowMip->texture->texture.get(), RenderTextureLayout::SHADER_READ});
                    lowMip->barrierRecorded = true;
                }
            }
            // Only the first update of a path queues a request; later ones merely join those
            // waiting for it.
            if (replacements.requestedPaths[pack].insert(update.relativePath).second) {
                queueStreamRequest({pack, update.relativePath, false});
            }
            // The update is stored before mapMutex is released, so a result that arrives quickly
            // still finds it in takeWaitingUpdates.
            replacements.waitingUpdates[pack].emplace(update.relativePath, update);
            if (lowMip != nullptr) {
                // No reference is taken: low mips are held by their own map and stay until the
                // packs are cleared.
                batch.applications.push_back({update.hash, lowMip->texture.get(), halfShift(update), false});
            }
        }
    }
    loadUpdateFiles(batch, loads);
}

// Read without the texture-map mutex; a path loaded by an earlier update of
// the batch is reused. The slot takes a reference, so the budget never
// unloads an image a slot shows.
void TextureCache::loadUpdateFiles(UploadBatch& batch, std::vector<ReplacementResolvedPath>& loads) {
    for (const ReplacementResolvedPath& update : loads) {
        {
            std::lock_guard lock(mapMutex);
            Texture* loaded = map.replacementMap.findLoaded(update.fileSystemIndex, update.relativePath);
            // A loaded image under another generation belongs to newer packs than this update, so
            // it is not used.
            if (loaded != nullptr && batch.generation == map.replacementMap.generation) {
                batch.applications.push_back({update.hash, loaded, halfShift(update), true});
                continue;
            }
        }
        // A file that cannot be read is skipped, and the texture keeps what it showed before.
        if (!readPackFile({update.fileSystemIndex, update.relativePath, false}, updateFileBytes)) {
            continue;
        }
        // The copy recorded by the decode reads from this buffer when the GPU runs it, so the
        // batch owns it until its next clear.
        batch.updateBuffers.emplace_back();
        std::unique_ptr<Texture> texture =
            decodeTexture(copyWorker->device, copyWorker->commandList.get(), updateFileBytes.data(),
                          updateFileBytes.size(), batch.updateBuffers.back(), nullptr, nullptr);
        if (texture == nullptr) {
            continue;
        }
        // This comes before the generation check: the copy is already recorded, so even an image
        // that is then discarded goes through the batch to its end.
        batch.ready.push_back({texture->texture.get(), RenderTextureLayout::SHADER_READ});
        std::lock_guard lock(mapMutex);
        // The packs may have been cleared while the file was read without the mutex. The image
        // must then not enter the new packs' list, but it has to outlive the commands that use it.
        if (batch.generation != map.replacementMap.generation) {
            batch.discarded.push_back(std::move(texture));
            continue;
        }
        // The pointer is taken before the move; the image itself stays where it is while its owner
        // changes.
        Texture* loaded = texture.get();
        map.replacementMap.addLoadedTexture(std::move(texture), update.fileSystemIndex, update.relativePath, true);
        batch.applications.push_back({update.hash, loaded, halfShift(update), true});
    }
}

} // namespace Glint
