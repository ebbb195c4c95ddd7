#version 460
#extension GL_EXT_ray_tracing : require
// Rays that reach nothing.
layout(location = 0) rayPayloadInEXT uint result;

void main() {
    result = 900;
}
