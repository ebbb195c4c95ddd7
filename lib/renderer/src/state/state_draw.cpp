// Draw calls: the changed attributes copied into the call under
// construction, its texture tiles rebuilt, calls closed into the current
// framebuffer pair, pairs ended into the framebuffer manager, call groups.
#include <algorithm>
#include <cstring>

#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "utilities/emulator_configuration.h"
#include "workload/workload.h"

namespace Glint {

namespace {

// Turns the models' current settings into recorded draw calls. When an attribute has changed,
// flush closes the call under construction into the current framebuffer pair, and applyDrawStatus
// then copies the changed attributes for the next call, rebuilding its tiles if needed. That order
// matters: applying first would give triangles already gathered the new settings.
// endFramebufferPair closes the pair, attaches the pending operations and updates the framebuffers
// it wrote. The helpers at the top decode combiner words and tile fields for these steps.
struct CycleInputs {
    uint32_t colorA, colorB, colorC, colorD, alphaA, alphaB, alphaC, alphaD;
};

uint32_t bits(uint32_t word, uint32_t shift, uint32_t width) {
    return (word >> shift) & ((1u << width) - 1);
}

// Cuts the raw codes of one cycle out of the two combine words. The values are in the field order
// of CycleInputs, so reordering that struct would silently mix up the slots.
CycleInputs cycleInputs(uint32_t ccL, uint32_t ccH, bool secondCycle) {
    if (!secondCycle) {
        return {bits(ccL, 20, 4), bits(ccH, 28, 4), bits(ccL, 15, 5), bits(ccH, 15, 3),
                bits(ccL, 12, 3), bits(ccH, 12, 3), bits(ccL, 9, 3),  bits(ccH, 9, 3)};
    }
    return {bits(ccL, 5, 4),  bits(ccH, 24, 4), bits(ccL, 0, 5),  bits(ccH, 6, 3),
            bits(ccH, 21, 3), bits(ccH, 3, 3),  bits(ccH, 18, 3), bits(ccH, 0, 3)};
}

// Any input is code, or colour C is alphaCode (the texel's alpha).
bool names(const CycleInputs& c, uint32_t code, uint32_t alphaCode) {
    // The alpha code is compared with colour C alone, since the other slots give the same number
    // another meaning.
    const uint32_t all[] = {c.colorA, c.colorB, c.colorC, c.colorD, c.alphaA, c.alphaB, c.alphaC, c.alphaD};
    return std::find(std::begin(all), std::end(all), code) != std::end(all) || c.colorC == alphaCode;
}

constexpr uint32_t kCycleOne = 0;
constexpr uint32_t kCycleTwo = 1;
constexpr uint32_t kCycleCopy = 2;
constexpr uint32_t kCycleFill = 3;
constexpr uint32_t kTextureLOD = 1u << 16;
constexpr uint32_t kTextureLUTMask = 0xC000;
constexpr uint32_t kMaxCallTiles = 8;
constexpr uint32_t kGeometryPointLighting = 0x00400000;

// Shift factors of the tile's shift field: right shifts, then left shifts.
float shiftFactor(uint8_t shift) {
    // Entries 0 to 10 divide by a power of two and 11 to 15 multiply by 2 to the power of 16 - n:
    // 3 gives 0.125, 12 gives 16.
    static const float factors[16] = {1.0f,      0.5f,       0.25f,       0.125f,       0.0625f,       0.03125f,
                                      0.015625f, 0.0078125f, 0.00390625f, 0.001953125f, 0.0009765625f, 32.0f,
                                      16.0f,     8.0f,       4.0f,        2.0f};
    return factors[shift & 15];
}

// Texels one axis can sample: its mask, and its clamp span when it clamps.
uint16_t sampleSize(uint8_t mask, uint8_t cm, uint16_t ul, uint16_t lr) {
    const uint32_t maskSize = mask == 0 ? 0xFFFF : 1u << std::min<uint8_t>(mask, 15);
    uint32_t clampSize = 0xFFFF;
    if (mask == 0 || (cm & 2) != 0) {
        // The bounds are in quarter texels and inclusive: 0 to 124 gives (124 + 4) / 4 = 32
        // texels. Reversed bounds give 1, so the size is never zero.
        clampSize = static_cast<uint32_t>(std::max(1, (int32_t(lr) - int32_t(ul) + 4) / 4));
    }
    return static_cast<uint16_t>(std::min<uint32_t>({clampSize, maskSize, 0xFFFF}));
}

// 0 wrap, 1 mirror, 2 clamp.
uint32_t addressingMode(uint8_t cm, uint8_t mask) {
    // A zero mask forces clamping, and clamp wins over mirror, so cm 3 gives 2.
    const uint32_t effective = cm | (mask == 0 ? 2u : 0u);
    return (effective & 2) != 0 ? 2 : (effective & 1);
}

// Tells whether clamping ends exactly where the mask would repeat. With mask 5 (32 texels) and ul
// 0, an lr of 124 gives 32 and fits, while 252 gives 64 and does not. Without a mask or a clamp
// only one limit applies, so there is nothing to disagree.
bool clampFitsMask(uint8_t mask, uint8_t cm, uint16_t ul, uint16_t lr) {
    if (mask == 0 || (cm & 2) == 0) {
        return true;
    }
    return ((int32_t(lr) + 4) >> 2) - (int32_t(ul) >> 2) == (1 << std::min<uint8_t>(mask, 15));
}

void copyColor(float* destination, const Vector4& color, int lanes) {
    for (int i = 0; i < lanes; i++) {
        destination[i] = color[i];
    }
}

} // namespace

bool usesTexel(uint32_t ccL, uint32_t ccH, uint32_t, uint32_t omH, uint32_t texel, bool oneCycleFull) {
    const uint32_t cycle = (omH >> 20) & 3;
    if (cycle == kCycleCopy) {
        return texel == 0;
    }
    if (cycle == kCycleFill) {
        return false;
    }
    // One-cycle mode takes its inputs from the second-cycle fields. Without oneCycleFull either
    // texel code counts as texel 0 and texel 1 is never reported, so rebuildTiles makes at most
    // one tile here.
    if (cycle == kCycleOne && !oneCycleFull) {
        if (texel == 1) {
            return false;
        }
        const CycleInputs c = cycleInputs(ccL, ccH, true);
        return names(c, 1, 8) || names(c, 2, 9);
    }
    const CycleInputs first = cycleInputs(ccL, ccH, cycle == kCycleOne);
    if (names(first, texel + 1, 8 + texel)) {
        return true;
    }
    if (cycle == kCycleTwo) {
        // The second cycle sees the texels swapped.
        const CycleInputs second = cycleInputs(ccL, ccH, true);
        // For texel 0 this looks for codes 2 and 9, for texel 1 codes 1 and 8, the reverse of the
        // first cycle.
        return names(second, 2 - texel, 9 - texel);
    }
    return false;
}

// Input C has its own table because its raw codes 0 and 6 mean something else than in the other
// three: raw 0 gives 6 instead of 0, raw 6 gives 7 instead of 8. An input above 3 gives 9, like
// raw code 7.
uint32_t combinerAlphaInput(uint32_t ccL, uint32_t ccH, uint32_t input, bool secondCycle) {
    static const uint32_t abd[8] = {0, 1, 2, 3, 4, 5, 8, 9};
    static const uint32_t c[8] = {6, 1, 2, 3, 4, 5, 7, 9};
    const CycleInputs inputs = cycleInputs(ccL, ccH, secondCycle);
    switch (input) {
        case 0:
            return abd[inputs.alphaA & 7];
        case 1:
            return abd[inputs.alphaB & 7];
        case 2:
            return c[inputs.alphaC & 7];
        case 3:
            return abd[inputs.alphaD & 7];
        default:
            return 9;
    }
}

// True means that attributes changed, not that a call was recorded: flush does nothing without
// triangles. The bits stay set for applyDrawStatus to clear.
bool State::flushIfChanged() {
    if (!drawStatus.isAnySet()) {
        return false;
    }
    flush();
    return true;
}

void State::flush() {
    if (drawCall.triangleCount == 0) {
        return;
    }
    Workload& w = recordingWorkload();
    FramebufferPair& pair = w.currentFramebufferPair();
    drawCall.cullBothMask = rsp->cullBothMask;
    drawCall.smoothShadingMask = rsp->shadeSmoothMask;
    drawCall.noNearClipping = rsp->noNearClipping;
    // applyDrawStatus clears the bits it has copied, so the mask holds what changed since then,
    // the changes waiting for the next call.
    drawCall.changedAttributes = drawStatus.mask;
    drawCall.callIndex = w.drawCallCount++;
    if (pair.projectionCount == 0) {
        pair.addProjection(0, Projection::Unknown);
    }
    pair.addDrawCall(drawCall);
    if (callGroupKey != nullptr) {
        const Projection& projection = pair.projections[pair.projectionCount - 1];
        if (callGroup.callCount == 0) {
            callGroup.fbPairIndex = w.fbPairCount - 1;
            callGroup.projectionIndex = pair.projectionCount - 1;
            // The call has already been added, so its index is the count less one.
            callGroup.firstCall = projection.drawCallCount - 1;
        }
        callGroup.callCount++;
    }
    if (lightsOn) {
        // The directional lights, then the ambient light after them; the
        // RSP holds its count to 7, so both stay inside its eight records.
        Projection& projection = pair.projections[pair.projectionCount - 1];
        const uint32_t count = static_cast<uint32_t>(std::min(rsp->lightCount, RSP::kMaxLightCount));
        const bool points = statePointLighting(*this) != 0 && (rsp->geometryMode() & kGeometryPointLighting) != 0;
        for (uint32_t n = 0; n < count; n++) {
            projection.lightList.addRSPLight(*rsp, n, points);
        }
        projection.lightList.addAmbient(*rsp, count);
    }
    // Mode 1 opens a range and mode 2 ends it. Only calls between the two add their indices, three
    // per triangle, so 10 triangles add 30; the calls carrying either mode add none.
    if (drawCall.vertexTestZMode == 2) {
        vertexTestZActive = false;
    } else if (drawCall.vertexTestZMode == 1) {
        vertexTestZActive = true;
    } else if (vertexTestZActive) {
        w.testZIndexCount += 3 * drawCall.triangleCount;
    }
    drawCall.dsdx = 0;
    drawCall.dtdy = 0;
    drawCall.loadIndex = 0;
    drawCall.loadCount = 0;
    // An inverted range stands for empty, so the first transform index replaces both ends.
    // Attributes not reset here carry over, because applyDrawStatus copies only what changes.
    drawCall.minTransform = 0xFFFF;
    drawCall.maxTransform = 0;
    drawCall.triangleCount = 0;
}

void State::applyDrawStatus() {
    const DrawStatus status = drawStatus;
    const auto changed = [&](DrawAttribute a) { return status.isBitSet(static_cast<uint32_t>(a)); };
    RDPParams& params = drawCall.rdpParams;
    if (changed(DrawAttribute::Combine)) {
        drawCall.ccL = static_cast<uint32_t>(rdp->combine());
        drawCall.ccH = static_cast<uint32_t>(rdp->combine() >> 32);
    }
    if (changed(DrawAttribute::OtherMode)) {
        drawCall.omL = rdp->otherModeL;
        drawCall.omH = rdp->otherModeH;
    }
    if (changed(DrawAttribute::GeometryMode)) {
        drawCall.geometryMode = rsp->geometryMode();
    }
    if (changed(DrawAttribute::PrimColor)) {
        copyColor(params.primColor, rdp->primColor(), 4);
        copyColor(params.primLOD, rdp->primLOD(), 2);
    }
    if (changed(DrawAttribute::PrimDepth)) {
        copyColor(params.primDepth, rdp->primDepth(), 2);
    }
    if (changed(DrawAttribute::EnvColor)) {
        copyColor(params.envColor, rdp->envColor(), 4);
    }
    if (changed(DrawAttribute::FogColor)) {
        copyColor(params.fogColor, rdp->fogColor(), 4);
    }
    if (changed(DrawAttribute::BlendColor)) {
        copyColor(params.blendColor, rdp->blendColor(), 4);
    }
    if (changed(DrawAttribute::FillColor)) {
        drawCall.fillColor = rdp->fillColor();
    }
    if (changed(DrawAttribute::ConvertK)) {
        std::copy(rdp->convertK.begin(), rdp->convertK.end(), params.convertK);
    }
    if (changed(DrawAttribute::Key)) {
        copyColor(params.keyCenter, rdp->keyCenter, 3);
        copyColor(params.keyScale, rdp->keyScale, 3);
    }
    if (changed(DrawAttribute::Scissor)) {
        // scissorIndex counts the stack's entries and must be at least 1 here.
        const int top = rdp->scissorIndex - 1;
        drawCall.scissor = rdp->scissor();
        drawCall.scissorMode = rdp->scissorMode();
        drawCall.scissorLeftOrigin = rdp->scissorOriginLeftStack[top];
        drawCall.scissorRightOrigin = rdp->scissorOriginRightStack[top];
    }
    // Runs after the combiner and other-mode copies above, because rebuildTiles reads them from
    // the call to decide how many tiles it needs.
    if (changed(DrawAttribute::Combine) || changed(DrawAttribute::OtherMode) || changed(DrawAttribute::Texture)) {
        rebuildTiles(recordingWorkload());
    }
    if (changed(DrawAttribute::Lights)) {
        lightsOn = rsp->lightCount > 0;
    }
    if (changed(DrawAttribute::ObjRenderMode)) {
        drawCall.objRenderMode = rsp->objRenderMode;
    }
    if (changed(DrawAttribute::Extended)) {
        drawCall.vertexTestZMode = rsp->vertexTestZMode;
        drawCall.vertexTestZIndex = rsp->vertexTestZIndex;
    }
    if (changed(DrawAttribute::ExtendedDrawFlags)) {
        drawCall.extendedDrawFlags = rdp->extendedDrawFlags;
    }
    drawStatus.clear();
}

// A tile whose TMEM holds a framebuffer rectangle samples its tile copy.
void State::sampleFramebufferTile(DrawCallTile& callTile, RDPTile& tile) {
    const TileDescriptor& d = callTile.tile;
    const TrackedTile tracked = framebufferManager.findTrackedTile(d.tmem, callTile.lineWidth, d.siz, d.fmt);
    callTile.drawnSeen = tracked.drawnSeen;
    const bool copyWithGPU = external.emulatorConfig == nullptr || external.emulatorConfig->copyWithGPU;
    if (!copyWithGPU || tracked.width == 0) {
        return;
    }
    callTile.fromFramebuffer = true;
    // Replaces the hash rebuildTiles has just set; fromFramebuffer tells readers that the field
    // now holds a tile copy's id.
    callTile.textureHash = tracked.tileCopyId;
    callTile.copyWidth = uint16_t(std::min<uint32_t>(tracked.width, 0xFFFF));
    callTile.copyHeight = uint16_t(std::min<uint32_t>(tracked.height, 0xFFFF));
    callTile.reinterpret = (drawCall.omH & kTextureLUTMask) != 0 || tracked.reinterpret;
    callTile.copySiz = tracked.siz;
    callTile.copyFmt = tracked.fmt;
    tile.nativeSampler = 0;
}

void State::rebuildTiles(Workload& w) {
    DrawData& data = w.drawData;
    uint32_t count = 0;
    if ((drawCall.omH & kTextureLOD) != 0) {
        count = std::min<uint32_t>(drawCall.textureLevels, kMaxCallTiles);
    } else {
        const bool t0 = usesTexel(drawCall.ccL, drawCall.ccH, drawCall.omL, drawCall.omH, 0, false);
        const bool t1 = usesTexel(drawCall.ccL, drawCall.ccH, drawCall.omL, drawCall.omH, 1, false);
        // Texel 1 lives in the second tile, so using it takes two tiles even when texel 0 is
        // unread.
        count = t1 ? 2 : (t0 ? 1 : 0);
    }
    if (count == 0) {
        // At the end of the tiles: an index kept from a call of the previous
        // workload would have its tiles hashed before its loads reach TMEM.
        drawCall.tileIndex = static_cast<uint32_t>(data.rdpTiles.size());
        drawCall.tileCount = 0;
    } else {
        drawCall.tileIndex = static_cast<uint32_t>(data.rdpTiles.size());
        drawCall.tileCount = count;
        // Both arrays grow together, so one index serves a tile in each. References into them are
        // taken only afterwards, since resizing can move the elements.
        data.rdpTiles.resize(drawCall.tileIndex + count, RDPTile{});
        data.callTiles.resize(drawCall.tileIndex + count, DrawCallTile{});
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t t = (drawCall.textureTile + i) % RDP::kTileCount;
            const TileDescriptor& d = rdp->tiles[t];
            DrawCallTile& callTile = data.callTiles[drawCall.tileIndex + i];
            RDPTile& tile = data.rdpTiles[drawCall.tileIndex + i];
            callTile = DrawCallTile{};
            tile = RDPTile{};
            // The slot stays in place as an invalid default tile, so the tiles after it keep their
            // positions.
            if (d.line == 0) {
                continue;
            }
            callTile.valid = true;
            callTile.tile = d;
            callTile.tlut = drawCall.omH & kTextureLUTMask;
            const uint32_t k = (d.siz == 3 && d.fmt == 0) ? 5 : 4;
            // Lines count 8-byte words: 8 of them hold 128 texels at 4 bits (8 << 4) and 32 at 16
            // bits (8 << 2). For 32-bit RGBA k is 5, which also gives 32, because its texels are
            // split between the two halves of TMEM.
            callTile.lineWidth = static_cast<uint16_t>(d.line << (k - std::min<uint32_t>(d.siz, k)));
            callTile.sampleWidth = sampleSize(d.masks, d.cms, d.uls, d.lrs);
            callTile.sampleHeight = sampleSize(d.maskt, d.cmt, d.ult, d.lrt);
            const int64_t limit = k == 5 ? 2048 : 4096;
            const int64_t reach = (int64_t(callTile.sampleHeight) * 8 - 8) * d.line +
                                  ((int64_t(callTile.sampleWidth) << std::min<uint32_t>(d.siz, 2)) >> 1);
            callTile.rawTMEM = limit < reach;

            tile.fmt = d.fmt;
            tile.siz = d.siz;
            tile.stride = d.line * 8;
            tile.address = d.tmem * 8;
            tile.palette = d.palette;
            tile.masks = d.masks == 0 ? 0 : 1 << std::min<uint8_t>(d.masks, 15);
            tile.maskt = d.maskt == 0 ? 0 : 1 << std::min<uint8_t>(d.maskt, 15);
            tile.shifts = shiftFactor(d.shifts);
            tile.shiftt = shiftFactor(d.shiftt);
            tile.uls = d.uls;
            tile.ult = d.ult;
            tile.cms = d.cms | (d.masks == 0 ? 2 : 0);
            tile.cmt = d.cmt | (d.maskt == 0 ? 2 : 0);
            if (drawCall.textureOn != 0) {
                tile.lrs = d.lrs;
                tile.lrt = d.lrt;
            } else {
                // With texturing off the bounds collapse to the upper-left corner and clamping is
                // forced on both axes, so lookups stay on one texel.
                tile.lrs = d.uls;
                tile.lrt = d.ult;
                tile.cms |= 2;
                tile.cmt |= 2;
            }
            callTile.textureHash = rdp->tileReplacement[t];
            const bool fits =
                clampFitsMask(d.masks, d.cms, d.uls, d.lrs) && clampFitsMask(d.maskt, d.cmt, d.ult, d.lrt);
            // Codes 1 to 9 combine the modes of both axes: wrap with clamp gives 1 + 0 + 2 = 3,
            // clamp on both gives 9. 0 means that the clamp and mask sizes disagree on an axis.
            tile.nativeSampler = fits ? 1 + 3 * addressingMode(d.cms, d.masks) + addressingMode(d.cmt, d.maskt) : 0;
            // Comes last because it may override the hash and sampler code set above.
            sampleFramebufferTile(callTile, tile);
        }
    }
    const uint32_t loads = static_cast<uint32_t>(data.loadOperations.size());
    // Loads add up over every rebuild until flush zeroes the count. If the stream grows from 10 to
    // 13 and then to 15 within one call, the count goes 3, then 5, and the index stays 10.
    drawCall.loadCount += loads - loadsAtRebuild;
    drawCall.loadIndex = loads - drawCall.loadCount;
    loadsAtRebuild = loads;
}

