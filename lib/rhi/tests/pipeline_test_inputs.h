// Pipeline descriptions that the Vulkan and Direct3D 12 state tests both
// translate, so the two back ends are checked against the same inputs.
#pragma once

#include "strata/render_pipelines.h"

namespace strata::test {

// One B8G8R8A8 target, triangle list, no culling.
inline RenderGraphicsPipelineDesc baseDesc() {
    RenderGraphicsPipelineDesc desc;
    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = RenderCullMode::NONE;
    desc.frontFace = RenderFrontFace::CLOCKWISE;
    desc.renderTargetFormat[0] = RenderFormat::B8G8R8A8_UNORM;
    desc.renderTargetCount = 1;
    return desc;
}

// Two targets whose blend descriptions differ in every field.
inline RenderGraphicsPipelineDesc twoBlendedTargetsDesc() {
    RenderGraphicsPipelineDesc desc = baseDesc();
    desc.renderTargetCount = 2;
    desc.renderTargetFormat[1] = RenderFormat::R16G16B16A16_FLOAT;
    desc.renderTargetBlend[0] = {true,
                                 RenderBlend::SRC_ALPHA,
                                 RenderBlend::INV_SRC_ALPHA,
                                 RenderBlendOperation::ADD,
                                 RenderBlend::ONE,
                                 RenderBlend::INV_SRC_ALPHA,
                                 RenderBlendOperation::ADD,
                                 RenderColorWriteEnable::ALL};
    desc.renderTargetBlend[1] = {false,
                                 RenderBlend::BLEND_FACTOR,
                                 RenderBlend::INV_SRC1_ALPHA,
                                 RenderBlendOperation::REV_SUBTRACT,
                                 RenderBlend(0),
                                 RenderBlend::ZERO,
                                 RenderBlendOperation::MAX,
                                 RenderColorWriteEnable::RED | RenderColorWriteEnable::ALPHA};
    return desc;
}

} // namespace strata::test
