// Set 0 of the raster pipelines and of the visualization, without the
// acceleration structure of binding 26 (present only with raytracing).
#extension GL_EXT_shader_image_load_formatted : require
#include "raytracing_params.glsl"

struct RDPParams {
    vec4 primColor;
    vec2 primLOD;
    vec2 primDepth;
    vec4 envColor;
    vec4 fogColor;
    vec4 blendColor;
    vec3 keyCenter;
    vec3 keyScale;
    int convertK[6];
};

struct RDPTile {
    int fmt;
    int siz;
    int stride;
    int address;
    int palette;
    int masks;
    int maskt;
    float shifts;
    float shiftt;
    float uls;
    float ult;
    float lrs;
    float lrt;
    int cms;
    int cmt;
    uint nativeSampler;
};

struct GPUTile {
    vec2 ulScale;
    vec2 tcScale;
    uvec2 texelShift;
    uvec2 texelMask;
    uint textureIndex;
    vec3 textureDimensions;
    uint flags;
};

struct RenderIndices {
    uint instanceIndex;
    uint faceIndicesStart;
    uint rdpTileIndex;
    uint rdpTileCount;
    uint highlightColor;
};

struct RenderParams {
    uint ccL;
    uint ccH;
    uint omL;
    uint omH;
    uint flags;
};

layout(set = 0, binding = 1, scalar) uniform FrParams {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
} frParams;
layout(set = 0, binding = 2, scalar) readonly buffer InstanceRDPParams { RDPParams instanceRDPParams[]; };
layout(set = 0, binding = 3, scalar) readonly buffer RDPTiles { RDPTile rdpTiles[]; };
layout(set = 0, binding = 4, scalar) readonly buffer GPUTiles { GPUTile gpuTiles[]; };
layout(set = 0, binding = 5, scalar) readonly buffer InstanceRenderIndices { RenderIndices instanceRenderIndices[]; };
layout(set = 0, binding = 6, scalar) readonly buffer DynamicRenderParams { RenderParams dynamicRenderParams[]; };
layout(set = 0, binding = 7) uniform sampler gLinearWrapWrapSampler;
layout(set = 0, binding = 8) uniform sampler gLinearWrapMirrorSampler;
layout(set = 0, binding = 9) uniform sampler gLinearWrapClampSampler;
layout(set = 0, binding = 10) uniform sampler gLinearMirrorWrapSampler;
layout(set = 0, binding = 11) uniform sampler gLinearMirrorMirrorSampler;
layout(set = 0, binding = 12) uniform sampler gLinearMirrorClampSampler;
layout(set = 0, binding = 13) uniform sampler gLinearClampWrapSampler;
layout(set = 0, binding = 14) uniform sampler gLinearClampMirrorSampler;
layout(set = 0, binding = 15) uniform sampler gLinearClampClampSampler;
layout(set = 0, binding = 16) uniform sampler gNearestWrapWrapSampler;
layout(set = 0, binding = 17) uniform sampler gNearestWrapMirrorSampler;
layout(set = 0, binding = 18) uniform sampler gNearestWrapClampSampler;
layout(set = 0, binding = 19) uniform sampler gNearestMirrorWrapSampler;
layout(set = 0, binding = 20) uniform sampler gNearestMirrorMirrorSampler;
layout(set = 0, binding = 21) uniform sampler gNearestMirrorClampSampler;
layout(set = 0, binding = 22) uniform sampler gNearestClampWrapSampler;
layout(set = 0, binding = 23) uniform sampler gNearestClampMirrorSampler;
layout(set = 0, binding = 24) uniform sampler gNearestClampClampSampler;
layout(set = 0, binding = 25, scalar) uniform RtParamsBlock {
    RaytracingParams RtParams;
};
// 27 to 44: the raytracing passes' buffers, not read by the programs here.
#define RASTER_BYTE_ADDRESS(b) layout(set = 0, binding = b, scalar) readonly buffer RtByteAddress##b { uint rtByteAddress##b[]; };
#define RASTER_STRUCTURED(b) layout(set = 0, binding = b, scalar) readonly buffer RtStructured##b { uint rtStructured##b[]; };
#define RASTER_FORMATTED(b) layout(set = 0, binding = b, r32ui) uniform uimageBuffer rtFormatted##b;
#define RASTER_IMAGE(b) layout(set = 0, binding = b) uniform image2D rtImage##b;
RASTER_BYTE_ADDRESS(27) RASTER_BYTE_ADDRESS(28) RASTER_BYTE_ADDRESS(29) RASTER_BYTE_ADDRESS(30)
RASTER_BYTE_ADDRESS(31) RASTER_BYTE_ADDRESS(32) RASTER_BYTE_ADDRESS(33) RASTER_BYTE_ADDRESS(34)
RASTER_BYTE_ADDRESS(35)
RASTER_STRUCTURED(36) RASTER_STRUCTURED(37) RASTER_STRUCTURED(38) RASTER_STRUCTURED(39) RASTER_STRUCTURED(40)
RASTER_FORMATTED(41) RASTER_FORMATTED(42) RASTER_FORMATTED(43) RASTER_FORMATTED(44)
RASTER_IMAGE(45)
layout(set = 0, binding = 46) uniform image2D gShadingPosition;
layout(set = 0, binding = 47) uniform image2D gShadingNormal;
layout(set = 0, binding = 48) uniform image2D gShadingSpecular;
layout(set = 0, binding = 49) uniform image2D gDiffuse;
layout(set = 0, binding = 50, r32i) uniform iimage2D gInstanceId;
layout(set = 0, binding = 51) uniform image2D gDirectLightAccum;
layout(set = 0, binding = 52) uniform image2D gIndirectLightAccum;
layout(set = 0, binding = 53) uniform image2D gReflection;
layout(set = 0, binding = 54) uniform image2D gRefraction;
layout(set = 0, binding = 55) uniform image2D gTransparent;
layout(set = 0, binding = 56) uniform image2D gFlow;
layout(set = 0, binding = 57) uniform image2D gReactiveMask;
layout(set = 0, binding = 58) uniform image2D gLockMask;
RASTER_IMAGE(59)
layout(set = 0, binding = 60) uniform image2D gDepth;
RASTER_IMAGE(61) RASTER_IMAGE(62) RASTER_IMAGE(63) RASTER_IMAGE(64)
layout(set = 0, binding = 65) uniform image2D gFilteredDirectLight;
layout(set = 0, binding = 66) uniform image2D gFilteredIndirectLight;
layout(set = 0, binding = 67) uniform texture2D gRasterTexture67;

layout(set = 1, binding = 0) uniform texture2D gTextures[];
layout(set = 2, binding = 0) uniform utexture1D gTMEM[];

layout(set = 3, binding = 0, scalar) uniform FbParams {
    vec2 resolution;
    vec2 resolutionScale;
    float horizontalMisalignment;
} fbParams;
layout(set = 3, binding = 1) uniform texture2D gFramebufferColor;
layout(set = 3, binding = 2) uniform texture2D gBackgroundDepth;
