#version 460
#extension GL_GOOGLE_include_directive : require
// Reads a colour target as another N64 pixel format.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
} cb;

layout(set = 0, binding = 1) uniform texture2D gInputColor;
layout(set = 0, binding = 2) uniform utexture1D gInputTLUT;
layout(set = 0, binding = 3) uniform writeonly image2D gOutput;

uint tlutByte(uint address) {
    return texelFetch(gInputTLUT, int(address & 0xFFFu), 0).r & 0xFFu;
}

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.resolution))) {
        return;
    }
    const uvec2 c = uvec2(uint(floor(float(xy.x) * cb.sampleScale)), xy.y);
    vec4 color = texelFetch(gInputColor, ivec2(c), 0);
    const bool src16RGBA = cb.srcFmt == kFmtRGBA && cb.srcSiz == kSiz16;
    const float channel = (c.x & 1u) != 0u ? color.g : color.r;
    if (src16RGBA && cb.dstSiz == kSiz8 && cb.tlutFormat != 0u) {
        const uvec2 d = c + cb.ditherOffset;
        const uint random = initRand(cb.ditherRandomSeed, d.y * cb.resolution.x + d.x);
        const uint word = float4ToRGBA16(color, ditherValue(cb.ditherPattern, d, random), cb.usesHDR);
        const uint index = (xy.x & 1u) == 0u ? (word >> 8) : (word & 0xFFu);
        const uint entry = 0x800u + index * 8u;
        color = tlutToFloat4((tlutByte(entry) << 8) | tlutByte(entry + 1u), cb.tlutFormat - 1u);
    } else if (cb.srcSiz == kSiz8 && cb.dstSiz == kSiz8 && (cb.dstFmt == kFmtI || cb.dstFmt == kFmtCI)) {
        color = vec4(float(unitToByte(channel)) / 255.0);
    } else if (cb.srcSiz == kSiz8 && cb.dstSiz == kSiz8 && cb.dstFmt == kFmtIA) {
        const uint v = unitToByte(channel);
        color = vec4(vec3(float((v >> 4) * 17u)), float((v & 15u) * 17u)) / 255.0;
    } else if (src16RGBA && cb.dstSiz == kSiz16 && cb.dstFmt == kFmtIA) {
        const uvec3 c10 = uvec3(roundEven(clamp(color.rgb * 1023.0, 0.0, 1023.0)));
        const uint w = (c10.r << 22) | (c10.g << 12) | (c10.b << 2) | (color.a > 0.0 ? 3u : 0u);
        color = vec4(vec3(float(w >> 16)), float(w & 0xFFFFu)) / 65535.0;
    }
    imageStore(gOutput, ivec2(xy), color);
}
