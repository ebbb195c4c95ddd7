#version 460
#extension GL_GOOGLE_include_directive : require
#define COMPARE_CURRENT
#include "fb_changes_upload.glsl"
