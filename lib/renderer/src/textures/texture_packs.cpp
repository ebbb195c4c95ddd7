// Loading and unloading the texture packs, and finding a cached texture's
// replacement across them: later packs win, whatever their hash versions.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <unordered_set>

#include "textures/file_system_directory.h"
#include "textures/file_system_zip.h"
#include "textures/low_mip_cache.h"
#include "textures/replacement_resolution.h"
#include "textures/texture_cache.h"
#include "textures/tmem_hasher.h"
#include "workers/render_worker.h"

namespace Glint {

namespace {

// Bounds on what a pack may make the loader read into memory.
constexpr uint64_t kLargestDatabaseFile = 64ull << 20;
constexpr uint64_t kLargestLowMipFile = 1ull << 30;
// Databases with a higher hash version are refused on loading, which keeps each version in use a
// valid index into the six entries, 0 to 5, that lookupReplacement fills.
constexpr uint32_t kNewestPackHashVersion = 5;
constexpr size_t kTMEMBytes = 4096;

// A size of 0 stands for a missing file as well as an empty one; both fail. The buffer is resized
// to the file, so callers can hand in the same one again.
bool readWholeFile(FileSystem& fileSystem, const std::string& path, uint64_t largest, std::vector<uint8_t>& bytes) {
    const uint64_t size = fileSystem.getSize(path);
    if (size == 0 || size > largest) {
        return false;
    }
    bytes.resize(size_t(size));
    return fileSystem.load(path, bytes.data(), size);
}

// "glint.json", or the copy the last save kept when it is missing.
bool readDatabase(FileSystem& fileSystem, ReplacementDatabase& database) {
    std::vector<uint8_t> bytes;
    const std::string path = kReplacementDatabaseFile;
    // The ".old" copy is tried only when the size of "glint.json" is 0. A file that is there but
    // too large, say 65 MiB, or that cannot be loaded fails without falling back, so an older
    // database does not silently take its place.
    if (!readWholeFile(fileSystem, path, kLargestDatabaseFile, bytes) &&
        (fileSystem.getSize(path) != 0 || !readWholeFile(fileSystem, path + ".old", kLargestDatabaseFile, bytes))) {
        return false;
    }
    return readReplacementDatabase({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, database);
}

} // namespace

// What a load gathers before mapMutex is taken. The vectors run parallel, one element per pack in
// the order given, and loadReplacementDirectories moves them into the map together, so lookups see
// either the former packs or the new ones.
struct TextureCache::PackLoad {
    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    std::vector<ReplacementResolvedMap> resolvedMaps;
    std::vector<ReplacementPreloadSet> preloads;
    std::vector<uint32_t> hashVersions;
    std::set<uint32_t> versionsInUse;
    LowMipMap lowMips;
    uint64_t lowMipMemory = 0;
    // The GPU copies the low mips out of these, so they have to live until the loader's submission
    // was waited on.
    std::vector<std::unique_ptr<strata::RenderBuffer>> lowMipBuffers;
    ReplacementDatabase editable;
    bool singleFolder = false;
};

bool TextureCache::loadReplacementDirectory(const xlateui::renderer::ReplacementDirectory& pack) {
    return loadReplacementDirectories({pack});
}

// The packs are opened and read before the texture-map mutex is taken, so
// lookups go on meanwhile with the packs loaded before.
bool TextureCache::loadReplacementDirectories(const std::vector<xlateui::renderer::ReplacementDirectory>& packs) {
    PackLoad load;
    const bool opened = openPacks(packs, load);
    if (opened) {
        readPackContents(load);
    }
    // The former packs go even when the new ones could not be opened, so a failed load leaves none
    // loaded.
    clearReplacements();
    if (!opened) {
        return false;
    }
    // Held until the return: installing the packs, preloading and queueing the updates are one
    // step for other threads.
    std::lock_guard lock(mapMutex);
    ReplacementMap& replacements = map.replacementMap;
    replacements.packs = packs;
    // The set gives each version once, so lookupReplacement computes at most one hash per version,
    // however many packs share it.
    replacements.hashVersionsInUse.assign(load.versionsInUse.begin(), load.versionsInUse.end());
    replacePackFileSystems(std::move(load.fileSystems));
    replacements.resolvedMaps = std::move(load.resolvedMaps);
    replacements.packHashVersions = load.hashVersions;
    // Preloaded paths count as requested from the start, so handleUpdates does not queue them a
    // second time.
    replacements.requestedPaths.assign(load.preloads.begin(), load.preloads.end());
    // One empty container per pack. The upload thread checks pack indices against this size, which
    // is how it recognises updates of packs that are gone.
    replacements.waitingUpdates.assign(packs.size(), {});
    replacements.lowMipTextures = std::move(load.lowMips);
    // Low mips stay for as long as their packs, so like preloaded images they count as used and
    // not merely as cached.
    replacements.usedMemory += load.lowMipMemory;
    replacements.cachedMemory += load.lowMipMemory;
    replacements.singleFolder = load.singleFolder;
    if (load.singleFolder) {
        replacements.editableDatabase = std::move(load.editable);
    }
    preloadPacks(load);
    // Textures cached before this load are looked up again, since otherwise only new uploads would
    // get replacements from these packs.
    reloadReplacementsLocked(true, 0);
    return true;
}

// A symbolic link is not followed; a path that does not exist (an unknown
// mod's empty one too) is refused like one.
bool TextureCache::openPacks(const std::vector<xlateui::renderer::ReplacementDirectory>& packs, PackLoad& load) {
    for (const xlateui::renderer::ReplacementDirectory& pack : packs) {
        const std::filesystem::file_status status = std::filesystem::symlink_status(pack.path);
        std::unique_ptr<FileSystem> fileSystem;
        const char* failure = nullptr;
        if (std::filesystem::is_regular_file(status)) {
            fileSystem = FileSystemZip::create(pack.path, pack.name);
            failure = "Failed to load file system as a pack for replacements.\n";
        } else if (std::filesystem::is_directory(status)) {
            fileSystem = std::make_unique<FileSystemDirectory>(pack.path);
            failure = "Failed to load file system as a directory for replacements.\n";
            // Set only for a directory that is the sole pack; an archive, or a folder among
            // several packs, cannot be edited.
            load.singleFolder = packs.size() == 1;
        } else {
            failure = "Failed to identify what type of filesystem the path is.\n";
        }
        if (fileSystem == nullptr) {
            std::fputs(failure, stderr);
            // All or nothing: with one pack refused, the ones already opened are dropped too, so
            // indices always match the list the caller gave.
            load.fileSystems.clear();
            return false;
        }
        load.fileSystems.push_back(std::move(fileSystem));
    }
    return true;
}

// From the last pack to the first, so a low-mip path of a later pack wins.
void TextureCache::readPackContents(PackLoad& load) {
    const size_t count = load.fileSystems.size();
    load.resolvedMaps.resize(count);
    load.preloads.resize(count);
    // A pack whose database is missing or refused keeps version 0 and an empty resolved map, so
    // lookups find nothing in it, yet it keeps its index.
    load.hashVersions.assign(count, 0);
    load.lowMipBuffers.resize(count);
    // The loader's command list is shared, so the mutex is held from the first recording until the
    // GPU is done with it.
    std::lock_guard lock(loaderMutex);
    RenderWorker& loader = *loaderWorker;
    loader.commandList->begin();
    std::vector<uint8_t> bytes;
    // The test comes before the decrement, so the unsigned index stops correctly at 0: three packs
    // are visited as 2, 1, 0.
    for (size_t i = count; i-- > 0;) {
        FileSystem& fileSystem = *load.fileSystems[i];
        // Each pack starts from the defaults, so no setting carries over from the pack read before
        // it.
        ReplacementDatabase database = ReplacementDatabase::defaults();
        // A missing, unreadable or too new database does not fail the load: the pack gives no
        // replacements, but its low mips are still read below.
        if (readDatabase(fileSystem, database) && database.config.hashVersion <= kNewestPackHashVersion) {
            ReplacementResolver::resolvePaths(database, fileSystem, uint32_t(i), load.resolvedMaps[i],
                                              load.preloads[i]);
            load.hashVersions[i] = database.config.hashVersion;
            load.versionsInUse.insert(database.config.hashVersion);
            if (load.singleFolder) {
                load.editable = database;
            }
        }
        // The low-mip cache is optional. A missing one is passed over in silence; the message is
        // for one that was read but could not be used.
        if (readWholeFile(fileSystem, kLowMipCacheFile, kLargestLowMipFile, bytes) &&
            !loadLowMipCache(loader.device, loader.commandList.get(), bytes.data(), bytes.size(), load.lowMipBuffers[i],
                             load.lowMips, load.lowMipMemory)) {
            std::fputs("Failed to load low mip cache.\n", stderr);
        }
    }
    loader.commandList->end();
    // An empty map means that no copy was recorded, so there is nothing to submit.
    if (!load.lowMips.empty()) {
        loader.execute();
        loader.wait();
    }
}

// The pack load returns once every preloaded image is in: the stream workers
// load them while the texture-map mutex stays held.
void TextureCache::preloadPacks(const PackLoad& load) {
    bool queued = false;
    {
        // Taken while mapMutex is held; code that holds streamMutex must therefore not wait for
        // mapMutex.
        std::lock_guard lock(streamMutex);
        for (uint32_t pack = 0; pack < load.preloads.size(); pack++) {
            for (const std::string& path : map.replacementMap.requestedPaths[pack]) {
                // The flag marks a preload, which addStreamResults counts as used memory for the
                // life of the pack.
                streamRequests.push_back({pack, path, true});
                queued = true;
            }
        }
    }
    if (queued) {
        streamCondition.notify_all();
        waitForStreamIdle(false);
    }
}

void TextureCache::clearReplacements() {
    // The wait comes before the queues are emptied, because a worker still busy could otherwise
    // add a result of the former packs afterwards.
    waitForStreamIdle(true);
    {
        std::lock_guard lock(statisticsMutex);
        streamLoads = {};
    }
    {
        std::lock_guard lock(uploadMutex);
        streamResults.clear();
        pendingReplacementUpdates.clear();
    }
    // A disabled pack's archive is closed here, once no reader holds it.
    replacePackFileSystems({});
    std::lock_guard lock(mapMutex);
    // The slots let go of their replacements first, then the images themselves are moved to the
    // deferred list.
    map.clearReplacements();
    map.replacementMap.clear(map.deferredDeletion);
    // With a lock held, as during an upload batch, the images stay in the deferred list, because
    // recorded commands may still use them.
    if (map.lockCounter == 0) {
        map.deferredDeletion.clear();
    }
}

void TextureCache::reloadReplacements(bool clearPendingUpdates, uint64_t hashFilter) {
    std::lock_guard lock(mapMutex);
    reloadReplacementsLocked(clearPendingUpdates, hashFilter);
}

// The caller holds mapMutex, and uploadMutex is taken inside it. That order has to hold
// everywhere: taking mapMutex while holding uploadMutex could deadlock.
void TextureCache::reloadReplacementsLocked(bool clearPendingUpdates, uint64_t hashFilter) {
    {
        std::lock_guard lock(uploadMutex);
        if (clearPendingUpdates) {
            pendingReplacementUpdates.clear();
        }
        for (uint32_t slot = 0; slot < map.slotCount(); slot++) {
            if (const Texture* texture = map.textureAt(slot); texture != nullptr) {
                // Nothing is replaced here; the updates are queued, and the upload thread applies
                // them in its next batch. A filter of 0 lets all hashes through.
                lookupReplacement(map.hashes[slot], *texture, pendingReplacementUpdates, hashFilter);
            }
        }
    }
    uploadCondition.notify_all();
}

void TextureCache::lookupReplacement(uint64_t hash, const Texture& texture,
                                     std::vector<ReplacementResolvedPath>& updates, uint64_t hashFilter) {
    const ReplacementMap& replacements = map.replacementMap;
    // No pack brought a usable database, so there is nothing to find and no hash to compute.
    if (replacements.hashVersionsInUse.empty()) {
        return;
    }
    // The older versions are computed only when a pack uses them.
    std::array<uint64_t, kNewestPackHashVersion + 1> hashes{};
    for (uint32_t version : replacements.hashVersionsInUse) {
        // An older hash needs the full 4096 TMEM bytes of a decoded texture; without them the
        // cache's own hash stands in. With packs of versions 3 and 5 in use, hashes[3] is computed
        // from the bytes and hashes[5] is the cache's hash.
        const bool older = texture.decodeTMEM && version < kNewestPackHashVersion && texture.bytes.size() >= kTMEMBytes;
        hashes[version] = older ? TMEMHasher::hashVersioned(texture.bytes.data(), texture.tile, uint16_t(texture.width),
                                                            uint16_t(texture.height), texture.tlut, version)
                                : hash;
    }
    const size_t packCount = std::min(replacements.resolvedMaps.size(), replacements.packHashVersions.size());
    for (size_t i = packCount; i-- > 0;) {
        const uint64_t packHash = hashes[std::min(replacements.packHashVersions[i], kNewestPackHashVersion)];
        // The filter is compared with the hash in the pack's version, since that is the key its
        // records, and thus an edited entry, go by.
        if (hashFilter != 0 && hashFilter != packHash) {
            continue;
        }
        if (const auto found = replacements.resolvedMaps[i].find(packHash);
            found != replacements.resolvedMaps[i].end()) {
            // The slot is found by the cache's own hash, whatever the pack's version.
            updates.push_back(found->second);
            updates.back().hash = hash;
            // The last pack with a record wins and ends the search, so a texture adds at most one
            // update.
            return;
        }
    }
}

TextureCache::ReplacementStatistics TextureCache::getReplacementStats() {
    std::lock_guard lock(mapMutex);
    const ReplacementMap& replacements = map.replacementMap;
    return {replacements.usedMemory, replacements.cachedMemory, replacements.memoryBudget};
}

bool TextureCache::singleFolderLoaded() {
    std::lock_guard lock(mapMutex);
    return map.replacementMap.singleFolder;
}

// Later packs win here as in lookupReplacement, but the hash is looked up as given, without
// conversion to a pack's version. The folder is that of the first pack.
TextureCache::ReplacementPanelState TextureCache::replacementPanelState(uint64_t hash) {
    std::lock_guard lock(mapMutex);
    const ReplacementMap& replacements = map.replacementMap;
    ReplacementPanelState state;
    state.singleFolder = replacements.singleFolder;
    state.hashVersion = replacements.editableDatabase.config.hashVersion;
    if (!replacements.packs.empty()) {
        state.folder = replacements.packs.front().path;
    }
    for (auto pack = replacements.resolvedMaps.rbegin(); pack != replacements.resolvedMaps.rend(); ++pack) {
        if (const auto found = pack->find(hash); found != pack->end()) {
            state.found = true;
            state.record = found->second;
            break;
        }
    }
    return state;
}

// A copy, so the caller can read it without the mutex while edits go on; changes to it do not
// reach the cache.
ReplacementDatabase TextureCache::editableDatabase() {
    std::lock_guard lock(mapMutex);
    return map.replacementMap.editableDatabase;
}

ReplacementConfiguration TextureCache::editableConfiguration() {
    std::lock_guard lock(mapMutex);
    return map.replacementMap.editableDatabase.config;
}

std::vector<xlateui::renderer::ReplacementDirectory> TextureCache::loadedReplacementDirectories() {
    std::lock_guard lock(mapMutex);
    return map.replacementMap.packs;
}

namespace {

// Paths known when the call began are skipped; within the file the later
// record of a path wins, so no texture is made only to be replaced.
std::vector<const LowMipRecord*> keptLowMipRecords(const std::vector<LowMipRecord>& records, const LowMipMap& lowMips) {
    // The views and the returned pointers refer into the records, which must neither change nor go
    // away while they are in use.
    std::unordered_set<std::string_view> seen;
    std::vector<const LowMipRecord*> kept;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        // Read from the back, the records A1, B, A2 of paths A, B, A keep A2 and B and drop A1;
        // the reversal below then restores the file order, B, A2.
        if (!lowMips.contains(record->path) && seen.insert(record->path).second) {
            kept.push_back(&*record);
        }
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace

// The file goes into one upload buffer; every kept record becomes a texture
// and its mips are copied straight out of it.
bool TextureCache::loadLowMipCache(strata::RenderDevice* device, strata::RenderCommandList* list, const uint8_t* bytes,
                                   uint64_t size, std::unique_ptr<strata::RenderBuffer>& uploadBuffer,
                                   LowMipMap& lowMips, uint64_t& memory) {
    std::vector<LowMipRecord> records;
    // The file is parsed in full before any GPU resource is made, so a refused one leaves the
    // caller's map and memory count alone.
    if (readLowMipCache({bytes, size_t(size)}, records) != LowMipRefusal::None) {
        return false;
    }
    uploadBuffer.reset();
    uploadBuffer = device->createBuffer({size, strata::RenderHeapType::UPLOAD});
    void* mapped = uploadBuffer != nullptr ? uploadBuffer->map() : nullptr;
    if (mapped == nullptr) {
        uploadBuffer.reset();
        return false;
    }
    // The whole file is copied, headers included, so the mip offsets of the records serve
    // unchanged as offsets into the buffer.
    std::memcpy(mapped, bytes, size_t(size));
    uploadBuffer->unmap();
    const std::vector<const LowMipRecord*> kept = keptLowMipRecords(records, lowMips);
    std::vector<std::unique_ptr<Texture>> created;
    std::vector<strata::RenderTextureBarrier> barriers;
    uint64_t keptMemory = 0;
    for (const LowMipRecord* record : kept) {
        auto texture = std::make_unique<Texture>();
        strata::RenderTextureDesc desc;
        desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
        desc.width = record->width;
        desc.height = record->height;
        desc.mipLevels = uint32_t(record->mips.size());
        desc.format = record->format;
        texture->texture = device->createTexture(desc);
        // No command has been recorded at this point, so the textures made so far and the buffer
        // can simply be dropped: the list does not refer to them, and the map and memory count are
        // unchanged.
        if (texture->texture == nullptr) {
            uploadBuffer.reset();
            return false;
        }
        texture->format = uint32_t(record->format);
        texture->width = record->width;
        texture->height = record->height;
        texture->mipmaps = uint32_t(record->mips.size());
        texture->memory = record->memory;
        keptMemory += record->memory;
        // The textures stay in this layout after the copy; handleUpdates has them made readable
        // when the first update shows them.
        barriers.push_back({texture->texture.get(), strata::RenderTextureLayout::COPY_DEST});
        created.push_back(std::move(texture));
    }
    if (!barriers.empty()) {
        list->barriers(strata::RenderBarrierStages::COPY, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
    }
    for (size_t i = 0; i < kept.size(); i++) {
        const LowMipRecord& record = *kept[i];
        for (uint32_t j = 0; j < record.mips.size(); j++) {
            const LowMipCopy& mip = record.mips[j];
            strata::RenderTextureCopyLocation destination;
            destination.texture = created[i]->texture.get();
            destination.type = strata::RenderTextureCopyType::SUBRESOURCE;
            destination.subresource = {j, 0};
            strata::RenderTextureCopyLocation source;
            source.buffer = uploadBuffer.get();
            source.type = strata::RenderTextureCopyType::PLACED_FOOTPRINT;
            source.placedFootprint = {record.format, mip.width, mip.height, 1, mip.rowLength, mip.offset};
            list->copyTextureRegion(destination, source);
        }
    }
    // The records enter the map only after all textures were made. The false says that the barrier
    // to the readable layout is still to be recorded.
    for (size_t i = 0; i < kept.size(); i++) {
        lowMips[kept[i]->path] = {std::move(created[i]), false};
    }
    memory += keptMemory;
    return true;
}

} // namespace Glint
