#version 460
#extension GL_GOOGLE_include_directive : require
#define COLOR_TO_DEPTH
#define SAMPLE_COUNT 8
#include "common.glsl"
#include "rt_copy.glsl"
