// The recording side of the TMEM loads: a load command stores its
// coordinates in the tile, ends the framebuffer pair when it reads what the
// pair drew, and appends a load operation to the workload. The bytes are
// copied at the full sync (textures/tmem_loads.h).
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <cstdio>

#include "framebuffers/framebuffer_manager.h"
#include "rsp_rdp/model_state.h"
#include "rsp_rdp/rdp.h"
#include "textures/texture_cache.h"
#include "textures/tmem_loads.h"
#include "workload/workload.h"
#include "xlate/rdram.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

// Format strings for warnLoad, which passes the load's index first and then its own arguments in
// order. Each %u must therefore match that order: here the image siz, the tile index and the tile
// siz.
const char* const kLoadTileSizeWarning =
    "Load Operation #%u: RDP::loadTile called with texture image siz %u and tile descriptor #%u with siz %u. Pixel "
    "size mismatch might not work correctly.";
const char* const kLoadBlockSizeWarning =
    "Load Operation #%u: RDP::loadBlock called with texture image siz %u and tile descriptor #%u with siz %u. Pixel "
    "size mismatch might not work correctly.";
const char* const kTLUTImageWarning =
    "Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. Loading TLUTs that don't use "
    "16-bit formats might not work correctly.";
const char* const kTLUTTileWarning =
    "Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with siz %u. Loading TLUTs that "
    "don't use 4-bit formats as their tile size might not work correctly.";

// Whether [start, end) meets `rows` rows of rowBytes from the rectangle's
// top row of the image at address.
bool meetsDrawnRows(uint64_t start, uint64_t end, uint32_t address, uint32_t rowBytes, const FixedPointRect& rect) {
    // Only rows are compared, not columns: a load that reads beside the rectangle but within its
    // rows counts as meeting it. With 640-byte rows, top 10 and bottom 20, the range runs from
    // address + 6400 to address + 12800.
    const int64_t top = rect.topPixels(false);
    const int64_t bottom = rect.bottomPixels(true);
    const int64_t first = int64_t(address) + top * rowBytes;
    const int64_t last = first + (bottom - top) * rowBytes;
    // Both tests are strict, so a load that ends exactly where the first row begins does not meet
    // it.
    return int64_t(end) > first && int64_t(start) < last;
}

} // namespace

// The index is taken by reference because callers go on to use the wrapped value, 9 becoming 1, in
// warnings and in recordLoad. The coordinates are stored before the caller checks them, so a load
// that is then rejected still changes the tile and marks the texture attribute.
TileDescriptor& RDP::storeLoadCoordinates(uint8_t& tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    tile &= kTileCount - 1;
    TileDescriptor& t = tiles[tile];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    mark(DrawAttribute::Texture);
    return t;
}

// The index reported is the current size of the load list, which is the place recordLoad will give
// this load. Warnings must therefore be raised before the load is recorded.
void RDP::warnLoad(const char* text, uint32_t a, uint32_t b, uint32_t c) {
    Workload& w = stateWorkload(*state);
    const uint32_t index = uint32_t(w.drawData.loadOperations.size());
    char message[320];
    // Texts that use fewer than three arguments simply leave the rest unread, and a text longer
    // than the buffer is cut off.
    std::snprintf(message, sizeof(message), text, index, a, b, c);
    w.warnings.push_back({0, message, {index, 0, 0}});
}

// Takes copies of the tile and the texture image, since the replay comes later and the commands in
// between may change both. The coordinates are read from the tile, so storeLoadCoordinates has to
// run first; for a block load, lrt then holds dxt.
void RDP::recordLoad(LoadType type, uint8_t tile) {
    LoadOperation load;
    load.type = type;
    load.tile = tiles[tile];
    load.texture = textureImage;
    load.tileIndex = tile;
    load.uls = load.tile.uls;
    load.ult = load.tile.ult;
    load.lrs = load.tile.lrs;
    load.lrt = load.tile.lrt;
    stateWorkload(*state).drawData.loadOperations.push_back(load);
    mark(DrawAttribute::Texture);
}

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    const TileDescriptor& t = storeLoadCoordinates(tile, uls, ult, lrs, lrt);
    const LoadGeometry g = tileLoadGeometry(t, textureImage);
    if (lrs < uls || g.rows <= 0) {
        return;
    }
    if (stateDeveloperMode(*state) && t.siz != textureImage.siz) {
        warnLoad(kLoadTileSizeWarning, textureImage.siz, tile, t.siz);
    }
    // This comes before the load is recorded, so that a pair whose pixels the load reads is closed
    // first.
    checkLoadOverlap(g.start, g.start + g.span());
    const uint32_t lineBytes = uint32_t(t.line) * 8;
    const uint32_t length = (lineBytes * uint32_t(g.rows - 1) + (uint32_t(g.words) << (g.split ? 2 : 3))) >> 3;
    const uint32_t lineWidth = uint32_t(t.line) << (4 - (t.siz & 3) + (g.split ? 1 : 0));
    trackLoad(t, length, g.start, g.start + g.span(), lineWidth, uint32_t(g.rows), true);
    recordLoad(LoadType::Tile, tile);
}

