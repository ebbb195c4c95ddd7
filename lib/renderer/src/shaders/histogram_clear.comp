#version 460
#extension GL_GOOGLE_include_directive : require
// Zeroes the 64 histogram words: thread i of the one group clears word i.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 0, scalar) buffer LuminanceHistogramWords {
    uint LuminanceHistogram[];
};

void main() {
    if (gl_WorkGroupID == uvec3(0u)) {
        LuminanceHistogram[gl_LocalInvocationIndex] = 0u;
    }
}
