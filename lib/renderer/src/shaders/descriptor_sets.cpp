/*
 * Turns the bindings of each pass into a set description and, when a device is given, a live
 * descriptor set. A constructor calls open(), adds its ranges in rising binding order, keeps the
 * index returned for each, and finishes with close(). Binding numbers are fixed by the shaders,
 * while the stored indices serve to fill the set, so the two must not be mixed up. The builder and
 * the description pointer of the base class are the state these steps share.
 */
#include "shaders/descriptor_sets.h"

namespace Glint {

namespace {

// The RW prefix marks ranges that a shader may write; the others are read-only.
constexpr auto CB = RenderDescriptorRangeType::CONSTANT_BUFFER;
constexpr auto FB = RenderDescriptorRangeType::FORMATTED_BUFFER;
constexpr auto RWFB = RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER;
constexpr auto TEX = RenderDescriptorRangeType::TEXTURE;
constexpr auto RWTEX = RenderDescriptorRangeType::READ_WRITE_TEXTURE;
constexpr auto SB = RenderDescriptorRangeType::STRUCTURED_BUFFER;
constexpr auto RWSB = RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER;
constexpr auto BAB = RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER;
constexpr auto RWBAB = RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER;
constexpr auto AS = RenderDescriptorRangeType::ACCELERATION_STRUCTURE;

} // namespace

// Sums the counts of the finished description, so close() must have set the pointer first. A set
// with one plain binding, such as FbChangesClear, gives 1.
uint32_t DescriptorSetDefinition::descriptorCount() const {
    uint32_t count = 0;
    for (uint32_t i = 0; i < description->descriptorRangesCount; i++) {
        count += description->descriptorRanges[i].count;
    }
    return count;
}

// Last step of a constructor: the set is created from the finished description, so a range added
// afterwards could not be in that set.
void DescriptorSetDefinition::close(strata::RenderDevice* device, bool lastRangeIsBoundless,
                                    uint32_t boundlessRangeSize) {
    // Keeps the address of what the builder returns by reference, not a copy of it.
    description = &builder.end(lastRangeIsBoundless, boundlessRangeSize);
    if (device != nullptr) {
        descriptorSet = device->createDescriptorSet(*description);
    }
}

// Takes both sampler sets but reads only the nearest one, whose clampClamp must already exist or a
// null pointer goes into the description. Binding 0 stays free because the library gives this
// pipeline push constants.
BicubicDescriptorSet::BicubicDescriptorSet(const SamplerSet&, const SamplerSet& nearest, strata::RenderDevice* device) {
    open();
    gInput = add(TEX, 1);
    gOutput = add(RWTEX, 2);
    gSampler = addSampler(3, nearest.clampClamp.get());
    close(device);
}

BoxFilterDescriptorSet::BoxFilterDescriptorSet(strata::RenderDevice* device) {
    open();
    gInput = add(TEX, 1);
    gOutput = add(RWTEX, 2);
    close(device);
}

// Here the linear clampClamp is used and the nearest set ignored. Numbering can start at 0, as
// this pipeline has no push constants.
ComposeDescriptorSet::ComposeDescriptorSet(const SamplerSet& linear, const SamplerSet&, strata::RenderDevice* device) {
    open();
    gSampler = addSampler(0, linear.clampClamp.get());
    // Declares binding 1, with the remaining inputs following at 2 to 7.
    gComposeUnused = add(TEX, 1);
    gDiffuse = add(TEX, 2);
    gDirectLight = add(TEX, 3);
    gIndirectLight = add(TEX, 4);
    gReflection = add(TEX, 5);
    gRefraction = add(TEX, 6);
    gTransparent = add(TEX, 7);
    close(device);
}

FbChangesClearDescriptorSet::FbChangesClearDescriptorSet(strata::RenderDevice* device) {
    open();
    gOutputCount = add(RWSB, 0);
    close(device);
}

// Comes first in the layout of the upload pipelines and starts at 1, clear of their push
// constants.
FbChangesUploadDescriptorSet::FbChangesUploadDescriptorSet(strata::RenderDevice* device) {
    open();
    gNewInput = add(FB, 1);
    gCurInput = add(FB, 2);
    gOutputCount = add(RWSB, 3);
    close(device);
}

// Second set of the upload pipelines; it has a number space of its own, so it can use binding 0
// again.
FbChangesOutputDescriptorSet::FbChangesOutputDescriptorSet(strata::RenderDevice* device) {
    open();
    gOutputChangeColor = add(RWTEX, 0);
    gOutputChangeDepth = add(RWTEX, 1);
    gOutputChangeBoolean = add(RWTEX, 2);
    close(device);
}

FbReinterpretDescriptorSet::FbReinterpretDescriptorSet(strata::RenderDevice* device) {
    open();
    gInputColor = add(TEX, 1);
    gInputTLUT = add(TEX, 2);
    gOutput = add(RWTEX, 3);
    close(device);
}

// Holds the destination buffer of the write pipelines, while FbWriteTexture holds the source
// texture as their second set.
FbWriteBufferDescriptorSet::FbWriteBufferDescriptorSet(strata::RenderDevice* device) {
    open();
    gOutput = add(RWFB, 1);
    close(device);
}

FbWriteTextureDescriptorSet::FbWriteTextureDescriptorSet(strata::RenderDevice* device) {
    open();
    gInput = add(TEX, 0);
    close(device);
}

// Same bindings and sampler as the bicubic set, again without reading the linear samplers.
TextureFilterDescriptorSet::TextureFilterDescriptorSet(const SamplerSet&, const SamplerSet& nearest,
                                                       strata::RenderDevice* device) {
    open();
    gInput = add(TEX, 1);
    gOutput = add(RWTEX, 2);
    gSampler = addSampler(3, nearest.clampClamp.get());
    close(device);
}

// The histogram is a read-only range here, but read-write in the clear and luminance sets.
HistogramAverageDescriptorSet::HistogramAverageDescriptorSet(strata::RenderDevice* device) {
    open();
    LuminanceHistogram = add(BAB, 1);
    LuminanceOutput = add(RWTEX, 2);
    close(device);
}

HistogramClearDescriptorSet::HistogramClearDescriptorSet(strata::RenderDevice* device) {
    open();
    LuminanceHistogram = add(RWBAB, 0);
    close(device);
}

HistogramSetDescriptorSet::HistogramSetDescriptorSet(strata::RenderDevice* device) {
    open();
    LuminanceOutput = add(RWTEX, 1);
    close(device);
}

LuminanceHistogramDescriptorSet::LuminanceHistogramDescriptorSet(strata::RenderDevice* device) {
    open();
    HDRTexture = add(TEX, 1);
    LuminanceHistogram = add(RWBAB, 2);
    close(device);
}

// screenPos is writable here, whereas RSPVertexTestZ declares it read-only.
RSPModifyDescriptorSet::RSPModifyDescriptorSet(strata::RenderDevice* device) {
    open();
    srcModifyPos = add(FB, 1);
    screenPos = add(RWSB, 2);
    close(device);
}

// Bindings run from 1 to 21 without a gap: twelve formatted inputs, six structured inputs, then
// three outputs.
RSPProcessDescriptorSet::RSPProcessDescriptorSet(strata::RenderDevice* device) {
    open();
    // The position in this list decides the binding: srcPos gets 1 and srcLookAtIndices 12.
    // Reordering it would connect buffers to the wrong shader inputs.
    uint32_t* const formatted[] = {&srcPos,
                                   &srcVel,
                                   &srcTc,
                                   &srcTcVel,
                                   &srcCol,
                                   &srcNorm,
                                   &srcViewProjIndices,
                                   &srcWorldIndices,
                                   &srcFogIndices,
                                   &srcLightIndices,
                                   &srcLightCounts,
                                   &srcLookAtIndices};
    uint32_t binding = 1;
    for (uint32_t* index : formatted) {
        *index = add(FB, binding++);
    }
    // The counter carries on from the list above, so rspViewportVector gets 13 and worldTransforms
    // 18.
    uint32_t* const structured[] = {&rspViewportVector, &rspFogVector,       &rspLightVector,
                                    &rspLookAtVector,   &viewProjTransforms, &worldTransforms};
    for (uint32_t* index : structured) {
        *index = add(SB, binding++);
    }
    // These numbers do not come from the counter. If either list grows, they must be moved by
    // hand, since the next input would land on 19.
    dstPos = add(RWSB, 19);
    dstTc = add(RWSB, 20);
    dstCol = add(RWSB, 21);
    close(device);
}

RSPSmoothNormalDescriptorSet::RSPSmoothNormalDescriptorSet(strata::RenderDevice* device) {
    open();
    srcWorldPos = add(SB, 1);
    srcCol = add(SB, 2);
    srcFaceIndices = add(SB, 3);
    dstWorldNorm = add(RWSB, 4);
    close(device);
}

RSPWorldDescriptorSet::RSPWorldDescriptorSet(strata::RenderDevice* device) {
    open();
    srcPos = add(FB, 1);
    srcVel = add(FB, 2);
    srcNorm = add(FB, 3);
    srcIndices = add(FB, 4);
    worldMats = add(SB, 5);
    invTWorldMats = add(SB, 6);
    prevWorldMats = add(SB, 7);
    dstPos = add(RWSB, 8);
    dstNorm = add(RWSB, 9);
    dstVel = add(RWSB, 10);
    close(device);
}

// Serves the plain copy pipeline and the one reading a multisampled texture, as both use the same
// binding.
TextureCopyDescriptorSet::TextureCopyDescriptorSet(strata::RenderDevice* device) {
    open();
    gInput = add(TEX, 1);
    close(device);
}

// The sampler becomes an immutable part of the layout, which is why the library builds separate
// nearest and linear pipelines from one program.
VideoInterfaceDescriptorSet::VideoInterfaceDescriptorSet(const strata::RenderSampler* sampler,
                                                         strata::RenderDevice* device) {
    open();
    gInput = add(TEX, 1);
    gSampler = addSampler(2, sampler);
    close(device);
}

FbChangesDrawDescriptorSet::FbChangesDrawDescriptorSet(strata::RenderDevice* device) {
    open();
    gColor = add(TEX, 1);
    gDepth = add(TEX, 2);
    gBoolean = add(TEX, 3);
    close(device);
}

RenderTargetCopyDescriptorSet::RenderTargetCopyDescriptorSet(strata::RenderDevice* device) {
    open();
    gInput = add(TEX, 1);
    close(device);
}

// RtParams can sit at binding 0 because this pipeline is built without push constants.
PostProcessDescriptorSet::PostProcessDescriptorSet(const SamplerSet& linear, const SamplerSet&,
                                                   strata::RenderDevice* device) {
    open();
    RtParams = add(CB, 0);
    gInput = add(TEX, 1);
    gFlow = add(TEX, 2);
    gLumaAvg = add(TEX, 3);
    gSampler = addSampler(4, linear.clampClamp.get());
    close(device);
}

// Bindings are fixed numbers from 1 to 67. Without raytracing only 26 is left out, and nothing
// after it is renumbered.
RasterDescriptorSet::RasterDescriptorSet(const SamplerSet& linear, const SamplerSet& nearest, bool raytracing,
                                         strata::RenderDevice* device) {
    open();
    FrParams = add(CB, 1);
    instanceRDPParams = add(SB, 2);
    RDPTiles = add(SB, 3);
    GPUTiles = add(SB, 4);
    instanceRenderIndices = add(SB, 5);
    DynamicRenderParams = add(SB, 6);
    // Nine of each set; their borderBorder samplers are not part of it.
    uint32_t binding = 7;
    // Linear samplers take 7 to 15 and nearest ones 16 to 24, in kSamplerMembers order. The last,
    // nearest.clampClamp with i = 8, gets 16 + 8 = 24, just before RtParams at 25.
    for (const SamplerSet* set : {&linear, &nearest}) {
        for (int i = 0; i < 9; i++) {
            addSampler(binding++, (set->*kSamplerMembers[i]).get());
        }
    }
    RtParams = add(CB, 25);
    // A layout and the sets bound to it need the same flag, or their descriptions would differ.
    if (raytracing) {
        gAccelerationStructure = add(AS, 26);
    }
    for (uint32_t i = 0; i < 9; i++) {
        byteAddressBuffers[i] = add(BAB, 27 + i);
    }
    for (uint32_t i = 0; i < 5; i++) {
        structuredBuffers[i] = add(SB, 36 + i);
    }
    for (uint32_t i = 0; i < 4; i++) {
        formattedBuffers[i] = add(RWFB, 41 + i);
    }
    // The whole run has to be added before the named fields below, which only read their indices
    // out of this array.
    for (uint32_t i = 0; i < 22; i++) {
        readWriteTextures[i] = add(RWTEX, 45 + i);
    }
    // Turns a binding number into its stored index: at(46) reads readWriteTextures[1]. It accepts
    // 45 to 66 only; a smaller number would wrap round in the unsigned subtraction.
    const auto at = [this](uint32_t binding) { return readWriteTextures[binding - 45]; };
    gShadingPosition = at(46);
    gShadingNormal = at(47);
    gShadingSpecular = at(48);
    gDiffuse = at(49);
    gInstanceId = at(50);
    gDirectLightAccum = at(51);
    gIndirectLightAccum = at(52);
    gReflection = at(53);
    gRefraction = at(54);
    gTransparent = at(55);
    gFlow = at(56);
    gReactiveMask = at(57);
    gLockMask = at(58);
    // Bindings 45, 59 and 61 to 64 have no named field and are reached through readWriteTextures.
    gDepth = at(60);
    gFilteredDirectLight = at(65);
    gFilteredIndirectLight = at(66);
    // A read-only texture, so it is added on its own after the writable run.
    gRasterTexture67 = add(TEX, 67);
    close(device);
}

TextureArrayDescriptorSet::TextureArrayDescriptorSet(uint32_t textureCount, strata::RenderDevice* device)
    : textureCount(textureCount) {
    open();
    // This must stay the last range of the set, because close() marks the last one as boundless.
    // The cap is declared here, and the size wanted for this set goes to close().
    gTextures = add(TEX, 0, kMaxTextures);
    close(device, true, textureCount);
}

// In the library's layouts this set follows another one, so its constant buffer at 0 does not meet
// any push constants.
FramebufferDescriptorSet::FramebufferDescriptorSet(strata::RenderDevice* device) {
    open();
    FbParams = add(CB, 0);
    gFramebufferColor = add(TEX, 1);
    gBackgroundDepth = add(TEX, 2);
    close(device);
}

RSPVertexTestZDescriptorSet::RSPVertexTestZDescriptorSet(strata::RenderDevice* device) {
    open();
    screenPos = add(SB, 1);
    srcFaceIndices = add(SB, 2);
    dstFaceIndices = add(RWSB, 3);
    close(device);
}

TextureDecodeDescriptorSet::TextureDecodeDescriptorSet(strata::RenderDevice* device) {
    open();
    TMEM = add(TEX, 1);
    RGBA32 = add(RWTEX, 2);
    close(device);
}

} // namespace Glint