void RDP::loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt) {
    // The tile's lrt slot carries dxt here, and recordLoad copies it from there.
    const TileDescriptor& t = storeLoadCoordinates(tile, uls, ult, lrs, dxt);
    // lrs is the last texel, so 2047 is the highest accepted. The tile keeps the coordinates even
    // when the load is dropped.
    if (lrs < uls || lrs >= 2048) {
        return;
    }
    if (stateDeveloperMode(*state) && t.siz != textureImage.siz) {
        warnLoad(kLoadBlockSizeWarning, textureImage.siz, tile, t.siz);
    }
    const LoadGeometry g = blockLoadGeometry(t, textureImage);
    checkLoadOverlap(g.start, g.start + g.span());
    // A block has no line width or rows of its own, hence the two zeros. The length is the word
    // count itself, or half of it for a split load: 512 words become 256.
    trackLoad(t, (uint32_t(g.words) << (g.split ? 2 : 3)) >> 3, g.start, g.start + g.span(), 0, 0, true);
    recordLoad(LoadType::Block, tile);
}

void RDP::loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    static xlate::TraceEvery trace(200);
    if (uint64_t index = 0; trace.due(index)) {
        std::fprintf(stderr, "[brx][loadtlut#%d] tile=%d uls=%d lrs=%d (tmem=0x%X)\n", int(index + 1), tile & 7,
                     uls >> 2, lrs >> 2, uint32_t(tiles[tile & 7].tmem) * 8);
    }
    const TileDescriptor& t = storeLoadCoordinates(tile, uls, ult, lrs, lrt);
    if (stateDeveloperMode(*state)) {
        if (textureImage.siz != 2) {
            warnLoad(kTLUTImageWarning, textureImage.siz);
        }
        if (t.siz != 0) {
            warnLoad(kTLUTTileWarning, tile, t.siz);
        }
    }
    // Reversed coordinates would count entries in the billions.
    const LoadGeometry g = paletteLoadGeometry(t, textureImage);
    if (g.words <= 0 || g.rows <= 0) {
        return;
    }
    checkLoadOverlap(g.start, g.start + g.span());
    const uint32_t stride = uint32_t(t.line) * 32;
    // The unsigned subtraction relies on the check above: rows of 0 would wrap to a huge factor.
    const uint32_t length = (stride * uint32_t(g.rows - 1) + (uint32_t(g.words) << (g.split ? 0 : 1))) >> 3;
    // No tile copy is made for palettes.
    trackLoad(t, length, g.start, g.start + g.span(), 0, 0, false);
    recordLoad(LoadType::TLUT, tile);
}

// Tracking is forgotten first and renewed only if a framebuffer covers the source. Addresses are
// RDRAM bytes, while length and tmem count 8-byte words.
void RDP::trackLoad(const TileDescriptor& tile, uint32_t length, uint64_t start, uint64_t end, uint32_t lineWidth,
                    uint32_t rows, bool makeTile) {
    FramebufferManager& framebuffers = stateFramebufferManager(*state);
    // 32-bit RGBA texels are divided between the two 256-word halves of TMEM, so word indices wrap
    // at 256 instead of 512.
    const bool split = tile.fmt == 0 && (tile.siz & 3) == 3;
    const uint32_t mask = split ? 255 : 511;
    // Done ahead of the option and range checks, because the load overwrites these words wherever
    // its data comes from.
    framebuffers.removeTrackedRange(tile.tmem, length, mask);
    if (!stateCopyWithGPU(*state) || start >= xlate::kRdramWindowSize) {
        return;
    }
    const uint32_t first = uint32_t(start);
    const uint32_t last = uint32_t(std::min<uint64_t>(end, xlate::kRdramWindowSize));
    Framebuffer* fb = framebuffers.findMostRecentContaining(first, last);
    if (fb == nullptr) {
        return;
    }
    // Tells whether the load touches the rows up to maxHeight, which may be fewer than the range
    // the framebuffer was found by.
    const uint64_t drawnEnd = uint64_t(fb->addressStart) + uint64_t(fb->imageRowBytes(fb->width)) * fb->maxHeight;
    const bool drawn = first < drawnEnd && fb->addressStart < last;
    const uint32_t words = std::min<uint32_t>(length, 512);
    FramebufferTile fbTile;
    // When no copy is wanted or the rectangle does not map, the words are still tracked, just
    // without a tile.
    if (!makeTile || !makeFramebufferTile(*fb, first, last, lineWidth, rows, fbTile)) {
        framebuffers.addTrackedRange(fb->addressStart, tile.tmem, words, mask, split, drawn);
        return;
    }
    const uint64_t id = framebuffers.tileCopyIdFor(*fb, fbTile, statePendingOperations(*state));
    framebuffers.addTrackedRange(fb->addressStart, tile.tmem, words, mask, split, drawn, &fbTile, id);
}

