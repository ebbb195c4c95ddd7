#version 460
#extension GL_GOOGLE_include_directive : require
// Decodes a tile of TMEM into RGBA texels, as the RDP samples it.
#include "common.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant, scalar) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} cb;

layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) uniform writeonly image2D RGBA32;

uint tmemByte(uint address) {
    return texelFetch(TMEM, int(address & 0xFFFu), 0).r & 0xFFu;
}

#include "tmem_texel.glsl"

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.Resolution))) {
        return;
    }
    imageStore(RGBA32, ivec2(xy), tmemTexel(xy, cb.fmt, cb.siz, cb.address, cb.stride, cb.tlut, cb.palette));
}
