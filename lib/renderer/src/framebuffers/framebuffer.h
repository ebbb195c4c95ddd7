// The record the framebuffer managers keep for every N64 framebuffer seen in
// RDRAM, and its change tracker, which moves pixels between RDRAM and the GPU:
// RDRAM rows decoded into pooled change textures (optionally counting the
// pixels that changed since the previous upload), and render targets encoded
// back into N64 pixels and copied into RDRAM in its byte order.
//
// Every GPU operation records onto the worker's command list, which the
// caller has begun. A comparing upload ends, submits and waits for the list
// and begins it again; the write-back is read after the caller has done the
// same. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framebuffers/framebuffer_transfer.h"
#include "math/fixed_point_rect.h"
#include "shaders/descriptor_sets.h"
#include "strata/render_interface.h"

namespace Glint {

class FramebufferChangePool;
class RenderTarget;
class ShaderLibrary;
struct FramebufferChange;
struct RAMSnapshot;
struct RenderWorker;

// Typed-view format of an N64 size code: 8-bit lanes for 4- and 8-bit
// pixels, 16 and 32 bits for the others; NONE above 3.
strata::RenderFormat framebufferViewFormat(uint32_t siz);

class FramebufferChanges {
public:
    struct Entry {
        // The newest GPU copy of the framebuffer's RDRAM in console byte
        // order, and the CPU-writable buffer it is filled from.
        std::unique_ptr<strata::RenderBuffer> buffer;
        std::unique_ptr<strata::RenderBuffer> uploadBuffer;
        // Views over this entry's own buffer: as decode input (new, or the
        // previous one of the next comparing upload) and as write-back output.
        std::unique_ptr<strata::RenderBufferFormattedView> inputView;
        uint32_t inputSiz = 0;
        std::unique_ptr<strata::RenderBufferFormattedView> writeView;
        uint32_t writeSiz = 0;
        std::unique_ptr<FbChangesUploadDescriptorSet> set;
        uint32_t byteSize = 0;
        uint32_t uploadSize = 0;
    };

    struct Readback {
        std::unique_ptr<FbWriteBufferDescriptorSet> set;
        std::unique_ptr<strata::RenderBuffer> buffer;
        uint32_t byteSize = 0;
    };

    // A change texture an upload produced, waiting for drawChanges.
    struct PendingDraw {
        const FramebufferChange* change = nullptr;
        uint32_t firstRow = 0;
        uint32_t rows = 0;
    };

    FramebufferChanges() = default;
    FramebufferChanges(const FramebufferChanges&) = delete;
    FramebufferChanges& operator=(const FramebufferChanges&) = delete;

    // The newest used entry moves to the front as the next comparison's
    // reference; one entry stays used, no readback. Both resets go between
    // submissions of the worker's list: the uploads after them rewrite sets
    // of entries the list may have bound before.
    void reset();
    // Forgets every upload: the next one does not compare.
    void resetCounters();
    // Forgets every upload and keeps rows x width pixels of console-order
    // bytes as the reference of the next comparing upload, decoding and
    // drawing nothing: what the render target already shows. False (only
    // forgotten) without rows, width or a pixel size with a view format.
    bool seed(RenderWorker* worker, uint32_t width, uint32_t rows, uint32_t siz, const uint8_t* bytes);

