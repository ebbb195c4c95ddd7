// Collapses a group of faces onto one vertex when the background depth at
// that vertex is not behind it, so they draw nothing.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(push_constant, scalar) uniform RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
} cb;

layout(set = 0, binding = 1, scalar) readonly buffer ScreenPos { vec4 screenPos[]; };
layout(set = 0, binding = 2, scalar) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 3, scalar) buffer DstFaceIndices { uint dstFaceIndices[]; };

layout(set = 1, binding = 0, scalar) uniform FbParams {
    vec2 resolution;
    vec2 resolutionScale;
    float horizontalMisalignment;
} fbParams;
#ifdef MULTISAMPLED
layout(set = 1, binding = 1) uniform texture2DMS gFramebufferColor;
layout(set = 1, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 1, binding = 1) uniform texture2D gFramebufferColor;
layout(set = 1, binding = 2) uniform texture2D gBackgroundDepth;
#endif

void main() {
    const vec4 p = screenPos[min(cb.vertexIndex, uint(screenPos.length()) - 1u)];
    const ivec2 c = ivec2(p.xy * cb.resolutionScale);
#ifdef MULTISAMPLED
    const ivec2 size = textureSize(gBackgroundDepth);
#else
    const ivec2 size = textureSize(gBackgroundDepth, 0);
#endif
    // A vertex off the target has no background to test: its faces stay.
    const bool inside = all(greaterThanEqual(c, ivec2(0))) && all(lessThan(c, size));
    const bool hidden = inside && texelFetch(gBackgroundDepth, c, 0).r <= p.z;
    const uint srcCount = uint(srcFaceIndices.length());
    const uint dstCount = uint(dstFaceIndices.length());
    for (uint i = 0u; i < cb.indexCount && cb.dstIndexStart + i < dstCount; i++) {
        if (hidden) {
            dstFaceIndices[cb.dstIndexStart + i] = cb.vertexIndex;
        } else if (cb.srcIndexStart + i < srcCount) {
            dstFaceIndices[cb.dstIndexStart + i] = srcFaceIndices[cb.srcIndexStart + i];
        }
    }
}
