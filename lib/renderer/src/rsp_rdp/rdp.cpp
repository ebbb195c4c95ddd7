/*
 * Keeps the RDP's drawing state and tells the State which attributes changed, so that the next
 * draw call can pick them up. Most setters compare first and mark their attribute only on a real
 * change; the colour and depth image setters raise a flag of their own instead, and the scissor is
 * marked on every call. Combine, colours and scissor live in small stacks whose index counts the
 * levels in use, so the live value sits at index - 1. A push copies the live level and marks
 * nothing, while a pop uncovers the older level and marks it. The scissor also depends on the
 * colour image's width at the moment it is set.
 */
#include "rsp_rdp/rdp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rsp_rdp/model_state.h"
#include "xlate/rdram.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

// The first RDP scissor covers 2048 x 2048 pixels in 10.2.
const FixedPointRect kInitialScissor(0, 0, 8192, 8192);

// Red is the top byte and alpha the lowest: 0xFF8000FF becomes about (1, 0.502, 0, 1).
Vector4 unpackColor(uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
}

template <typename T>
void pushLevel(std::array<T, RDP::kStackDepth>& stack, int& index) {
    // A push on a full stack does nothing, which keeps the index at kStackDepth or below and index
    // - 1 a valid slot.
    if (index <= RDP::kStackDepth - 1) {
        stack[index] = stack[index - 1];
        index++;
    }
}

int32_t clampEdge(int64_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

// The result is in quarter pixels, like the scissor edges it is added to. With a width of 320, an
// origin of 512 (if below kOriginNone) gives 640, which is 160 pixels or half the width.
// kOriginNone and anything above it shift nothing.
int64_t originShift(uint32_t width, uint16_t origin) {
    return origin < RDP::kOriginNone ? static_cast<int64_t>(width) * origin / 256 : 0;
}

} // namespace

// Nothing on this path calls mark, so the owner is stored here but not yet used.
RDP::RDP(State* owner) : state(owner) {
    scissorStack.fill(FixedPointRect::makeNull());
    setInitialState();
}

// Puts each stack back to one level and rewrites that level alone. Higher slots keep old values,
// which cannot be seen because a push overwrites its slot first. The images, tiles and tile
// replacements are left as they are, and no attribute is marked.
void RDP::setInitialState() {
    combineIndex = envColorIndex = primColorIndex = primDepthIndex = 1;
    blendColorIndex = fogColorIndex = fillColorIndex = scissorIndex = 1;
    combineStack[0] = 0;
    envColorStack[0] = primColorStack[0] = primLODStack[0] = primDepthStack[0] = Vector4{};
    blendColorStack[0] = fogColorStack[0] = Vector4{};
    fillColorStack[0] = 0;
    otherModeL = otherModeH = 0;
    convertK = {};
    keyCenter = keyScale = Vector4{};
    scissorStack[0] = kInitialScissor;
    scissorModeStack[0] = 0;
    rdpList.carryLength = 0;
    rdpList.carryRemaining = 0;
    resetExtended();
}

// setInitialState runs this last, when the scissor stack is back at one level, so slot 0 is then
// the live one.
void RDP::resetExtended() {
    rectAlign = AlignRecord{};
    scissorAlign = AlignRecord{};
    scissorOriginLeftStack[0] = kOriginNone;
    scissorOriginRightStack[0] = kOriginNone;
    extendedDrawFlags = 0;
    rectFlag = 0;
}

void RDP::mark(DrawAttribute attribute) {
    stateUpdateDrawStatus(*state, attribute);
}

// Reduces an address to an RDRAM offset and says whether it lies in the window. Normally the top
// byte is dropped, so 0x81000000 becomes 0; with extended addressing on and bit 31 set, just that
// bit goes and the result is 0x01000000. masked is written even when the answer is false, so
// callers must test the result before using it.
bool RDP::maskAddress(uint32_t address, uint32_t& masked) const {
    const bool extended = stateExtendedRDRAM(*state) && (address & 0x80000000u) != 0;
    masked = address & (extended ? 0x7FFFFFFFu : 0xFFFFFFu);
    if (masked < xlate::kRdramWindowSize) {
        return true;
    }
    if (addressReport_.first()) {
        std::fprintf(stderr, "[brx][rdp] image address 0x%08X lies outside RDRAM; such commands are skipped\n",
                     address);
    }
    return false;
}

