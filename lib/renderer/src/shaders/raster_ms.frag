#version 460
// The variant for targets of two samples or more; it differs from the
// single-sample one only in the pixel arithmetic still to come.
#extension GL_GOOGLE_include_directive : require
#include "raster_pixel.glsl"
