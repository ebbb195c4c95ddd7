// Records shared between the renderer and its shaders, laid out byte for
// byte as the shaders read them (scalar layout: no padding between members),
// and the push-constant blocks of the fixed passes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Glint {

// The key of the TEA random value behind the dither patterns; every program
// and pass that dithers with it uses this one (common.glsl holds the same).
inline constexpr uint32_t kInitRandKey[4] = {0x6B8F0A13u, 0x2D4C9E71u, 0xF1358A27u, 0x93C6E05Bu};

struct RSPViewport {
    float scale[3];
    float translate[3];
};

struct RSPFog {
    float mul;
    float offset;
};

struct RSPLight {
    float posDir[3];
    float col[3];
    float colc[3];
    uint32_t kc;
    uint32_t kl;
    uint32_t kq;
};

struct RSPLookAt {
    float x[3];
    float y[3];
};

// Stored row after row; positions are row vectors multiplied from the left.
struct RSPMatrix {
    float m[4][4];
};

struct FrameParams {
    uint32_t frameCount;
    uint32_t viewUbershaders;
    float ditherNoiseStrength;
};

struct FramebufferParams {
    float resolution[2];
    float resolutionScale[2];
    float horizontalMisalignment;
};

struct RDPParams {
    float primColor[4];
    float primLOD[2];
    float primDepth[2];
    float envColor[4];
    float fogColor[4];
    float blendColor[4];
    float keyCenter[3];
    float keyScale[3];
    int32_t convertK[6];
};

struct RDPTile {
    int32_t fmt;
    int32_t siz;
    int32_t stride;
    int32_t address;
    int32_t palette;
    int32_t masks;
    int32_t maskt;
    float shifts;
    float shiftt;
    float uls;
    float ult;
    float lrs;
    float lrt;
    int32_t cms;
    int32_t cmt;
    uint32_t nativeSampler;
};

struct GPUTile {
    float ulScale[2];
    float tcScale[2];
    uint32_t texelShift[2];
    uint32_t texelMask[2];
    uint32_t textureIndex;
    float textureDimensions[3];
    uint32_t flags;
};

// GPUTile flags bit 6: the tile reads its raw TMEM bytes, the texture index
// naming the TMEM texture (raster_texture.glsl holds the same).
inline constexpr uint32_t kGPUTileRawTMEM = 1u << 6;

struct RenderIndices {
    uint32_t instanceIndex;
    uint32_t faceIndicesStart;
    uint32_t rdpTileIndex;
    uint32_t rdpTileCount;
    uint32_t highlightColor;
};

// The raster-shader description of one draw call: combiner and other-mode
// words, and the shader flags.
struct RenderParams {
    uint32_t ccL;
    uint32_t ccH;
    uint32_t omL;
    uint32_t omH;
    uint32_t flags;
};

// "RtParams" of the compose, post-process and visualization passes.
struct RaytracingParams {
    float view[16], viewI[16], projection[16], projectionI[16], viewProj[16], prevViewProj[16];
    float cameraU[4], cameraV[4], cameraW[4], viewport[4], resolution[4];
    float ambientBaseColor[4], ambientNoGIColor[4], eyeLightDiffuseColor[4], eyeLightSpecularColor[4];
    float pixelJitter[2];
    float fovRadians, nearDist, farDist, giDiffuseStrength, giBackgroundStrength, motionBlurStrength;
    float tonemapExposure, tonemapWhite, tonemapBlack;
    uint32_t diSamples, giSamples, diReproject, giReproject, binaryLockMask, maxLights, motionBlurSamples;
    uint32_t lightsCount, interleavedRastersCount;
    int32_t visualizationMode;
};

static_assert(sizeof(RSPViewport) == 24 && sizeof(RSPFog) == 8 && sizeof(RSPLight) == 48);
static_assert(sizeof(RSPLookAt) == 24 && sizeof(RSPMatrix) == 64);
static_assert(sizeof(FrameParams) == 12 && sizeof(FramebufferParams) == 20);
static_assert(sizeof(RDPParams) == 128 && offsetof(RDPParams, keyCenter) == 80 && offsetof(RDPParams, convertK) == 104);
static_assert(sizeof(RDPTile) == 64);
static_assert(sizeof(GPUTile) == 52 && offsetof(GPUTile, textureDimensions) == 36 && offsetof(GPUTile, flags) == 48);
static_assert(sizeof(RenderIndices) == 20);
static_assert(sizeof(RenderParams) == 20);
static_assert(offsetof(RaytracingParams, cameraU) == 384 && offsetof(RaytracingParams, pixelJitter) == 528);
static_assert(offsetof(RaytracingParams, fovRadians) == 536 && offsetof(RaytracingParams, visualizationMode) == 608);

