#version 460
#extension GL_GOOGLE_include_directive : require
#define MULTISAMPLED
#include "common.glsl"
#include "rsp_vertex_test_z.glsl"
