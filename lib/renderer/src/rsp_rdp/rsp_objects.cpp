// The S2DEX object commands: object texture loads guarded by the status
// words, and the two backgrounds, each turned into the texture image, tile,
// load and texture-rectangle operations the microcode would have sent.
#include <algorithm>
#include <cstring>

#include "rsp_rdp/model_state.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "xlate/rdram.h"

namespace Glint {

namespace {

constexpr uint32_t kBackgroundBytes = 36;
constexpr uint32_t kObjectTextureBytes = 24;
constexpr uint32_t kBilinear = 0x8;
constexpr int32_t kCopyStep = 4096; // four texels a pixel, one after copy mode's divide
constexpr int32_t kOneStep = 1024;

// Fields of a record in host words: a 16-bit field at console offset k is
// the upper half of word k / 4 when k % 4 is 0.
struct HostWords {
    const uint8_t* at;

    uint32_t u32(uint32_t offset) const {
        uint32_t v;
        std::memcpy(&v, at + offset, 4);
        return v;
    }
    uint16_t u16(uint32_t offset) const {
        const uint32_t w = u32(offset & ~3u);
        return static_cast<uint16_t>((offset & 2) == 0 ? w >> 16 : w);
    }
    uint8_t u8(uint32_t offset) const { return static_cast<uint8_t>(u32(offset & ~3u) >> (24 - 8 * (offset & 3))); }
};

struct Background {
    int32_t srcX, srcWidth, dstX, dstWidth;
    int32_t srcY, srcHeight, dstY, dstHeight;
    uint32_t imageAddress;
    uint16_t loadMode;
    uint8_t format, size;
    uint16_t palette, flip;
    int32_t scaleX, scaleY; // tmemWidth and tmemHeight for the copy
    int32_t originY;
};

Background readBackground(HostWords r) {
    return {r.u16(0),
            r.u16(2),
            static_cast<int16_t>(r.u16(4)),
            r.u16(6),
            r.u16(8),
            r.u16(10),
            static_cast<int16_t>(r.u16(12)),
            r.u16(14),
            r.u32(16),
            r.u16(20),
            r.u8(22),
            static_cast<uint8_t>(r.u8(23) & 3),
            r.u16(24),
            r.u16(26),
            r.u16(28),
            r.u16(30),
            static_cast<int32_t>(r.u32(32))};
}

// Floor division for the signed image positions.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

uint32_t keepTopByte(uint32_t address, uint32_t base) {
    return (address & 0x00FFFFFF) | (base & 0xFF000000);
}

} // namespace

void RSP::resetObjects() {
    objectBuffer.fill(0);
    objectStatus.fill(0);
}

void RSP::loadObjectTexture(uint32_t segmentedAddress, uint32_t bytes) {
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, bytes)) {
        return;
    }
    std::memcpy(objectBuffer.data(), stateRDRAM(*state) + address, bytes);
    const HostWords r{objectBuffer.data()};
    const uint32_t type = r.u32(0), image = r.u32(4), flag = r.u32(16), mask = r.u32(20);
    const uint32_t tmem = r.u16(8), width = r.u16(10), line = r.u16(12), statusId = r.u16(14);
    // Four status words: other ids would index past them.
    if ((statusId & ~0xCu) != 0) {
        return;
    }
    uint32_t& status = objectStatus[statusId >> 2];
    if ((mask & status) == flag) {
        return;
    }
    status = (flag & mask) | (status & ~mask);
    RDP& rdp = stateRDP(*state);
    rdp.setTextureImage(0, 2, static_cast<uint16_t>(width + 1), fromSegmented(image));
    const uint32_t lineMask = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(type >> 16)));
    const uint32_t t = ((type & 0xFF00) << 8) | (((width + 1) & lineMask) << 7) | tmem;
    rdp.setTile(7, static_cast<uint8_t>((t >> 21) & 7), static_cast<uint8_t>((t >> 19) & 3),
                static_cast<uint16_t>((t >> 9) & 0x1FF), static_cast<uint16_t>(t & 0x1FF), 0, 0, 0, 0, 0, 0, 0);
    const auto lrs = static_cast<uint16_t>(((width * 4) & 0xFFF) | (line >> 12));
    const auto lrt = static_cast<uint16_t>(line & 0xFFF);
    switch (type & 0x3F) {
        case 0x30:
            rdp.loadTLUT(7, 0, 0, lrs, 0);
            break;
        case 0x34:
            rdp.loadTile(7, 0, 0, lrs, lrt);
            break;
        case 0x33:
            rdp.loadBlock(7, 0, 0, lrs, lrt);
            break;
        default:
            break;
    }
}

