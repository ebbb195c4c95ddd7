// The RDP's pixel stages in 8-bit integer arithmetic, written from the
// console's public description of the colour combiner (A - B) * C + D, the
// blender (P * A + M * B) / (A + B), alpha compare and the dither matrices,
// to check the raster pixel shader against.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace Glint::test {

using Rgba8 = std::array<int, 4>;

struct PixelInputs {
    Rgba8 texel0{}, texel1{}, prim{}, shade{}, env{}, blend{}, fog{};
    Rgba8 memory{}; // what the target holds before the draw
    std::array<int, 3> keyCenter{}, keyScale{};
    int k4 = 0, k5 = 0;
    int primLodFraction = 0; // as SetPrimColor gives it, over 256
};

inline int clamp8(int v) {
    return std::clamp(v, 0, 255);
}

// (a - b) * c / 255 rounded half away from zero, plus d, clamped.
inline int combineTerm(int a, int b, int c, int d) {
    const int t = (a - b) * c;
    const int q = t >= 0 ? (t + 127) / 255 : -((-t + 127) / 255);
    return clamp8(q + d);
}

inline int primLod8(const PixelInputs& in) {
    return (in.primLodFraction * 255 + 128) / 256;
}

// Channel `ch` (0-2) of an RGB selector; `slot` 0-3 is A, B, C, D.
inline int rgbInput(int slot, unsigned s, int ch, const Rgba8& combined, const PixelInputs& in) {
    if (s <= 5) {
        const Rgba8* shared[6] = {&combined, &in.texel0, &in.texel1, &in.prim, &in.shade, &in.env};
        return (*shared[s])[ch];
    }
    switch (slot) {
        case 0:
            return s == 6 ? 255 : 0; // noise (7) is not modelled here
        case 1:
            return s == 6 ? in.keyCenter[ch] : s == 7 ? in.k4 : 0;
        case 2:
            switch (s) {
                case 6:
                    return in.keyScale[ch];
                case 7:
                    return combined[3];
                case 8:
                    return in.texel0[3];
                case 9:
                    return in.texel1[3];
                case 10:
                    return in.prim[3];
                case 11:
                    return in.shade[3];
                case 12:
                    return in.env[3];
                case 13:
                    return 0; // no LOD without tile sampling
                case 14:
                    return primLod8(in);
                case 15:
                    return in.k5;
                default:
                    return 0;
            }
        default:
            return s == 6 ? 255 : 0;
    }
}

inline int alphaInput(bool isC, unsigned s, const Rgba8& combined, const PixelInputs& in) {
    if (isC && s == 0) {
        return 0; // LOD fraction
    }
    if (isC && s == 6) {
        return primLod8(in);
    }
    const Rgba8* shared[6] = {&combined, &in.texel0, &in.texel1, &in.prim, &in.shade, &in.env};
    return s <= 5 ? (*shared[s])[3] : s == 6 ? 255 : 0;
}

inline Rgba8 combineCycle(uint32_t ccL, uint32_t ccH, int cycle, const Rgba8& combined, const PixelInputs& in) {
    unsigned a, b, c, d, aa, ab, ac, ad;
    if (cycle == 0) {
        a = (ccL >> 20) & 15, c = (ccL >> 15) & 31, aa = (ccL >> 12) & 7, ac = (ccL >> 9) & 7;
        b = (ccH >> 28) & 15, d = (ccH >> 15) & 7, ab = (ccH >> 12) & 7, ad = (ccH >> 9) & 7;
    } else {
        a = (ccL >> 5) & 15, c = ccL & 31, b = (ccH >> 24) & 15, aa = (ccH >> 21) & 7;
        ac = (ccH >> 18) & 7, d = (ccH >> 6) & 7, ab = (ccH >> 3) & 7, ad = ccH & 7;
    }
    Rgba8 out{};
    for (int ch = 0; ch < 3; ch++) {
        out[ch] = combineTerm(rgbInput(0, a, ch, combined, in), rgbInput(1, b, ch, combined, in),
                              rgbInput(2, c, ch, combined, in), rgbInput(3, d, ch, combined, in));
    }
    out[3] = combineTerm(alphaInput(false, aa, combined, in), alphaInput(false, ab, combined, in),
                         alphaInput(true, ac, combined, in), alphaInput(false, ad, combined, in));
    return out;
}

