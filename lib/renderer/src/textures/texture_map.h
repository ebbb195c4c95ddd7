// The texture cache's tables: every cached texture in a slot found by its
// texture hash, the use list that eviction walks from its least recently used
// end, and the books of the loaded replacement images. Callers hold the
// texture cache's texture-map mutex for every member here.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "glint/replacement_directory.h"
#include "strata/render_interface.h"
#include "textures/replacement_database.h"
#include "textures/texture_cache_tables.h"
#include "utilities/key_hash_bucket.h"
#include "workload/draw_records.h"

namespace Glint {

inline constexpr uint32_t kTMEMTextureFormat = 51;   // R8_UINT, the raw TMEM bytes
inline constexpr uint32_t kRGBA32TextureFormat = 20; // R8G8B8A8_UNORM, decoded

// One texture record, owned by one holder at a time: a slot of the map, the
// loaded replacements, a stream result or the deferred-deletion list.
struct Texture {
    uint64_t creationFrame = 0;
    std::unique_ptr<strata::RenderTexture> texture; // what shaders sample; none for a TMEM-only texture
    std::unique_ptr<strata::RenderTexture> tmem;    // one-dimensional, the TMEM bytes of the load
    std::string textureName;                        // the names the GPU objects were given
    std::string tmemName;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    TileDescriptor tile{};
    uint32_t mipmaps = 0;
    uint64_t memory = 0; // bytes of upload data (replacements)
    std::vector<uint8_t> bytes;
    bool decodeTMEM = false;

    // Creates the texture, fills `uploadBuffer` (replacing what it held;
    // from `pool` under `poolMutex` when a pool is given) and records on the
    // recording `list` the barrier and the copies the caller executes. False
    // for a refused file or a buffer that could not be mapped; the record is
    // then to be dropped.
    bool setRGBA32(strata::RenderDevice* device, strata::RenderCommandList* list, const uint8_t* pixels, uint32_t width,
                   uint32_t height, uint32_t rowPitch, std::unique_ptr<strata::RenderBuffer>& uploadBuffer,
                   strata::RenderPool* pool, std::mutex* poolMutex);
    bool setDDS(strata::RenderDevice* device, strata::RenderCommandList* list, const uint8_t* bytes, size_t size,
                std::unique_ptr<strata::RenderBuffer>& uploadBuffer, strata::RenderPool* pool, std::mutex* poolMutex);
};
static_assert(sizeof(TileDescriptor) == 22);

using TextureList = std::vector<std::unique_ptr<Texture>>;

// A pack's low-mip image of one relative path; the upload thread makes it
// readable the first time a slot shows it.
struct LowMipTexture {
    std::unique_ptr<Texture> texture;
    bool barrierRecorded = false;
};
using LowMipMap = std::unordered_map<std::string, LowMipTexture>;

// Updates that wait for a streamed file, by its relative path.
using WaitingUpdates = std::unordered_multimap<std::string, ReplacementResolvedPath>;

// The loaded texture packs' state: which hashes they replace, the images
// loaded from them with the slots' references, and the memory figures.
class ReplacementMap {
public:
    struct LoadedTexture {
        uint32_t packIndex = 0;
        std::string relativePath;
        std::unique_ptr<Texture> texture;
        uint32_t references = 0;
        std::list<Texture*>::iterator unreferencedPosition;
    };

    // XXH3-64 of the pack index (four bytes, little-endian) and the path.
    static uint64_t loadedKey(uint32_t packIndex, const std::string& relativePath);
    // An unpinned texture can be unloaded by the budget while no slot
    // references it; a pinned one counts as used for as long as it is loaded.
    void addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t packIndex, const std::string& relativePath,
                          bool unpinned);
    // Null when nothing of that pack and path is loaded.
    Texture* findLoaded(uint32_t packIndex, const std::string& relativePath) const;
    void addReference(Texture* texture);
    void releaseReference(Texture* texture);
    // Unloads unreferenced textures, longest unused first, into `deferred`
    // until cached memory fits the budget.
    void enforceMemoryBudget(TextureList& deferred);
    bool hasReplacement(uint64_t hash) const;
    // Loaded and low-mip textures go to `deferred`; the packs, the versions
    // in use, the waiting updates and the memory figures are emptied. The
    // budget, the editable database, the resolved maps and the pack hash
    // versions stay (no version in use reaches them).
    void clear(TextureList& deferred);