namespace {

// The region of the image a background's fast path loads, 10.2.
struct LoadRegion {
    uint16_t uls, ult, lrs, lrt;
};

// The fast path of both backgrounds: the region as one texture rectangle
// over a replacement texture or a framebuffer, drawn by `rect`; false when
// the image is neither.
template <typename Rect>
bool fastPath(State& state, RDP& rdp, const Background& bg, const LoadRegion& r, const void* key, Rect rect) {
    uint64_t hash = 0;
    const bool replaced =
        rdp.hashTileLoad(7, r.uls, r.ult, r.lrs, r.lrt, bg.size, bg.format, bg.loadMode, bg.palette, hash);
    if (!replaced && !rdp.loadTileFromFramebuffer(7, r.uls, r.ult, r.lrs, r.lrt)) {
        return false;
    }
    stateBeginCallGroup(state, key);
    if (replaced) {
        rdp.setTileReplacement(0, hash);
    }
    rdp.loadTile(7, r.uls, r.ult, r.lrs, r.lrt);
    rect();
    rdp.clearTileReplacement(0);
    stateEndCallGroup(state);
    return true;
}

bool copyFastPath(State& state, RDP& rdp, const Background& bg, const void* key) {
    const LoadRegion r{0, 0, static_cast<uint16_t>(bg.srcWidth - 4), static_cast<uint16_t>(bg.srcHeight - 4)};
    return stateFramebufferFastPath(state) && fastPath(state, rdp, bg, r, key, [&] {
               rdp.setTileSize(0, 0, 0, r.lrs, r.lrt);
               rdp.texRect(bg.dstX, bg.dstY, bg.dstX + bg.dstWidth - 4, bg.dstY + bg.dstHeight - 4, 0, 0, 0, kCopyStep,
                           kOneStep, false);
           });
}

} // namespace

void RSP::drawCopyBackground(uint32_t segmentedAddress) {
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, kBackgroundBytes)) {
        return;
    }
    const uint8_t* record = stateRDRAM(*state) + address;
    const Background bg = readBackground({record});
    setTextureImage(bg.format, bg.size, static_cast<uint16_t>(bg.srcWidth >> 2), bg.imageAddress);
    // 64-bit words of one image row; 32-bit texels count as two 16-bit halves.
    const auto line = static_cast<uint16_t>(bg.srcWidth >> (bg.size == 3 ? 4 : 6 - bg.size));
    RDP& rdp = stateRDP(*state);
    const auto palette = static_cast<uint8_t>(bg.palette);
    rdp.setTile(7, bg.format, bg.size, line, 0, palette, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, bg.format, bg.size, line, 0, palette, 0, 0, 0, 0, 0, 0);
    if (copyFastPath(*state, rdp, bg, record)) {
        return;
    }
    // Strips of h rows (10.2); fewer than one whole row draws nothing.
    const int32_t h = bg.format == 2 ? bg.scaleY / 2 : bg.scaleY;
    if (h < 4) {
        return;
    }
    const int32_t strips = bg.srcHeight / h;
    rdp.setTileSize(0, 0, 0, static_cast<uint16_t>(bg.srcWidth - 4), static_cast<uint16_t>(h - 4));
    for (int32_t i = 0; i < strips; i++) {
        const int32_t y = h * i;
        rdp.loadTile(7, 0, static_cast<uint16_t>(y), static_cast<uint16_t>(bg.srcWidth - 4),
                     static_cast<uint16_t>(y + h - 4));
        rdp.texRect(bg.dstX, bg.dstY + y, bg.dstX + bg.dstWidth - 4, bg.dstY + y + h - 4, 0, 0, 0, kCopyStep, kOneStep,
                    false);
    }
    stateEndCallGroup(*state);
}