// One blender cycle; `full` false passes P on (no force blend inside a
// primitive). Memory alpha counts as full coverage.
inline Rgba8 blendCycle(uint32_t omL, int cycle, bool full, const Rgba8& pixel, int pixelAlpha, const PixelInputs& in) {
    const int shift = cycle == 0 ? 0 : 2;
    const unsigned sp = (omL >> (30 - shift)) & 3, sa = (omL >> (26 - shift)) & 3;
    const unsigned sm = (omL >> (22 - shift)) & 3, sb = (omL >> (18 - shift)) & 3;
    const Rgba8* colors[4] = {&pixel, &in.memory, &in.blend, &in.fog};
    const Rgba8& P = *colors[sp];
    if (!full) {
        return P;
    }
    const Rgba8& M = *colors[sm];
    const int alphasA[4] = {pixelAlpha, in.fog[3], in.shade[3], 0};
    const int a = alphasA[sa];
    const int alphasB[4] = {255 - a, 255, 255, 0};
    const int b = alphasB[sb];
    if (a + b == 0) {
        return P;
    }
    Rgba8 out = pixel;
    for (int ch = 0; ch < 3; ch++) {
        out[ch] = (P[ch] * a + M[ch] * b + (a + b) / 2) / (a + b);
    }
    return out;
}

inline constexpr int kMagicSquare[4][4] = {{0, 6, 1, 7}, {4, 2, 5, 3}, {3, 5, 2, 4}, {7, 1, 6, 0}};
inline constexpr int kBayer[4][4] = {{0, 4, 1, 5}, {4, 0, 5, 1}, {3, 7, 2, 6}, {7, 3, 6, 2}};

// An 8-bit channel plus the dither value, kept to five bits and widened.
inline int dither5(int value, int d) {
    const int q = std::min(value + d, 255) >> 3;
    return (q << 3) | (q >> 2);
}

// What a fill draw leaves in column x: the fill word is one 32-bit pixel
// (`siz` 3) or two 16-bit 5-5-5-1 pixels, the first (even) one in the high
// half; five bits widen by repeating their top bits.
inline Rgba8 fillPixel(uint32_t word, int siz, int x) {
    if (siz == 3) {
        return {int(word >> 24), int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF)};
    }
    const uint32_t pixel = x % 2 == 0 ? word >> 16 : word & 0xFFFF;
    const auto widen = [](uint32_t v) { return int((v << 3) | (v >> 2)); };
    return {widen((pixel >> 11) & 31), widen((pixel >> 6) & 31), widen((pixel >> 1) & 31), pixel & 1 ? 255 : 0};
}

// The pixel a one- or two-cycle draw leaves at (x, y) over `in.memory`.
inline Rgba8 referencePixel(uint32_t ccL, uint32_t ccH, uint32_t omL, uint32_t omH, const PixelInputs& in, int x,
                            int y) {
    const int cycleType = (omH >> 20) & 3;
    if (cycleType == 2) { // copy
        return in.texel0;
    }
    Rgba8 color = combineCycle(ccL, ccH, 0, Rgba8{}, in);
    if (cycleType == 1) {
        color = combineCycle(ccL, ccH, 1, color, in);
    }
    // One sample covers the pixel whole; coverage times alpha below one
    // eighth leaves it unwritten.
    const bool coverageTimesAlpha = (omL & (1u << 12)) != 0, alphaFromCoverage = (omL & (1u << 13)) != 0;
    const bool coverageAdd = (omL & (1u << 8)) != 0;
    const int coverage = coverageTimesAlpha ? color[3] : 255;
    if (coverage < 32) {
        return in.memory;
    }
    if ((omL & 1) != 0 && color[3] < in.blend[3]) {
        return in.memory;
    }
    const int pixelAlpha = alphaFromCoverage ? coverage : color[3];
    const bool force = (omL & (1u << 14)) != 0;
    Rgba8 out = blendCycle(omL, 0, cycleType == 1 || force, color, pixelAlpha, in);
    if (cycleType == 1) {
        out = blendCycle(omL, 1, force, out, pixelAlpha, in);
    }
    out[3] = coverageAdd || alphaFromCoverage ? coverage : color[3];
    const unsigned rgbDither = (omH >> 6) & 3, alphaDither = (omH >> 4) & 3;
    const int pattern = rgbDither == 1 ? kBayer[y & 3][x & 3] : kMagicSquare[y & 3][x & 3];
    if (rgbDither < 2) {
        for (int ch = 0; ch < 3; ch++) {
            out[ch] = dither5(out[ch], pattern);
        }
    }
    if (alphaDither < 2) {
        out[3] = dither5(out[3], alphaDither == 0 ? pattern : 7 - pattern);
    }
    if (coverageAdd) {
        out[3] = std::min(out[3] + in.memory[3], 255); // the target adds it to what it holds
    }
    return out;
}

} // namespace Glint::test
