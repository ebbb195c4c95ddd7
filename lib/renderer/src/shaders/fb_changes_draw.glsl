// Draws the texels a framebuffer change wrote into a render target: colour,
// or with DRAW_DEPTH the depth and a zero colour.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

layout(push_constant, scalar) uniform FbChangesDrawCommonCB {
    uvec2 Resolution;
} cb;

layout(set = 0, binding = 1) uniform texture2D gColor;
layout(set = 0, binding = 2) uniform texture2D gDepth;
layout(set = 0, binding = 3) uniform utexture2D gBoolean;

void main() {
    const ivec2 pixel = ivec2(uvec2(inTexCoord * vec2(cb.Resolution)));
    if (texelFetch(gBoolean, pixel, 0).r == 0u) {
        discard;
    }
#ifdef DRAW_DEPTH
    gl_FragDepth = texelFetch(gDepth, pixel, 0).r;
    outColor = vec4(0.0);
#else
    outColor = texelFetch(gColor, pixel, 0);
#endif
}
