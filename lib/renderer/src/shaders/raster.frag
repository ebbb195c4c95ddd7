#version 460
// The ubershader's pixel module for targets of one sample.
#extension GL_GOOGLE_include_directive : require
#define RASTER_UBERSHADER true
#define RASTER_FLAT_COLOR
#include "raster_params_dynamic.glsl"
#include "raster_pixel.glsl"
