/*
 * Records the draw work of one workload as framebuffer pairs, which hold projections, which hold
 * draw calls, next to flat streams destined for the GPU. begin clears the previous workload; then
 * a pair, a projection and its calls are added in that order, each going to the newest parent.
 * Pairs, projections, calls and lights live in vectors that keep their old slots, so the separate
 * counts, not the vector sizes, say what is live. Before drawing, queueUploads measures the
 * streams and passes on the new entries, and ensureOutputBuffers makes room for the results.
 * RAMSnapshot keeps copies of memory regions by pair and address.
 */
#include "workload/workload.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace Glint {

namespace {

constexpr uint32_t kOtherModeLowZCompare = 1u << 4;
constexpr uint32_t kOtherModeLowZUpdate = 1u << 5;
constexpr uint32_t kOtherModeLowForceBlend = 1u << 14;

// Bits 20 and 21 of the high word: 0 is one-cycle, 1 two-cycle, 2 copy and 3 fill.
uint32_t cycleType(uint32_t otherModeHigh) {
    return (otherModeHigh >> 20) & 3;
}

// A fresh call slot: zero, with both rectangles null.
const DrawCall& emptyCallSlot() {
    static const DrawCall slot = [] {
        DrawCall call;
        // Zeroing also wipes the defaults declared in DrawCall, such as 0xFFFF for minTransform,
        // so the null rectangles must be set after it.
        std::memset(static_cast<void*>(&call), 0, sizeof(call));
        call.rect = FixedPointRect::makeNull();
        call.scissor = FixedPointRect::makeNull();
        return call;
    }();
    return slot;
}

} // namespace

// ---- Draw data --------------------------------------------------------------

void DrawData::clear() {
    // Emptying comes first so that the defaults pushed at the end land at index 0.
    positions.clear();
    velocities.clear();
    texcoords.clear();
    texcoordVelocities.clear();
    normalColors.clear();
    viewProjIndices.clear();
    worldIndices.clear();
    fogIndices.clear();
    lightIndices.clear();
    lightCounts.clear();
    lookAtIndices.clear();
    faceIndices.clear();
    modifyRecords.clear();
    transformedPositions.clear();
    screenPositions.clear();
    rdpParams.clear();
    renderParams.clear();
    callMaterials.clear();
    renderIndices.clear();
    viewTransforms.clear();
    projTransforms.clear();
    viewProjTransforms.clear();
    interpViewTransforms.clear();
    interpProjTransforms.clear();
    interpViewProjTransforms.clear();
    prevInterpViewTransforms.clear();
    prevInterpProjTransforms.clear();
    prevInterpViewProjTransforms.clear();
    worldTransforms.clear();
    prevInterpWorldTransforms.clear();
    interpWorldTransformsInvT.clear();
    interpWorldTransforms.clear();
    rdpTiles.clear();
    interpRdpTiles.clear();
    gpuTiles.clear();
    callTiles.clear();
    rspViewports.clear();
    viewportClipRatios.clear();
    viewportOrigins.clear();
    rspFogs.clear();
    rspLights.clear();
    rspLookAts.clear();
    interpRspLookAts.clear();
    loadOperations.clear();
    rawPositions.clear();
    rawTexcoords.clear();
    rawColors.clear();
    transformGroups.clear();
    worldTransformGroups.clear();
    viewProjTransformGroups.clear();
    worldTransformSegmentedAddresses.clear();
    worldTransformPhysicalAddresses.clear();
    worldTransformVertexIndices.clear();

    // Index 0 of every indexed table is a valid default, so per-vertex
    // indices need no absent test on the GPU.
    viewportClipRatios.push_back({1, 1, -1, -1});
    rspViewports.push_back({{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}});
    viewTransforms.push_back(identityMatrix());
    projTransforms.push_back(identityMatrix());
    viewProjTransforms.push_back(identityMatrix());
    worldTransforms.push_back(identityMatrix());
    transformGroups.push_back(TransformGroup{});
    // Group index 0 names the default TransformGroup pushed just above, so the default transform
    // already has a valid group. The first real transform gets index 1.
    worldTransformGroups.push_back(0);
    viewProjTransformGroups.push_back(0);
    worldTransformSegmentedAddresses.push_back(0);
    worldTransformPhysicalAddresses.push_back(0);
    worldTransformVertexIndices.push_back(0);
    viewportOrigins.push_back(0);
}