// A rejected address leaves the previous image in place. The width stored here feeds
// setScissorExtended, and a scissor that is already stored is not recomputed when the width
// changes, so the image has to be set before a scissor that relies on its width.
void RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    uint32_t masked = 0;
    if (!maskAddress(address, masked)) {
        return;
    }
    const ImageRecord image{masked, fmt, siz, width};
    if (image != colorImage) {
        colorImage = image;
        colorImageChanged = true;
    }
}

void RDP::setDepthImage(uint32_t address) {
    uint32_t masked = 0;
    if (!maskAddress(address, masked)) {
        return;
    }
    // The changed flag is raised here but not lowered; setting the same address again leaves it as
    // it stands.
    if (masked != depthImageAddress) {
        depthImageAddress = masked;
        depthImageChanged = true;
    }
}

void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    uint32_t masked = 0;
    if (!maskAddress(address, masked)) {
        return;
    }
    const ImageRecord image{masked, fmt, siz, width};
    if (image != textureImage) {
        textureImage = image;
        mark(DrawAttribute::Texture);
    }
}

void RDP::setCombine(uint64_t value) {
    if (combineStack[combineIndex - 1] != value) {
        combineStack[combineIndex - 1] = value;
        mark(DrawAttribute::Combine);
    }
}

void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemWord, uint8_t palette,
                  uint8_t cmt, uint8_t maskt, uint8_t shiftt, uint8_t cms, uint8_t masks, uint8_t shifts) {
    // Masking keeps the index inside the array, which relies on kTileCount being a power of two.
    TileDescriptor& t = tiles[tile & (kTileCount - 1)];
    const TileDescriptor before = t;
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmemWord;
    t.palette = palette;
    t.cmt = cmt;
    t.maskt = maskt;
    t.shiftt = shiftt;
    t.cms = cms;
    t.masks = masks;
    t.shifts = shifts;
    // The comparison covers the whole descriptor. The corners written by setTileSize are in the
    // same record, but they are equal in both copies and cannot cause a mark here.
    if (std::memcmp(&before, &t, sizeof(t)) != 0) {
        mark(DrawAttribute::Texture);
    }
}

void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& t = tiles[tile & (kTileCount - 1)];
    if (t.uls != uls || t.ult != ult || t.lrs != lrs || t.lrt != lrt) {
        t.uls = uls;
        t.ult = ult;
        t.lrs = lrs;
        t.lrt = lrt;
        mark(DrawAttribute::Texture);
    }
}

// A hash of 0 stands for no replacement, which is what clearTileReplacement stores; clearing a
// tile that has none therefore marks nothing.
void RDP::setTileReplacement(uint8_t tile, uint64_t hash) {
    uint64_t& entry = tileReplacement[tile & (kTileCount - 1)];
    if (entry != hash) {
        entry = hash;
        mark(DrawAttribute::Texture);
    }
}

void RDP::clearTileReplacement(uint8_t tile) {
    setTileReplacement(tile, 0);
}

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    if (high != otherModeH || low != otherModeL) {
        otherModeH = high;
        otherModeL = low;
        mark(DrawAttribute::OtherMode);
    }
}

// Writes the live level and returns whether it changed, leaving the mark to the caller because
// each colour has its own attribute.
bool RDP::setColor(std::array<Vector4, kStackDepth>& stack, int index, uint32_t rgba) {
    const Vector4 color = unpackColor(rgba);
    if (stack[index - 1] == color) {
        return false;
    }
    stack[index - 1] = color;
    return true;
}

void RDP::setEnvColor(uint32_t rgba) {
    if (setColor(envColorStack, envColorIndex, rgba)) {
        mark(DrawAttribute::EnvColor);
    }
}

// Colour and LOD values share one stack index and one attribute, so a change in either marks
// PrimColor once. The fraction is divided by 256 and stays below 1: 128 gives 0.5. The level keeps
// five bits and is divided by 32: 8 gives 0.25, and 33 wraps to 1/32.
void RDP::setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t rgba) {
    bool changed = setColor(primColorStack, primColorIndex, rgba);
    Vector4& lod = primLODStack[primColorIndex - 1];
    const float fraction = static_cast<float>(lodFraction) / 256.0f;
    const float level = static_cast<float>(minLevel & 0x1F) / 32.0f;
    if (lod.x != fraction || lod.y != level) {
        lod.x = fraction;
        lod.y = level;
        changed = true;
    }
    if (changed) {
        mark(DrawAttribute::PrimColor);
    }
}

