// Helpers every framebuffer, texture and video program shares: the N64 pixel
// and depth words, byte order, dither values and the random value behind them.
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_EXT_scalar_block_layout : require

const uint kFmtRGBA = 0u;
const uint kFmtYUV = 1u;
const uint kFmtCI = 2u;
const uint kFmtIA = 3u;
const uint kFmtI = 4u;
const uint kFmtDepth = 5u;

const uint kSiz4 = 0u;
const uint kSiz8 = 1u;
const uint kSiz16 = 2u;
const uint kSiz32 = 3u;

// TEA over (a, b); the key is shared with the renderer's dither passes and
// with kInitRandKey in glint/shader_records.h.
uint initRand(uint a, uint b) {
    const uvec4 key = uvec4(0x6B8F0A13u, 0x2D4C9E71u, 0xF1358A27u, 0x93C6E05Bu);
    uint v0 = a;
    uint v1 = b;
    uint sum = 0u;
    // Sixteen rounds written out: the raster pixel modules keep no loops.
#define INIT_RAND_ROUND                                                   \
    sum += 0x9E3779B9u;                                                   \
    v0 += ((v1 << 4) + key.x) ^ (v1 + sum) ^ ((v1 >> 5) + key.y);         \
    v1 += ((v0 << 4) + key.z) ^ (v0 + sum) ^ ((v0 >> 5) + key.w);
    INIT_RAND_ROUND INIT_RAND_ROUND INIT_RAND_ROUND INIT_RAND_ROUND
    INIT_RAND_ROUND INIT_RAND_ROUND INIT_RAND_ROUND INIT_RAND_ROUND
    INIT_RAND_ROUND INIT_RAND_ROUND INIT_RAND_ROUND INIT_RAND_ROUND
    INIT_RAND_ROUND INIT_RAND_ROUND INIT_RAND_ROUND INIT_RAND_ROUND
#undef INIT_RAND_ROUND
    return v0;
}

uint ditherValue(uint pattern, uvec2 pixel, uint randomValue) {
    const uint magicSquare[16] = uint[16](0u, 6u, 1u, 7u, 4u, 2u, 5u, 3u, 3u, 5u, 2u, 4u, 7u, 1u, 6u, 0u);
    const uint bayer[16] = uint[16](0u, 4u, 1u, 5u, 4u, 0u, 5u, 1u, 3u, 7u, 2u, 6u, 7u, 3u, 6u, 2u);
    const uint cell = (pixel.y & 3u) * 4u + (pixel.x & 3u);
    if (pattern == 0u) {
        return magicSquare[cell];
    } else if (pattern == 1u) {
        return bayer[cell];
    } else if (pattern == 2u) {
        return randomValue & 7u;
    }
    return 0u;
}

uint endianSwapUINT(uint value, uint siz) {
    if (siz == kSiz16) {
        return ((value & 0xFFu) << 8) | ((value >> 8) & 0xFFu);
    } else if (siz == kSiz32) {
        return (value << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
    }
    return value;
}

uint unitToByte(float v) {
    return uint(roundEven(clamp(v, 0.0, 1.0) * 255.0));
}

vec4 rgba5551ToFloat4(uint w) {
    const uvec3 c = uvec3((w >> 11) & 31u, (w >> 6) & 31u, (w >> 1) & 31u);
    return vec4(vec3((c << 3) | (c >> 2)) / 255.0, float(w & 1u));
}

uint float4ToRGBA16(vec4 color, uint dither, uint usesHDR) {
    const uvec3 c = min(uvec3(roundEven(clamp(color.rgb * 255.0, 0.0, 255.0))) + dither, uvec3(255u)) >> 3;
    const float alphaScale = usesHDR != 0u ? 65535.0 : 255.0;
    // Unorm alpha never leaves [0, 1]; the clamp keeps the conversion defined.
    const uint alphaBit = ((uint(roundEven(clamp(color.a, 0.0, 1.0) * alphaScale)) % 8u) >> 2) & 1u;
    return (c.r << 11) | (c.g << 6) | (c.b << 1) | alphaBit;
}

// The 18-bit depth value of a 16-bit N64 depth word.
uint depth16ToZ(uint word) {
    const uint e = (word >> 13) & 7u;
    const uint m = (word >> 2) & 0x7FFu;
    return (m << (6u - min(6u, e))) + (0x40000u - (0x40000u >> e));
}

float depth16ToFloat(uint word) {
    return float(depth16ToZ(word)) / 262143.0;
}

uint floatToDepth16(float depth) {
    const uint z = uint(roundEven(depth * 262143.0));
    const int top = findMSB(~z & 0x3FFFFu);
    const uint ones = top < 0 ? 18u : uint(17 - top);
    const uint e = min(ones, 7u);
    const uint m = z >> (6u - min(6u, e));
    return (e << 13) | ((m << 2) & 0x1FFCu);
}

vec4 uintToFloat4(uint value, uint fmt, uint siz) {
    if (siz == kSiz8) {
        return vec4(float(value & 0xFFu) / 255.0);
    } else if (siz == kSiz16 && fmt == kFmtRGBA) {
        return rgba5551ToFloat4(value);
    } else if (siz == kSiz32 && fmt == kFmtRGBA) {
        return vec4(value >> 24, (value >> 16) & 0xFFu, (value >> 8) & 0xFFu, value & 0xFFu) / 255.0;
    }
    return vec4(0.0);
}

// A palette entry of the upper half of TMEM as the TLUT type reads it:
// 0x8000 RGBA 5551, 0xC000 intensity-alpha.
vec4 tlutToFloat4(uint entry, uint tlutType) {
    if (tlutType == 0x8000u) {
        return rgba5551ToFloat4(entry);
    } else if (tlutType == 0xC000u) {
        return vec4(vec3(float(entry >> 8)), float(entry & 0xFFu)) / 255.0;
    }
    return vec4(0.0, 0.0, 0.0, 1.0);
}
