/*
 * Turns a pipeline description into the create-info records Vulkan reads, without calling Vulkan.
 * Small functions map single enumerators, mostly through tables, and the two build methods use
 * them to fill records in place. The records point into vectors of the same object, so each
 * pointer is taken after its vector has stopped growing. A further build clears and refills those
 * vectors, which ends the use of pointers obtained from the one before.
 */
#include "vulkan/vulkan_pipeline_state.h"

#include <cmath>

#include "vulkan/vulkan_translation.h"

namespace strata {

namespace {

// Index i of a table holds the value for enumerator i + 1.
template <typename Vk, typename Render, size_t N> Vk lookup(const Vk (&table)[N], Render value, Vk other) {
    const uint32_t index = uint32_t(value);
    return index >= 1 && index <= N ? table[index - 1] : other;
}

} // namespace

// Tests each row on its own, so combined flags give combined Vulkan bits: VERTEX with PIXEL gives
// the vertex and fragment bits. Row order does not matter, no flags give 0, and a flag without a
// row adds nothing.
VkShaderStageFlags vulkanShaderStagesOf(RenderShaderStageFlags flags) {
    static constexpr struct {
        RenderShaderStageFlags bit;
        VkShaderStageFlagBits vk;
    } kStages[] = {
        {RenderShaderStageFlags::VERTEX, VK_SHADER_STAGE_VERTEX_BIT},
        {RenderShaderStageFlags::GEOMETRY, VK_SHADER_STAGE_GEOMETRY_BIT},
        {RenderShaderStageFlags::PIXEL, VK_SHADER_STAGE_FRAGMENT_BIT},
        {RenderShaderStageFlags::COMPUTE, VK_SHADER_STAGE_COMPUTE_BIT},
        {RenderShaderStageFlags::RAYGEN, VK_SHADER_STAGE_RAYGEN_BIT_KHR},
        {RenderShaderStageFlags::ANY_HIT, VK_SHADER_STAGE_ANY_HIT_BIT_KHR},
        {RenderShaderStageFlags::CLOSEST_HIT, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR},
        {RenderShaderStageFlags::MISS, VK_SHADER_STAGE_MISS_BIT_KHR},
        {RenderShaderStageFlags::CALLABLE, VK_SHADER_STAGE_CALLABLE_BIT_KHR},
    };
    VkShaderStageFlags result = 0;
    for (const auto& stage : kStages) {
        if (hasAny(flags, stage.bit)) {
            result |= stage.vk;
        }
    }
    return result;
}

VkCompareOp vulkanCompareOpOf(RenderComparisonFunction function) {
    static constexpr VkCompareOp kTable[] = {
        VK_COMPARE_OP_NEVER,   VK_COMPARE_OP_LESS,      VK_COMPARE_OP_EQUAL,            VK_COMPARE_OP_LESS_OR_EQUAL,
        VK_COMPARE_OP_GREATER, VK_COMPARE_OP_NOT_EQUAL, VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_ALWAYS,
    };
    return lookup(kTable, function, VK_COMPARE_OP_MAX_ENUM);
}

VkStencilOp vulkanStencilOpOf(RenderStencilOp op) {
    static constexpr VkStencilOp kTable[] = {
        VK_STENCIL_OP_KEEP,
        VK_STENCIL_OP_ZERO,
        VK_STENCIL_OP_REPLACE,
        VK_STENCIL_OP_INCREMENT_AND_CLAMP,
        VK_STENCIL_OP_DECREMENT_AND_CLAMP,
        VK_STENCIL_OP_INVERT,
        VK_STENCIL_OP_INCREMENT_AND_WRAP,
        VK_STENCIL_OP_DECREMENT_AND_WRAP,
    };
    return lookup(kTable, op, VK_STENCIL_OP_MAX_ENUM);
}

VkPrimitiveTopology vulkanTopologyOf(RenderPrimitiveTopology topology) {
    static constexpr VkPrimitiveTopology kTable[] = {
        VK_PRIMITIVE_TOPOLOGY_POINT_LIST,    VK_PRIMITIVE_TOPOLOGY_LINE_LIST,      VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,
        VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN,
    };
    return lookup(kTable, topology, VK_PRIMITIVE_TOPOLOGY_MAX_ENUM);
}

// Lists must report false, as Vulkan accepts restart on list topologies only with an additional
// device feature. A triangle fan reports false too.
bool vulkanPrimitiveRestartOf(RenderPrimitiveTopology topology) {
    return topology == RenderPrimitiveTopology::LINE_STRIP || topology == RenderPrimitiveTopology::TRIANGLE_STRIP;
}

VkCullModeFlags vulkanCullModeOf(RenderCullMode mode) {
    static constexpr VkCullModeFlags kTable[] = {VK_CULL_MODE_NONE, VK_CULL_MODE_FRONT_BIT, VK_CULL_MODE_BACK_BIT};
    // The table holds VkCullModeFlags, a plain integer type, so the fallback enumerator is cast to
    // it to let the template deduce one type.
    return lookup(kTable, mode, VkCullModeFlags(VK_CULL_MODE_FLAG_BITS_MAX_ENUM));
}

// Unlike the table lookups this has no invalid result: every value other than COUNTER_CLOCKWISE
// becomes clockwise.
VkFrontFace vulkanFrontFaceOf(RenderFrontFace face) {
    return face == RenderFrontFace::COUNTER_CLOCKWISE ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
}

// The SRC1 rows read a second colour output of the pixel shader, which Vulkan allows only with the
// dual-source blending feature enabled.
VkBlendFactor vulkanBlendFactorOf(RenderBlend blend) {
    static constexpr VkBlendFactor kTable[] = {
        VK_BLEND_FACTOR_ZERO,
        VK_BLEND_FACTOR_ONE,
        VK_BLEND_FACTOR_SRC_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
        VK_BLEND_FACTOR_DST_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
        VK_BLEND_FACTOR_DST_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
        VK_BLEND_FACTOR_CONSTANT_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR,
        VK_BLEND_FACTOR_SRC1_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR,
        VK_BLEND_FACTOR_SRC1_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA,
    };
    return lookup(kTable, blend, VK_BLEND_FACTOR_MAX_ENUM);
}

VkBlendOp vulkanBlendOpOf(RenderBlendOperation op) {
    static constexpr VkBlendOp kTable[] = {VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT,
                                           VK_BLEND_OP_MIN, VK_BLEND_OP_MAX};
    return lookup(kTable, op, VK_BLEND_OP_MAX_ENUM);
}

VkLogicOp vulkanLogicOpOf(RenderLogicOperation op) {
    static constexpr VkLogicOp kTable[] = {
        VK_LOGIC_OP_CLEAR,        VK_LOGIC_OP_SET,         VK_LOGIC_OP_COPY,        VK_LOGIC_OP_COPY_INVERTED,
        VK_LOGIC_OP_NO_OP,        VK_LOGIC_OP_INVERT,      VK_LOGIC_OP_AND,         VK_LOGIC_OP_NAND,
        VK_LOGIC_OP_OR,           VK_LOGIC_OP_NOR,         VK_LOGIC_OP_XOR,         VK_LOGIC_OP_EQUIVALENT,
        VK_LOGIC_OP_AND_REVERSE,  VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE, VK_LOGIC_OP_OR_INVERTED,
    };
    return lookup(kTable, op, VK_LOGIC_OP_MAX_ENUM);
}

VkVertexInputRate vulkanInputRateOf(RenderInputSlotClassification classification) {
    static constexpr VkVertexInputRate kTable[] = {VK_VERTEX_INPUT_RATE_VERTEX, VK_VERTEX_INPUT_RATE_INSTANCE};
    return lookup(kTable, classification, VK_VERTEX_INPUT_RATE_MAX_ENUM);
}

// Sixteen coordinates span fifteen steps, so -8 lands on range[0] and 7 on range[1]. For a range
// of 0 to 0.9375, coordinate 0 gives 8 * 0.9375 / 15 = 0.5, the pixel's centre.
float vulkanSampleLocationOf(int8_t coordinate, const float range[2]) {
    return float(coordinate + 8) * (range[1] - range[0]) / 15.0f + range[0];
}

// Constants are packed as four-byte words in the order given, so the third one (i = 2) sits at
// byte offset 8. The shader finds it by its own index, not by its place in the list. With a count
// of 0 `constants` is not read.
void VulkanSpecialization::build(const RenderSpecConstant* constants, uint32_t count) {
    entries.clear();
    data.clear();
    for (uint32_t i = 0; i < count; i++) {
        entries.push_back({constants[i].index, 4 * i, 4});
        data.push_back(constants[i].value);
    }
    // Filled last because push_back may move the vectors' storage; pointers taken inside the loop
    // could dangle.
    info = {uint32_t(entries.size()), entries.data(), 4 * data.size(), data.data()};
}

// Can run again on the same object: vectors are emptied and the records are started anew, so one
// description does not leak entries into the next. `desc` is needed only during the call, apart
// from what its values were copied into. `sampleLocationRange` is read only when the description
// enables sample locations.
void VulkanGraphicsState::build(const RenderGraphicsPipelineDesc& desc, const float sampleLocationRange[2]) {
    specialization.build(desc.specConstants, desc.specConstantsCount);

    bindings.clear();
    for (uint32_t i = 0; i < desc.inputSlotsCount; i++) {
        const RenderInputSlot& slot = desc.inputSlots[i];
        // The binding number is the slot's own index, not its place in the array, so slots may
        // come in any order and leave gaps. Attributes refer to that same number through
        // slotIndex.
        bindings.push_back({slot.index, slot.stride, vulkanInputRateOf(slot.classification)});
    }
    attributes.clear();
    for (uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const RenderInputElement& element = desc.inputElements[i];
        attributes.push_back(
            {element.location, element.slotIndex, vulkanFormatOf(element.format), element.alignedByteOffset});
    }
    vertexInput = vulkanStruct<VkPipelineVertexInputStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    vertexInput.vertexBindingDescriptionCount = uint32_t(bindings.size());
    // Taken after both loops, once the vectors have their final storage.
    vertexInput.pVertexBindingDescriptions = bindings.empty() ? nullptr : bindings.data();
    vertexInput.vertexAttributeDescriptionCount = uint32_t(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.empty() ? nullptr : attributes.data();

    inputAssembly = vulkanStruct<VkPipelineInputAssemblyStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    inputAssembly.topology = vulkanTopologyOf(desc.primitiveTopology);
    inputAssembly.primitiveRestartEnable = vulkanPrimitiveRestartOf(desc.primitiveTopology);

    // Both are dynamic and set once per framebuffer, whatever the number of
    // targets: one of each.
    viewport = vulkanStruct<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    rasterization = vulkanStruct<VkPipelineRasterizationStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    // Inverted on purpose: in Vulkan enabling depth clamp is what turns depth clipping off.
    rasterization.depthClampEnable = !desc.depthClipEnabled;
    rasterization.rasterizerDiscardEnable = VK_FALSE;
    rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    rasterization.cullMode = vulkanCullModeOf(desc.cullMode);
    rasterization.frontFace = vulkanFrontFaceOf(desc.frontFace);
    rasterization.lineWidth = 1.0f;
    // With a dynamic bias the enable bit must still be set here, while the factors come from the
    // command buffer. The matching VK_DYNAMIC_STATE_DEPTH_BIAS is added further down under the
    // same condition; the two must stay together.
    if (desc.dynamicDepthBiasEnabled) {
        rasterization.depthBiasEnable = VK_TRUE;
    } else {
        // A NaN compares unequal to zero and so counts as a bias.
        rasterization.depthBiasEnable =
            desc.depthBias != 0 || !(desc.depthBiasClamp == 0.0f) || !(desc.slopeScaledDepthBias == 0.0f);
        // A single nonzero value is enough to enable the bias: depthBias 0 with a slope factor of
        // 1.5 passes all three values on.
        if (rasterization.depthBiasEnable) {
            rasterization.depthBiasConstantFactor = float(desc.depthBias);
            rasterization.depthBiasClamp = desc.depthBiasClamp;
            rasterization.depthBiasSlopeFactor = desc.slopeScaledDepthBias;
        }
    }

    const RenderMultisampling& multisampling = desc.multisampling;
    multisample = vulkanStruct<VkPipelineMultisampleStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    // Each VkSampleCountFlagBits value equals the count it names, so a plain cast works: 4 becomes
    // VK_SAMPLE_COUNT_4_BIT. The count has to be a power of two that Vulkan knows.
    multisample.rasterizationSamples = VkSampleCountFlagBits(multisampling.sampleCount);
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled;
    sampleLocations.clear();
    if (multisampling.sampleLocationsEnabled) {
        const uint32_t count = multisampling.sampleCount < 16 ? multisampling.sampleCount : 16;
        for (uint32_t i = 0; i < count; i++) {
            sampleLocations.push_back({vulkanSampleLocationOf(multisampling.sampleLocations[i].x, sampleLocationRange),
                                       vulkanSampleLocationOf(multisampling.sampleLocations[i].y, sampleLocationRange)});
        }
        sampleLocationState = vulkanStruct<VkPipelineSampleLocationsStateCreateInfoEXT>(
            VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT);
        sampleLocationState.sampleLocationsEnable = VK_TRUE;
        VkSampleLocationsInfoEXT& info = sampleLocationState.sampleLocationsInfo;
        info = vulkanStruct<VkSampleLocationsInfoEXT>(VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT);
        info.sampleLocationsPerPixel = VkSampleCountFlagBits(multisampling.sampleCount);
        // A grid of one pixel repeats the same sample pattern in every pixel.
        info.sampleLocationGridSize = {1, 1};
        info.sampleLocationsCount = uint32_t(sampleLocations.size());
        info.pSampleLocations = sampleLocations.data();
        // Linked only when custom locations are on, so other pipelines do not refer to the
        // extension's structure. The structure is a member because the pointer must outlive this
        // method.
        multisample.pNext = &sampleLocationState;
    }

    depthStencil = vulkanStruct<VkPipelineDepthStencilStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    depthStencil.depthTestEnable = desc.depthEnabled;
    depthStencil.depthWriteEnable = desc.depthWriteEnabled;
    depthStencil.depthCompareOp = vulkanCompareOpOf(desc.depthFunction);
    depthStencil.stencilTestEnable = desc.stencilEnabled;
    // Braces fill VkStencilOpState by position, so the order of these seven values matters.
    // Operations and comparison differ per face, but both masks and the reference value come from
    // the description and are shared by front and back.
    const auto face = [&](const RenderStencilOpDesc& ops) {
        return VkStencilOpState{vulkanStencilOpOf(ops.failOp),          vulkanStencilOpOf(ops.passOp),
                                vulkanStencilOpOf(ops.depthFailOp),     vulkanCompareOpOf(ops.compareFunction),
                                desc.stencilReadMask,                   desc.stencilWriteMask,
                                desc.stencilReference};
    };
    depthStencil.front = face(desc.stencilFrontFace);
    depthStencil.back = face(desc.stencilBackFace);
    depthStencil.minDepthBounds = 0.0f;
    depthStencil.maxDepthBounds = 1.0f;

    // Larger counts are cut to kRenderMaxRenderTargets, which bounds the index into the per-target
    // arrays below.
    const uint32_t targetCount =
        desc.renderTargetCount < kRenderMaxRenderTargets ? desc.renderTargetCount : kRenderMaxRenderTargets;
    blendAttachments.clear();
    colorFormats.clear();
    // Each target adds one entry to both vectors, so they keep equal length and order. The render
    // pass is made from colorFormats, and Vulkan needs its colour attachments to match the blend
    // attachments in number.
    for (uint32_t i = 0; i < targetCount; i++) {
        const RenderBlendDesc& blend = desc.renderTargetBlend[i];
        VkPipelineColorBlendAttachmentState attachment = {};
        attachment.blendEnable = blend.blendEnabled;
        attachment.srcColorBlendFactor = vulkanBlendFactorOf(blend.srcBlend);
        attachment.dstColorBlendFactor = vulkanBlendFactorOf(blend.dstBlend);
        attachment.colorBlendOp = vulkanBlendOpOf(blend.blendOp);
        attachment.srcAlphaBlendFactor = vulkanBlendFactorOf(blend.srcBlendAlpha);
        attachment.dstAlphaBlendFactor = vulkanBlendFactorOf(blend.dstBlendAlpha);
        attachment.alphaBlendOp = vulkanBlendOpOf(blend.blendOpAlpha);
        // The mask is passed on bit for bit, so its bits must have Vulkan's values: red 1, green
        // 2, blue 4, alpha 8.
        attachment.colorWriteMask = VkColorComponentFlags(blend.renderTargetWriteMask);
        blendAttachments.push_back(attachment);
        colorFormats.push_back(vulkanFormatOf(desc.renderTargetFormat[i]));
    }
    colorBlend = vulkanStruct<VkPipelineColorBlendStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    colorBlend.logicOpEnable = desc.logicOpEnabled;
    // An operation outside the table becomes VK_LOGIC_OP_MAX_ENUM, which does no harm while
    // logicOpEnable is false, since Vulkan then ignores the field.
    colorBlend.logicOp = vulkanLogicOpOf(desc.logicOp);
    colorBlend.attachmentCount = uint32_t(blendAttachments.size());
    colorBlend.pAttachments = blendAttachments.empty() ? nullptr : blendAttachments.data();

    // assign replaces what an earlier build left, including a depth-bias entry. Viewport and
    // scissor values are therefore left to the command buffer, and only their counts are fixed
    // above.
    dynamicStates.assign({VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR});
    if (desc.dynamicDepthBiasEnabled) {
        dynamicStates.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
    }
    dynamic = vulkanStruct<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
    dynamic.dynamicStateCount = uint32_t(dynamicStates.size());
    // Read after the optional push_back, which may have moved the storage.
    dynamic.pDynamicStates = dynamicStates.data();

    // If this comes out as VK_FORMAT_UNDEFINED, the render pass built from it has no depth
    // attachment.
    depthFormat = vulkanFormatOf(desc.depthTargetFormat);
}

} // namespace strata
