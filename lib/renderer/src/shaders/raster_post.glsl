// The dither-noise post passes: per pixel three noise channels from TEA over
// (frame, pixel seed), drawn with alpha 0 over what the draw left.
#extension GL_GOOGLE_include_directive : require
#include "common.glsl"
#include "raster_interface.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inColor0;
layout(location = 2) flat in vec4 inColor1;

layout(location = 0) out vec4 outColor;

vec3 postNoise(out float s) {
    const uvec2 p = uvec2(gl_FragCoord.xy);
    const uint seed = rasterParams.renderIndex * (p.y * 65536u + p.x);
    uint r = initRand(frParams.frameCount, seed);
    s = frParams.ditherNoiseStrength * 7.0 / 255.0;
    vec3 n;
    for (int c = 0; c < 3; c++) {
        r = r * 1664525u + 1013904223u;
        n[c] = float(r & 0xFFFFFFu) / 16777216.0 * s;
    }
    return n;
}