void RDP::replayLoad(const LoadOperation& load) {
    // The table has one entry per TMEM word, so tmem wraps at 512 and a later load at the same
    // word replaces the earlier one.
    loadOperationByTmem[load.tile.tmem % loadOperationByTmem.size()] = load;
    // The namespace is spelled out because the member of the same name would hide the free
    // function.
    Glint::replayLoad(tmem.data(), load, stateRDRAM(*state), xlate::kRdramWindowSize);
}

void RDP::checkLoadOverlap(uint64_t start, uint64_t end) {
    Workload& w = stateWorkload(*state);
    // Without an open pair there is nothing to end.
    if (w.fbPairCount == 0 || w.fbPairsEnded >= w.fbPairCount) {
        return;
    }
    const FramebufferPair& pair = w.currentFramebufferPair();
    // This also skips the depth test: growDrawnRectangles adds to the depth rectangle only what it
    // has added to the colour one.
    if (pair.drawColorRect.isEmpty()) {
        return;
    }
    // Bytes per row from the pixel size code: 320 pixels at siz 2 give (320 << 2) >> 1 = 640, and
    // at siz 0 half a byte each, 160.
    const uint32_t colorRow = (uint32_t(pair.colorWidth) << (pair.colorSiz & 3)) >> 1;
    if (meetsDrawnRows(start, end, pair.colorAddress, colorRow, pair.drawColorRect)) {
        // The image itself is the same, but the flag makes the next updateFramebufferPair open a
        // new pair, which can then sample what this one drew.
        colorImageChanged = true;
        stateFlush(*state);
        stateEndFramebufferPair(*state, EndReason::ColorSampled);
        return;
    }
    // Depth rows are 2 bytes a pixel and as wide as the colour image. They matter only if the pair
    // read or wrote depth.
    const bool usesDepth = pair.depthRead || pair.depthWrite;
    if (usesDepth && !pair.drawDepthRect.isEmpty() &&
        meetsDrawnRows(start, end, pair.depthAddress, uint32_t(pair.colorWidth) * 2, pair.drawDepthRect)) {
        const EndReason reason = colorImageChanged ? EndReason::ColorSampled : EndReason::DepthSampled;
        depthImageChanged = true;
        stateFlush(*state);
        stateEndFramebufferPair(*state, reason);
    }
}

bool RDP::hashTileLoad(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t b1, uint8_t b2,
                       uint16_t h1, uint16_t h2, uint64_t& hash) {
    if (lrs < uls) {
        return false;
    }
    // Whole texels only, as the command's 10.2 fields give them.
    TileDescriptor t = tiles[tile & (kTileCount - 1)];
    t.uls = uls & 0xFFFC;
    t.ult = ult & 0xFFFC;
    t.lrs = lrs & 0xFFFC;
    t.lrt = lrt & 0xFFFC;
    const LoadGeometry g = tileLoadGeometry(t, textureImage);
    const uint64_t length = g.span();
    if (length == 0 || g.start + length > xlate::kRdramWindowSize) {
        return false;
    }
    // The two 16-bit values go in low byte first whatever the host's byte order: 0x1234 adds 0x34,
    // then 0x12. They follow the texel bytes, and changing the order would change every hash.
    const uint8_t objectBytes[6] = {b1, b2, uint8_t(h1), uint8_t(h1 >> 8), uint8_t(h2), uint8_t(h2 >> 8)};
    XXH3_state_t s;
    XXH3_64bits_reset(&s);
    XXH3_64bits_update(&s, stateRDRAM(*state) + g.start, size_t(length));
    XXH3_64bits_update(&s, objectBytes, sizeof(objectBytes));
    // Written even when the function then returns false for want of a replacement; the early
    // returns above leave it untouched.
    hash = XXH3_64bits_digest(&s);
    TextureCache* cache = stateTextureCache(*state);
    return cache != nullptr && cache->hasReplacement(hash);
}

bool RDP::loadTileFromFramebuffer(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    if (lrs < uls || !stateCopyWithGPU(*state)) {
        return false;
    }
    TileDescriptor t = tiles[tile & (kTileCount - 1)];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    const LoadGeometry g = tileLoadGeometry(t, textureImage);
    const uint64_t end = g.start + g.span();
    if (g.rows <= 0 || end > xlate::kRdramWindowSize) {
        return false;
    }
    // Though no load is recorded, this can end the current pair, just as the real load would.
    checkLoadOverlap(g.start, end);
    Framebuffer* fb = stateFramebufferManager(*state).findMostRecentContaining(uint32_t(g.start), uint32_t(end));
    const uint32_t lineWidth = uint32_t(t.line) << (4 - (t.siz & 3) + (g.split ? 1 : 0));
    FramebufferTile found;
    // The mapped rectangle is thrown away; only whether one exists is returned.
    return fb != nullptr &&
           makeFramebufferTile(*fb, uint32_t(g.start), uint32_t(end), lineWidth, uint32_t(g.rows), found);
}

} // namespace Glint
