#version 460
#extension GL_EXT_ray_tracing : require
// Names what was hit: 100 per geometry (mesh) index plus the instance's ID.
layout(location = 0) rayPayloadInEXT uint result;

void main() {
    result = 100 * (gl_GeometryIndexEXT + 1) + gl_InstanceCustomIndexEXT;
}