void RDP::setPrimDepth(uint16_t z, uint16_t dz) {
    Vector4& depth = primDepthStack[primDepthIndex - 1];
    // Bit 15 of z is dropped, so 0x7FFF and 0xFFFF both give 1.0, while dz uses its full 16 bits.
    const float x = static_cast<float>(z & 0x7FFF) / 32767.0f;
    const float y = static_cast<float>(dz) / 65535.0f;
    if (depth.x != x || depth.y != y) {
        depth.x = x;
        depth.y = y;
        mark(DrawAttribute::PrimDepth);
    }
}

void RDP::setBlendColor(uint32_t rgba) {
    if (setColor(blendColorStack, blendColorIndex, rgba)) {
        mark(DrawAttribute::BlendColor);
    }
}

void RDP::setFogColor(uint32_t rgba) {
    if (setColor(fogColorStack, fogColorIndex, rgba)) {
        mark(DrawAttribute::FogColor);
    }
}

void RDP::setFillColor(uint32_t color) {
    if (fillColorStack[fillColorIndex - 1] != color) {
        fillColorStack[fillColorIndex - 1] = color;
        mark(DrawAttribute::FillColor);
    }
}

void RDP::setConvert(const std::array<int32_t, 6>& k) {
    if (k != convertK) {
        convertK = k;
        mark(DrawAttribute::ConvertK);
    }
}

// Red is held in x of the key vectors; setKeyGB fills y and z and carries x over, so the two
// commands can come in either order.
void RDP::setKeyR(uint32_t center, uint32_t scale, uint32_t /*width: not stored*/) {
    const float c = static_cast<float>(center) / 255.0f;
    const float s = static_cast<float>(scale) / 255.0f;
    if (keyCenter.x != c || keyScale.x != s) {
        keyCenter.x = c;
        keyScale.x = s;
        mark(DrawAttribute::Key);
    }
}

void RDP::setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t /*widthG: not stored*/, uint32_t centerB,
                   uint32_t scaleB) {
    const Vector4 center{keyCenter.x, static_cast<float>(centerG) / 255.0f, static_cast<float>(centerB) / 255.0f,
                         keyCenter.w};
    const Vector4 scale{keyScale.x, static_cast<float>(scaleG) / 255.0f, static_cast<float>(scaleB) / 255.0f,
                        keyScale.w};
    if (!(center == keyCenter) || !(scale == keyScale)) {
        keyCenter = center;
        keyScale = scale;
        mark(DrawAttribute::Key);
    }
}

void RDP::setExtendedFlag0(bool on) {
    // The three flag setters share one word and each clears just its own bits: bit 0 here, bits 1
    // and 2 in setExtendedFlags12, bit 3 in setExtendedFlag3.
    const uint32_t flags = (extendedDrawFlags & ~1u) | (on ? 1u : 0u);
    if (flags != extendedDrawFlags) {
        extendedDrawFlags = flags;
        mark(DrawAttribute::ExtendedDrawFlags);
    }
}

void RDP::setExtendedFlags12(uint32_t value) {
    // Two bits of value are kept and moved up by one: 3 sets both flags (6), and 5 is cut to 1 and
    // sets bit 1 (2).
    const uint32_t flags = (extendedDrawFlags & ~6u) | ((value & 3u) << 1);
    if (flags != extendedDrawFlags) {
        extendedDrawFlags = flags;
        mark(DrawAttribute::ExtendedDrawFlags);
    }
}

void RDP::setExtendedFlag3(bool on) {
    const uint32_t flags = (extendedDrawFlags & ~8u) | (on ? 8u : 0u);
    if (flags != extendedDrawFlags) {
        extendedDrawFlags = flags;
        mark(DrawAttribute::ExtendedDrawFlags);
    }
}

// Applies the alignment currently held in scissorAlign; changing that record later does not move a
// scissor already stored.
void RDP::setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    setScissorExtended(mode, ulx, uly, lrx, lry, scissorAlign);
}

