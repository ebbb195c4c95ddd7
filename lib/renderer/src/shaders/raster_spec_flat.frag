#version 460
// Specialisable pixel module with a flat colour, one sample.
#extension GL_GOOGLE_include_directive : require
#define RASTER_UBERSHADER false
#define RASTER_FLAT_COLOR
#include "raster_params_spec.glsl"
#include "raster_pixel.glsl"
