#version 460
#extension GL_GOOGLE_include_directive : require
// Transforms, lights, fogs and texture-maps vertices as the RSP does.
#include "common.glsl"
#include "rsp_records.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant, scalar) uniform RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} cb;

layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform utextureBuffer srcCol;
layout(set = 0, binding = 6) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 7) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 8) uniform utextureBuffer srcWorldIndices;
layout(set = 0, binding = 9) uniform utextureBuffer srcFogIndices;
layout(set = 0, binding = 10) uniform utextureBuffer srcLightIndices;
layout(set = 0, binding = 11) uniform utextureBuffer srcLightCounts;
layout(set = 0, binding = 12) uniform utextureBuffer srcLookAtIndices;
layout(set = 0, binding = 13, scalar) readonly buffer Viewports { RSPViewport rspViewportVector[]; };
layout(set = 0, binding = 14, scalar) readonly buffer Fogs { RSPFog rspFogVector[]; };
layout(set = 0, binding = 15, scalar) readonly buffer Lights { RSPLight rspLightVector[]; };
layout(set = 0, binding = 16, scalar) readonly buffer LookAts { RSPLookAt rspLookAtVector[]; };
layout(set = 0, binding = 17, scalar) readonly buffer ViewProjs { mat4 viewProjTransforms[]; };
layout(set = 0, binding = 18, scalar) readonly buffer Worlds { mat4 worldTransforms[]; };
layout(set = 0, binding = 19, scalar) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 20, scalar) buffer DstTc { vec2 dstTc[]; };
layout(set = 0, binding = 21, scalar) buffer DstCol { vec4 dstCol[]; };

// Table indices come from the recorded display lists; they stay inside the
// tables so a bad one reads a wrong entry rather than outside the buffer.
uint bounded(uint index, int length) {
    return min(index, uint(max(length, 1) - 1));
}

vec3 fetch3(textureBuffer source, uint v) {
    const int i = int(v * 3u);
    return vec3(texelFetch(source, i).r, texelFetch(source, i + 1).r, texelFetch(source, i + 2).r);
}

vec2 fetch2(textureBuffer source, uint v) {
    const int i = int(v * 2u);
    return vec2(texelFetch(source, i).r, texelFetch(source, i + 1).r);
}

vec3 normalizeOrKeep(vec3 v) {
    return length(v) == 0.0 ? v : normalize(v);
}

vec2 texGen(vec2 t, vec3 n, mat4 world, uint l) {
    const RSPLookAt lookAt = rspLookAtVector[bounded(l >> 2, rspLookAtVector.length())];
    const vec3 x = normalizeOrKeep((vec4(lookAt.x, 0.0) * world).xyz);
    const vec3 y = normalizeOrKeep((vec4(lookAt.y, 0.0) * world).xyz);
    const vec2 d = clamp(vec2(dot(n, x), dot(n, y)), -1.0, 1.0);
    const vec2 g = (l & 2u) != 0u ? acos(-d) * 325.94931 : (d + 1.0) * 512.0;
    return t / 65536.0 * g;
}

vec3 lightColor(uint v, vec3 p, vec3 n, mat4 world) {
    const uint count = texelFetch(srcLightCounts, int(v)).r;
    const int lightCount = rspLightVector.length();
    const uint first = texelFetch(srcLightIndices, int(v)).r;
    vec3 sum = rspLightVector[bounded(first + count - 1u, lightCount)].col;
    for (uint j = first; j + 1u < first + count; j++) {
        const RSPLight light = rspLightVector[bounded(j, lightCount)];
        if (light.kc == 0u) {
            sum += light.col * max(dot(n, normalize((vec4(light.posDir, 0.0) * world).xyz)), 0.0);
            continue;
        }
        const vec3 delta = light.posDir - (world * vec4(p, 1.0)).xyz;
        const float dist = sqrt(delta.x * delta.x + delta.y * delta.y + 2.0 * delta.z * delta.z);
        const vec3 u = dist == 0.0 ? delta : delta / dist;
        const float s = clamp(4.0 * dot(n, (vec4(u, 0.0) * world).xyz), 0.0, 1.0);
        const float den = float(light.kc) / 16.0 + 0.5 + float(light.kl) / 32768.0 * dist +
                          float(light.kq) / 524288.0 * dist * dist;
        // The RSP keeps only the remainder of the reciprocal: a weak light
        // close by is dimmer than 1 / den.
        const float inverse = 1.0 / den;
        const float divisor = 1.00000095;
        sum += light.col * s * (inverse - divisor * trunc(inverse / divisor));
    }
    return min(sum, vec3(1.0));
}

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= cb.vertexCount) {
        return;
    }
    const uint v = cb.vertexStart + i;
    const vec3 p = fetch3(srcPos, v);
    const vec3 vel = fetch3(srcVel, v);
    const vec3 n = vec3(texelFetch(srcNorm, int(v * 4u)).r, texelFetch(srcNorm, int(v * 4u + 1u)).r,
                        texelFetch(srcNorm, int(v * 4u + 2u)).r) / 127.0;
    const uvec4 color = uvec4(texelFetch(srcCol, int(v * 4u)).r, texelFetch(srcCol, int(v * 4u + 1u)).r,
                              texelFetch(srcCol, int(v * 4u + 2u)).r, texelFetch(srcCol, int(v * 4u + 3u)).r);
    const uint viewProjIndex = bounded(texelFetch(srcViewProjIndices, int(v)).r, viewProjTransforms.length());
    const mat4 world = worldTransforms[bounded(texelFetch(srcWorldIndices, int(v)).r, worldTransforms.length())];
    const mat4 viewProj = viewProjTransforms[viewProjIndex];
    const vec4 clip = viewProj * (world * vec4(p - vel * (1.0 - cb.curFrameWeight), 1.0));
    // Fog divides by w too, so it takes the same guard against 0.
    const float w = clip.w == 0.0 ? 0.000001 : clip.w;

    float alpha = float(color.a) / 255.0;
    const uint fog = texelFetch(srcFogIndices, int(v)).r;
    if (fog > 0u) {
        const RSPFog f = rspFogVector[bounded(fog - 1u, rspFogVector.length())];
        alpha = clamp((max(clip.z, 0.0) / w * f.mul + f.offset) / 255.0, 0.0, 1.0);
    }

    vec2 t = fetch2(srcTc, v);
    const uint lookAt = texelFetch(srcLookAtIndices, int(v)).r;
    if ((lookAt & 1u) == 0u) {
        t -= fetch2(srcTcVel, v) * (1.0 - cb.curFrameWeight);
    } else {
        t = texGen(t, n, world, lookAt);
    }

    vec3 rgb = vec3(color.rgb) / 255.0;
    if (texelFetch(srcLightCounts, int(v)).r > 0u) {
        rgb = lightColor(v, p, n, world);
    }

    const RSPViewport viewport = rspViewportVector[bounded(viewProjIndex, rspViewportVector.length())];
    dstPos[v] = vec4(clip.xyz / vec3(w, -w, w) * viewport.scale + viewport.translate, w);
    dstTc[v] = t;
    dstCol[v] = vec4(rgb, alpha);
}
