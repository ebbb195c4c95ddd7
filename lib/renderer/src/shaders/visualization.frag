#version 460
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_nonuniform_qualifier : require
// Shows one of the raytracing buffers for inspection.
#include "common.glsl"
#include "raster_set.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

vec3 gammaOf(vec3 c) {
    return pow(c, vec3(1.0 / 2.2));
}

vec4 instanceColor(int id) {
    if (id < 0) {
        return vec4(0.0);
    }
    uint x = initRand(uint(id), 0u);
    vec3 c;
    for (int k = 0; k < 3; k++) {
        x = x * 1664525u + 1013904223u;
        c[k] = float(x & 0xFFFFFFu) / 16777216.0;
    }
    return vec4(c, 1.0);
}

// White within a pixel of the flow vector drawn from each 32 x 32 cell's centre.
vec3 flowArrows(ivec2 pixel) {
    const vec2 centre = vec2((pixel / 32) * 32 + 16);
    const vec2 flow = imageLoad(gFlow, ivec2(centre)).xy;
    const vec2 p = vec2(pixel);
    const float lengthSquared = dot(flow, flow);
    const float along = lengthSquared > 0.0 ? clamp(dot(p - centre, flow) / lengthSquared, 0.0, 1.0) : 0.0;
    return vec3(distance(p, centre + flow * along) <= 1.0 ? 1.0 : 0.0);
}

void main() {
    const ivec2 pixel = ivec2(uvec2(inTexCoord * RtParams.resolution.xy));
    vec3 rgb = vec3(0.5);
    switch (RtParams.visualizationMode) {
    case 1: rgb = imageLoad(gShadingPosition, pixel).rgb; break;
    case 2: rgb = imageLoad(gShadingNormal, pixel).rgb * 0.5 + 0.5; break;
    case 3: rgb = imageLoad(gShadingSpecular, pixel).rgb; break;
    case 4: rgb = gammaOf(imageLoad(gDiffuse, pixel).rgb); break;
    case 5: outColor = instanceColor(imageLoad(gInstanceId, pixel).r); return;
    case 6: rgb = gammaOf(imageLoad(gDirectLightAccum, pixel).rgb); break;
    case 7: rgb = gammaOf(imageLoad(gFilteredDirectLight, pixel).rgb); break;
    case 8: rgb = gammaOf(imageLoad(gIndirectLightAccum, pixel).rgb); break;
    case 9: rgb = gammaOf(imageLoad(gFilteredIndirectLight, pixel).rgb); break;
    case 10: rgb = imageLoad(gReflection, pixel).rgb; break;
    case 11: rgb = imageLoad(gRefraction, pixel).rgb; break;
    case 12: rgb = imageLoad(gTransparent, pixel).rgb; break;
    case 13: rgb = flowArrows(pixel); break;
    case 14: rgb = vec3(imageLoad(gReactiveMask, pixel).r); break;
    case 15: rgb = vec3(imageLoad(gLockMask, pixel).r); break;
    case 16: rgb = vec3(imageLoad(gDepth, pixel).r); break;
    default: break;
    }
    outColor = vec4(rgb, 1.0);
}
