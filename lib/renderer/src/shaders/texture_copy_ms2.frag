#version 460
#extension GL_GOOGLE_include_directive : require
#define SAMPLE_COUNT 2
#include "common.glsl"
#include "texture_copy.glsl"