// ---- Push-constant blocks ---------------------------------------------------

// "RasterParams" of every raster pipeline. The fill word is read by fill
// draws that cannot become clears, decoded for the colour image's pixel size
// (`colorSiz` 2: two 16-bit pixels, the even one in the high half; 3: one
// 32-bit pixel).
struct RasterParams {
    uint32_t renderIndex;
    uint32_t fillColor;
    uint32_t colorSiz;
    uint32_t padding;
    float screenScale[2];
    float screenOffset[2];
};
static_assert(sizeof(RasterParams) == 32 && offsetof(RasterParams, screenScale) == 16);

struct BicubicCB {
    uint32_t InputResolution[2];
    uint32_t OutputResolution[2];
};

struct BoxFilterCB {
    int32_t Resolution[2];
    int32_t ResolutionScale[2];
    int32_t Misalignment[2];
};

struct FbCommonCB {
    uint32_t offset[2];
    uint32_t resolution[2];
    uint32_t fmt;
    uint32_t siz;
    uint32_t ditherPattern;
    uint32_t ditherRandomSeed;
    uint32_t usesHDR;
};

struct FbReinterpretCB {
    uint32_t resolution[2];
    float sampleScale;
    uint32_t srcSiz;
    uint32_t srcFmt;
    uint32_t dstSiz;
    uint32_t dstFmt;
    uint32_t tlutFormat;
    uint32_t ditherPattern;
    uint32_t ditherRandomSeed;
    uint32_t ditherOffset[2];
    uint32_t usesHDR;
};

struct TextureCB {
    uint32_t TextureSize[2];
    float TexelSize[2];
};

struct HistogramAverageCB {
    uint32_t pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
};

struct HistogramSetCB {
    float luminanceValue;
};

struct LuminanceHistogramCB {
    uint32_t inputWidth;
    uint32_t inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
};

struct RSPModifyCB {
    uint32_t modifyCount;
};

struct RSPProcessCB {
    uint32_t vertexStart;
    uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

struct RSPSmoothNormalCB {
    uint32_t indexStart;
    uint32_t indexCount;
};

struct RSPWorldCB {
    uint32_t vertexStart;
    uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

struct TextureCopyCB {
    float uvScroll[2];
    float uvScale[2];
};

struct TextureDecodeCB {
    uint32_t Resolution[2];
    uint32_t fmt;
    uint32_t siz;
    uint32_t address;
    uint32_t stride;
    uint32_t tlut;
    uint32_t palette;
};

struct VideoInterfaceCB {
    float videoResolution[2];
    float textureResolution[2];
    float gamma;
};

struct FbChangesDrawCommonCB {
    uint32_t Resolution[2];
};

struct RenderTargetCopyCB {
    uint32_t usesHDR;
};

struct RSPVertexTestZCB {
    float resolutionScale[2];
    uint32_t vertexIndex;
    uint32_t srcIndexStart;
    uint32_t dstIndexStart;
    uint32_t indexCount;
};

static_assert(sizeof(BicubicCB) == 16 && sizeof(BoxFilterCB) == 24 && sizeof(FbCommonCB) == 36);
static_assert(sizeof(FbReinterpretCB) == 52 && sizeof(TextureCB) == 16 && sizeof(HistogramAverageCB) == 20);
static_assert(sizeof(HistogramSetCB) == 4 && sizeof(LuminanceHistogramCB) == 16 && sizeof(RSPModifyCB) == 4);
static_assert(sizeof(RSPProcessCB) == 16 && sizeof(RSPSmoothNormalCB) == 8 && sizeof(RSPWorldCB) == 16);
static_assert(sizeof(TextureCopyCB) == 16 && sizeof(TextureDecodeCB) == 32 && sizeof(VideoInterfaceCB) == 20);
static_assert(sizeof(FbChangesDrawCommonCB) == 8 && sizeof(RenderTargetCopyCB) == 4 && sizeof(RSPVertexTestZCB) == 24);

} // namespace Glint
