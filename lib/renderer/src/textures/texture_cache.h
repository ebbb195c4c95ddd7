// Every texture the renderer samples, keyed by the texture hash the TMEM
// hasher computes. New hashes are queued here; the "Glint Texture" thread
// uploads their TMEM bytes on the copy worker, decodes them into RGBA32 on
// the direct worker and enters them in the texture map once the GPU is done.
//
// Locks, in the order they may nest: the texture-map mutex (the map, the
// replacement books, the lock counter) before the stream mutex (the stream
// requests and busy count), the upload mutex (the upload queue and the
// stream results; the new-work and batch-finished conditions) and the
// upload-pool mutex (the TMEM upload buffers). The upload thread and the
// stream workers never hold two. The packs' file systems are read by the
// stream workers under a shared lock and replaced under an exclusive one.
// Textures taken out of the map are destroyed only when the lock counter,
// raised around every recording that samples them, returns to 0.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "glint/replacement_directory.h"
#include "strata/render_interface.h"
#include "textures/file_system.h"
#include "textures/stream_workers.h"
#include "textures/texture_map.h"
#include "textures/texture_upload.h"

namespace Glint {

class ShaderLibrary;
struct RenderWorker;
struct TextureDecodeDescriptorSet;

class TextureCache : public TextureUploadQueue {
public:
    struct Statistics {
        uint32_t slots = 0;
        uint32_t freeSlots = 0;
        uint64_t uploads = 0; // textures entered since construction
        uint64_t usedMemory = 0;
        uint64_t cachedMemory = 0;
        uint64_t memoryBudget = 0;
    };

    struct ReplacementStatistics {
        uint64_t used = 0;
        uint64_t cached = 0;
        uint64_t limit = 0;
    };

    struct StreamStatistics {
        uint64_t totalMicroseconds = 0;
        uint64_t loads = 0; // failed ones included
    };

    // Starts the upload thread and the stream workers; a thread that cannot
    // start throws.
    TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t streamWorkerCount,
                 const ShaderLibrary* library);
    // Queued stream requests are dropped and the loads in progress finish;
    // then the upload thread finishes the batch it is in, or handles what is
    // queued as one last batch, before it stops.
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // A texture from the bytes of a DDS or PNG file, its copies recorded on
    // `list` (see Texture::setDDS); null, with nothing printed, for any other
    // signature or a file the reader refuses.
    static std::unique_ptr<Texture> decodeTexture(strata::RenderDevice* device, strata::RenderCommandList* list,
                                                  const uint8_t* bytes, size_t size,
                                                  std::unique_ptr<strata::RenderBuffer>& uploadBuffer,
                                                  strata::RenderPool* pool, std::mutex* poolMutex);

    // Every record of a low-mip cache file as a texture of `lowMips` (paths
    // already there are skipped, the later record of a path in the file
    // wins and only its memory is counted), its barrier and
    // copies recorded on `list` from `uploadBuffer`, which holds the file
    // until the copies ran. False, with nothing made or recorded, for a file
    // that any record of is refused or a texture the device cannot make.
    static bool loadLowMipCache(strata::RenderDevice* device, strata::RenderCommandList* list, const uint8_t* bytes,
                                uint64_t size, std::unique_ptr<strata::RenderBuffer>& uploadBuffer, LowMipMap& lowMips,
                                uint64_t& memory);

    // texture_packs.cpp. Replaces the loaded packs by `packs`, later ones
    // winning; false, with nothing loaded, when a path cannot be opened as a
    // pack. Returns once the preloaded images are loaded.
    bool loadReplacementDirectories(const std::vector<xlateui::renderer::ReplacementDirectory>& packs);
    bool loadReplacementDirectory(const xlateui::renderer::ReplacementDirectory& pack);
    void clearReplacements();
    // Every cached texture looked up again; a filter other than 0 looks up
    // only that hash.
    void reloadReplacements(bool clearPendingUpdates, uint64_t hashFilter);
    ReplacementStatistics getReplacementStats();
    // Whether exactly one folder is loaded, the one pack that can be edited.
    bool singleFolderLoaded();
    // The editable database's copy.
    ReplacementDatabase editableDatabase();
    // The editable database's configuration alone, for a caller reading it
    // every frame.
    ReplacementConfiguration editableConfiguration();
    // The packs loaded, in load order.
    std::vector<xlateui::renderer::ReplacementDirectory> loadedReplacementDirectories();
    // What the inspector's replacement panel shows of one hash: the pack
    // state and the record of the last-loaded pack that holds the hash.
    struct ReplacementPanelState {
        bool singleFolder = false;
        uint32_t hashVersion = 0;     // the editable database's
        std::filesystem::path folder; // the first pack's
        bool found = false;
        ReplacementResolvedPath record;
    };
    ReplacementPanelState replacementPanelState(uint64_t hash);

