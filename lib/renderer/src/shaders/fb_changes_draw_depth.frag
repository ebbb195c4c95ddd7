#version 460
#extension GL_GOOGLE_include_directive : require
#define DRAW_DEPTH
#include "common.glsl"
#include "fb_changes_draw.glsl"
