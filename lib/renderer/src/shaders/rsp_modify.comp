#version 460
#extension GL_GOOGLE_include_directive : require
// Applies the game's vertex modifications to screen positions: a word pair
// per change, the vertex and whether it sets depth or the x, y position.
#include "common.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant, scalar) uniform RSPModifyCB {
    uint modifyCount;
} cb;

layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2, scalar) buffer ScreenPos { vec4 screenPos[]; };

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= cb.modifyCount) {
        return;
    }
    const uint w0 = texelFetch(srcModifyPos, int(2u * i)).r;
    const uint w1 = texelFetch(srcModifyPos, int(2u * i + 1u)).r;
    const uint vertex = w0 >> 1;
    if (vertex >= uint(screenPos.length())) {
        return;
    }
    if ((w0 & 1u) != 0u) {
        screenPos[vertex].z = float(w1) / 65536.0;
    } else {
        screenPos[vertex].x = float(int(w1) >> 16) / 4.0;
        screenPos[vertex].y = float(int(w1 << 16) >> 16) / 4.0;
    }
}
