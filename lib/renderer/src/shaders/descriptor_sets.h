// Every descriptor set of the renderer's fixed passes, its raster pipelines
// and its framebuffer renderer, declared once. The binding numbers are those
// the embedded shaders were compiled against. Built without a device a
// definition only describes its set (for a pipeline layout); with one it
// also creates the set, which its owner fills through the stored indices.
#pragma once

#include <cstdint>
#include <memory>

#include "shaders/sampler_set.h"
#include "strata/render_interface.h"

namespace Glint {

using strata::RenderDescriptorRangeType;

// Base of the sets below. A derived constructor calls open(), then add() or addSampler(), then
// close(); before close() there is no description and getDescription() would dereference null. The
// uint32_t members of the derived types mostly hold indices returned by add() and addSampler(),
// and are filled in the constructor body.
class DescriptorSetDefinition {
public:
    DescriptorSetDefinition() = default;
    // A copy would hold a description pointer that belongs to another object's builder. Declaring
    // these also removes the implicit moves, so a definition stays where it was built.
    DescriptorSetDefinition(const DescriptorSetDefinition&) = delete;
    DescriptorSetDefinition& operator=(const DescriptorSetDefinition&) = delete;
    // Virtual, so an owner may delete a derived set through a pointer to this base.
    virtual ~DescriptorSetDefinition() = default;

    // Valid while the definition lives.
    const strata::RenderDescriptorSetDesc& getDescription() const { return *description; }
    // The descriptors of every range, the boundless one counted at its most.
    uint32_t descriptorCount() const;