void DrawData::updateStreamCounts() {
    // Sets only the current length; the uploaded count stays, and the gap between the two is what
    // still has to be sent.
    const auto set = [this](CountedStream stream, std::size_t length) { count(stream).current = length; };
    set(CountedStream::Positions, positions.size());
    set(CountedStream::Velocities, velocities.size());
    set(CountedStream::Texcoords, texcoords.size());
    set(CountedStream::TexcoordVelocities, texcoordVelocities.size());
    set(CountedStream::NormalColors, normalColors.size());
    set(CountedStream::ViewProjIndices, viewProjIndices.size());
    set(CountedStream::WorldIndices, worldIndices.size());
    set(CountedStream::FogIndices, fogIndices.size());
    set(CountedStream::LightIndices, lightIndices.size());
    set(CountedStream::LightCounts, lightCounts.size());
    set(CountedStream::LookAtIndices, lookAtIndices.size());
    set(CountedStream::FaceIndices, faceIndices.size());
    set(CountedStream::ModifyRecords, modifyRecords.size());
    set(CountedStream::RdpParams, rdpParams.size());
    set(CountedStream::RenderParams, renderParams.size());
    set(CountedStream::CallMaterials, callMaterials.size());
    set(CountedStream::RenderIndices, renderIndices.size());
    set(CountedStream::ViewProjTransforms, viewProjTransforms.size());
    set(CountedStream::WorldTransforms, worldTransforms.size());
    set(CountedStream::RdpTiles, rdpTiles.size());
    set(CountedStream::GpuTiles, gpuTiles.size());
    set(CountedStream::CallTiles, callTiles.size());
    set(CountedStream::RspViewports, rspViewports.size());
    set(CountedStream::RspFogs, rspFogs.size());
    set(CountedStream::RspLights, rspLights.size());
    set(CountedStream::RspLookAts, rspLookAts.size());
    set(CountedStream::LoadOperations, loadOperations.size());
    set(CountedStream::RawPositions, rawPositions.size());
    set(CountedStream::RawTexcoords, rawTexcoords.size());
    set(CountedStream::RawColors, rawColors.size());
}

// Uses the lengths from the last updateStreamCounts. If 420 entries were counted and 30 more were
// appended since, uploaded becomes 420 and the 30 stay pending.
void DrawData::markUploaded() {
    for (StreamCount& c : counts) {
        c.uploaded = c.current;
    }
}

// ---- Projections and framebuffer pairs ----------------------------------------

void Projection::WorkingBlock::clear() {
    callOrder.clear();
    instanceIndices.clear();
    counters[0] = counters[1] = counters[2] = 0;
}

// drawCalls and lights keep their old entries, so readers must stop at drawCallCount and
// lightCount.
void Projection::reset() {
    type = Unknown;
    transformIndex = 0;
    drawCallCount = 0;
    lightCount = 0;
    lightList.reset();
    rect.reset();
    working.clear();
}

// Overwrites a leftover slot when there is one and grows the vector otherwise. The call must not
// refer into drawCalls, since growing may move them.
void Projection::addDrawCall(const DrawCall& call) {
    drawCallCount++;
    if (drawCalls.size() < drawCallCount) {
        if (drawCalls.capacity() < drawCallCount) {
            // Reserving twice the count keeps reallocation rare: the fifth call on a capacity of 4
            // makes room for 10.
            drawCalls.reserve(2 * static_cast<std::size_t>(drawCallCount));
        }
        drawCalls.resize(drawCallCount, emptyCallSlot());
    }
    drawCalls[drawCallCount - 1] = call;
    // The projection's rectangle is the union of its calls' scissors; a null scissor adds no area.
    if (!call.scissor.isNull()) {
        rect.merge(call.scissor);
    }
}

// Reuses slots and grows in the same way as addDrawCall.
void Projection::addLight(const LightRecord& light) {
    lightCount++;
    if (lights.size() < lightCount) {
        if (lights.capacity() < lightCount) {
            lights.reserve(2 * static_cast<std::size_t>(lightCount));
        }
        lights.resize(lightCount, LightRecord{});
    }
    lights[lightCount - 1] = light;
}

// Leaves the image addresses and formats for addFramebufferPair to set, and keeps old projections,
// which addProjection resets as it reuses them.
void FramebufferPair::reset() {
    flags = 0;
    endReason = 0;
    displayListAddress = 0;
    displayListCounter = 0;
    projectionCount = 0;
    drawCallCount = 0;
    depthRead = false;
    depthWrite = false;
    syncRequired = false;
    // Starts true because addDrawCall can only turn it off, so a pair without calls also reads as
    // fill-only.
    fillRectOnly = true;
    ditherCounts = {};
    scissorRect.reset();
    drawColorRect.reset();
    drawDepthRect.reset();
    discards.clear();
    startOperations.clear();
    endOperations.clear();
}

