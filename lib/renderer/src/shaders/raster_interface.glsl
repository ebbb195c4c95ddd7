// What every raster stage shares: set 0 to 3 and the push constants of a draw.
#ifndef RASTER_INTERFACE_GLSL
#define RASTER_INTERFACE_GLSL
#extension GL_EXT_scalar_block_layout : require
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_EXT_nonuniform_qualifier : require
#include "raster_set.glsl"

layout(push_constant, scalar) uniform RasterParams {
    uint renderIndex;
    uint fillColor; // the fill word of fill draws that are not clears
    uint colorSiz;  // the colour image's pixel size the fill word is for
    uint padding;
    vec2 screenScale;
    vec2 screenOffset;
} rasterParams;

const uint kRenderFlagRect = 1u;
const uint kCycleCopy = 2u;
const uint kDepthSourcePrim = 1u << 2;
#endif
