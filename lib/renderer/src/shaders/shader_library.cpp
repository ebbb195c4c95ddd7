/*
 * Builds the pipelines of the fixed passes in two steps and owns them together with their
 * samplers. setupCommonShaders() makes the samplers and the first group of pipelines;
 * setupMultisamplingShaders() takes pointers from those samplers and adds the rest, several of
 * them for a given sample count, so it has to come second. Both pass embedded bytes, set
 * descriptions and a constants size to a local PipelineBuilder, which returns each pipeline with
 * its layout.
 */
#include "shaders/shader_library.h"

#include <initializer_list>
#include <span>

#include "embedded_shaders.h"
#include "shaders/descriptor_sets.h"
#include "shaders/shader_records.h"

namespace Glint {

using strata::RenderFormat;
using strata::RenderShaderFormat;
using strata::RenderShaderStageFlags;

namespace {

// Holds functions rather than spans, so bytes are fetched only for the format in use.
struct ShaderBytes {
    std::span<const uint8_t> (*spirv)();
    std::span<const uint8_t> (*dxil)();
};

// Makes a ShaderBytes from an embedded symbol: idleCS becomes {idleCSSpirv, idleCSDxil}. The order
// has to match the members of the struct.
#define GLINT_SHADER(symbol)                                                                                           \
    ShaderBytes {                                                                                                      \
        symbol##Spirv, symbol##Dxil                                                                                    \
    }

// State of a full-screen pass beyond what every one of them shares.
struct Fullscreen {
    // Callers fill these members by position, as in {color, false, true} for depth writes without
    // blending, so reordering them would change the passes silently.
    RenderFormat target = RenderFormat::NONE;
    bool alphaBlend = false;
    bool depthWrite = false;
    // Null: one sample.
    const Multisampling* multisampling = nullptr;
};

// The description of a definition built for the call it is an argument of:
// the temporary lives until that call has made its layout.
const strata::RenderDescriptorSetDesc* desc(const DescriptorSetDefinition& definition) {
    return &definition.getDescription();
}

// 16 bits per channel with HDR and 8 without; a pipeline's target format has to match the target
// it draws into.
RenderFormat colorBufferFormat(bool usesHDR) {
    return usesHDR ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
}

// Builds pipelines from embedded shaders in the interface's shader format.
class PipelineBuilder {
public:
    // The full-screen pipelines share this vertex shader, so it is built once. shader() reads
    // device_ and format_, which are set before this body runs.
    PipelineBuilder(strata::RenderInterface& renderInterface, strata::RenderDevice& device)
        : device_(device), format_(renderInterface.getCapabilities().shaderFormat) {
        vertexShader_ = shader(GLINT_SHADER(fullscreenVS), "VSMain");
    }

    // The layout is made first because the pipeline description points to it, and it leaves with
    // the entry. The shader object is released on return, once the pipeline has been created.
    PipelineEntry compute(ShaderBytes bytes, std::initializer_list<const strata::RenderDescriptorSetDesc*> sets,
                          uint32_t constantsSize) {
        PipelineEntry entry;
        entry.pipelineLayout = layout(sets, constantsSize, RenderShaderStageFlags::COMPUTE);
        const std::unique_ptr<strata::RenderShader> computeShader = shader(bytes, "CSMain");
        strata::RenderComputePipelineDesc desc;
        desc.pipelineLayout = entry.pipelineLayout.get();
        desc.computeShader = computeShader.get();
        entry.pipeline = device_.createComputePipeline(desc);
        return entry;
    }

