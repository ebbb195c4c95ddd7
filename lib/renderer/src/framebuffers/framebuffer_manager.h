// Every N64 image the game used as a colour or depth image, keyed by its
// RDRAM start address: their sizes, the order they were written in, and the
// RDRAM changes the renderer did not make (found by hashing, uploaded as
// change operations or, when too much changed, forgotten). The display-list
// State and the shared resources each own one; the two share nothing. Used
// by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_change_pool.h"
#include "framebuffers/framebuffer_operations.h"
#include "framebuffers/render_target_sizing.h"
#include "workload/draw_records.h"

namespace Glint {

class FramebufferStorageCache;
class RenderTargetManager;
class ShaderLibrary;
class TextureCache;
struct RAMSnapshot;
struct RenderWorker;

// Map bucket of a framebuffer address: 64-bit FNV-1a over its four bytes,
// lowest first.
struct AddressBucket {
    size_t operator()(uint32_t address) const {
        uint64_t h = 0xCBF29CE484222325ull;
        for (int i = 0; i < 4; i++) {
            h = (h ^ ((address >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
        }
        return static_cast<size_t>(h);
    }
};

// TMEM words [start, end) that a load filled from framebuffer memory: where
// they came from (an empty tile when no tile copy can supply them) and the
// tile copy that holds them.
struct TrackedRange {
    uint32_t start = 0;
    uint32_t end = 0;
    FramebufferTile tile;
    uint64_t tileCopyId = 0;
    bool drawn = false; // the load read rows drawn in the current frame
};

// What a call tile's TMEM address holds of a framebuffer; all zero but
// drawnSeen when nothing.
struct TrackedTile {
    uint64_t tileCopyId = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t lineWidth = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    bool reinterpret = false;
    bool drawnSeen = false;
};

// Tile copies unused for more generations than this are freed.
inline constexpr uint64_t kTileCopyKeepGenerations = 8;

// The load's RDRAM range [start, end) as a rectangle of the framebuffer's
// pixels; lineWidth and lineCount are the load's texels per line and lines,
// 0 for loads without lines. False when it does not map onto whole pixels,
// and at once for a framebuffer whose rows or pixels are not whole bytes.
bool makeFramebufferTile(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineWidth,
                         uint32_t lineCount, FramebufferTile& out);

// XXH3-64 (seed 0) of the framebuffer's ramSize bytes of RDRAM; the part
// that would lie past the RDRAM window is left out of the hash.
uint64_t framebufferRAMHash(const Framebuffer& framebuffer, const uint8_t* rdram);

class FramebufferManager {
public:
    FramebufferManager() = default;
    FramebufferManager(const FramebufferManager&) = delete;
    FramebufferManager& operator=(const FramebufferManager&) = delete;

    // The framebuffer at address, created when missing. A width or pixel
    // size change restarts its height; otherwise the height only grows
    // until resetTracking.
    Framebuffer& get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    // Exact start addresses only.
    Framebuffer* find(uint32_t address);
    // The latest written framebuffer overlapping [start, end); of equal
    // timestamps the one met later wins.
    Framebuffer* findMostRecentContaining(uint32_t start, uint32_t end);
    // Every other framebuffer overlapping [start, end) is marked overwritten.
    void markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end);
    uint64_t nextWriteTimestamp() { return ++writeTimestamp; }
    // Heights and dither counts describe one frame.
    void resetTracking();
    // The RDRAM hash of every framebuffer drawn in this frame. With a worker
    // (its list open) the same bytes become the framebuffer's change-tracker
    // reference: a drawn image never had an upload to compare a CPU change
    // with, and would otherwise be replaced whole by its RDRAM.
    void storeRAMHashes(const uint8_t* rdram, RenderWorker* worker = nullptr);
    // The framebuffers whose RDRAM hash changed, in map order; with store
    // the new hashes are kept.
    void checkRAMHashes(const uint8_t* rdram, std::vector<Framebuffer*>& out, bool store);
    // Copies every framebuffer's RDRAM into the snapshot for the pair.
    void captureRAM(RAMSnapshot& snapshot, const uint8_t* rdram, uint32_t pairIndex) const;
    // Uploads each listed framebuffer's RDRAM into a change texture of the
    // pool and appends a change operation for it to operations (entries
    // already there stay); with allowDiscard, one whose uploaded changes
    // reach a quarter of its bytes goes to discards instead.
    static void uploadRAM(RenderWorker* worker, Framebuffer* const* list, size_t count, FramebufferChangePool& pool,
                          const uint8_t* rdram, bool allowDiscard, std::vector<FramebufferOperation>& operations,
                          std::vector<uint32_t>& discards, const ShaderLibrary* shaderLibrary);
    // Forgets the framebuffers starting at the addresses; others are skipped.
    void discard(const std::vector<uint32_t>& addresses);

    size_t size() const { return framebuffers.size(); }

    // Pre-pass over one operation list: creates or grows the tile-copy
    // textures and the render targets the copies read; targets that grew
    // are appended to resizedTargets.
    void processOperations(RenderWorker* worker, const std::vector<FramebufferOperation>& operations,
                           const ResolutionScale& resolutionScale, RenderTargetManager& renderTargetManager,
                           std::vector<RenderTarget*>& resizedTargets);
    // GPU pass over one operation list, on the worker's open list. Change
    // draws, clears and target copies are recorded in list order; the tile
    // copies after all of them, the reinterpretations after all copies.
    void processWorkloadOperations(RenderWorker* worker, FramebufferChangePool& changes, const RAMSnapshot& ramSnapshot,
                                   const ShaderLibrary* shaderLibrary, TextureCache* textureCache,
                                   const std::vector<FramebufferOperation>& operations,
                                   RenderTargetManager& renderTargetManager, uint32_t pairIndex, uint64_t workloadId);
    // resetOperations, then both passes over the list.
    void runOperations(RenderWorker* worker, FramebufferChangePool& changes, const RAMSnapshot& ramSnapshot,
                       const ShaderLibrary* shaderLibrary, TextureCache* textureCache,
                       const std::vector<FramebufferOperation>& operations, RenderTargetManager& renderTargetManager,
                       const ResolutionScale& resolutionScale, uint32_t pairIndex, uint64_t workloadId,
                       std::vector<RenderTarget*>& resizedTargets);
    // runOperations for a present entry: without a snapshot (null) grown
    // targets start from nothing; the storage cache, when given, forgets
    // every target that grew.
    void processOperationsAndUpload(RenderWorker* worker, FramebufferChangePool& changes,
                                    const RAMSnapshot* ramSnapshot, const ShaderLibrary* shaderLibrary,
                                    FramebufferStorageCache* storage,
                                    const std::vector<FramebufferOperation>& operations,
                                    RenderTargetManager& renderTargetManager, const ResolutionScale& resolutionScale,
                                    uint32_t pairIndex, uint64_t workloadId, TextureCache* textureCache);
    // Once per workload: its reinterpretations take descriptor sets from 0.
    void resetOperations() { operationCounter = 0; }
    void clearTileCopies() { tileCopies.clear(); }

    // Tracked TMEM ranges (framebuffer_tiles.cpp), in words with mask 511,
    // or 255 for a split 32-bit load, which is tracked in both halves. New
    // ranges go to the front; lookups walk from it, so the latest load wins.
    void addTrackedRange(uint32_t framebufferAddress, uint32_t tmemStart, uint32_t length, uint32_t mask, bool split,
                         bool drawn, const FramebufferTile* tile = nullptr, uint64_t tileCopyId = 0);
    // Forgets what a load over the words overwrites; ranges it cuts keep
    // their remaining words as framebuffer data without a tile.
    void removeTrackedRange(uint32_t tmemStart, uint32_t length, uint32_t mask);
    TrackedTile findTrackedTile(uint32_t tmemAddress, uint32_t lineWidth, uint8_t siz, uint8_t fmt) const;
    // A tile copy for a tile of that size in framebuffer pixels: one not
    // used in this generation whose texture (or, before it has one, last
    // request) has the same size rounded up to 32, else a new id.
    uint64_t findTileCopyId(uint32_t width, uint32_t height);
    // The framebuffer's tile copy of the tile in this generation and write,
    // appending the operation that makes it when it is new.
    uint64_t tileCopyIdFor(Framebuffer& framebuffer, const FramebufferTile& tile,
                           std::vector<FramebufferOperation>& operations);
    // The display side's end of a workload: a new generation; copies unused
    // for kTileCopyKeepGenerations go, with the ranges that named them.
    void resetTileCopies();
    uint64_t getTileCopyFrame() const { return tileCopyFrame; }
    // The drawing side's once per workload: copies the workloads since no
    // longer named go (ids come from the display side and never return).
    void ageTileCopies(uint64_t workloadId);
    // The tile copy with the id, made with its initial values when missing.
    TileCopy& tileCopy(uint64_t id);

    std::unordered_map<uint32_t, std::unique_ptr<Framebuffer>, AddressBucket> framebuffers;
    uint64_t writeTimestamp = 0;
    std::unordered_map<uint64_t, TileCopy> tileCopies;
    std::vector<TrackedRange> trackedRanges;
    // Reinterpretation key to tile-copy id, for one workload.
    std::unordered_map<uint64_t, uint64_t> reinterpretCache;
    uint64_t tileCopyFrame = 0;
    uint64_t lastTileCopyId = 0;
    std::vector<ReinterpretSet> reinterpretDescriptorSets;
    uint32_t operationCounter = 0;
    // Bound where a reinterpretation has no palette or its palette is not found.
    std::unique_ptr<strata::RenderTexture> dummyTLUTTexture;
    // Change textures of the refills of grown targets.
    FramebufferChangePool changePool;
    // The RDRAM bytes storeRAMHashes hashes and seeds from.
    std::vector<uint8_t> ramCopy;

private:
    void createTileCopy(RenderWorker* worker, const FramebufferOperation& operation, const ResolutionScale& scale,
                        RenderTargetManager& renderTargetManager, std::vector<RenderTarget*>& resizedTargets);
    void reinterpretTile(RenderWorker* worker, const FramebufferOperation& operation, bool usesHDR);
    void writeChanges(RenderWorker* worker, FramebufferChangePool& changes, const ShaderLibrary* shaderLibrary,
                      const FramebufferOperation& operation, RenderTargetManager& renderTargetManager);
    void recordTileCopy(RenderWorker* worker, const RAMSnapshot& ramSnapshot, const ShaderLibrary* shaderLibrary,
                        const FramebufferOperation& operation, RenderTargetManager& renderTargetManager,
                        uint32_t pairIndex, FramebufferOperationScratch& scratch);
    void recordReinterpretation(RenderWorker* worker, const ShaderLibrary* shaderLibrary, TextureCache* textureCache,
                                const FramebufferOperation& operation, uint64_t workloadId,
                                FramebufferOperationScratch& scratch);
    strata::RenderTexture* ensureDummyTLUT(RenderWorker* worker);
};

} // namespace Glint