// Projections without calls do not count as content, so addFramebufferPair may reuse such a pair.
bool FramebufferPair::isEmpty() const {
    return drawCallCount == 0 && startOperations.empty() && endOperations.empty();
}

// Adds to the newest projection and folds the call's modes into the pair's summary. A dropped call
// leaves every count and flag unchanged.
void FramebufferPair::addDrawCall(const DrawCall& call) {
    if (projectionCount == 0) {
        // Callers add a projection first; a call without one would have no
        // transform to draw with.
        std::fprintf(stderr, "[brx][workload] draw call %u without a projection is dropped\n", call.callIndex);
        return;
    }
    Projection& last = projections[projectionCount - 1];
    last.addDrawCall(call);
    depthRead = depthRead || (call.omL & kOtherModeLowZCompare) != 0;
    depthWrite = depthWrite || (call.omL & kOtherModeLowZUpdate) != 0;
    // Holds only while each call is in a rectangle projection and uses fill mode (3).
    fillRectOnly = fillRectOnly && last.type == Projection::Rectangle && cycleType(call.omH) == 3;
    drawCallCount++;
    // Bits 6 and 7 select the colour dither, giving an index from 0 to 3; a high word of 0x80
    // counts under 2.
    ditherCounts[(call.omH >> 6) & 3]++;
}

// Compares only with the newest projection. Calls can be appended only there, so returning to an
// earlier transform needs a new projection, which also keeps the drawing order.
bool FramebufferPair::findProjection(uint32_t transformIndex, uint32_t type) const {
    if (projectionCount == 0) {
        return false;
    }
    const Projection& last = projections[projectionCount - 1];
    return last.transformIndex == transformIndex && last.type == type;
}

// Returns the new projection's index. Growth may move the projections, so references to them must
// not be held across this call.
uint32_t FramebufferPair::addProjection(uint32_t transformIndex, uint32_t type) {
    projectionCount++;
    if (projections.size() < projectionCount) {
        if (projections.capacity() < projectionCount) {
            projections.reserve(2 * static_cast<std::size_t>(projectionCount));
        }
        projections.resize(projectionCount);
    }
    Projection& added = projections[projectionCount - 1];
    // A reused slot still carries the counts and lights of its earlier use until this reset.
    added.reset();
    added.type = type;
    added.transformIndex = transformIndex;
    return projectionCount - 1;
}

// Only a pair with exactly one call can be refused, and only when that call is a rectangle whose
// blender setting matches a pattern below. Pairs with no calls or several pass at once.
bool FramebufferPair::isPresentable() const {
    if (drawCallCount != 1) {
        return true;
    }
    for (uint32_t p = 0; p < projectionCount; p++) {
        const Projection& projection = projections[p];
        if (projection.drawCallCount == 0 || projection.type != Projection::Rectangle) {
            continue;
        }
        const uint32_t low = projection.drawCalls[0].omL;
        const uint32_t high = projection.drawCalls[0].omH;
        const uint32_t type = cycleType(high);
        const int cycles = type == 0 ? 1 : (type == 1 ? 2 : 0);
        // Number of cycles that blend. Without force blend the last cycle is not counted:
        // two-cycle mode gives 1 and one-cycle 0, while with it they give 2 and 1. Copy and fill
        // give 0 either way.
        const int blending = (low & kOtherModeLowForceBlend) != 0 ? cycles : (cycles > 0 ? cycles - 1 : 0);
        if (blending == 0) {
            continue;
        }
        // A blender that keeps memory as it is: constant 0 against the
        // memory alpha, in the first cycle or (two-cycle) the second.
        if ((low & 0x0CCC0000) == 0x0C840000) {
            return false;
        }
        // The same fields as above, two bits lower, for the second cycle. They matter only when
        // both cycles blend, which takes two-cycle mode with force blend.
        if ((low & 0x03330000) == 0x03210000 && blending != 1) {
            return false;
        }
    }
    return true;
}

// ---- RAM snapshot -------------------------------------------------------------

void RAMSnapshot::init() {
    // Replaces the containers as well as emptying them, whereas reset keeps the byte storage for
    // the next workload.
    usedBytes = 0;
    bytes = {};
    regions = {};
}

void RAMSnapshot::reset() {
    usedBytes = 0;
    regions.clear();
}