    // Follows the same steps as compute(), with constants visible to the pixel stage only and the
    // rest of the pipeline state taken from `state`.
    PipelineEntry fullscreen(ShaderBytes bytes, std::initializer_list<const strata::RenderDescriptorSetDesc*> sets,
                             uint32_t constantsSize, const Fullscreen& state) {
        PipelineEntry entry;
        entry.pipelineLayout = layout(sets, constantsSize, RenderShaderStageFlags::PIXEL);
        const std::unique_ptr<strata::RenderShader> pixelShader = shader(bytes, "PSMain");
        strata::RenderGraphicsPipelineDesc desc = fullscreenDesc(state);
        desc.pipelineLayout = entry.pipelineLayout.get();
        desc.vertexShader = vertexShader_.get();
        desc.pixelShader = pixelShader.get();
        entry.pipeline = device_.createGraphicsPipeline(desc);
        return entry;
    }

private:
    // With a format other than these two the span stays empty, and createShader() gets a null
    // pointer and size 0. The entry point must be the name used inside the program.
    std::unique_ptr<strata::RenderShader> shader(ShaderBytes bytes, const char* entryPoint) {
        std::span<const uint8_t> code;
        if (format_ == RenderShaderFormat::DXIL) {
            code = bytes.dxil();
        } else if (format_ == RenderShaderFormat::SPIRV) {
            code = bytes.spirv();
        }
        return device_.createShader(code.data(), code.size(), entryPoint, format_);
    }

    std::unique_ptr<strata::RenderPipelineLayout>
    layout(std::initializer_list<const strata::RenderDescriptorSetDesc*> sets, uint32_t constantsSize,
           RenderShaderStageFlags stages) {
        strata::PipelineLayoutBuilder builder;
        builder.begin();
        // A size of 0 means a program without push constants. Otherwise they take 0 in set 0, and
        // first sets used with constants start their own bindings at 1.
        if (constantsSize != 0) {
            builder.addPushConstant(0, 0, constantsSize, stages);
        }
        // The order of the list gives the set numbers the program sees, the first being set 0, so
        // callers must keep it.
        for (const strata::RenderDescriptorSetDesc* set : sets) {
            builder.addDescriptorSet(*set);
        }
        builder.end();
        return device_.createPipelineLayout(builder.getDesc());
    }

    static strata::RenderGraphicsPipelineDesc fullscreenDesc(const Fullscreen& state) {
        strata::RenderGraphicsPipelineDesc desc;
        desc.primitiveTopology = strata::RenderPrimitiveTopology::TRIANGLE_LIST;
        desc.cullMode = strata::RenderCullMode::NONE;
        desc.frontFace = strata::RenderFrontFace::CLOCKWISE;
        desc.stencilReadMask = 0xFF;
        desc.stencilWriteMask = 0xFF;
        // The comparison always passes, so a pass that writes depth replaces whatever was there.
        desc.depthFunction = strata::RenderComparisonFunction::ALWAYS;
        // Depth writes take effect only while the depth test is on, so one flag drives both.
        desc.depthEnabled = state.depthWrite;
        desc.depthWriteEnabled = state.depthWrite;
        desc.depthTargetFormat = state.depthWrite ? RenderFormat::D32_FLOAT : RenderFormat::NONE;
        if (state.multisampling != nullptr) {
            desc.multisampling.sampleCount = state.multisampling->sampleCount;
            // Copies all 16 slots of the record, however many samples are in use.
            for (int i = 0; i < 16; i++) {
                desc.multisampling.sampleLocations[i] = state.multisampling->sampleLocations[i];
            }
            desc.multisampling.sampleLocationsEnabled = state.multisampling->sampleLocationsEnabled;
        }
        desc.renderTargetCount = 1;
        desc.renderTargetFormat[0] = state.target;
        strata::RenderBlendDesc& blend = desc.renderTargetBlend[0];
        blend.blendEnabled = state.alphaBlend;
        // Color becomes src * a + dst * (1 - a): 1.0 at alpha 0.25 over 0.5 gives 0.25 + 0.375 =
        // 0.625. The factors count only when blendEnabled is set.
        blend.srcBlend = strata::RenderBlend::SRC_ALPHA;
        blend.dstBlend = strata::RenderBlend::INV_SRC_ALPHA;
        blend.blendOp = strata::RenderBlendOperation::ADD;
        // ONE makes coverage add up: alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625, where
        // SRC_ALPHA would give 0.4375.
        blend.srcBlendAlpha = strata::RenderBlend::ONE;
        blend.dstBlendAlpha = strata::RenderBlend::INV_SRC_ALPHA;
        blend.blendOpAlpha = strata::RenderBlendOperation::ADD;
        blend.renderTargetWriteMask = strata::RenderColorWriteEnable::ALL;
        return desc;
    }