    // texture_pack_editing.cpp; each does nothing (false) unless one folder
    // is loaded.
    bool replaceTexture(uint64_t hash, const std::string& relativePath, ReplacementShift shift);
    void setReplacementOperation(uint64_t hash, ReplacementOperation operation);
    void setReplacementShift(uint64_t hash, ReplacementShift shift);
    void setReplacementDefaultOperation(ReplacementOperation operation);
    void setReplacementDefaultShift(ReplacementShift shift);
    void removeUnusedEntries();
    // "glint.json" is replaced only once the new text is complete on disk;
    // the text it replaces stays as "glint.json.old".
    bool saveReplacementDatabase();

    void queueGPUUpload(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t byteCount, uint32_t width,
                        uint32_t height, uint32_t tlut, const TileDescriptor& tile, bool decodeTMEM) override;
    // Returns when every upload queued before the call is in the map, its GPU
    // work complete.
    void waitForGPUUploads();
    bool hasReplacement(uint64_t hash);
    void incrementLock();
    void decrementLock();
    bool useTexture(uint64_t hash, uint64_t frame, TextureLookup& lookup);
    bool useTextureForTile(uint64_t hash, uint64_t frame, uint32_t& slot);
    // useTexture in the form the framebuffer renderer stores in a GPU tile;
    // a missed hash gives slot 0 with unit scale and size.
    TextureUse tileUse(uint64_t hash, uint64_t frame);
    // A slot a lookup returned since the caller's incrementLock.
    Texture* getTextureByIndex(uint32_t slot);
    // The record of `hash`, read inside a lock bracket of its own; false
    // (and `read` not called) when the hash is not held.
    bool readTexture(uint64_t hash, uint64_t frame, const std::function<void(const Texture&)>& read);
    // Once per frame: textures unused past their limit leave the map.
    bool getEvictionCandidates(uint64_t frame, std::vector<uint64_t>& hashes);
    // The framebuffer renderer copies these under the texture-map mutex.
    const TextureCacheTables& tables() const { return map.tables; }
    std::mutex& textureMapMutex() { return mapMutex; }
    // The debug key: replacements on or off.
    void flipDebugSwitch();
    bool replacementsEnabled() const { return map.replacementsEnabled.load(); }
    void setReplacementMemoryBudget(uint64_t bytes);
    uint64_t replacementMemoryBudget();
    uint32_t streamWorkerCount() const { return streamWorkers; }
    // The loaded packs' file systems, by pack index; the old ones are
    // destroyed once no stream worker reads them.
    void replacePackFileSystems(std::vector<std::unique_ptr<FileSystem>> fileSystems);
    // Appends at the back of the stream queue and wakes the workers.
    void queueStreamRequest(StreamRequest request);
    // Optionally drops the queued requests, then returns once the queue is
    // empty and every stream worker waits for work.
    void waitForStreamIdle(bool clearQueue);
    size_t queuedStreamRequests();
    StreamStatistics streamStatistics();
    // The average load in microseconds, 0 before the first.
    uint64_t getStreamStats();
    // Returns once every stream result published before the call is among
    // the loaded replacements.
    void waitForStreamResults();
    // Returns once the upload thread has nothing queued and no batch running:
    // every replacement update and stream result so far is applied.
    void waitForUploadThreadIdle();
    // Whether the loaded replacements hold that file of that pack.
    bool hasLoadedReplacement(uint32_t packIndex, const std::string& relativePath);
    Statistics statistics();
    // The hashes of the textures the map holds, in slot order.
    std::vector<uint64_t> cachedHashes();
    // Tests: runs inside every batch, after its uploads were taken and
    // before anything is published.
    void setBatchHook(std::function<void()> hook) { batchHook = std::move(hook); }

private:
    friend struct StreamWorker;
    struct UploadBatch;
    struct PackLoad;
    bool openPacks(const std::vector<xlateui::renderer::ReplacementDirectory>& packs, PackLoad& load);
    void readPackContents(PackLoad& load);
    void preloadPacks(const PackLoad& load);
    // Appends at most one update, from the last pack holding the texture.
    // The texture-map mutex is held.
    void lookupReplacement(uint64_t hash, const Texture& texture, std::vector<ReplacementResolvedPath>& updates,
                           uint64_t hashFilter);
    void reloadReplacementsLocked(bool clearPendingUpdates, uint64_t hashFilter);
    void addReplacement(uint64_t hash, const ReplacementTexture& texture);
    void waitForStreamWorkers();
    // A pack file decoded on the loader and its copies complete; null for a
    // file the readers refuse.
    std::unique_ptr<Texture> decodeOnLoader(const std::vector<uint8_t>& bytes);
    void handleUpdates(UploadBatch& batch);
    void takeWaitingUpdates(UploadBatch& batch);
    void loadUpdateFiles(UploadBatch& batch, std::vector<ReplacementResolvedPath>& loads);
    void streamThreadLoop(StreamWorker& worker);
    bool takeStreamRequest(StreamWorker& worker, StreamRequest& request);
    std::unique_ptr<Texture> loadStreamRequest(StreamWorker& worker, const StreamRequest& request,
                                               std::vector<uint8_t>& bytes);
    bool readPackFile(const StreamRequest& request, std::vector<uint8_t>& bytes);
    void publishStreamResult(std::unique_ptr<Texture> texture, const StreamRequest& request);
    void stopStreamWorkers();
    void uploadThreadLoop();
    bool takeBatch(UploadBatch& batch);
    void prepareSlots(UploadBatch& batch);
    void recordCopies(UploadBatch& batch);
    void submitCopies();
    void recordDecodes(UploadBatch& batch);
    void publishBatch(UploadBatch& batch);

