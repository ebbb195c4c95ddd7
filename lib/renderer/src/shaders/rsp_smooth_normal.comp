#version 460
#extension GL_GOOGLE_include_directive : require
// Smooth normals: each corner sums the face normals of every corner of the
// range that lies within one unit of it and has its colour.
#include "common.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant, scalar) uniform RSPSmoothNormalCB {
    uint indexStart;
    uint indexCount;
} cb;

layout(set = 0, binding = 1, scalar) readonly buffer SrcWorldPos { vec4 srcWorldPos[]; };
layout(set = 0, binding = 2, scalar) readonly buffer SrcCol { vec4 srcCol[]; };
layout(set = 0, binding = 3, scalar) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 4, scalar) buffer DstWorldNorm { vec4 dstWorldNorm[]; };

uint corner(uint index) {
    return min(srcFaceIndices[cb.indexStart + index], uint(srcWorldPos.length()) - 1u);
}

vec3 smoothNormal(uint a) {
    const vec3 position = srcWorldPos[a].xyz;
    const vec4 color = srcCol[a];
    vec3 sum = vec3(0.0);
    for (uint f = 0u; f < cb.indexCount / 3u; f++) {
        const uint c0 = corner(3u * f);
        const uint c1 = corner(3u * f + 1u);
        const uint c2 = corner(3u * f + 2u);
        const vec3 p0 = srcWorldPos[c0].xyz;
        const vec3 faceNormal = normalize(cross(srcWorldPos[c1].xyz - p0, srcWorldPos[c2].xyz - p0));
        const uint corners[3] = uint[3](c0, c1, c2);
        for (int k = 0; k < 3; k++) {
            const vec3 d = srcWorldPos[corners[k]].xyz - position;
            if (dot(d, d) <= 1.0 && srcCol[corners[k]] == color) {
                sum += faceNormal;
            }
        }
    }
    return sum;
}

void main() {
    const uint t = gl_GlobalInvocationID.x;
    const bool hasFace = 3u * t < cb.indexCount && 3u * t + 2u < cb.indexCount;
    uint vertices[3] = uint[3](0u, 0u, 0u);
    vec3 sums[3] = vec3[3](vec3(0.0), vec3(0.0), vec3(0.0));
    if (hasFace) {
        for (uint k = 0u; k < 3u; k++) {
            vertices[k] = corner(3u * t + k);
            sums[k] = smoothNormal(vertices[k]);
        }
    }
    barrier();
    if (hasFace) {
        for (uint k = 0u; k < 3u; k++) {
            dstWorldNorm[vertices[k]] = vec4(normalize(sums[k]), 1.0);
        }
    }
}
