#version 460
#extension GL_GOOGLE_include_directive : require
#include "common.glsl"
#include "rsp_vertex_test_z.glsl"