namespace {

// The scaled background's working values, 10.5 image units unless noted.
struct ScaledPlan {
    int64_t sx, sy;        // 5.10 scales, 0 taken as 1
    int64_t w8, h8;        // image size
    int64_t startX, endX;  // frame columns drawn (10.2)
    int64_t startY;        // first frame row drawn (10.2)
    int64_t visibleHeight; // 10.2
    int64_t x, vw;         // image column of the left edge, visible width
    int64_t e;             // extra texel for bilinear filtering
    bool crossing;         // the span wraps past the right edge
    int64_t n;             // texels of a TMEM word (10.5)
    int64_t words;         // TMEM words of a strip line
    int64_t lines;         // image lines per strip (P)
    int64_t u;             // frame rows per strip (10 fraction bits)
    int64_t k, q, f;       // first strip and its remaining fraction
    int64_t firstLine;     // image line of the first load
    uint32_t base, bytesPerLine, columnBytes, firstLoad;
    int32_t s0, tFraction;
    uint8_t loadSize;
};

// The frame clamped to the image, cut by the scissor; false when nothing of
// it is visible.
bool frameArea(const Background& bg, const FixedPointRect& sc, ScaledPlan& p) {
    const int64_t excessX = std::max<int64_t>(0, bg.dstWidth - (((int64_t(bg.srcWidth) << 10) / p.sx - 1) & ~3));
    const int64_t excessY = std::max<int64_t>(0, bg.dstHeight - (((int64_t(bg.srcHeight) << 10) / p.sy - 1) & ~3));
    const int64_t width = bg.dstWidth - excessX, height = bg.dstHeight - excessY;
    const bool flip = (bg.flip & 1) != 0;
    const int64_t x0 = flip ? bg.dstX + excessX : bg.dstX;
    const int64_t left = std::max<int64_t>(0, sc.left - x0), right = std::max<int64_t>(0, x0 + width - sc.right);
    const int64_t top = std::max<int64_t>(0, sc.top - bg.dstY),
                  bottom = std::max<int64_t>(0, bg.dstY + height - sc.bottom);
    const int64_t visibleWidth = width - left - right;
    p.visibleHeight = height - top - bottom;
    if (visibleWidth < 1 || p.visibleHeight < 1) {
        return false;
    }
    // Each wrap past the right edge starts one image line lower.
    int64_t x = bg.srcX + ((p.sx * (flip ? right : left)) >> 7);
    int64_t y = bg.srcY + ((top * p.sy) >> 7);
    int64_t origin = bg.originY;
    const int64_t wraps = x / p.w8;
    x -= wraps * p.w8;
    y += 32 * wraps;
    origin += 32 * wraps;
    const int64_t down = y / p.h8;
    y -= down * p.h8;
    origin -= down * p.h8;
    p.x = x;
    p.startX = x0 + left;
    p.endX = p.startX + visibleWidth;
    p.startY = bg.dstY + top;
    p.vw = (visibleWidth * p.sx) >> 7;
    p.q = y - origin; // image rows from the origin, reduced in firstStrip
    p.firstLine = origin;
    return true;
}

// Strip sizes for TMEM; false when not one line fits.
bool stripSize(const Background& bg, ScaledPlan& p) {
    p.crossing = p.x + p.vw + 32 * p.e >= p.w8;
    p.n = 512 >> bg.size;
    int64_t needed = 10240, budget = 480;
    if (bg.size != 3) {
        needed = std::min<int64_t>(p.w8, ((int64_t(bg.dstWidth) * p.sx) >> 7) + 32 * p.e);
        budget = bg.format == 2 ? 256 : 512;
    }
    p.words = (needed + p.n - 1) / p.n + 1;
    p.lines = budget / p.words - p.e;
    if (p.lines < 1) {
        return false;
    }
    p.u = (p.lines << 20) / p.sy;
    return true;
}

void firstStrip(const Background& bg, ScaledPlan& p) {
    const int64_t origin = p.firstLine;
    p.q = floorDiv(p.q * 32, p.sy) << 10;
    p.k = floorDiv(p.q, p.u);
    p.q -= (p.k * p.u) & ~int64_t{0x3FF};
    p.f = (p.q >> 10) * p.sy;
    p.tFraction = static_cast<int32_t>((p.f >> 5) & 0x1F);
    const int64_t imageLines = bg.srcHeight / 4;
    int64_t line = (origin >> 5) + p.k * p.lines + (p.f >> 10);
    line %= imageLines;
    p.firstLine = line < 0 ? line + imageLines : line;
}

void addresses(const Background& bg, uint32_t base, ScaledPlan& p) {
    p.base = base;
    p.bytesPerLine = static_cast<uint32_t>((p.w8 / p.n) * 8);
    p.columnBytes = static_cast<uint32_t>((p.x / p.n) * 8);
    p.firstLoad = static_cast<uint32_t>(p.firstLine) * p.bytesPerLine + base + p.columnBytes;
    const int64_t within = p.x & (p.n - 1);
    p.s0 = static_cast<int32_t>((bg.flip & 1) != 0 ? -(p.vw + within) : within);
    p.loadSize = bg.size == 3 ? 3 : 2;
}

// Loads the strips' lines into TMEM, wrapping at the image's bottom and, when
// the span crosses it, at its right edge.
struct StripLoader {
    RDP& rdp;
    const ScaledPlan& p;
    uint32_t imageLines;
    uint32_t address;
    int64_t linesLeft;

