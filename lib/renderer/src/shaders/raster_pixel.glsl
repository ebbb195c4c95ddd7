// The ubershader's pixel stage: the draw's render parameters read per draw
// from DynamicRenderParams, the arithmetic of raster_ps.glsl behind them.
#include "raster_ps.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inColor0;
layout(location = 2) flat in vec4 inColor1;

layout(location = 0, index = 0) out vec4 outColor;
layout(location = 0, index = 1) out vec4 outBlend;

RenderParams getRenderParams() {
    return dynamicRenderParams[instanceRenderIndices[rasterParams.renderIndex].instanceIndex];
}

void main() {
    vec4 color;
    vec4 blend;
    if (!RasterPS(getRenderParams(), gl_FragCoord, inTexCoord, inColor0, inColor1, true, color, blend)) {
        discard;
    }
    outColor = color;
    outBlend = blend;
}
