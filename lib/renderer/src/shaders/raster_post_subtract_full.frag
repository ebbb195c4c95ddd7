#version 460
#extension GL_GOOGLE_include_directive : require
#include "raster_post.glsl"

void main() {
    float s;
    const vec3 n = postNoise(s);
    outColor = vec4(vec3(s) - n, 0.0);
}
