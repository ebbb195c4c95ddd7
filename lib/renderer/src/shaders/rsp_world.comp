#version 460
#extension GL_GOOGLE_include_directive : require
// World-space positions, normals and motion of vertices, for frames drawn
// between two game frames.
#include "common.glsl"
#include "rsp_records.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant, scalar) uniform RSPWorldCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} cb;

layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(set = 0, binding = 5, scalar) readonly buffer WorldMats { mat4 worldMats[]; };
layout(set = 0, binding = 6, scalar) readonly buffer InvTWorldMats { mat4 invTWorldMats[]; };
layout(set = 0, binding = 7, scalar) readonly buffer PrevWorldMats { mat4 prevWorldMats[]; };
layout(set = 0, binding = 8, scalar) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 9, scalar) buffer DstNorm { vec4 dstNorm[]; };
layout(set = 0, binding = 10, scalar) buffer DstVel { vec4 dstVel[]; };

vec3 fetch3(textureBuffer source, uint v) {
    const int i = int(v * 3u);
    return vec3(texelFetch(source, i).r, texelFetch(source, i + 1).r, texelFetch(source, i + 2).r);
}

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= cb.vertexCount) {
        return;
    }
    const uint v = cb.vertexStart + i;
    const uint m = texelFetch(srcIndices, int(v)).r;
    if (m >= uint(worldMats.length()) || m >= uint(invTWorldMats.length()) || m >= uint(prevWorldMats.length())) {
        return;
    }
    const vec3 p = fetch3(srcPos, v);
    const vec3 vel = fetch3(srcVel, v);
    const ivec3 n = ivec3(texelFetch(srcNorm, int(v * 4u)).r, texelFetch(srcNorm, int(v * 4u + 1u)).r,
                          texelFetch(srcNorm, int(v * 4u + 2u)).r);
    const vec4 position = worldMats[m] * vec4(p - vel * (1.0 - cb.curFrameWeight), 1.0);
    dstPos[v] = position;
    dstNorm[v] = n == ivec3(0) ? vec4(0.0, 0.0, 0.0, 1.0)
                               : vec4(normalize((invTWorldMats[m] * vec4(vec3(n), 0.0)).xyz), 1.0);
    dstVel[v] = position - prevWorldMats[m] * vec4(p - vel * (1.0 - cb.prevFrameWeight), 1.0);
}
