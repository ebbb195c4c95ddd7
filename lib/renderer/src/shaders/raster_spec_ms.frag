#version 460
// Specialisable pixel module, smooth shade, two samples or more.
#extension GL_GOOGLE_include_directive : require
#define RASTER_UBERSHADER false
#include "raster_params_spec.glsl"
#include "raster_pixel.glsl"
