#version 450
// Passes a position with its depth and a colour that is the same across the
// primitive, so blended pixels come out exact.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 color;

layout(location = 0) flat out vec4 outColor;

void main() {
    gl_Position = vec4(position, 1.0);
    outColor = color;
}
