#version 460
#extension GL_GOOGLE_include_directive : require
// Scales with four point samples mixed at fixed weights.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform BicubicCB {
    uvec2 InputResolution;
    uvec2 OutputResolution;
} cb;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

vec4 tap(vec2 position) {
    return textureLod(sampler2D(gInput, gSampler), position / vec2(cb.OutputResolution), 0.0);
}

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.OutputResolution))) {
        return;
    }
    const vec2 p = vec2(xy);
    const float near = -0.5 + 0.386364;
    const float far = 1.5 - 0.25;
    const vec4 s00 = tap(p + vec2(near, near));
    const vec4 s10 = tap(p + vec2(far, near));
    const vec4 s01 = tap(p + vec2(near, far));
    const vec4 s11 = tap(p + vec2(far, far));
    imageStore(gOutput, ivec2(xy), mix(mix(s11, s01, 0.916667), mix(s10, s00, 0.916667), 0.916667));
}