    // Decodes rows x width pixels of console-order bytes into the change
    // texture. Returns rows x width when it did not compare (first upload
    // since a reset, noCompare, or a previous upload too small or of another
    // pixel size to compare with), else the number of pixels that differ
    // from the previous upload; 0 when the change texture is smaller than
    // width x rows (nothing recorded).
    uint32_t uploadRegion(RenderWorker* worker, const FramebufferChange& change, uint32_t width, uint32_t rows,
                          uint32_t siz, uint32_t fmt, const uint8_t* bytes, bool noCompare,
                          const ShaderLibrary* shaderLibrary);
    // Encodes rows [firstRow, endRow) of the target into N64 pixels, into
    // the next readback item and the latest entry. False (nothing recorded,
    // no readback taken) when the target has no texture or not those rows.
    bool readTarget(RenderWorker* worker, RenderTarget* target, uint32_t width, uint32_t firstRow, uint32_t endRow,
                    uint32_t siz, uint32_t fmt, uint32_t ditherPattern, uint32_t ditherSeed,
                    const ShaderLibrary* shaderLibrary);
    // Rows [firstRow, endRow) of the readback item at the cursor, in console
    // order, into destination (which holds (endRow - firstRow) rows); the
    // cursor advances. False when no readback is pending or the rows lie
    // outside what it holds (nothing copied).
    bool copyReadbackRows(uint32_t firstRow, uint32_t endRow, uint32_t width, uint32_t siz, uint8_t* destination);
    // Rows [firstRow, endRow) of console-order bytes (bytes holds just those
    // rows) into the latest upload, the next comparison's reference, keeping
    // its other rows. False without rows, width or a view format.
    bool trackRows(RenderWorker* worker, uint32_t width, uint32_t firstRow, uint32_t endRow, uint32_t siz,
                   const uint8_t* bytes);

    std::unique_ptr<strata::RenderBuffer> countBuffer;
    std::unique_ptr<strata::RenderBuffer> countReadback;
    std::unique_ptr<FbChangesClearDescriptorSet> countSet;
    std::vector<Entry> entries;
    std::vector<Readback> readbacks;
    std::vector<PendingDraw> pendingDraws;
    uint32_t entriesUsed = 0;
    uint32_t readbacksUsed = 0;
    uint32_t readbackCursor = 0;

private:
    void ensureCount(strata::RenderDevice& device);
    Entry& nextUploadEntry(strata::RenderDevice& device, uint32_t bytes, uint32_t siz);
    // New input, count and previous input (the new one again without a
    // comparison, so that the set is complete).
    void bindUploadSet(Entry& entry, Entry* previous, uint32_t siz);
    void recordCountClear(strata::RenderCommandList& list, const ShaderLibrary& shaderLibrary);
    // Runs the list to read the count back, and begins it again.
    uint32_t readCount(RenderWorker* worker, uint32_t allPixels);
    // The latest entry, or a new larger one holding its content, with a
    // write-back view for siz.
    Entry& writeBackEntry(strata::RenderDevice& device, strata::RenderCommandList& list, uint32_t bytes, uint32_t siz);
};

class Framebuffer {
public:
    static constexpr uint32_t kWriteNone = 0;
    static constexpr uint32_t kWriteColor = 1;
    static constexpr uint32_t kWriteDepth = 2;
    // Kinds of change data for copyRAMToNative and uploadRAMChanges.
    static constexpr uint32_t kChangeColor = 1;
    static constexpr uint32_t kChangeDepth = 2;

    Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    uint32_t imageRowBytes(uint32_t rowWidth) const { return Glint::imageRowBytes(rowWidth, siz); }
    bool overlaps(uint32_t start, uint32_t end) const { return start < addressEnd && addressStart < end; }
    void clearLastWrite();
    bool isLastWriteDifferent(uint32_t kind) const { return lastWriteKind != kWriteNone && lastWriteKind != kind; }
    void clearChangeFlags();
    void addDrawCounts(const uint32_t counts[4]);
    uint32_t dominantDitherPattern() const { return Glint::dominantDitherPattern(ditherCounts); }
    // The next upload does not compare; no readback and no draw is pending.
    void resetChangeCounters() { changes.resetCounters(); }