void State::writeFramebuffer(Framebuffer& fb, uint32_t rowWidth, uint8_t fmt, uint64_t timestamp) {
    const uint32_t bytes = fb.imageRowBytes(rowWidth) * fb.height;
    fb.ramSize = std::max(fb.ramSize, bytes);
    // Written bytes are taken off the changed ones, never below zero: 5000 changed less 3000
    // written leaves 2000. The cap keeps the conversion to a signed number from turning negative.
    fb.changedBytes =
        std::max<int32_t>(0, fb.changedBytes - static_cast<int32_t>(std::min<uint32_t>(bytes, INT32_MAX)));
    fb.lastWriteFormat = fmt;
    fb.lastWriteTimestamp = timestamp;
    framebufferManager.markOverlapping(fb, fb.addressStart, fb.addressStart + bytes);
}

// Does not flush, so triangles still in drawCall go to whichever pair is current at the next
// flush. The early return makes a repeated call harmless once each pair has ended.
void State::endFramebufferPair(EndReason reason) {
    Workload& w = recordingWorkload();
    if (w.fbPairsEnded >= w.fbPairCount) {
        return;
    }
    const uint32_t index = w.currentFramebufferPairIndex();
    FramebufferPair& pair = w.fbPairs[index];
    pair.endReason = static_cast<uint32_t>(reason);
    pair.startOperations.insert(pair.startOperations.end(), pendingOperations.begin(), pendingOperations.end());
    pair.discards.insert(pair.discards.end(), pendingDiscards.begin(), pendingDiscards.end());
    // Cleared once handed over, so that no later pair repeats them.
    pendingOperations.clear();
    pendingDiscards.clear();

    // One flag for every reason to read the framebuffer back from RDRAM.
    const auto takeSync = [](Framebuffer& fb) {
        // Reading the reasons also resets them, so each is reported to one pair only. rdramChanged
        // is reset as well but does not ask for a sync by itself.
        const bool sync = fb.widthChanged || fb.sizChanged || fb.overwritten;
        fb.widthChanged = fb.sizChanged = fb.overwritten = false;
        fb.rdramChanged = false;
        return sync;
    };
    uint32_t height = 0;
    Framebuffer* color = nullptr;
    uint32_t colorWidth = pair.colorWidth;
    if (!pair.drawColorRect.isEmpty()) {
        height = static_cast<uint32_t>(std::max(0, pair.drawColorRect.bottomPixels(true)));
        const int32_t right = pair.drawColorRect.rightPixels(true);
        // A single row counts only up to its right edge: drawing to pixel 100 of a 320-wide image
        // writes 100 pixels, not the whole row.
        if (height < 2 && right >= 0 && uint32_t(right) < colorWidth) {
            colorWidth = static_cast<uint32_t>(right);
        }
        color = &framebufferManager.get(pair.colorAddress, pair.colorSiz, pair.colorWidth, height);
        pair.colorSync = takeSync(*color);
        color->addDrawCounts(pair.ditherCounts.data());
    }
    Framebuffer* depth = nullptr;
    uint32_t depthWidth = 0;
    if (pair.depthRead || pair.depthWrite) {
        // Depth takes its height from the colour rectangle above, and is 0 when that was empty.
        depth = &framebufferManager.get(pair.depthAddress, 2, pair.colorWidth, height);
        pair.depthSync = takeSync(*depth);
        if (index > 0) {
            FramebufferPair& previous = w.fbPairs[index - 1];
            // A pair that only filled rectangles in a 16-bit image at what is now the depth
            // address was clearing depth through the colour image, so it is marked afterwards.
            if (previous.fillRectOnly && previous.colorSiz == 2 && previous.colorAddress == pair.depthAddress) {
                previous.flags |= 1;
            }
        }
        if (!pair.drawDepthRect.isNull()) {
            depthWidth = pair.colorWidth;
            const int32_t right = pair.drawDepthRect.rightPixels(true);
            if (height < 2 && right >= 0 && uint32_t(right) < depthWidth) {
                depthWidth = static_cast<uint32_t>(right);
            }
        }
    }
    if (pair.colorSync || pair.depthSync) {
        pair.syncRequired = true;
    }
    // depthWidth stays 0 without a depth rectangle, so enabled depth writes alone do not count as
    // a write.
    const bool depthWritten = depth != nullptr && pair.depthWrite && depthWidth != 0;
    if (color != nullptr || depthWritten) {
        // Taken once, so colour and depth written by the same pair share a timestamp.
        const uint64_t timestamp = framebufferManager.nextWriteTimestamp();
        if (color != nullptr) {
            writeFramebuffer(*color, colorWidth, pair.colorFormat, timestamp);
        }
        if (depthWritten) {
            writeFramebuffer(*depth, depthWidth, 5, timestamp);
        }
    }
    pair.displayListAddress = displayListAddress;
    pair.displayListCounter = displayListCounter;
    rdp->colorImageChanged = true;
    rdp->depthImageChanged = true;
    w.fbPairsEnded++;
}

void State::beginCallGroup(const void* key) {
    // The same key continues the open group. For another key the flush comes first, while the old
    // key is still set, so waiting triangles are not counted in the new group.
    if (key != callGroupKey) {
        flush();
        callGroup.callCount = 0;
        callGroupKey = key;
    }
}

void State::endCallGroup() {
    // The last call must be closed before the key is cleared, or the group would miss it. A group
    // without calls is not stored.
    flush();
    if (callGroup.callCount > 0) {
        CallGroup group = callGroup;
        group.key = reinterpret_cast<uintptr_t>(callGroupKey);
        recordingWorkload().callGroups.push_back(group);
    }
    callGroup.callCount = 0;
    callGroupKey = nullptr;
}

} // namespace Glint
