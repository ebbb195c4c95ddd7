#version 460
#extension GL_GOOGLE_include_directive : require
// Joins the raytracing outputs into one picture.
#include "common.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

layout(set = 0, binding = 0) uniform sampler gSampler;
layout(set = 0, binding = 1) uniform texture2D gComposeUnused;
layout(set = 0, binding = 2) uniform texture2D gDiffuse;
layout(set = 0, binding = 3) uniform texture2D gDirectLight;
layout(set = 0, binding = 4) uniform texture2D gIndirectLight;
layout(set = 0, binding = 5) uniform texture2D gReflection;
layout(set = 0, binding = 6) uniform texture2D gRefraction;
layout(set = 0, binding = 7) uniform texture2D gTransparent;

vec4 sampleAt(texture2D source) {
    return texture(sampler2D(source, gSampler), inTexCoord);
}

void main() {
    const vec4 d = sampleAt(gDiffuse);
    const vec3 exponent = vec3(0.454545);
    vec3 rgb = pow(d.rgb, exponent);
    if (d.a > 0.000001) {
        const vec3 light = (sampleAt(gDirectLight) + sampleAt(gIndirectLight)).rgb;
        rgb = mix(rgb, pow(d.rgb * light, exponent), d.a) + sampleAt(gReflection).rgb + sampleAt(gRefraction).rgb +
              sampleAt(gTransparent).rgb;
    }
    outColor = vec4(rgb, 1.0);
}
