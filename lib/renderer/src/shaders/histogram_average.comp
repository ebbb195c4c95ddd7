#version 460
#extension GL_GOOGLE_include_directive : require
// Moves the exposure luminance towards the histogram's mean bin.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform HistogramAverageCB {
    uint pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
} cb;

layout(set = 0, binding = 1, scalar) readonly buffer LuminanceHistogramWords {
    uint LuminanceHistogram[];
};
layout(set = 0, binding = 2, r32f) uniform image2D LuminanceOutput;

shared float HistogramShared[64];

void main() {
    const uint i = gl_LocalInvocationIndex;
    HistogramShared[i] = float(LuminanceHistogram[i]) * float(i);
    barrier();
    for (uint stride = 32u; stride > 0u; stride >>= 1) {
        if (i < stride) {
            HistogramShared[i] += HistogramShared[i + stride];
        }
        barrier();
    }
    if (i != 0u) {
        return;
    }
    const float black = float(LuminanceHistogram[0]);
    const float avg = HistogramShared[0] / max(float(cb.pixelCount) - black, 1.0) - 1.0;
    const float target = avg / 62.0 * cb.luminanceRange + cb.minLuminance;
    float prev = imageLoad(LuminanceOutput, ivec2(0)).r;
    if (isinf(prev) || isnan(prev)) {
        prev = 1.0;
    }
    const float next = prev + (target - prev) * (1.0 - exp(-cb.timeDelta * cb.tau));
    imageStore(LuminanceOutput, ivec2(0), vec4(max(next, 0.000001)));
}
