#version 460
#extension GL_GOOGLE_include_directive : require
#define PIXEL_EDGES
#include "common.glsl"
#include "video_interface.glsl"
