// The raster vertex stage: framebuffer pixel positions to clip space (screen
// rectangles arrive there already), the pair's screen adaptation, and the
// primitive depth when the other modes ask for it. The includer defines
// getRenderParams and, for a separate flat colour, RASTER_FLAT_COLOR.

layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec2 outTexCoord;
layout(location = 1) out vec4 outColor0;
#ifdef RASTER_FLAT_COLOR
layout(location = 2) flat out vec4 outColor1;
#endif

void main() {
    const uint i = instanceRenderIndices[rasterParams.renderIndex].instanceIndex;
    const RenderParams rp = getRenderParams();
    vec4 p = inPosition;
    if ((rp.flags & kRenderFlagRect) == 0u) {
        const vec2 half_ = fbParams.resolution * 0.5;
        const float x = (p.x - half_.x) / half_.x;
        const float y = (p.y - half_.y) / -half_.y;
        p = vec4(x * p.w, y * p.w, p.z * p.w, p.w);
    }
    p.xy = p.xy * rasterParams.screenScale + rasterParams.screenOffset * p.w;
    if (((rp.omH >> 20) & 3u) != kCycleCopy && (rp.omL & kDepthSourcePrim) != 0u) {
        p.z = instanceRDPParams[i].primDepth.x * p.w;
    }
    outTexCoord = inTexCoord;
    outColor0 = inColor;
#ifdef RASTER_FLAT_COLOR
    outColor1 = inColor;
#endif
    // Vulkan's clip space has y downwards.
    gl_Position = vec4(p.x, -p.y, p.z, p.w);
}
