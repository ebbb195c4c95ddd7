// The ubershader's pixel stage. The combiner, blender and texture arithmetic
// are not written yet: the draw shows its shade colour, with the ubershader
// view and the highlight on top, and replaces what is below it.
#include "raster_interface.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inColor0;
layout(location = 2) flat in vec4 inColor1;

layout(location = 0, index = 0) out vec4 outColor;
layout(location = 0, index = 1) out vec4 outBlend;

void main() {
    const uint highlight = instanceRenderIndices[rasterParams.renderIndex].highlightColor;
    vec4 color = inColor0;
    if (frParams.viewUbershaders != 0u) {
        color.rgb = mix(color.rgb, vec3(1.0, 0.0, 0.0), 0.5);
    }
    if (highlight != 0u) {
        const vec4 h = vec4(uvec4(highlight >> 24, highlight >> 16, highlight >> 8, highlight) & 0xFFu) / 255.0;
        color = mix(color, h, h.a);
    }
    outColor = color;
    outBlend = vec4(0.0, 0.0, 0.0, 1.0);
}
