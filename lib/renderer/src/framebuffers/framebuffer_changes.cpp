/*
 * Moves framebuffer pixels between CPU memory and the GPU and keeps the latest bytes in a GPU
 * buffer, the reference for later comparisons. The last used entry is that reference: seed starts
 * it, trackRows and readTarget update it in place, and uploadRegion takes the next entry and
 * compares it with the one before. Work is recorded on the worker's open command list; only a
 * comparing upload submits it and waits, to learn how many pixels changed. readTarget queues one
 * readback per success, and copyReadbackRows takes them in the same order once the GPU has
 * finished.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_change_pool.h"
#include "framebuffers/render_target.h"
#include "shaders/shader_library.h"
#include "shaders/shader_records.h"
#include "workers/render_worker.h"

namespace Glint {

using strata::RenderBarrierStages;
using strata::RenderBufferAccess;
using strata::RenderBufferBarrier;
using strata::RenderFormat;
using strata::RenderTextureBarrier;
using strata::RenderTextureLayout;

namespace {

// Formatted, storage and unordered-access use.
constexpr strata::RenderBufferFlags kEntryBufferFlags = strata::RenderBufferFlags::FORMATTED |
                                                        strata::RenderBufferFlags::STORAGE |
                                                        strata::RenderBufferFlags::UNORDERED_ACCESS;

// The shaders address one view element per pixel, so a 4-bit image needs a
// byte per pixel of buffer even though its rows hold half as much.
uint32_t entryBytes(uint32_t width, uint32_t rows, uint32_t siz) {
    // Sizes 0 and 1 both use one-byte elements. A 4-bit image of 320 x 240 thus gets 76800 bytes,
    // although its rows fill only half of that.
    const uint32_t element = siz <= 1 ? 1 : siz == 2 ? 2 : 4;
    return std::max(rows * imageRowBytes(width, siz), rows * width * element);
}

// A view's format is fixed when it is made, so a change of pixel size needs a new view over the
// same buffer. The buffer itself is not compared: whoever replaces it has to drop the view first,
// as releaseEntryBuffers does.
void ensureView(std::unique_ptr<strata::RenderBufferFormattedView>& view, uint32_t& viewSiz,
                strata::RenderBuffer& buffer, uint32_t siz) {
    if (view == nullptr || viewSiz != siz) {
        view.reset();
        view = buffer.createBufferFormattedView(framebufferViewFormat(siz));
        viewSiz = siz;
    }
}

// Drops the buffers of an entry and everything made over them.
void releaseEntryBuffers(FramebufferChanges::Entry& entry) {
    // The set and the views refer to the buffers, so they go first. The upload buffer goes too,
    // which makes readyForUpload create one that fits the new size.
    entry.set.reset();
    entry.inputView.reset();
    entry.writeView.reset();
    entry.uploadBuffer.reset();
    entry.buffer.reset();
    entry.byteSize = 0;
    entry.uploadSize = 0;
}

// The entry's upload buffer, input view and set, for an upload of siz pixels.
void readyForUpload(strata::RenderDevice& device, FramebufferChanges::Entry& entry, uint32_t siz) {
    // An entry made by a write-back has no upload buffer until rows are first uploaded into it.
    if (entry.uploadBuffer == nullptr || entry.uploadSize < entry.byteSize) {
        entry.uploadBuffer = device.createBuffer({entry.byteSize, strata::RenderHeapType::UPLOAD});
        entry.uploadSize = entry.byteSize;
    }
    ensureView(entry.inputView, entry.inputSiz, *entry.buffer, siz);
    if (entry.set == nullptr) {
        entry.set = std::make_unique<FbChangesUploadDescriptorSet>(&device);
    }
}

// The new buffer has no defined contents, so the caller must fill it before anything compares with
// it or reads it back.
void createEntryBuffer(strata::RenderDevice& device, FramebufferChanges::Entry& entry, uint32_t bytes) {
    releaseEntryBuffers(entry);
    entry.buffer = device.createBuffer({bytes, strata::RenderHeapType::DEFAULT, kEntryBufferFlags});
    entry.byteSize = bytes;
}

// The column offset stays 0, so a pass always covers rows from their first pixel. Uploads pass
// zeros for the dither values, which matter only when a target is encoded.
FbCommonCB commonConstants(uint32_t firstRow, uint32_t width, uint32_t rows, uint32_t fmt, uint32_t siz,
                           uint32_t ditherPattern, uint32_t ditherSeed, bool usesHDR) {
    FbCommonCB constants = {};
    constants.offset[1] = firstRow;
    constants.resolution[0] = width;
    constants.resolution[1] = rows;
    constants.fmt = fmt;
    constants.siz = siz;
    constants.ditherPattern = ditherPattern;
    constants.ditherRandomSeed = ditherSeed;
    constants.usesHDR = usesHDR ? 1 : 0;
    return constants;
}

} // namespace

// The integer formats hand the shaders raw bits, which they decode by fmt and siz. The callers in
// this class reject sizes above 3 before they ask for a view.
strata::RenderFormat framebufferViewFormat(uint32_t siz) {
    switch (siz) {
        case 0:
        case 1:
            return RenderFormat::R8_UINT;
        case 2:
            return RenderFormat::R16_UINT;
        case 3:
            return RenderFormat::R32_UINT;
        default:
            return RenderFormat::NONE;
    }
}

// Keeps the most recent entry as the reference by moving it to slot 0. With three entries used,
// entry 2 trades places with entry 0 and the count drops to 1; with none used it stays 0. The
// other entries keep their buffers for reuse.
void FramebufferChanges::reset() {
    if (entriesUsed > 1) {
        std::swap(entries[entriesUsed - 1], entries[0]);
    }
    entriesUsed = std::min(entriesUsed, 1u);
    readbacksUsed = 0;
    readbackCursor = 0;
    pendingDraws.clear();
}

// Unlike reset this leaves no reference, so the next upload counts every pixel as changed. The
// buffers stay allocated.
void FramebufferChanges::resetCounters() {
    entriesUsed = 0;
    readbacksUsed = 0;
    readbackCursor = 0;
    pendingDraws.clear();
}

// Makes the given bytes the only reference. The counters are reset before the arguments are
// checked, so a rejected seed also ends the old reference instead of leaving stale bytes to
// compare with.
bool FramebufferChanges::seed(RenderWorker* worker, uint32_t width, uint32_t rows, uint32_t siz, const uint8_t* bytes) {
    resetCounters();
    if (width == 0 || rows == 0 || siz > 3) {
        return false;
    }
    strata::RenderCommandList& list = *worker->commandList;
    const uint32_t byteCount = rows * imageRowBytes(width, siz);
    Entry& entry = nextUploadEntry(*worker->device, entryBytes(width, rows, siz), siz);
    // Only the bytes the rows really hold are copied. For a 4-bit image that is less than the
    // buffer's capacity, which is sized for the view.
    std::memcpy(entry.uploadBuffer->map(), bytes, byteCount);
    entry.uploadBuffer->unmap();
    const RenderBufferBarrier copies[] = {{entry.uploadBuffer.get(), RenderBufferAccess::READ},
                                          {entry.buffer.get(), RenderBufferAccess::WRITE}};
    list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
    list.copyBufferRegion({entry.buffer.get(), 0}, {entry.uploadBuffer.get(), 0}, byteCount);
    return true;
}

// Patches rows of the current reference with bytes the CPU already has, so that a later upload
// does not report them as changed. The source pointer addresses the first byte of firstRow, not of
// the image.
bool FramebufferChanges::trackRows(RenderWorker* worker, uint32_t width, uint32_t firstRow, uint32_t endRow,
                                   uint32_t siz, const uint8_t* bytes) {
    if (width == 0 || endRow <= firstRow || siz > 3) {
        return false;
    }
    strata::RenderDevice& device = *worker->device;
    strata::RenderCommandList& list = *worker->commandList;
    // The capacity is counted from row 0 up to endRow because an entry mirrors the image from its
    // start, whichever rows are written.
    Entry& entry = writeBackEntry(device, list, entryBytes(width, endRow, siz), siz);
    readyForUpload(device, entry, siz);
    const uint32_t rowBytes = imageRowBytes(width, siz);
    const uint64_t offset = uint64_t(firstRow) * rowBytes;
    const uint64_t length = uint64_t(endRow - firstRow) * rowBytes;
    uint8_t* mapped = static_cast<uint8_t*>(entry.uploadBuffer->map());
    // Staged at the same offset as in the GPU buffer, so separate row ranges do not overwrite each
    // other before the recorded copies run. With rows of 640 bytes, rows 10 to 20 take bytes 6400
    // to 12800.
    std::memcpy(mapped + offset, bytes, length);
    entry.uploadBuffer->unmap();
    const RenderBufferBarrier copies[] = {{entry.uploadBuffer.get(), RenderBufferAccess::READ},
                                          {entry.buffer.get(), RenderBufferAccess::WRITE}};
    list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
    list.copyBufferRegion({entry.buffer.get(), offset}, {entry.uploadBuffer.get(), offset}, length);
    return true;
}

// Made on first use and never replaced, so the clear set can keep its binding. The counter is a
// single 32-bit value, copied into the readback buffer for the CPU.
void FramebufferChanges::ensureCount(strata::RenderDevice& device) {
    if (countBuffer != nullptr) {
        return;
    }
    countBuffer =
        device.createBuffer({4, strata::RenderHeapType::DEFAULT,
                             strata::RenderBufferFlags::STORAGE | strata::RenderBufferFlags::UNORDERED_ACCESS});
    countReadback = device.createBuffer({4, strata::RenderHeapType::READBACK});
    countSet = std::make_unique<FbChangesClearDescriptorSet>(&device);
    countSet->descriptorSet->setBuffer(countSet->gOutputCount, countBuffer.get());
}

// Advances to the next slot and leaves the one before untouched for comparison. Growing the list
// may move its elements, so references to entries must be taken after this call.
FramebufferChanges::Entry& FramebufferChanges::nextUploadEntry(strata::RenderDevice& device, uint32_t bytes,
                                                               uint32_t siz) {
    if (entries.size() <= entriesUsed) {
        entries.resize(entriesUsed + 1);
    }
    Entry& entry = entries[entriesUsed++];
    // A slot reused from an earlier round keeps its buffer when that is large enough; its old
    // contents are overwritten by the caller's copy.
    if (entry.byteSize < bytes || entry.buffer == nullptr) {
        createEntryBuffer(device, entry, bytes);
    }
    readyForUpload(device, entry, siz);
    return entry;
}

// Decodes an image into the change's textures and returns how many pixels changed, 0 when the
// arguments are rejected. A comparing call ends, submits and reopens the command list, so callers
// must bind their pipeline and sets again afterwards.
uint32_t FramebufferChanges::uploadRegion(RenderWorker* worker, const FramebufferChange& change, uint32_t width,
                                          uint32_t rows, uint32_t siz, uint32_t fmt, const uint8_t* bytes,
                                          bool noCompare, const ShaderLibrary* shaderLibrary) {
    // The decode writes width x rows texels; a smaller change texture or a
    // size code without a view format would be written out of bounds.
    if (width == 0 || rows == 0 || siz > 3 || change.valueTexture == nullptr || change.width < width ||
        change.height < rows) {
        return 0;
    }
    strata::RenderDevice& device = *worker->device;
    strata::RenderCommandList& list = *worker->commandList;
    ensureCount(device);
    const uint32_t byteCount = rows * imageRowBytes(width, siz);
    const uint32_t capacity = entryBytes(width, rows, siz);

    // Comparing reads the previous upload as far as this one reaches, in
    // pixels of the same size.
    const uint32_t previousIndex = entriesUsed - 1;
    // With no entry used, previousIndex has wrapped around; the count is tested before it is used
    // as an index. A missing input view means the entry came from a write-back and gets its view
    // in bindUploadSet.
    const bool compare = !noCompare && entriesUsed > 0 && entries[previousIndex].buffer != nullptr &&
                         entries[previousIndex].byteSize >= capacity &&
                         (entries[previousIndex].inputView == nullptr || entries[previousIndex].inputSiz == siz);
    Entry& entry = nextUploadEntry(device, capacity, siz);
    // Looked up by index only now, since nextUploadEntry may have moved the entries.
    Entry* previous = compare ? &entries[previousIndex] : nullptr;
    bindUploadSet(entry, previous, siz);

    std::memcpy(entry.uploadBuffer->map(), bytes, byteCount);
    entry.uploadBuffer->unmap();

    // The compare pass adds to the counter, so a value left by an earlier upload has to be cleared
    // first.
    if (compare) {
        recordCountClear(list, *shaderLibrary);
    }

    const RenderBufferBarrier copies[] = {{entry.uploadBuffer.get(), RenderBufferAccess::READ},
                                          {entry.buffer.get(), RenderBufferAccess::WRITE}};
    list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
    list.copyBufferRegion({entry.buffer.get(), 0}, {entry.uploadBuffer.get(), 0}, byteCount);

    // The counter is listed even without a comparison because the upload set binds it in both
    // cases.
    std::vector<RenderBufferBarrier> inputs = {
        {entry.buffer.get(), RenderBufferAccess::READ},
        {countBuffer.get(), RenderBufferAccess::READ | RenderBufferAccess::WRITE}};
    if (previous != nullptr) {
        inputs.push_back({previous->buffer.get(), RenderBufferAccess::READ});
    }
    RenderTextureBarrier textures[] = {{change.valueTexture.get(), RenderTextureLayout::GENERAL},
                                       {change.booleanTexture.get(), RenderTextureLayout::GENERAL}};
    list.barriers(RenderBarrierStages::COMPUTE, inputs.data(), uint32_t(inputs.size()), textures, 2);

    // Both pipelines take the same two sets and constants; they differ in whether the previous
    // upload decides which pixels count as written.
    const PipelineEntry& pipeline = compare ? shaderLibrary->fbChangesUploadCompare : shaderLibrary->fbChangesUploadAll;
    list.setPipeline(pipeline.pipeline.get());
    list.setComputePipelineLayout(pipeline.pipelineLayout.get());
    list.setComputeDescriptorSet(entry.set->descriptorSet.get(), 0);
    list.setComputeDescriptorSet(change.computeSet->descriptorSet.get(), 1);
    const FbCommonCB constants = commonConstants(0, width, rows, fmt, siz, 0, 0, shaderLibrary->usesHDR);
    list.setComputePushConstants(0, &constants);
    // The group count is rounded up so that a partial group at the edge still runs: a width of 321
    // gives 41 groups, 320 gives 40.
    list.dispatch((width + 7) / 8, (rows + 7) / 8, 1);
    // The change draw samples both textures, so they leave the general layout as soon as the
    // decode is recorded.
    textures[0].layout = RenderTextureLayout::SHADER_READ;
    textures[1].layout = RenderTextureLayout::SHADER_READ;
    list.barriers(RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, nullptr, 0, textures, 2);

    // Without a comparison the result is known up front and nothing is submitted; the decode stays
    // on the open list.
    return compare ? readCount(worker, rows * width) : rows * width;
}

// Rebound on each upload, because the entry's buffer or views may have been replaced since the set
// was last used and the previous entry differs from call to call.
void FramebufferChanges::bindUploadSet(Entry& entry, Entry* previous, uint32_t siz) {
    strata::RenderDescriptorSet& set = *entry.set->descriptorSet;
    set.setBuffer(entry.set->gNewInput, entry.buffer.get(), 0, nullptr, entry.inputView.get());
    set.setBuffer(entry.set->gOutputCount, countBuffer.get());
    if (previous != nullptr) {
        // A copy made by a write-back has no input view yet.
        ensureView(previous->inputView, previous->inputSiz, *previous->buffer, siz);
        set.setBuffer(entry.set->gCurInput, previous->buffer.get(), 0, nullptr, previous->inputView.get());
    } else {
        // Never read without comparing; bound so that the set is complete.
        set.setBuffer(entry.set->gCurInput, entry.buffer.get(), 0, nullptr, entry.inputView.get());
    }
}

// The first barrier orders the clear after earlier uses of the counter, the second makes the zero
// visible to the compare pass.
void FramebufferChanges::recordCountClear(strata::RenderCommandList& list, const ShaderLibrary& shaderLibrary) {
    RenderBufferBarrier count = {countBuffer.get(), RenderBufferAccess::WRITE};
    list.barriers(RenderBarrierStages::COMPUTE, &count, 1, nullptr, 0);
    list.setPipeline(shaderLibrary.fbChangesClear.pipeline.get());
    list.setComputePipelineLayout(shaderLibrary.fbChangesClear.pipelineLayout.get());
    list.setComputeDescriptorSet(countSet->descriptorSet.get(), 0);
    list.dispatch(1, 1, 1);
    count.accessBits = RenderBufferAccess::READ | RenderBufferAccess::WRITE;
    list.barriers(RenderBarrierStages::COMPUTE, &count, 1, nullptr, 0);
}

// Stalls until the GPU has run everything recorded so far, the compare pass included. The list
// must be open on entry and is open again on return.
uint32_t FramebufferChanges::readCount(RenderWorker* worker, uint32_t allPixels) {
    strata::RenderCommandList& list = *worker->commandList;
    const RenderBufferBarrier copies[] = {{countBuffer.get(), RenderBufferAccess::READ},
                                          {countReadback.get(), RenderBufferAccess::WRITE}};
    list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
    list.copyBufferRegion({countReadback.get(), 0}, {countBuffer.get(), 0}, 4);
    const RenderBufferBarrier host = {countReadback.get(), RenderBufferAccess::READ};
    list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
    list.end();
    worker->execute();
    const bool finished = worker->wait();
    // Reopened before the result is checked, so the caller can go on recording after a failed wait
    // as well.
    list.begin();
    if (!finished) {
        // The count never arrived: every pixel may have changed.
        return allPixels;
    }
    uint32_t changed = 0;
    const strata::RenderRange range = {0, 4};
    std::memcpy(&changed, countReadback->map(0, &range), 4);
    // An empty written range tells the driver that the CPU changed nothing in the mapping.
    const strata::RenderRange nothingWritten = {0, 0};
    countReadback->unmap(0, &nothingWritten);
    return changed;
}

// Returns the current reference for writing in place, where nextUploadEntry would start a new one.
// If it is too small, the next slot takes over and inherits its bytes.
FramebufferChanges::Entry& FramebufferChanges::writeBackEntry(strata::RenderDevice& device,
                                                              strata::RenderCommandList& list, uint32_t bytes,
                                                              uint32_t siz) {
    if (entries.empty()) {
        entries.resize(1);
    }
    entriesUsed = std::max(entriesUsed, 1u);
    uint32_t index = entriesUsed - 1;
    bool grown = false;
    // The old buffer is the source of the copy below, so it cannot be recreated in place. If entry
    // 0 holds 153600 bytes and 204800 are needed, entry 1 becomes the current one. A slot without
    // a buffer has nothing to preserve and is filled where it is.
    if (entries[index].byteSize < bytes && entries[index].buffer != nullptr) {
        index = entriesUsed++;
        if (entries.size() <= index) {
            entries.resize(index + 1);
        }
        grown = true;
    }
    Entry& entry = entries[index];
    if (entry.byteSize < bytes || entry.buffer == nullptr) {
        createEntryBuffer(device, entry, bytes);
    }
    ensureView(entry.writeView, entry.writeSiz, *entry.buffer, siz);
    if (grown) {
        // The new entry stays a complete GPU copy of the framebuffer's RDRAM.
        const Entry& old = entries[index - 1];
        const RenderBufferBarrier copies[] = {{old.buffer.get(), RenderBufferAccess::READ},
                                              {entry.buffer.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
        // The old size is below the requested one and the new buffer is at least that large, so
        // the copy fits.
        list.copyBufferRegion({entry.buffer.get(), 0}, {old.buffer.get(), 0}, old.byteSize);
    }
    return entry;
}

// Encodes rows of a render target into the reference entry and records a copy of them for the CPU.
// The bytes can be read only after the caller has submitted the list and waited. A false return
// queues no readback, so no copyReadbackRows call may be made for it.
bool FramebufferChanges::readTarget(RenderWorker* worker, RenderTarget* target, uint32_t width, uint32_t firstRow,
                                    uint32_t endRow, uint32_t siz, uint32_t fmt, uint32_t ditherPattern,
                                    uint32_t ditherSeed, const ShaderLibrary* shaderLibrary) {
    if (target == nullptr || width == 0 || endRow <= firstRow || siz > 3) {
        return false;
    }
    strata::RenderDevice& device = *worker->device;
    strata::RenderCommandList& list = *worker->commandList;
    // Has to come before the texture is fetched, as the encode reads the resolved image.
    target->resolveTarget(worker, shaderLibrary);
    strata::RenderTexture* input = target->getResolvedTexture();
    // The encode reads the target texel for texel: rows it does not have
    // would put undefined values into RDRAM.
    if (input == nullptr || width > target->width || endRow > target->height) {
        return false;
    }
    // Bound once per target and not refreshed here, so code that replaces the resolved texture
    // must also drop this set.
    if (target->changesSet == nullptr) {
        target->changesSet = std::make_unique<FbWriteTextureDescriptorSet>(&device);
        target->changesSet->descriptorSet->setTexture(target->changesSet->gInput, input,
                                                      RenderTextureLayout::SHADER_READ);
    }

    const uint32_t rowBytes = imageRowBytes(width, siz);
    const uint32_t bytes = entryBytes(width, endRow, siz);
    Entry& entry = writeBackEntry(device, list, bytes, siz);

    // Each call gets its own readback buffer, because several targets can be recorded before the
    // CPU reads the first one.
    if (readbacks.size() <= readbacksUsed) {
        readbacks.resize(readbacksUsed + 1);
    }
    Readback& readback = readbacks[readbacksUsed++];
    if (readback.buffer == nullptr || readback.byteSize < bytes) {
        readback.buffer = device.createBuffer({bytes, strata::RenderHeapType::READBACK});
        readback.byteSize = bytes;
    }
    if (readback.set == nullptr) {
        readback.set = std::make_unique<FbWriteBufferDescriptorSet>(&device);
    }
    // The entry, its buffer or its view may differ from the last use of this readback, so the
    // output is bound again.
    readback.set->descriptorSet->setBuffer(readback.set->gOutput, entry.buffer.get(), 0, nullptr,
                                           entry.writeView.get());

    const RenderBufferBarrier output = {entry.buffer.get(), RenderBufferAccess::READ | RenderBufferAccess::WRITE};
    const RenderTextureBarrier source = {input, RenderTextureLayout::SHADER_READ};
    list.barriers(RenderBarrierStages::COMPUTE, &output, 1, &source, 1);
    // Format 5 is depth, and a target with two or more samples needs the pipeline that reads a
    // multisampled texture.
    const PipelineEntry& pipeline = fmt != 5                                 ? shaderLibrary->fbWriteColor
                                    : target->multisampling.sampleCount >= 2 ? shaderLibrary->fbWriteDepthMS
                                                                             : shaderLibrary->fbWriteDepth;
    list.setPipeline(pipeline.pipeline.get());
    list.setComputePipelineLayout(pipeline.pipelineLayout.get());
    list.setComputeDescriptorSet(readback.set->descriptorSet.get(), 0);
    list.setComputeDescriptorSet(target->changesSet->descriptorSet.get(), 1);
    // Only the requested rows are dispatched; firstRow reaches the shader through the constants.
    const uint32_t rows = endRow - firstRow;
    const FbCommonCB constants =
        commonConstants(firstRow, width, rows, fmt, siz, ditherPattern, ditherSeed, shaderLibrary->usesHDR);
    list.setComputePushConstants(0, &constants);
    list.dispatch((width + 7) / 8, (rows + 7) / 8, 1);

    const RenderBufferBarrier copies[] = {{entry.buffer.get(), RenderBufferAccess::READ},
                                          {readback.buffer.get(), RenderBufferAccess::WRITE}};
    list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
    const uint64_t offset = uint64_t(firstRow) * rowBytes;
    // Rows keep their image offset in the readback buffer too, which lets copyReadbackRows find
    // them by row number alone.
    list.copyBufferRegion({readback.buffer.get(), offset}, {entry.buffer.get(), offset}, uint64_t(rows) * rowBytes);
    const RenderBufferBarrier host = {readback.buffer.get(), RenderBufferAccess::READ};
    list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
    return true;
}

// Takes the next queued readback, so calls must follow the order of the successful readTarget
// calls and pass the same rows, width and size. The destination receives firstRow at its first
// byte.
bool FramebufferChanges::copyReadbackRows(uint32_t firstRow, uint32_t endRow, uint32_t width, uint32_t siz,
                                          uint8_t* destination) {
    if (readbackCursor >= readbacksUsed) {
        return false;
    }
    // The cursor moves even if the checks below fail, which keeps later calls matched to their own
    // readbacks.
    const Readback& readback = readbacks[readbackCursor++];
    // Held in 64 bits so that the products with the row numbers cannot overflow.
    const uint64_t rowBytes = imageRowBytes(width, siz);
    const uint64_t begin = firstRow * rowBytes;
    const uint64_t end = endRow * rowBytes;
    if (endRow < firstRow || end > readback.byteSize || readback.buffer == nullptr) {
        return false;
    }
    const strata::RenderRange range = {begin, end};
    const auto* mapped = static_cast<const uint8_t*>(readback.buffer->map(0, &range));
    if (mapped == nullptr) {
        return false;
    }
    std::memcpy(destination, mapped + begin, end - begin);
    const strata::RenderRange nothingWritten = {0, 0};
    readback.buffer->unmap(0, &nothingWritten);
    return true;
}

} // namespace Glint
