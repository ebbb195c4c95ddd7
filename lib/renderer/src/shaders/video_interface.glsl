// Draws the VI picture into the swap chain: the picture fills
// videoResolution texels of its texture and everything beyond it is black.
// With PIXEL_EDGES source pixels stay sharp and only their edges blend.
layout(location = 0) in vec2 inTexCoord;
layout(location = 0) out vec4 outColor;

layout(push_constant, scalar) uniform VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
} cb;

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;

void main() {
    vec2 q = inTexCoord * cb.videoResolution;
#ifdef PIXEL_EDGES
    const vec2 f = floor(q + 0.5);
    q = clamp(f + (q - f) / fwidth(q), f - 0.5, f + 0.5);
#endif
    const vec2 p = q / cb.textureResolution;
    const vec2 edge = cb.videoResolution / cb.textureResolution;
    const vec2 halfTexel = 0.5 / cb.textureResolution;
    const vec4 color = pow(textureLod(sampler2D(gInput, gSampler), clamp(p, halfTexel, edge - halfTexel), 0.0),
                           vec4(cb.gamma));
    const float inside = max(1.0 - step(edge.x, p.x) - step(edge.y, p.y), 0.0);
    outColor = vec4(color.rgb * inside, 1.0);
}