    // Declared after the builder, so it is released first.
    strata::DescriptorSetBuilder builder;
    // Null until close(); it does not own what it points to.
    const strata::RenderDescriptorSetDesc* description = nullptr;
    // Stays null when close() was given no device, so only definitions built with one can be
    // filled.
    std::unique_ptr<strata::RenderDescriptorSet> descriptorSet;

protected:
    // Has to run before the first range is added.
    void open() { builder.begin(); }
    // Returns the builder's index for the range, which is not the binding number. The owner needs
    // this value to fill the set, so constructors store it.
    uint32_t add(RenderDescriptorRangeType type, uint32_t binding, uint32_t count = 1) {
        return builder.addRange(type, binding, count);
    }
    // Passes on a raw pointer, so the sampler stays owned by whoever created it. The builder
    // expects an array, and the address of the parameter serves as an array of one.
    uint32_t addSampler(uint32_t binding, const strata::RenderSampler* sampler) {
        return builder.addImmutableSampler(binding, &sampler, 1);
    }
    // The defaults mean no boundless range; only TextureArrayDescriptorSet passes the last two
    // arguments.
    void close(strata::RenderDevice* device, bool lastRangeIsBoundless = false, uint32_t boundlessRangeSize = 0);
};

struct BicubicDescriptorSet : DescriptorSetDefinition {
    // gSampler is the index of an immutable sampler, which is part of the layout and not something
    // to write into the set later.
    uint32_t gInput, gOutput, gSampler;
    BicubicDescriptorSet(const SamplerSet& linear, const SamplerSet& nearest, strata::RenderDevice* device = nullptr);
};

struct BoxFilterDescriptorSet : DescriptorSetDefinition {
    uint32_t gInput, gOutput;
    explicit BoxFilterDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct ComposeDescriptorSet : DescriptorSetDefinition {
    // Listed in binding order from 0 to 7, with the sampler ahead of the textures.
    uint32_t gSampler, gComposeUnused, gDiffuse, gDirectLight, gIndirectLight, gReflection, gRefraction, gTransparent;
    ComposeDescriptorSet(const SamplerSet& linear, const SamplerSet& nearest, strata::RenderDevice* device = nullptr);
};

// gOutputCount is at binding 0 here but at 3 in FbChangesUploadDescriptorSet, so an index from one
// set must not be used with the other.
struct FbChangesClearDescriptorSet : DescriptorSetDefinition {
    uint32_t gOutputCount;
    explicit FbChangesClearDescriptorSet(strata::RenderDevice* device = nullptr);
};

// Used together with FbChangesOutputDescriptorSet by both upload pipelines.
struct FbChangesUploadDescriptorSet : DescriptorSetDefinition {
    uint32_t gNewInput, gCurInput, gOutputCount;
    explicit FbChangesUploadDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct FbChangesOutputDescriptorSet : DescriptorSetDefinition {
    uint32_t gOutputChangeColor, gOutputChangeDepth, gOutputChangeBoolean;
    explicit FbChangesOutputDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct FbReinterpretDescriptorSet : DescriptorSetDefinition {
    uint32_t gInputColor, gInputTLUT, gOutput;
    explicit FbReinterpretDescriptorSet(strata::RenderDevice* device = nullptr);
};

// Half of the layout of the three fbWrite pipelines; the texture they read is in
// FbWriteTextureDescriptorSet.
struct FbWriteBufferDescriptorSet : DescriptorSetDefinition {
    uint32_t gOutput;
    explicit FbWriteBufferDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct FbWriteTextureDescriptorSet : DescriptorSetDefinition {
    uint32_t gInput;
    explicit FbWriteTextureDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct TextureFilterDescriptorSet : DescriptorSetDefinition {
    uint32_t gInput, gOutput, gSampler;
    TextureFilterDescriptorSet(const SamplerSet& linear, const SamplerSet& nearest,
                               strata::RenderDevice* device = nullptr);
};

struct HistogramAverageDescriptorSet : DescriptorSetDefinition {
    // LuminanceHistogram is binding 1 in this set, 0 in the clear set and 2 in the luminance set.
    uint32_t LuminanceHistogram, LuminanceOutput;
    explicit HistogramAverageDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct HistogramClearDescriptorSet : DescriptorSetDefinition {
    uint32_t LuminanceHistogram;
    explicit HistogramClearDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct HistogramSetDescriptorSet : DescriptorSetDefinition {
    uint32_t LuminanceOutput;
    explicit HistogramSetDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct LuminanceHistogramDescriptorSet : DescriptorSetDefinition {
    uint32_t HDRTexture, LuminanceHistogram;
    explicit LuminanceHistogramDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct RSPModifyDescriptorSet : DescriptorSetDefinition {
    uint32_t srcModifyPos, screenPos;
    explicit RSPModifyDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct RSPProcessDescriptorSet : DescriptorSetDefinition {
    // The three groups of fields follow the binding order: formatted inputs at 1 to 12, structured
    // inputs at 13 to 18, outputs at 19 to 21.
    uint32_t srcPos, srcVel, srcTc, srcTcVel, srcCol, srcNorm, srcViewProjIndices, srcWorldIndices, srcFogIndices,
        srcLightIndices, srcLightCounts, srcLookAtIndices;
    uint32_t rspViewportVector, rspFogVector, rspLightVector, rspLookAtVector, viewProjTransforms, worldTransforms;
    uint32_t dstPos, dstTc, dstCol;
    explicit RSPProcessDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct RSPSmoothNormalDescriptorSet : DescriptorSetDefinition {
    uint32_t srcWorldPos, srcCol, srcFaceIndices, dstWorldNorm;
    explicit RSPSmoothNormalDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct RSPWorldDescriptorSet : DescriptorSetDefinition {
    uint32_t srcPos, srcVel, srcNorm, srcIndices, worldMats, invTWorldMats, prevWorldMats, dstPos, dstNorm, dstVel;
    explicit RSPWorldDescriptorSet(strata::RenderDevice* device = nullptr);
};

// The sample count of the source texture does not show in the description, so one definition
// covers single-sample and multisampled copies.
struct TextureCopyDescriptorSet : DescriptorSetDefinition {
    uint32_t gInput;
    explicit TextureCopyDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct VideoInterfaceDescriptorSet : DescriptorSetDefinition {
    uint32_t gInput, gSampler;
    // The sampler has no default, so even a definition that only describes its set must be given
    // one.
    explicit VideoInterfaceDescriptorSet(const strata::RenderSampler* sampler, strata::RenderDevice* device = nullptr);
};

struct FbChangesDrawDescriptorSet : DescriptorSetDefinition {
    uint32_t gColor, gDepth, gBoolean;
    explicit FbChangesDrawDescriptorSet(strata::RenderDevice* device = nullptr);
};

// Used for copies in both directions, color to depth and depth to color, and for their
// multisampled forms.
struct RenderTargetCopyDescriptorSet : DescriptorSetDefinition {
    uint32_t gInput;
    explicit RenderTargetCopyDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct PostProcessDescriptorSet : DescriptorSetDefinition {
    // RtParams is a constant buffer in the set, so the owner supplies these parameters by filling
    // the set.
    uint32_t RtParams, gInput, gFlow, gLumaAvg, gSampler;
    PostProcessDescriptorSet(const SamplerSet& linear, const SamplerSet& nearest,
                             strata::RenderDevice* device = nullptr);
};

// Also the first set of the visualization pipeline, which is why the library builds one for that
// layout.
struct RasterDescriptorSet : DescriptorSetDefinition {
    // Bindings 1 to 6. The eighteen immutable samplers after them, at 7 to 24, have no stored
    // index.
    uint32_t FrParams, instanceRDPParams, RDPTiles, GPUTiles, instanceRenderIndices, DynamicRenderParams;
    uint32_t RtParams;
    // 0 when the device has no raytracing and the binding is absent.
    uint32_t gAccelerationStructure = 0;
    // Bindings 27 to 35, 36 to 40 and 41 to 44, which no program here reads.
    uint32_t byteAddressBuffers[9], structuredBuffers[5], formattedBuffers[4];
    // Bindings 45 to 66, indexed by binding - 45; the named ones below too.
    uint32_t readWriteTextures[22];
    // Each repeats the index of one element above: gDepth, at binding 60, equals
    // readWriteTextures[15].
    uint32_t gShadingPosition, gShadingNormal, gShadingSpecular, gDiffuse, gInstanceId, gDirectLightAccum,
        gIndirectLightAccum, gReflection, gRefraction, gTransparent, gFlow, gReactiveMask, gLockMask, gDepth,
        gFilteredDirectLight, gFilteredIndirectLight;
    uint32_t gRasterTexture67;
    RasterDescriptorSet(const SamplerSet& linear, const SamplerSet& nearest, bool raytracing,
                        strata::RenderDevice* device = nullptr);
};

// A set with a single large texture range; the visualization layout contains two of them.
struct TextureArrayDescriptorSet : DescriptorSetDefinition {
    // The limit declared for the range, not the number of textures in a set.
    static constexpr uint32_t kMaxTextures = 8192;
    uint32_t gTextures;
    // The size asked for when the set was built; 0 in a definition that only describes a layout.
    uint32_t textureCount;
    explicit TextureArrayDescriptorSet(uint32_t textureCount = 0, strata::RenderDevice* device = nullptr);
};

// Last set of the visualization layout and second of the vertex test pipelines.
struct FramebufferDescriptorSet : DescriptorSetDefinition {
    uint32_t FbParams, gFramebufferColor, gBackgroundDepth;
    explicit FramebufferDescriptorSet(strata::RenderDevice* device = nullptr);
};

// One description serves the plain and the multisampled vertex test, each with a framebuffer set
// beside it.
struct RSPVertexTestZDescriptorSet : DescriptorSetDefinition {
    uint32_t screenPos, srcFaceIndices, dstFaceIndices;
    explicit RSPVertexTestZDescriptorSet(strata::RenderDevice* device = nullptr);
};

struct TextureDecodeDescriptorSet : DescriptorSetDefinition {
    uint32_t TMEM, RGBA32;
    explicit TextureDecodeDescriptorSet(strata::RenderDevice* device = nullptr);
};

} // namespace Glint