    std::unordered_map<uint64_t, LoadedTexture, KeyHashBucket> loadedTextures;
    std::unordered_map<const Texture*, LoadedTexture*> textureIndex;
    std::list<Texture*> unreferenced;                            // most recently added or released first
    std::vector<ReplacementResolvedMap> resolvedMaps;            // per pack
    std::vector<std::unordered_set<std::string>> requestedPaths; // per pack
    std::vector<WaitingUpdates> waitingUpdates;                  // per pack
    std::vector<xlateui::renderer::ReplacementDirectory> packs;
    std::vector<uint32_t> packHashVersions;  // per pack; 0 without a database
    std::vector<uint32_t> hashVersionsInUse; // ascending
    LowMipMap lowMipTextures;
    ReplacementDatabase editableDatabase; // a copy of pack 0's in single-folder mode
    bool singleFolder = false;
    // Raised by every clear: what a batch found before it is not applied.
    uint64_t generation = 0;
    uint64_t usedMemory = 0;
    uint64_t cachedMemory = 0;
    uint64_t memoryBudget = 0;
};

// What a lookup tells the framebuffer renderer about a slot.
struct TextureLookup {
    uint32_t slot = 0;
    float scale[2] = {1.0f, 1.0f};
    float size[3] = {0.0f, 0.0f, 0.0f};
    bool hasReplacement = false;
    bool hasMipmaps = false;
    bool shiftHalf = false;
};

class TextureMap {
public:
    // Into the last freed slot, or a new one; a hash already held moves to
    // the new slot.
    void add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> texture);
    // The slot of `hash` shows `replacement` (owned by the replacement map);
    // nothing happens for an absent hash.
    void replace(uint64_t hash, Texture* replacement, bool shiftHalf, bool takeReference);
    // Moves the slot to the front of the use list. An absent hash gives
    // slot 0 and false.
    bool use(uint64_t hash, uint64_t frame, TextureLookup& lookup);
    // Removes every texture unused for longer than its limit (its age of use
    // clamped to 8..128 frames) into the deferred-deletion list, naming its
    // hash in `hashes`; true when any was removed.
    bool getEvictionCandidates(uint64_t frame, std::vector<uint64_t>& hashes);
    // Textures removed from the map are destroyed when the lock counter
    // returns to 0, so a recording's pointers stay valid inside its bracket.
    void incrementLock() { lockCounter++; }
    void decrementLock();
    void setReplacementsEnabled(bool enabled);
    // Every slot shows its own texture again, its version raised.
    void clearReplacements();

    uint32_t slotCount() const { return uint32_t(textures.size()); }
    Texture* textureAt(uint32_t slot) const { return slot < textures.size() ? textures[slot].get() : nullptr; }

    struct UseEntry {
        uint32_t slot = 0;
        uint64_t lastUse = 0;
    };
    using UseList = std::list<UseEntry>;

    std::unordered_map<uint64_t, uint32_t, KeyHashBucket> hashIndex;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::array<float, 3>> sizes;
    std::vector<Texture*> replacements;
    std::vector<std::array<float, 3>> replacementSizes;
    std::vector<bool> shiftHalf;
    std::vector<bool> holdsReference;
    std::vector<std::array<float, 2>> scales;
    std::vector<uint64_t> hashes;
    std::vector<uint64_t> creationFrames;
    std::vector<UseList::iterator> usePositions;
    // Versions, the textures' GPU objects, free slots and the generation in
    // the form the framebuffer renderer copies.
    TextureCacheTables tables;
    UseList useList; // most recently used first
    TextureList deferredDeletion;
    int32_t lockCounter = 0;
    ReplacementMap replacementMap;
    // Flipped by the debug key while lookups read it.
    std::atomic<bool> replacementsEnabled{true};

private:
    uint32_t takeSlot();
    void removeSlot(uint32_t slot, std::vector<uint64_t>& hashes);
};

} // namespace Glint
