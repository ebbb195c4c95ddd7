#version 460
#extension GL_GOOGLE_include_directive : require
// Downsamples by averaging ResolutionScale.x by ResolutionScale.y texels.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform BoxFilterCB {
    ivec2 Resolution;
    ivec2 ResolutionScale;
    ivec2 Misalignment;
} cb;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;

void main() {
    const ivec2 xy = ivec2(gl_GlobalInvocationID.xy);
    const uvec2 last = uvec2(cb.Resolution - 1);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < cb.ResolutionScale.y; j++) {
        for (int i = 0; i < cb.ResolutionScale.x; i++) {
            // Clamped as unsigned: a coordinate left of or above the image reads the last column or row.
            const uvec2 c = clamp(uvec2(xy * cb.ResolutionScale + ivec2(i, j) + cb.Misalignment), uvec2(0u), last);
            sum += texelFetch(gInput, ivec2(c), 0);
        }
    }
    imageStore(gOutput, xy, sum / float(cb.ResolutionScale.x * cb.ResolutionScale.y));
}
