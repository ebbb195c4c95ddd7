// One texel of a TMEM tile as the RDP reads it: odd rows with their two
// 32-bit words swapped, 32-bit RGBA split over the two halves, palettes in the
// upper half. The includer defines `uint tmemByte(uint address)`, which masks
// the address to TMEM's 4 KiB. Every value is divided by 255; 1-bit alphas are
// 0 or 1 as they stand.
#ifndef TMEM_TEXEL_GLSL
#define TMEM_TEXEL_GLSL

// Byte k of the texel at tile offset o, with the odd-row word swap.
uint tmemTexelByte(uint address, uint o, uint k, uint y, uint mask) {
    uint a = address + o + k;
    if ((y & 1u) != 0u) {
        a ^= 4u;
    }
    return tmemByte(a & mask);
}

uint tmemPaletteEntry(uint entry) {
    return (tmemByte(entry) << 8) | tmemByte(entry + 1u);
}

vec4 tmemTexel(uvec2 xy, uint fmt, uint siz, uint address, uint stride, uint tlut, uint palette) {
    const bool rgba32 = fmt == kFmtRGBA && siz == kSiz32;
    const uint s = rgba32 ? kSiz16 : siz;
    const uint o = xy.y * stride + ((xy.x << s) >> 1);
    const uint mask = (rgba32 || tlut != 0u) ? 0x7FFu : 0xFFFu;
    const uint b0 = tmemTexelByte(address, o, 0u, xy.y, mask);
    const uint b1 = tmemTexelByte(address, o, 1u, xy.y, mask);
    const uint n = (xy.x & 1u) == 0u ? (b0 >> 4) : (b0 & 0xFu);
    if (siz > kSiz32) {
        return vec4(0.0, 0.0, 0.0, 1.0);
    }
    if (tlut != 0u) {
        const uint entry = siz == kSiz4 ? 0x800u + (palette & 15u) * 128u + n * 8u : 0x800u + b0 * 8u;
        return tlutToFloat4(tmemPaletteEntry(entry), tlut);
    }
    if (siz == kSiz4) {
        if (fmt == kFmtIA) {
            const uint i = n & 0xEu;
            return vec4(vec3(float((i << 4) | (i << 1) | (i >> 2)) / 255.0), float(n & 1u));
        } else if (fmt == kFmtCI) {
            return vec4(float(((palette & 15u) << 4) | n) / 255.0);
        } else if (fmt <= kFmtI) {
            return vec4(float((n << 4) | n) / 255.0);
        }
    } else if (siz == kSiz8) {
        if (fmt == kFmtIA) {
            return vec4(vec3(float((b0 >> 4) * 17u)), float((b0 & 0xFu) * 17u)) / 255.0;
        } else if (fmt <= kFmtI) {
            return vec4(float(b0) / 255.0);
        }
    } else if (siz == kSiz16) {
        const uint w = (b0 << 8) | b1;
        if (fmt == kFmtRGBA) {
            return rgba5551ToFloat4(w);
        } else if (fmt == kFmtIA) {
            return vec4(vec3(float(w >> 8)), float(w & 0xFFu)) / 255.0;
        } else if (fmt <= kFmtI) {
            return vec4(b0, b1, b0, b1) / 255.0;
        }
    } else if (rgba32) {
        const uint a = (address + o) ^ ((xy.y & 1u) != 0u ? 4u : 0u);
        const uint upper = (a & mask) | 0x800u;
        return vec4(b0, b1, tmemByte(upper), tmemByte(upper + 1u)) / 255.0;
    } else if (fmt <= kFmtI) {
        if ((xy.x & 1u) != 0u) {
            return vec4(b0, b1, b0, b1) / 255.0;
        }
        const uint b2 = tmemTexelByte(address, o, 2u, xy.y, mask);
        const uint b3 = tmemTexelByte(address, o, 3u, xy.y, mask);
        return vec4(b2, b3, b2, b3) / 255.0;
    }
    return vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
