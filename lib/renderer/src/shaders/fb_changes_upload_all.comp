#version 460
#extension GL_GOOGLE_include_directive : require
#include "fb_changes_upload.glsl"
