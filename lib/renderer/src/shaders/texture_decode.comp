#version 460
#extension GL_GOOGLE_include_directive : require
// Decodes a tile of TMEM into RGBA texels, as the RDP samples it: odd rows
// read with their two 32-bit words swapped, palettes in the upper half.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} cb;

layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) uniform writeonly image2D RGBA32;

uint tmemByte(uint address) {
    return texelFetch(TMEM, int(address & 0xFFFu), 0).r & 0xFFu;
}

// Byte k of the texel at TMEM offset o, with the odd-row word swap.
uint texelByte(uint o, uint k, uint y, uint mask) {
    uint address = cb.address + o + k;
    if ((y & 1u) != 0u) {
        address ^= 4u;
    }
    return tmemByte(address & mask);
}

uint paletteEntry(uint entry) {
    return (tmemByte(entry) << 8) | tmemByte(entry + 1u);
}

// Every value divided by 255; 1-bit alphas are 0 or 1 as they stand.
vec4 decode(uvec2 xy) {
    const bool rgba32 = cb.fmt == kFmtRGBA && cb.siz == kSiz32;
    const uint s = rgba32 ? kSiz16 : cb.siz;
    const uint o = xy.y * cb.stride + ((xy.x << s) >> 1);
    const uint mask = (rgba32 || cb.tlut != 0u) ? 0x7FFu : 0xFFFu;
    const uint b0 = texelByte(o, 0u, xy.y, mask);
    const uint b1 = texelByte(o, 1u, xy.y, mask);
    const uint n = (xy.x & 1u) == 0u ? (b0 >> 4) : (b0 & 0xFu);
    if (cb.siz > kSiz32) {
        return vec4(0.0, 0.0, 0.0, 1.0);
    }
    if (cb.tlut != 0u) {
        const uint entry = cb.siz == kSiz4 ? 0x800u + cb.palette * 128u + n * 8u : 0x800u + b0 * 8u;
        return tlutToFloat4(paletteEntry(entry), cb.tlut);
    }
    if (cb.siz == kSiz4) {
        if (cb.fmt == kFmtIA) {
            const uint i = n & 0xEu;
            return vec4(vec3(float((i << 4) | (i << 1) | (i >> 2)) / 255.0), float(n & 1u));
        } else if (cb.fmt == kFmtCI) {
            return vec4(float((cb.palette << 4) | n) / 255.0);
        } else if (cb.fmt <= kFmtI) {
            return vec4(float((n << 4) | n) / 255.0);
        }
    } else if (cb.siz == kSiz8) {
        if (cb.fmt == kFmtIA) {
            return vec4(vec3(float((b0 >> 4) * 17u)), float((b0 & 0xFu) * 17u)) / 255.0;
        } else if (cb.fmt <= kFmtI) {
            return vec4(float(b0) / 255.0);
        }
    } else if (cb.siz == kSiz16) {
        const uint w = (b0 << 8) | b1;
        if (cb.fmt == kFmtRGBA) {
            return rgba5551ToFloat4(w);
        } else if (cb.fmt == kFmtIA) {
            return vec4(vec3(float(w >> 8)), float(w & 0xFFu)) / 255.0;
        } else if (cb.fmt <= kFmtI) {
            return vec4(b0, b1, b0, b1) / 255.0;
        }
    } else if (rgba32) {
        const uint address = (cb.address + o) ^ ((xy.y & 1u) != 0u ? 4u : 0u);
        const uint upper = (address & mask) | 0x800u;
        return vec4(b0, b1, tmemByte(upper), tmemByte(upper + 1u)) / 255.0;
    } else if (cb.fmt <= kFmtI) {
        if ((xy.x & 1u) != 0u) {
            return vec4(b0, b1, b0, b1) / 255.0;
        }
        const uint b2 = texelByte(o, 2u, xy.y, mask);
        const uint b3 = texelByte(o, 3u, xy.y, mask);
        return vec4(b2, b3, b2, b3) / 255.0;
    }
    return vec4(0.0, 0.0, 0.0, 1.0);
}

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.Resolution))) {
        return;
    }
    imageStore(RGBA32, ivec2(xy), decode(xy));
}
