#include "glint/raster_shader.h"

#include "glint/render_target_sizing.h"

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
    blend.blendEnabled = d.alphaBlend || d.coverageAdd;
    blend.srcBlend = d.alphaBlend ? RenderBlend::SRC1_ALPHA : RenderBlend::ONE;
    blend.dstBlend = d.alphaBlend ? RenderBlend::INV_SRC1_ALPHA : RenderBlend::ZERO;
    blend.blendOp = RenderBlendOperation::ADD;
    blend.srcBlendAlpha = RenderBlend::ONE;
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
    desc.specConstants = d.specConstants.empty() ? nullptr : d.specConstants.data();
    desc.specConstantsCount = uint32_t(d.specConstants.size());
    return desc;
}

std::unique_ptr<strata::RenderPipeline> RasterShader::createPipeline(const RasterPipelineDesc& desc) {
    if (desc.device == nullptr) {
        return nullptr;
    }
    return desc.device->createGraphicsPipeline(pipelineDescription(desc));
}

} // namespace Glint
