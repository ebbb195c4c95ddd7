#version 460
#extension GL_GOOGLE_include_directive : require
#define SAMPLE_COUNT 4
#include "common.glsl"
#include "texture_copy.glsl"
