#version 450
// Reads the first texel of the two levels a texture view sees, and how many
// levels that is, so a test can check the view's swizzle and mip clamp.
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 1) in;

layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1, std430) buffer Result {
    vec4 texels[2];
    int levels;
} result;

void main() {
    result.texels[0] = texelFetch(source, ivec2(0, 0), 0);
    result.texels[1] = texelFetch(source, ivec2(0, 0), 1);
    result.levels = textureQueryLevels(source);
}