    // Rows [firstRow, firstRow + rows) of the framebuffer's RDRAM (rdram is
    // the host address of N64 address 0) into the change texture; returns
    // the changed pixels as uploadRegion does, 0 when the rows do not lie
    // inside the RDRAM window (nothing uploaded). A non-zero result queues
    // the change for drawChanges.
    uint32_t uploadRAMRows(RenderWorker* worker, const FramebufferChange& change, const uint8_t* rdram,
                           uint32_t firstRow, uint32_t rows, uint32_t fmt, bool noCompare,
                           const ShaderLibrary* shaderLibrary);
    // rows x imageRowBytes(width) RDRAM-order bytes (as a snapshot holds
    // them) uploaded without comparison into a change texture of the pool;
    // null when nothing was uploaded.
    const FramebufferChange* copyRAMToNative(RenderWorker* worker, FramebufferChangePool& pool, uint32_t kind,
                                             uint32_t fmt, const uint8_t* bytes, uint32_t firstRow, uint32_t rows,
                                             const ShaderLibrary* shaderLibrary);
    // The latest snapshot copy of row firstRow on, captured at or before the
    // pair, through copyRAMToNative. Rows beyond what the copy holds are left
    // out; null without a copy or with no whole row in it.
    const FramebufferChange* uploadRAMChanges(RenderWorker* worker, const RAMSnapshot& snapshot,
                                              FramebufferChangePool& pool, uint32_t kind, uint32_t fmt,
                                              uint32_t pairIndex, uint32_t firstRow, uint32_t rows,
                                              const ShaderLibrary* shaderLibrary);
    // The framebuffer's RDRAM as its render target now stands for it as the
    // change tracker's reference, so that the next upload finds only what
    // the CPU wrote afterwards. words holds length host-order bytes of RDRAM
    // from the word that holds addressStart; whole rows inside its whole
    // words only, at most height of them. False when there are none (the
    // tracker is only forgotten).
    bool seedChanges(RenderWorker* worker, const uint8_t* words, uint32_t length);
    // Draws the change textures queued since the last reset into the target.
    void drawChanges(RenderWorker* worker, RenderTarget* target, const ShaderLibrary* shaderLibrary);

    // Encodes rows [firstRow, endRow) of the target with the dominant dither;
    // false as readTarget.
    bool copyTargetToReadback(RenderWorker* worker, RenderTarget* target, uint32_t rowWidth, uint32_t firstRow,
                              uint32_t endRow, uint32_t fmt, uint32_t ditherSeed, const ShaderLibrary* shaderLibrary);
    // After the list ran: the next readback's rows into RDRAM in its byte
    // order; bytes of RDRAM words only partly covered are kept. False (RDRAM
    // untouched) when nothing is pending or the rows leave the RDRAM window.
    bool copyReadbackToRAM(uint8_t* rdram, uint32_t rowWidth, uint32_t firstRow, uint32_t endRow);
    // Rows [firstRow, endRow) of RDRAM are what the render target shows (a
    // write-back put them there): the next comparing upload counts only
    // what changes in them afterwards. False when they leave the window.
    bool trackRAMRows(RenderWorker* worker, const uint8_t* rdram, uint32_t firstRow, uint32_t rowWidth,
                      uint32_t endRow);

    uint32_t addressStart = 0;
    uint32_t addressEnd = 0;
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxHeight = 0;
    // Rows already filled from RDRAM into the render target.
    uint32_t loadedHeight = 0;
    FramebufferChanges changes;
    std::vector<uint8_t> scratch;
    FixedPointRect drawnRect;
    uint8_t lastWriteFormat = 0;
    uint32_t lastWriteKind = kWriteNone;
    uint64_t lastWriteTimestamp = 0;
    uint32_t ditherCounts[4] = {};
    // Tile hash to tile-copy id, filled by the manager; valid for the
    // tile-copy generation and write timestamp it was filled under.
    std::unordered_map<uint64_t, uint64_t> tileCopies;
    uint64_t tileCopiesFrame = 0;
    uint64_t tileCopiesTimestamp = 0;
    // Bytes of RDRAM changes uploaded since the renderer last drew it.
    int32_t changedBytes = 0;
    uint32_t ramSize = 0;
    uint64_t ramHash = 0;
    bool widthChanged = false;
    bool sizChanged = false;
    bool rdramChanged = false;
    bool overwritten = false;
    bool usedAsDepth = false;
    bool displayed = false;

private:
    // Rows [firstRow, firstRow + rows) of rowWidth pixels lie inside the RDRAM window.
    bool rowsInsideRDRAM(uint32_t firstRow, uint32_t rows, uint32_t rowWidth) const;
};

} // namespace Glint