// Appends a copy of the source bytes. A refused region changes nothing; a zero length is accepted
// even with a null source and records an empty region.
bool RAMSnapshot::addRegion(uint32_t pairIndex, uint32_t address, const uint8_t* source, uint32_t length) {
    // Summed in 64 bits so the check sees an overflow: 0xFFFFFFF0 used plus 0x20 gives
    // 0x100000010, which is refused instead of wrapping to 0x10.
    const uint64_t end = static_cast<uint64_t>(usedBytes) + length;
    if (end > std::numeric_limits<uint32_t>::max() || (length > 0 && source == nullptr)) {
        std::fprintf(stderr, "[brx][workload] RAM snapshot region of %u bytes at 0x%08X is refused\n", length, address);
        return false;
    }
    const uint32_t offset = usedBytes;
    usedBytes = static_cast<uint32_t>(end);
    if (bytes.size() < usedBytes) {
        // Grows to one and a half times the need, so 4096 used bytes give 6144. The size therefore
        // exceeds usedBytes, which alone marks the end of the data.
        bytes.resize(static_cast<std::size_t>(usedBytes) * 3 / 2, 0);
    }
    if (length > 0) {
        std::memcpy(bytes.data() + offset, source, length);
    }
    // Stores an offset and not a pointer, because later growth may move the bytes.
    regions.push_back({pairIndex, address, offset, length});
    return true;
}

// The last recorded match wins, and the address must equal a region's start. With regions for
// pairs 0 and 2 at one address, pair 1 finds the first and pair 3 the second; no match gives an
// empty result.
std::optional<RAMSnapshot::Region> RAMSnapshot::findRegion(uint32_t pairIndex, uint32_t address) const {
    std::optional<Region> found;
    for (const Region& region : regions) {
        if (region.address == address && region.pairIndex <= pairIndex) {
            found = region;
        }
    }
    return found;
}

// ---- Workload -----------------------------------------------------------------

Workload::Workload() {
    ramSnapshot.init();
    reset();
}

void Workload::begin(uint64_t workloadId) {
    reset();
    // Set after reset, which clears the id to 0.
    id = workloadId;
}

void Workload::reset() {
    id = 0;
    fbPairCount = 0;
    fbPairsEnded = 0;
    drawCallCount = 0;
    gameFrameRate = 0;
    fullSyncId = 0;
    testZIndexCount = 0;
    ditherNoiseStrength = 1.0f;
    warnings.clear();
    callGroups.clear();
    presetLights.clear();
    ramSnapshot.reset();
    transformIdMap.clear();
    matrixAddressMap.clear();
    unorderedWorldTransforms.clear();
    if (fbPairs.capacity() == 0) {
        fbPairs.reserve(2);
    }
    // Slot 0 exists even while fbPairCount is 0, so the reset below has a pair to work on. Later
    // slots are reset when addFramebufferPair takes them.
    if (fbPairs.empty()) {
        fbPairs.resize(1);
    }
    fbPairs[0].reset();
    drawData.clear();
    // The streams are empty again, so old uploaded counts would make the next upload skip their
    // first entries.
    drawData.counts = {};
    drawBuffers.resetVertexOutputOffsets();
    drawBuffers.resetWorldOutputOffsets();
}

// Returns true when a pair was appended and false when the empty last one was taken over, so two
// calls with nothing recorded between them leave one pair. Growth may move the pairs.
bool Workload::addFramebufferPair(uint32_t colorAddress, uint8_t colorFormat, uint8_t colorSiz, uint16_t colorWidth,
                                  uint32_t depthAddress) {
    bool appended = false;
    if (fbPairCount > 0 && fbPairs[fbPairCount - 1].isEmpty()) {
        appended = false;
    } else {
        fbPairCount++;
        if (fbPairs.capacity() < fbPairCount) {
            fbPairs.reserve(2 * static_cast<std::size_t>(fbPairCount));
        }
        if (fbPairs.size() < fbPairCount) {
            fbPairs.resize(fbPairCount);
        }
        appended = true;
    }
    FramebufferPair& pair = fbPairs[fbPairCount - 1];
    pair.reset();
    pair.colorAddress = colorAddress;
    pair.colorFormat = colorFormat;
    pair.colorSiz = colorSiz;
    pair.colorWidth = colorWidth;
    pair.depthAddress = depthAddress;
    return appended;
}

void Workload::queueUploads(RenderWorker* worker, BufferUploader* uploader) {
    // Must come first: the upload ranges are read from these counts and would otherwise miss
    // entries added since the last update.
    drawData.updateStreamCounts();
    drawBuffers.queueUploads(drawData, worker, uploader);
}

void Workload::ensureOutputBuffers(RenderWorker* worker) {
    // The number of world indices serves as the vertex count, so that stream must hold one entry
    // per vertex.
    drawBuffers.ensureOutputBuffers(worker, drawData.worldIndices.size(), testZIndexCount);
}

} // namespace Glint
