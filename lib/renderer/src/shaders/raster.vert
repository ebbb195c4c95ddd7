#version 460
// The ubershader's vertex module.
#extension GL_GOOGLE_include_directive : require
#define RASTER_FLAT_COLOR
#include "raster_params_dynamic.glsl"
#include "raster_vertex.glsl"