    // Held by reference, so a builder must not outlive the device; the ones here are locals of the
    // setup functions.
    strata::RenderDevice& device_;
    RenderShaderFormat format_;
    std::unique_ptr<strata::RenderShader> vertexShader_;
};

} // namespace

// Only records the flags; pipelines and samplers are made by the setup functions.
ShaderLibrary::ShaderLibrary(bool usesHDR, bool usesHardwareResolve)
    : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

// Pipelines go first, in the reverse of the table's order, and samplers last, because the layouts
// were built with them as immutable samplers.
ShaderLibrary::~ShaderLibrary() {
    // i runs from the size down to 1 and i - 1 is the index, so the unsigned counter never passes
    // below 0.
    for (size_t i = std::size(kPipelineEntries); i > 0; i--) {
        (this->*kPipelineEntries[i - 1]).release();
    }
    releaseSamplerSet(nearestSamplers);
    releaseSamplerSet(linearSamplers);
}

void ShaderLibrary::setupCommonShaders(strata::RenderInterface& renderInterface, strata::RenderDevice& device) {
    // Samplers come first, since the set descriptions below take raw pointers from them. Only the
    // linear set asks for anisotropy.
    createSamplerSet(nearestSamplers, device, strata::RenderFilter::NEAREST, false);
    createSamplerSet(linearSamplers, device, strata::RenderFilter::LINEAR, true);
    PipelineBuilder build(renderInterface, device);
    const RenderFormat color = colorBufferFormat(usesHDR);

    bicubic = build.compute(GLINT_SHADER(bicubicCS), {desc(BicubicDescriptorSet(linearSamplers, nearestSamplers))},
                            sizeof(BicubicCB));
    boxFilter = build.compute(GLINT_SHADER(boxFilterCS), {desc(BoxFilterDescriptorSet())}, sizeof(BoxFilterCB));
    // Blends into a 32-bit float target whatever usesHDR says.
    compose = build.fullscreen(GLINT_SHADER(composePS), {desc(ComposeDescriptorSet(linearSamplers, nearestSamplers))},
                               0, {RenderFormat::R32G32B32A32_FLOAT, true});
    idle = build.compute(GLINT_SHADER(idleCS), {}, 0);
    fbChangesClear = build.compute(GLINT_SHADER(fbChangesClearCS), {desc(FbChangesClearDescriptorSet())}, 0);
    // This pipeline and the next differ only in their program; in both, the upload set is set 0
    // and the output set is set 1.
    fbChangesUploadCompare =
        build.compute(GLINT_SHADER(fbChangesUploadCompareCS),
                      {desc(FbChangesUploadDescriptorSet()), desc(FbChangesOutputDescriptorSet())}, sizeof(FbCommonCB));
    fbChangesUploadAll =
        build.compute(GLINT_SHADER(fbChangesUploadAllCS),
                      {desc(FbChangesUploadDescriptorSet()), desc(FbChangesOutputDescriptorSet())}, sizeof(FbCommonCB));
    fbReinterpret =
        build.compute(GLINT_SHADER(fbReinterpretCS), {desc(FbReinterpretDescriptorSet())}, sizeof(FbReinterpretCB));
    const ShaderBytes writes[] = {GLINT_SHADER(fbWriteColorCS), GLINT_SHADER(fbWriteDepthCS),
                                  GLINT_SHADER(fbWriteDepthMSCS)};
    // Runs in step with the array above: writes[2], fbWriteDepthMSCS, ends up in fbWriteDepthMS.
    PipelineEntry* const writeEntries[] = {&fbWriteColor, &fbWriteDepth, &fbWriteDepthMS};
    for (int i = 0; i < 3; i++) {
        *writeEntries[i] = build.compute(
            writes[i], {desc(FbWriteBufferDescriptorSet()), desc(FbWriteTextureDescriptorSet())}, sizeof(FbCommonCB));
    }
    textureFilter =
        build.compute(GLINT_SHADER(textureFilterCS),
                      {desc(TextureFilterDescriptorSet(linearSamplers, nearestSamplers))}, sizeof(TextureCB));
    histogramAverage = build.compute(GLINT_SHADER(histogramAverageCS), {desc(HistogramAverageDescriptorSet())},
                                     sizeof(HistogramAverageCB));
    histogramClear = build.compute(GLINT_SHADER(histogramClearCS), {desc(HistogramClearDescriptorSet())}, 0);
    histogramSet =
        build.compute(GLINT_SHADER(histogramSetCS), {desc(HistogramSetDescriptorSet())}, sizeof(HistogramSetCB));
    luminanceHistogram = build.compute(GLINT_SHADER(luminanceHistogramCS), {desc(LuminanceHistogramDescriptorSet())},
                                       sizeof(LuminanceHistogramCB));
    rspModify = build.compute(GLINT_SHADER(rspModifyCS), {desc(RSPModifyDescriptorSet())}, sizeof(RSPModifyCB));
    rspProcess = build.compute(GLINT_SHADER(rspProcessCS), {desc(RSPProcessDescriptorSet())}, sizeof(RSPProcessCB));
    rspSmoothNormal = build.compute(GLINT_SHADER(rspSmoothNormalCS), {desc(RSPSmoothNormalDescriptorSet())},
                                    sizeof(RSPSmoothNormalCB));
    rspWorld = build.compute(GLINT_SHADER(rspWorldCS), {desc(RSPWorldDescriptorSet())}, sizeof(RSPWorldCB));
    textureCopy = build.fullscreen(GLINT_SHADER(textureCopyPS), {desc(TextureCopyDescriptorSet())},
                                   sizeof(TextureCopyCB), {color});
    textureDecode =
        build.compute(GLINT_SHADER(textureDecodeCS), {desc(TextureDecodeDescriptorSet())}, sizeof(TextureDecodeCB));
    // The three video interface pipelines draw into this format, with or without HDR.
    const Fullscreen present = {RenderFormat::B8G8R8A8_UNORM};
    // Shares its program with the linear pipeline below; the filter comes from the immutable
    // sampler. With borderBorder, samples outside the image return opaque black.
    videoInterfaceNearest = build.fullscreen(GLINT_SHADER(videoInterfacePS),
                                             {desc(VideoInterfaceDescriptorSet(nearestSamplers.borderBorder.get()))},
                                             sizeof(VideoInterfaceCB), present);
    videoInterfaceLinear = build.fullscreen(GLINT_SHADER(videoInterfacePS),
                                            {desc(VideoInterfaceDescriptorSet(linearSamplers.borderBorder.get()))},
                                            sizeof(VideoInterfaceCB), present);
    videoInterfacePixel = build.fullscreen(GLINT_SHADER(videoInterfacePixelPS),
                                           {desc(VideoInterfaceDescriptorSet(linearSamplers.borderBorder.get()))},
                                           sizeof(VideoInterfaceCB), present);
}

// Needs the samplers of setupCommonShaders(). The states below keep the address of
// `multisampling`, but its values are copied out before this call returns.
void ShaderLibrary::setupMultisamplingShaders(strata::RenderInterface& renderInterface, strata::RenderDevice& device,
                                              const Multisampling& multisampling) {
    // The multisampled trio compiled for the record's sample count, if any.
    struct Trio {
        // The table below is filled by position in this order, color to depth first.
        ShaderBytes colorToDepth, depthToColor, textureCopy;
    };
    const Trio trios[] = {
        {GLINT_SHADER(renderTargetCopyColorToDepthMS2PS), GLINT_SHADER(renderTargetCopyDepthToColorMS2PS),
         GLINT_SHADER(textureCopyMS2PS)},
        {GLINT_SHADER(renderTargetCopyColorToDepthMS4PS), GLINT_SHADER(renderTargetCopyDepthToColorMS4PS),
         GLINT_SHADER(textureCopyMS4PS)},
        {GLINT_SHADER(renderTargetCopyColorToDepthMS8PS), GLINT_SHADER(renderTargetCopyDepthToColorMS8PS),
         GLINT_SHADER(textureCopyMS8PS)},
    };
    const uint32_t count = multisampling.sampleCount;
    // Any count other than 2, 4 or 8, including 1, gives null, and the three entries that need a
    // trio are then left as they were.
    const Trio* trio = count == 2 ? &trios[0] : count == 4 ? &trios[1] : count == 8 ? &trios[2] : nullptr;

    PipelineBuilder build(renderInterface, device);
    const RenderFormat color = colorBufferFormat(usesHDR);
    const Fullscreen opaqueMS = {color, false, false, &multisampling};
    // A depth-writing pass still names a color format, because fullscreenDesc() always declares
    // one render target.
    const Fullscreen depthMS = {color, false, true, &multisampling};
    const Fullscreen blendMS = {color, true, false, &multisampling};

    // Uses the record's sample count even when that is 1, since a pipeline has to match the
    // targets it draws into.
    fbChangesDrawColor = build.fullscreen(GLINT_SHADER(fbChangesDrawColorPS), {desc(FbChangesDrawDescriptorSet())},
                                          sizeof(FbChangesDrawCommonCB), opaqueMS);
    fbChangesDrawDepth = build.fullscreen(GLINT_SHADER(fbChangesDrawDepthPS), {desc(FbChangesDrawDescriptorSet())},
                                          sizeof(FbChangesDrawCommonCB), depthMS);
    const auto copy = [&](ShaderBytes bytes, const Fullscreen& state) {
        return build.fullscreen(bytes, {desc(RenderTargetCopyDescriptorSet())}, sizeof(RenderTargetCopyCB), state);
    };
    // The plain copy draws one sample and is built for any count.
    renderTargetCopyDepthToColor = copy(GLINT_SHADER(renderTargetCopyDepthToColorPS), {color});
    if (trio != nullptr) {
        // Program and state agree on the sample count, as both were chosen from the same record.
        renderTargetCopyDepthToColorMS = copy(trio->depthToColor, opaqueMS);
    }
    renderTargetCopyColorToDepth = copy(GLINT_SHADER(renderTargetCopyColorToDepthPS), {color, false, true});
    if (trio != nullptr) {
        renderTargetCopyColorToDepthMS = copy(trio->colorToDepth, depthMS);
    }
    postProcess = build.fullscreen(GLINT_SHADER(postProcessPS),
                                   {desc(PostProcessDescriptorSet(linearSamplers, nearestSamplers))}, 0, blendMS);
    // Decides whether binding 26 is in the layout, so raster sets bound to this pipeline need the
    // same answer.
    const bool raytracing = device.getCapabilities().raytracing;
    // The sets are raster at 0, the two texture arrays at 1 and 2, and framebuffer at 3. The
    // arrays keep the default count of 0, as only their description is needed.
    visualization = build.fullscreen(GLINT_SHADER(visualizationPS),
                                     {desc(RasterDescriptorSet(linearSamplers, nearestSamplers, raytracing)),
                                      desc(TextureArrayDescriptorSet()), desc(TextureArrayDescriptorSet()),
                                      desc(FramebufferDescriptorSet())},
                                     0, blendMS);
    rspVertexTestZ = build.compute(GLINT_SHADER(rspVertexTestZCS),
                                   {desc(RSPVertexTestZDescriptorSet()), desc(FramebufferDescriptorSet())},
                                   sizeof(RSPVertexTestZCB));
    // Built for any sample count, unlike the trio's entries, with the same sets as the plain test
    // above.
    rspVertexTestZMS = build.compute(GLINT_SHADER(rspVertexTestZMSCS),
                                     {desc(RSPVertexTestZDescriptorSet()), desc(FramebufferDescriptorSet())},
                                     sizeof(RSPVertexTestZCB));
    // Reads a multisampled texture but draws into a single-sample target, so its state leaves out
    // the record.
    if (trio != nullptr) {
        textureCopyFromMS =
            build.fullscreen(trio->textureCopy, {desc(TextureCopyDescriptorSet())}, sizeof(TextureCopyCB), {color});
    }
}

} // namespace Glint