    void tile7(int64_t tmem) const {
        rdp.setTile(7, 0, p.loadSize, static_cast<uint16_t>(p.words), static_cast<uint16_t>(tmem), 0, 0, 0, 0, 0, 0, 0);
    }
    void load(uint32_t from, int64_t lrs, int64_t rows) const {
        rdp.setTextureImage(0, p.loadSize, static_cast<uint16_t>(p.bytesPerLine / 2), from);
        rdp.loadTile(7, 0, 0, static_cast<uint16_t>(lrs), static_cast<uint16_t>(p.loadSize == 3 ? 0 : rows));
    }
    void skip(int64_t n) {
        linesLeft -= n;
        if (linesLeft < 1) {
            address = p.base + p.columnBytes + static_cast<uint32_t>(-linesLeft) * p.bytesPerLine;
            linesLeft += imageLines;
        } else {
            address += static_cast<uint32_t>(n) * p.bytesPerLine;
        }
    }
    void run(int64_t n);
};

void StripLoader::run(int64_t n) {
    const int64_t r = linesLeft, crossing = p.crossing ? 1 : 0, d = r - crossing, m = n + p.e;
    const uint32_t B = p.bytesPerLine;
    if (d >= m) {
        load(address, (p.words - 1) * 16, m * 4 - 1);
        address += static_cast<uint32_t>(n) * B;
        linesLeft -= n;
        return;
    }
    int64_t o = r & 1;
    const uint32_t col = p.base + p.columnBytes;
    if (m > r) {
        tile7(p.words * (r - o));
        load(o == 1 ? keepTopByte(col - B, p.base) : col, (p.words - 1) * 16, (m + o - r) * 4 - 1);
    }
    if (p.crossing) {
        const int64_t w = (int64_t(B) - p.columnBytes) / 8;
        o ^= 1;
        const int64_t k = p.words * (d - o);
        tile7(w + k);
        load(o == 1 ? keepTopByte(p.base - B, p.base) : p.base, (p.words - w) * 16 - 16, o == 1 ? 7 : 3);
        tile7(k);
        load(address + B * static_cast<uint32_t>(d) - (o == 1 ? B : 0), w * 16 - 16, o == 1 ? 7 : 3);
    }
    tile7(0);
    if (d > 0) {
        load(address, (p.words - 1) * 16, d * 4 - 1);
    }
    linesLeft -= n;
    if (linesLeft <= 0) {
        linesLeft = imageLines + r - n;
        address = col + B * static_cast<uint32_t>(n - r);
    } else {
        address += static_cast<uint32_t>(n) * B;
    }
}

void drawStrips(RDP& rdp, const Background& bg, const ScaledPlan& p) {
    rdp.setTileSize(0, 0, 0, 0, 0);
    int64_t rows = p.visibleHeight >> 2, row = p.startY >> 2;
    if (rows == 0) {
        return;
    }
    const auto imageLines = static_cast<uint32_t>(bg.srcHeight / 4);
    StripLoader loader{rdp, p, imageLines, p.firstLoad, int64_t(imageLines) - p.firstLine};
    const auto rect = [&](int64_t covered, int32_t t) {
        rdp.texRect(static_cast<int32_t>(p.startX), static_cast<int32_t>(row * 4), static_cast<int32_t>(p.endX),
                    static_cast<int32_t>((row + covered) * 4), 0, static_cast<int16_t>(p.s0), static_cast<int16_t>(t),
                    static_cast<int16_t>(p.sx), static_cast<int16_t>(p.sy), false);
    };
    const int64_t lineOffset = p.f >> 10;
    const int64_t kU = (p.k * p.u) & 0x3FF;
    int64_t acc = kU + p.u - p.q;
    if (int64_t covered = acc >> 10; covered > 0) {
        const int64_t remaining = rows - covered;
        int64_t lines = p.lines - lineOffset;
        if (remaining < 0) {
            lines = std::min(p.lines, lines + floorDiv(remaining * p.sy, 1024) + 1);
            covered = rows;
        }
        loader.run(lines);
        rect(covered, p.tFraction);
        if (remaining < 1) {
            return;
        }
        acc = (kU + p.u) & 0x3FF;
        row += covered;
        rows = remaining;
    } else {
        loader.skip(p.lines - lineOffset);
    }
    while (rows >= 1) {
        acc += p.u;
        int64_t covered = acc >> 10;
        if (covered == 0) {
            loader.skip(p.lines);
            continue;
        }
        const int64_t remaining = rows - covered;
        int64_t lines = p.lines;
        if (remaining < 0) {
            lines = std::min(p.lines, floorDiv(remaining * p.sy, 1024) + p.lines + 1);
            covered = rows;
        }
        loader.run(lines);
        rect(covered, 0);
        acc &= 0x3FF;
        row += covered;
        rows = remaining;
    }
}

// The scaled background's fast path: the texture image and tile size are
// set whether or not it is taken.
bool scaledFastPath(State& state, RDP& rdp, const Background& bg, const ScaledPlan& p, const void* key) {
    rdp.setTextureImage(0, p.loadSize, static_cast<uint16_t>(p.bytesPerLine / 2), p.firstLoad);
    const LoadRegion r{static_cast<uint16_t>(p.s0), static_cast<uint16_t>(p.tFraction),
                       static_cast<uint16_t>(bg.srcWidth + p.s0), static_cast<uint16_t>(bg.srcHeight + p.tFraction)};
    rdp.setTileSize(0, r.uls, r.ult, r.lrs, r.lrt);
    return fastPath(state, rdp, bg, r, key, [&] {
        const auto top = static_cast<int32_t>(p.startY & ~int64_t{3});
        rdp.texRect(static_cast<int32_t>(p.startX), top, static_cast<int32_t>(p.endX),
                    top + static_cast<int32_t>(p.visibleHeight), 0, static_cast<int16_t>(p.s0),
                    static_cast<int16_t>(p.tFraction), static_cast<int16_t>(p.sx), static_cast<int16_t>(p.sy), false);
    });
}

} // namespace

