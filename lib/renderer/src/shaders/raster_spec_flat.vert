#version 460
// Specialisable vertex module with a flat colour.
#extension GL_GOOGLE_include_directive : require
#define RASTER_VERTEX
#define RASTER_FLAT_COLOR
#include "raster_params_spec.glsl"
#include "raster_vertex.glsl"
