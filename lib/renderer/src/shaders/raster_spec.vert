#version 460
// Specialisable vertex module, smooth shade.
#extension GL_GOOGLE_include_directive : require
#define RASTER_VERTEX
#include "raster_params_spec.glsl"
#include "raster_vertex.glsl"