void RSP::drawScaledBackground(uint32_t segmentedAddress) {
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, kBackgroundBytes)) {
        return;
    }
    const uint8_t* record = stateRDRAM(*state) + address;
    const Background bg = readBackground({record});
    // An image of no whole line has nothing to draw (and would never wrap).
    if (bg.srcWidth < 4 || bg.srcHeight < 4) {
        return;
    }
    RDP& rdp = stateRDP(*state);
    ScaledPlan p{};
    p.sx = bg.scaleX == 0 ? 1 : bg.scaleX;
    p.sy = bg.scaleY == 0 ? 1 : bg.scaleY;
    p.w8 = int64_t(bg.srcWidth) * 8;
    p.h8 = int64_t(bg.srcHeight) * 8;
    const bool bilinear = (objRenderMode & kBilinear) != 0;
    p.e = bilinear && (!stateFixBilerpMismatch(*state) || (rdp.otherModeH & 0x3000) == 0x2000) ? 1 : 0;
    if (!frameArea(bg, rdp.scissor(), p) || !stripSize(bg, p)) {
        return;
    }
    firstStrip(bg, p);
    addresses(bg, fromSegmented(bg.imageAddress), p);
    rdp.setTile(7, 0, p.loadSize, static_cast<uint16_t>(p.words), 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, bg.format, bg.size, static_cast<uint16_t>(p.words), 0, static_cast<uint8_t>(bg.palette), 1, 15, 0, 1,
                15, 0);
    if (stateFramebufferFastPath(*state) && scaledFastPath(*state, rdp, bg, p, record)) {
        return;
    }
    drawStrips(rdp, bg, p);
    stateEndCallGroup(*state);
}

} // namespace Glint
