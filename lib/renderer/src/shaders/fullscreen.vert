#version 460
// One triangle over the whole target: vertex i gives uv (2 when i is 2,
// 2 when i is 1) and the position (2u - 1, 1 - 2v) of Direct3D's clip space,
// with y inverted for Vulkan's, so uv (0, 0) is the top-left corner in both.
layout(location = 0) out vec2 outTexCoord;

void main() {
    const uint i = uint(gl_VertexIndex);
    const vec2 uv = vec2(i == 2u ? 2.0 : 0.0, i == 1u ? 2.0 : 0.0);
    outTexCoord = uv;
    gl_Position = vec4(2.0 * uv.x - 1.0, -(1.0 - 2.0 * uv.y), 1.0, 1.0);
}
