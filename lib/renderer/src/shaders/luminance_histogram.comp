#version 460
#extension GL_GOOGLE_include_directive : require
// Counts pixels into 64 luminance bins: bin 0 holds black, bins 1 to 63
// the range from minLuminance.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform LuminanceHistogramCB {
    uint inputWidth;
    uint inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
} cb;

layout(set = 0, binding = 1) uniform texture2D HDRTexture;
layout(set = 0, binding = 2, scalar) buffer LuminanceHistogramWords {
    uint LuminanceHistogram[];
};

shared uint HistogramShared[64];

void main() {
    const uint i = gl_LocalInvocationIndex;
    const uvec2 xy = gl_GlobalInvocationID.xy;
    HistogramShared[i] = 0u;
    barrier();
    if (xy.x < cb.inputWidth && xy.y < cb.inputHeight) {
        const float lum = dot(texelFetch(HDRTexture, ivec2(xy), 0).rgb, vec3(0.2127, 0.7152, 0.0722));
        uint bin = 0u;
        if (lum >= 0.000001) {
            bin = uint(clamp((lum - cb.minLuminance) * cb.oneOverLuminanceRange, 0.0, 1.0) * 62.0 + 1.0);
        }
        atomicAdd(HistogramShared[bin], 1u);
    }
    barrier();
    atomicAdd(LuminanceHistogram[i], HistogramShared[i]);
}
