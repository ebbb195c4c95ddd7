// Copies a texture through a scrolled and scaled texel lookup; with
// SAMPLE_COUNT the mean of every sample of a multisampled source.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

layout(push_constant, scalar) uniform TextureCopyCB {
    vec2 uvScroll;
    vec2 uvScale;
} cb;

#ifdef SAMPLE_COUNT
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif

void main() {
    const ivec2 texel = ivec2(uvec2(fma(inTexCoord, cb.uvScale, cb.uvScroll)));
#ifdef SAMPLE_COUNT
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLE_COUNT; i++) {
        sum += texelFetch(gInput, texel, i);
    }
    outColor = sum / float(SAMPLE_COUNT);
#else
    outColor = texelFetch(gInput, texel, 0);
#endif
}
