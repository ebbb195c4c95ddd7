// The entry point of every raster pixel module over RasterPS. The includer
// defines getRenderParams, RASTER_UBERSHADER (true or false) and, when the
// flat colour is a separate input, RASTER_FLAT_COLOR.
#include "raster_ps.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inColor0;
#ifdef RASTER_FLAT_COLOR
layout(location = 2) flat in vec4 inColor1;
#endif

layout(location = 0, index = 0) out vec4 outColor;
layout(location = 0, index = 1) out vec4 outBlend;

void main() {
#ifdef RASTER_FLAT_COLOR
    const vec4 flatColor = inColor1;
#else
    const vec4 flatColor = inColor0;
#endif
    vec4 color;
    vec4 blend;
    if (!RasterPS(getRenderParams(), gl_FragCoord, inTexCoord, inColor0, flatColor, RASTER_UBERSHADER, color,
                  blend)) {
        discard;
    }
    outColor = color;
    outBlend = blend;
}
