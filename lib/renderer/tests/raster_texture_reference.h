// The RDP's texture sampling in integer tile arithmetic, written from the
// console's public description, to check the raster pixel shader's texels
// against: S and T in s10.5, the tile's shift, the subtraction of uls/ult,
// the clamp to lrs/lrt, mirror and wrap by the mask, then point, three-point
// or bilinear filtering with five fraction bits, and the LOD's tile choice.
// Rounding choices: the texels are sampled at the pixel's upper-left corner;
// shifts are arithmetic; a clamp holds the s10.5 value to [0, (lr - ul) << 3];
// the filters weigh by the fraction over 32, rounded to nearest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster_pixel_reference.h"
#include "texture_decode_reference.h"
#include "workload/draw_records.h"

namespace Glint::test {

enum class TextureFilter { Point, ThreePoint, Bilinear };

// The s10.5 coordinate after the tile's shift (0-10 right, 11-15 left).
inline int32_t shiftedCoordinate(int32_t s, uint8_t shift) {
    shift &= 15;
    return shift <= 10 ? (s >> shift) : int32_t(uint32_t(s) << (16 - shift));
}

struct TileAxis {
    uint8_t shift, mask, cm;
    uint16_t ul, lr;
    bool clamps() const { return (cm & 2) != 0 || mask == 0; }
    bool mirrors() const { return (cm & 1) != 0 && mask != 0; }
    int32_t fixedPoint(int32_t s) const {
        int32_t v = shiftedCoordinate(s, shift) - (int32_t(ul) << 3);
        if (clamps()) {
            v = std::clamp(v, 0, std::max(int32_t(lr) - int32_t(ul), 0) << 3);
        }
        return v;
    }
    int32_t wrap(int32_t c) const {
        if (mask == 0) {
            return c;
        }
        const int32_t m = 1 << std::min<uint8_t>(mask, 15);
        if (mirrors() && (c & m) != 0) {
            c = ~c;
        }
        return c & (m - 1);
    }
    int32_t next(int32_t c) const {
        return clamps() ? std::min(c + 1, std::max(int32_t(lr) - int32_t(ul), 0) >> 2) : c + 1;
    }
};

inline TileAxis axisS(const TileDescriptor& d) {
    return {d.shifts, d.masks, d.cms, d.uls, d.lrs};
}
inline TileAxis axisT(const TileDescriptor& d) {
    return {d.shiftt, d.maskt, d.cmt, d.ult, d.lrt};
}

inline Rgba8 toBytes(const Color& c) {
    Rgba8 out{};
    for (int i = 0; i < 4; i++) {
        out[i] = std::clamp(int(c[i] * 255.0f + 0.5f), 0, 255);
    }
    return out;
}

// Texel (x, y) of the tile as TMEM holds it.
inline Rgba8 tileTexelOf(const std::vector<uint8_t>& tmem, const TileDescriptor& d, uint32_t tlut, int32_t x,
                         int32_t y) {
    TextureDecodeCB cb{};
    cb.fmt = d.fmt;
    cb.siz = d.siz;
    cb.address = uint32_t(d.tmem) * 8;
    cb.stride = uint32_t(d.line) * 8;
    cb.tlut = tlut;
    cb.palette = d.palette;
    return toBytes(decodeTexel(tmem, cb, uint32_t(x) & 0xFFFF, uint32_t(y) & 0xFFFF));
}

// The sampled texel at s10.5 coordinates (s, t).
inline Rgba8 sampleTexel(const std::vector<uint8_t>& tmem, const TileDescriptor& d, uint32_t tlut, int32_t s, int32_t t,
                         TextureFilter filter) {
    const TileAxis as = axisS(d), at = axisT(d);
    const int32_t vs = as.fixedPoint(s), vt = at.fixedPoint(t);
    const int32_t cs = vs >> 5, ct = vt >> 5;
    const int32_t s0 = as.wrap(cs), t0 = at.wrap(ct);
    const Rgba8 p00 = tileTexelOf(tmem, d, tlut, s0, t0);
    if (filter == TextureFilter::Point) {
        return p00;
    }
    const int32_t fs = vs & 31, ft = vt & 31;
    const int32_t s1 = as.wrap(as.next(cs)), t1 = at.wrap(at.next(ct));
    const Rgba8 p10 = tileTexelOf(tmem, d, tlut, s1, t0);
    const Rgba8 p01 = tileTexelOf(tmem, d, tlut, s0, t1);
    const Rgba8 p11 = tileTexelOf(tmem, d, tlut, s1, t1);
    Rgba8 out{};
    for (int ch = 0; ch < 4; ch++) {
        int v = 0;
        if (filter == TextureFilter::Bilinear) {
            const int top = p00[ch] * (32 - fs) + p10[ch] * fs;
            const int bottom = p01[ch] * (32 - fs) + p11[ch] * fs;
            v = (top * (32 - ft) + bottom * ft + 512) >> 10;
        } else if (fs + ft < 32) {
            v = p00[ch] + (((p10[ch] - p00[ch]) * fs + (p01[ch] - p00[ch]) * ft + 16) >> 5);
        } else {
            v = p11[ch] + (((p01[ch] - p11[ch]) * (32 - fs) + (p10[ch] - p11[ch]) * (32 - ft) + 16) >> 5);
        }
        out[ch] = clamp8(v);
    }
    return out;
}

// The tile of a LOD chain of `levels` tiles that texel 0 reads, for a step of
// `lod` texels per pixel in s10.5 (no detail or sharpen), and the fraction.
inline int lodLevel(int32_t lod, int32_t minimum, int levels, int& fraction) {
    lod = std::max(lod, minimum);
    if (lod < 32) {
        fraction = 0;
        return 0;
    }
    int level = 0;
    while ((lod >> 5) >> (level + 1) != 0) {
        level++;
    }
    fraction = ((lod << 3) >> level) & 0xFF;
    if (level >= levels - 1) {
        fraction = 0xFF;
        return levels - 1;
    }
    return level;
}

} // namespace Glint::test
