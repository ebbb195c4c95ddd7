/*
 * Turns a draw's mode words and flags into a graphics pipeline in three steps. pipelineSwitches
 * decodes them into booleans, the caller adds device, layout, shaders, multisampling and
 * constants, and pipelineDescription expands the result into the full description that
 * createPipeline gives to the device. The blend state is decided in two places, so the switches
 * and the factors must be changed together.
 */
#include "raster/raster_shader.h"

#include "framebuffers/render_target_sizing.h"

namespace Glint {

using strata::RenderBlend;
using strata::RenderBlendOperation;

strata::RenderGraphicsPipelineDesc RasterShader::pipelineDescription(const RasterPipelineDesc& d) {
    strata::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = d.layout;
    desc.vertexShader = d.vertexShader;
    desc.pixelShader = d.pixelShader;
    desc.depthFunction =
        d.depthTest ? strata::RenderComparisonFunction::LESS : strata::RenderComparisonFunction::ALWAYS;
    // A draw that writes depth without testing still needs the depth stage on, because a disabled
    // stage writes nothing; ALWAYS then lets each fragment pass.
    desc.depthEnabled = d.depthTest || d.depthWrite;
    desc.depthWriteEnabled = d.depthWrite;
    desc.depthClipEnabled = !d.noDepthClip;
    desc.stencilEnabled = false;
    desc.stencilReadMask = 0xFF;
    desc.stencilWriteMask = 0xFF;
    desc.depthTargetFormat = depthBufferFormat();
    desc.primitiveTopology = strata::RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = d.cullFront ? strata::RenderCullMode::FRONT : strata::RenderCullMode::NONE;
    desc.frontFace = strata::RenderFrontFace::CLOCKWISE;
    desc.alphaToCoverageEnabled = false;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = colorBufferFormat(d.hdrTarget);
    desc.logicOpEnabled = false;
    strata::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    // Adding coverage needs blending even when colour is simply replaced; ONE and ZERO then keep
    // the source colour.
    blend.blendEnabled = d.alphaBlend || d.coverageAdd;
    // The factor is the alpha of the pixel shader's second output, which leaves the first output's
    // alpha free for coverage.
    blend.srcBlend = d.alphaBlend ? RenderBlend::SRC1_ALPHA : RenderBlend::ONE;
    blend.dstBlend = d.alphaBlend ? RenderBlend::INV_SRC1_ALPHA : RenderBlend::ZERO;
    blend.blendOp = RenderBlendOperation::ADD;
    blend.srcBlendAlpha = RenderBlend::ONE;
    // With coverageAdd, alpha 0.25 drawn over 0.5 gives 0.75; without it the new alpha replaces
    // the old.
    blend.dstBlendAlpha = d.coverageAdd ? RenderBlend::ONE : RenderBlend::ZERO;
    blend.blendOpAlpha = RenderBlendOperation::ADD;
    blend.renderTargetWriteMask = strata::RenderColorWriteEnable::ALL;
    desc.multisampling.sampleCount = d.multisampling.sampleCount;
    for (int i = 0; i < 16; i++) {
        desc.multisampling.sampleLocations[i] = d.multisampling.sampleLocations[i];
    }
    desc.multisampling.sampleLocationsEnabled = d.multisampling.sampleLocationsEnabled;
    desc.inputSlots = kRasterInputSlots;
    desc.inputSlotsCount = 3;
    desc.inputElements = kRasterInputElements;
    desc.inputElementsCount = 3;
    // Points into the caller's vector, so d must outlive the description and its constants must
    // not change meanwhile.
    desc.specConstants = d.specConstants.empty() ? nullptr : d.specConstants.data();
    desc.specConstantsCount = uint32_t(d.specConstants.size());
    return desc;
}

RasterPipelineDesc RasterShader::pipelineSwitches(const ShaderDescription& d) {
    RasterPipelineDesc desc;
    desc.coverageAdd = (d.omL & OtherMode::kCoverageWrap) != 0;
    desc.noDepthClip = (d.flags & RenderFlag::kNoDepthClip) != 0;
    desc.hdrTarget = (d.flags & RenderFlag::kUsesHDR) != 0;
    const uint32_t cycle = OtherMode::cycleType(d.omH);
    // Copy draws leave before culling, depth and blending are read, but keep the coverage,
    // clipping and target format switches. Fill draws leave later and so keep culling too.
    if (cycle == OtherMode::kCycleCopy) {
        return desc;
    }
    desc.cullFront = (d.flags & RenderFlag::kCulling) != 0;
    if (cycle == OtherMode::kCycleFill) {
        // The fill word replaces the pixel whole: no depth, no blending, and
        // coverage is part of the word.
        desc.coverageAdd = false;
        return desc;
    }
    // Decal draws get ALWAYS here even with depth compare set; their depth write still follows its
    // own bit.
    desc.depthTest = (d.omL & OtherMode::kDepthCompare) != 0 && !OtherMode::isDecal(d.omL);
    desc.depthWrite = (d.omL & OtherMode::kDepthUpdate) != 0;
    // Memory is 1 for P and M, zero is 3 for A and B; `shift` 2 is the
    // second cycle.
    const auto pMemory = [&](uint32_t shift) { return ((d.omL >> (30 - shift)) & 3) == 1; };
    // Memory counts only where its weight is not the constant zero. In the first cycle, 0x00400000
    // has m = 1 and b = 0, so it reads memory; 0x004C0000 has b = 3, so it does not.
    const auto readsMemory = [&](uint32_t shift) {
        const uint32_t a = (d.omL >> (26 - shift)) & 3, m = (d.omL >> (22 - shift)) & 3;
        const uint32_t b = (d.omL >> (18 - shift)) & 3;
        return (pMemory(shift) && a != 3) || (m == 1 && b != 3);
    };
    const bool force = (d.omL & OtherMode::kForceBlend) != 0;
    // Without force blend, only P is looked at and the weights are ignored.
    if (cycle == OtherMode::kCycleTwo && (force ? readsMemory(2) : pMemory(2))) {
        desc.alphaBlend = true;
    } else if (cycle == OtherMode::kCycleOne && !force) {
        desc.alphaBlend = pMemory(0);
    } else {
        // Also reached by two-cycle draws whose second cycle did not qualify, forced or not, so a
        // memory read in the first cycle is enough to turn blending on.
        desc.alphaBlend = readsMemory(0);
    }
    return desc;
}

std::unique_ptr<strata::RenderPipeline> RasterShader::createPipeline(const RasterPipelineDesc& desc) {
    if (desc.device == nullptr) {
        return nullptr;
    }
    return desc.device->createGraphicsPipeline(pipelineDescription(desc));
}

} // namespace Glint
