#version 460
#extension GL_GOOGLE_include_directive : require
// Smooths a texture with three point samples and one load, weighted by where
// the texel lies: inside, on a corner or on an edge.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform TextureCB {
    uvec2 TextureSize;
    vec2 TexelSize;
} cb;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

vec4 weightsAt(uvec2 xy) {
    const uint w = cb.TextureSize.x - 1u;
    const uint h = cb.TextureSize.y - 1u;
    if (xy.x > 0u && xy.x < w && xy.y > 0u && xy.y < h) {
        return vec4(0.519827, 0.201164, 0.201164, 0.077847);
    } else if (xy.x == 0u && xy.y == 0u) {
        return vec4(0.375790, 0.237227, 0.237227, 0.149756);
    } else if (xy.x == w && xy.y == 0u) {
        return vec4(0.613017, 0.0, 0.386983, 0.0);
    } else if (xy.x == 0u && xy.y == h) {
        return vec4(0.613017, 0.386983, 0.0, 0.0);
    } else if (xy.x == w && xy.y == h) {
        return vec4(1.0, 0.0, 0.0, 0.0);
    } else if (xy.x == 0u) {
        return vec4(0.441979, 0.279010, 0.171038, 0.107972);
    } else if (xy.x == w) {
        return vec4(0.720990, 0.0, 0.279010, 0.0);
    } else if (xy.y == 0u) {
        return vec4(0.441979, 0.171038, 0.279010, 0.107972);
    }
    return vec4(0.720990, 0.279010, 0.0, 0.0);
}

vec4 tap(vec2 position) {
    return textureLod(sampler2D(gInput, gSampler), position * cb.TexelSize, 0.0);
}

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.TextureSize))) {
        return;
    }
    const vec2 p = vec2(xy);
    // The load's weight is 0 on the last row and column, where it would
    // leave the texture; reading the edge there keeps the product finite.
    const uvec2 last = cb.TextureSize - 1u;
    const mat4 taps = mat4(tap(p + vec2(0.113017, 0.113017)), tap(p + vec2(1.5, 0.113017)),
                           tap(p + vec2(0.113017, 1.5)), texelFetch(gInput, ivec2(min(xy + 1u, last)), 0));
    imageStore(gOutput, ivec2(xy), taps * weightsAt(xy));
}
