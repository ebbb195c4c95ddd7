#version 460
#extension GL_GOOGLE_include_directive : require
#include "raster_post.glsl"

void main() {
    float s;
    const vec3 n = postNoise(s);
    outColor = vec4(max(n - frParams.ditherNoiseStrength * 3.5 / 255.0, 0.0), 0.0);
}
