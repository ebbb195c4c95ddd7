// Writes a texture back as N64 framebuffer words: colour with WRITE_COLOR,
// depth otherwise, from sample 0 of a multisampled input with MULTISAMPLED.
#include "common.glsl"
#include "fb_common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1, r32ui) uniform writeonly uimageBuffer gOutput;
#ifdef MULTISAMPLED
layout(set = 1, binding = 0) uniform texture2DMS gInput;
#else
layout(set = 1, binding = 0) uniform texture2D gInput;
#endif

vec4 readInput(ivec2 c) {
#ifdef MULTISAMPLED
    return texelFetch(gInput, c, 0);
#else
    return texelFetch(gInput, c, 0);
#endif
}

uint colorWord(vec4 color, uvec2 c, uint index) {
    if (cb.siz == kSiz8 && (cb.fmt == kFmtI || cb.fmt == kFmtCI)) {
        return unitToByte((c.x & 1u) != 0u ? color.g : color.r);
    } else if (cb.siz == kSiz16 && cb.fmt == kFmtRGBA) {
        const uint dither = ditherValue(cb.ditherPattern, c, initRand(cb.ditherRandomSeed, index));
        return float4ToRGBA16(color, dither, cb.usesHDR);
    } else if (cb.siz == kSiz32 && cb.fmt == kFmtRGBA) {
        return (unitToByte(color.r) << 24) | (unitToByte(color.g) << 16) | (unitToByte(color.b) << 8) |
               unitToByte(color.a);
    }
    return 0u;
}

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.resolution))) {
        return;
    }
    const uvec2 c = cb.offset + xy;
    const uint index = c.y * cb.resolution.x + c.x;
    const vec4 color = readInput(ivec2(c));
#ifdef WRITE_COLOR
    const uint word = endianSwapUINT(colorWord(color, c, index), cb.siz);
#else
    const uint word = endianSwapUINT(floatToDepth16(clamp(color.r, 0.0, 1.0)), kSiz16);
#endif
    imageStore(gOutput, int(index), uvec4(word));
}