// Moves each edge by its offset and, for left and right, by its origin's share of the colour
// image's width, then clamps it to the alignment's limits. Take a width of 320, lrx 0, offsetRight
// -40 and originRight 512 (if below kOriginNone): the right edge is 0 - 40 + 640 = 600, or 150
// pixels, before clamping. Each minimum must not exceed its maximum, as std::clamp requires.
void RDP::setScissorExtended(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                             const AlignRecord& align) {
    static xlate::TraceEvery trace(200);
    if (uint64_t earlier = 0; trace.due(earlier)) {
        std::fprintf(stderr, "[brx][scissor#%d] mode=%d (%d,%d)-(%d,%d)\n", int(earlier + 1), mode, ulx >> 2, uly >> 2,
                     lrx >> 2, lry >> 2);
    }
    const uint32_t w = colorImage.width;
    // The sums are made in 64 bits so that large offsets cannot overflow; the clamp then brings
    // them back into 32-bit range.
    const int64_t left = static_cast<int64_t>(ulx) + align.offsetLeft + originShift(w, align.originLeft);
    const int64_t right = static_cast<int64_t>(lrx) + align.offsetRight + originShift(w, align.originRight);
    const int64_t top = static_cast<int64_t>(uly) + align.offsetTop;
    const int64_t bottom = static_cast<int64_t>(lry) + align.offsetBottom;
    const int i = scissorIndex - 1;
    scissorStack[i] =
        FixedPointRect(clampEdge(left, align.minX, align.maxX), clampEdge(top, align.minY, align.maxY),
                       clampEdge(right, align.minX, align.maxX), clampEdge(bottom, align.minY, align.maxY));
    scissorModeStack[i] = mode;
    // The origins are kept beside the rectangle at the same level, so a push or pop moves them
    // together with it.
    scissorOriginLeftStack[i] = align.originLeft;
    scissorOriginRightStack[i] = align.originRight;
    mark(DrawAttribute::Scissor);
}

void RDP::pushCombine() {
    pushLevel(combineStack, combineIndex);
}
void RDP::pushEnvColor() {
    pushLevel(envColorStack, envColorIndex);
}
void RDP::pushPrimColor() {
    // The LOD slot is copied first because pushLevel advances the shared index. The bound is the
    // one pushLevel tests, so on a full stack neither array is touched.
    if (primColorIndex <= kStackDepth - 1) {
        primLODStack[primColorIndex] = primLODStack[primColorIndex - 1];
    }
    pushLevel(primColorStack, primColorIndex);
}
void RDP::pushBlendColor() {
    pushLevel(blendColorStack, blendColorIndex);
}
void RDP::pushFogColor() {
    pushLevel(fogColorStack, fogColorIndex);
}
void RDP::pushFillColor() {
    pushLevel(fillColorStack, fillColorIndex);
}
void RDP::pushScissor() {
    // Four arrays share scissorIndex: mode and origins are copied while it still names the old
    // level, and pushLevel then copies the rectangle and advances it.
    if (scissorIndex <= kStackDepth - 1) {
        scissorModeStack[scissorIndex] = scissorModeStack[scissorIndex - 1];
        scissorOriginLeftStack[scissorIndex] = scissorOriginLeftStack[scissorIndex - 1];
        scissorOriginRightStack[scissorIndex] = scissorOriginRightStack[scissorIndex - 1];
    }
    pushLevel(scissorStack, scissorIndex);
}

namespace {

// The bottom level cannot be popped: at index 1 this returns false and the caller marks nothing,
// so index - 1 never goes below 0.
bool popLevel(int& index) {
    if (index < 2) {
        return false;
    }
    index--;
    return true;
}

} // namespace

// A successful pop marks its attribute without comparing, since the uncovered level may hold a
// different value. The other pops work the same way.
void RDP::popCombine() {
    if (popLevel(combineIndex)) {
        mark(DrawAttribute::Combine);
    }
}
void RDP::popEnvColor() {
    if (popLevel(envColorIndex)) {
        mark(DrawAttribute::EnvColor);
    }
}
// The LOD values go back with the colour, as both are read through this index.
void RDP::popPrimColor() {
    if (popLevel(primColorIndex)) {
        mark(DrawAttribute::PrimColor);
    }
}
void RDP::popBlendColor() {
    if (popLevel(blendColorIndex)) {
        mark(DrawAttribute::BlendColor);
    }
}
void RDP::popFogColor() {
    if (popLevel(fogColorIndex)) {
        mark(DrawAttribute::FogColor);
    }
}
void RDP::popFillColor() {
    if (popLevel(fillColorIndex)) {
        mark(DrawAttribute::FillColor);
    }
}
// The rectangle comes back as it was computed when set, even if the colour image's width has
// changed since.
void RDP::popScissor() {
    if (popLevel(scissorIndex)) {
        mark(DrawAttribute::Scissor);
    }
}

} // namespace Glint
