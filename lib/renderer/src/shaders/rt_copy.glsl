// Copies between colour and depth targets through the N64 words: colour read
// as a 16-bit RGBA word becomes that word's depth (COLOR_TO_DEPTH), depth
// becomes its depth word unpacked as RGBA 5551. SAMPLE_COUNT reads every
// sample of a multisampled source and keeps the nearest depth.
// Declared to match the full-screen vertex shader; the copy reads by fragment position.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

layout(push_constant, scalar) uniform RenderTargetCopyCB {
    uint usesHDR;
} cb;

#ifdef SAMPLE_COUNT
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif

float colorToDepth(vec4 color) {
    return float(depth16ToZ(float4ToRGBA16(color, 0u, cb.usesHDR))) * 3.8147118e-6;
}

void main() {
    const ivec2 pixel = ivec2(gl_FragCoord.xy);
#ifdef COLOR_TO_DEPTH
#ifdef SAMPLE_COUNT
    float depth = 1.0;
    for (int i = 0; i < SAMPLE_COUNT; i++) {
        depth = min(depth, colorToDepth(texelFetch(gInput, pixel, i)));
    }
#else
    const float depth = colorToDepth(texelFetch(gInput, pixel, 0));
#endif
    gl_FragDepth = depth;
    outColor = vec4(0.0);
#else
#ifdef SAMPLE_COUNT
    float depth = 1.0;
    for (int i = 0; i < SAMPLE_COUNT; i++) {
        depth = min(depth, texelFetch(gInput, pixel, i).r);
    }
#else
    const float depth = texelFetch(gInput, pixel, 0).r;
#endif
    outColor = rgba5551ToFloat4(floatToDepth16(depth));
#endif
}
