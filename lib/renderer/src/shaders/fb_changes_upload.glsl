// Decodes the RDRAM words of a framebuffer area into change textures. With
// COMPARE_CURRENT only words that differ from the current ones are decoded
// and counted; without it every word is.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

#include "fb_common.glsl"

layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3, scalar) buffer OutputCount {
    uint gOutputCount[];
};
layout(set = 1, binding = 0) uniform writeonly image2D gOutputChangeColor;
layout(set = 1, binding = 1, r32f) uniform writeonly image2D gOutputChangeDepth;
layout(set = 1, binding = 2, r8ui) uniform writeonly uimage2D gOutputChangeBoolean;

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.resolution))) {
        return;
    }
    const int index = int(xy.y * cb.resolution.x + xy.x);
    const ivec2 pixel = ivec2(cb.offset + xy);
    const uint newWord = texelFetch(gNewInput, index).r;
#ifdef COMPARE_CURRENT
    if (newWord == texelFetch(gCurInput, index).r) {
        imageStore(gOutputChangeBoolean, pixel, uvec4(0u));
        return;
    }
#endif
    const uint word = endianSwapUINT(newWord, cb.siz);
    if (cb.fmt == kFmtDepth) {
        imageStore(gOutputChangeDepth, pixel, vec4(depth16ToFloat(word)));
    } else {
        imageStore(gOutputChangeColor, pixel, uintToFloat4(word, cb.fmt, cb.siz));
    }
    imageStore(gOutputChangeBoolean, pixel, uvec4(1u));
#ifdef COMPARE_CURRENT
    atomicAdd(gOutputCount[0], 1u);
#endif
}
