#version 460
#extension GL_GOOGLE_include_directive : require
#define WRITE_COLOR
#include "fb_write.glsl"
