#version 460
#extension GL_GOOGLE_include_directive : require
// Motion blur along the flow, then exposure and tone range.
#include "common.glsl"
#include "raytracing_params.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

layout(set = 0, binding = 0, scalar) uniform RtParamsBlock {
    RaytracingParams RtParams;
};
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform texture2D gFlow;
layout(set = 0, binding = 3) uniform texture2D gLumaAvg;
layout(set = 0, binding = 4) uniform sampler gSampler;

void main() {
    const vec2 f = texture(sampler2D(gFlow, gSampler), inTexCoord).xy / RtParams.resolution.xy;
    const float strength = RtParams.motionBlurStrength;
    const uint samples = RtParams.motionBlurSamples;
    vec3 rgb;
    if (strength > 0.0 && samples > 0u && length(f) > 0.000001) {
        rgb = vec3(0.0);
        for (uint i = 0u; i < samples; i++) {
            const vec2 uv = clamp(inTexCoord - f * strength * 0.5 + f * float(i) * strength / float(samples), 0.0, 1.0);
            rgb += texture(sampler2D(gInput, gSampler), uv).rgb;
        }
        rgb /= float(samples);
    } else {
        rgb = texture(sampler2D(gInput, gSampler), inTexCoord).rgb;
    }
    rgb = max(rgb, 0.0) * RtParams.tonemapExposure / texelFetch(gLumaAvg, ivec2(0), 0).r;
    rgb = (rgb - RtParams.tonemapBlack) / (RtParams.tonemapWhite - RtParams.tonemapBlack);
    outColor = clamp(vec4(rgb, 1.0), 0.0, 1.0);
}
