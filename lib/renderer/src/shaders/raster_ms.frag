#version 460
// The ubershader's pixel module for targets of two samples or more; the arithmetic is the same.
#extension GL_GOOGLE_include_directive : require
#define RASTER_UBERSHADER true
#define RASTER_FLAT_COLOR
#include "raster_params_dynamic.glsl"
#include "raster_pixel.glsl"
