// The ubershader's render parameters: read per draw from DynamicRenderParams.
#include "raster_interface.glsl"

RenderParams getRenderParams() {
    return dynamicRenderParams[instanceRenderIndices[rasterParams.renderIndex].instanceIndex];
}