    RenderWorker* directWorker;
    RenderWorker* copyWorker;
    // The pack loader's own list and fence on a copy queue, used under its
    // own mutex (taken after the texture-map mutex, never before it).
    std::mutex loaderMutex;
    std::unique_ptr<RenderWorker> loaderWorker;
    const ShaderLibrary* library;
    const uint32_t streamWorkers;

    std::mutex mapMutex;
    TextureMap map;
    uint64_t uploadCount = 0;

    std::mutex uploadMutex;
    std::condition_variable uploadCondition;
    std::condition_variable uploadFinishedCondition;
    std::vector<TextureUpload> uploadQueue;
    std::vector<StreamResult> streamResults;
    std::vector<ReplacementResolvedPath> pendingReplacementUpdates;
    size_t streamResultsInBatch = 0;
    bool batchRunning = false;

    std::mutex streamMutex;
    std::condition_variable streamCondition;
    std::deque<StreamRequest> streamRequests;
    int32_t streamBusyCount = 0; // workers not waiting for a request

    std::mutex statisticsMutex;
    StreamStatistics streamLoads;

    std::shared_mutex packFileSystemsMutex;
    std::vector<std::unique_ptr<FileSystem>> packFileSystems;
    std::vector<std::unique_ptr<StreamWorker>> streamWorkerList;

    std::mutex uploadPoolMutex;
    std::unique_ptr<strata::RenderPool> uploadPool;
    std::vector<std::unique_ptr<strata::RenderBuffer>> tmemUploadBuffers;

    // The upload thread's own.
    std::vector<std::unique_ptr<TextureDecodeDescriptorSet>> decodeDescriptorSets;
    std::vector<uint8_t> updateFileBytes;
    std::unique_ptr<strata::RenderCommandSemaphore> copyToDirect;
    std::function<void()> batchHook;

    std::atomic<bool> uploadThreadRunning{false};
    std::thread uploadThread;
};

// incrementLock for the scope's life; a null cache is skipped.
class TextureCacheLock {
public:
    explicit TextureCacheLock(TextureCache* cache) : cache(cache) {
        if (cache != nullptr) {
            cache->incrementLock();
        }
    }
    ~TextureCacheLock() {
        if (cache != nullptr) {
            cache->decrementLock();
        }
    }
    TextureCacheLock(const TextureCacheLock&) = delete;
    TextureCacheLock& operator=(const TextureCacheLock&) = delete;

private:
    TextureCache* cache;
};

} // namespace Glint
