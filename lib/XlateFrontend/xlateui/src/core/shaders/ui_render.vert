// The UI's vertices: the document layer's pixel positions, moved by the draw's
// translation and taken to clip space by its matrix (projection x transform).
#version 450

layout(push_constant) uniform Input {
    mat4 transform;
    vec2 translation;
} gInput;

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outTexCoord;

void main() {
    gl_Position = gInput.transform * vec4(inPosition + gInput.translation, 0.0, 1.0);
    // The projection puts the top at +1, as Direct3D does; Vulkan's top is -1.
    gl_Position.y = -gl_Position.y;
    outColor = inColor;
    outTexCoord = inTexCoord;
}
