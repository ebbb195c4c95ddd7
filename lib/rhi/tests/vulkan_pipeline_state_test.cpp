// Graphics pipeline descriptions as Vulkan receives them, checked without a
// device.
#include <gtest/gtest.h>

#include <cmath>

#include "pipeline_test_inputs.h"
#include "vulkan/vulkan_pipeline_state.h"

namespace strata::test {
namespace {

// Translates pipeline descriptions into the structures Vulkan takes and compares them field by
// field, with no device involved. Most tests start from a shared base description, change the
// fields they are about, call build on a VulkanGraphicsState and read its members. kRange goes
// into each of those builds as the device's sample location range and matters to the values only
// where sample locations are enabled. Specialisation constants and shader stage flags are tested
// on their own, without a graphics state.
constexpr float kRange[2] = {0.0f, 0.9375f};

TEST(VulkanPipelineStateTest, OneViewportAndScissorWhateverTheTargets) {
    struct Case {
        uint32_t targets;
        RenderFormat depth;
    };
    // The counts run from no target to eight, with and without depth, so a viewport count that
    // followed the number of targets would show.
    for (const Case& c : {Case{0, RenderFormat::NONE}, Case{0, RenderFormat::D32_FLOAT}, Case{1, RenderFormat::NONE},
                          Case{2, RenderFormat::D32_FLOAT}, Case{8, RenderFormat::NONE}}) {
        RenderGraphicsPipelineDesc desc = baseDesc();
        desc.renderTargetCount = c.targets;
        for (uint32_t i = 0; i < c.targets; i++) {
            desc.renderTargetFormat[i] = RenderFormat::R8G8B8A8_UNORM;
        }
        desc.depthTargetFormat = c.depth;
        VulkanGraphicsState state;
        state.build(desc, kRange);
        EXPECT_EQ(state.viewport.viewportCount, 1u) << c.targets << " targets";
        EXPECT_EQ(state.viewport.scissorCount, 1u) << c.targets << " targets";
        // Blend attachments and colour formats do follow the target count, including zero.
        EXPECT_EQ(state.colorBlend.attachmentCount, c.targets);
        EXPECT_EQ(state.colorFormats.size(), c.targets);
        EXPECT_EQ(state.depthFormat, c.depth == RenderFormat::NONE ? VK_FORMAT_UNDEFINED : VK_FORMAT_D32_SFLOAT);
    }
}

TEST(VulkanPipelineStateTest, TopologiesRestartOnlyForStrips) {
    struct Case {
        RenderPrimitiveTopology topology;
        VkPrimitiveTopology vk;
        bool restart;
    };
    // Only the two strips switch restart on; the fan does not. The value 99 names no topology and
    // must come out as the MAX_ENUM marker instead of passing for a real one.
    for (const Case& c : {
             Case{RenderPrimitiveTopology::POINT_LIST, VK_PRIMITIVE_TOPOLOGY_POINT_LIST, false},
             Case{RenderPrimitiveTopology::LINE_STRIP, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP, true},
             Case{RenderPrimitiveTopology::TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, false},
             Case{RenderPrimitiveTopology::TRIANGLE_STRIP, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP, true},
             Case{RenderPrimitiveTopology::TRIANGLE_FAN, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN, false},
             Case{RenderPrimitiveTopology(99), VK_PRIMITIVE_TOPOLOGY_MAX_ENUM, false},
         }) {
        RenderGraphicsPipelineDesc desc = baseDesc();
        desc.primitiveTopology = c.topology;
        VulkanGraphicsState state;
        state.build(desc, kRange);
        EXPECT_EQ(state.inputAssembly.topology, c.vk) << uint32_t(c.topology);
        EXPECT_EQ(bool(state.inputAssembly.primitiveRestartEnable), c.restart) << uint32_t(c.topology);
    }
}

TEST(VulkanPipelineStateTest, DepthBiasIsEnabledByAnyFactorOrWhenDynamic) {
    struct Case {
        int32_t bias;
        float clamp;
        float slope;
        bool dynamic;
        bool enabled;
        float constant;
    };
    // A bias of 3 arrives as the constant factor 3.0. A clamp of 0.5 alone also enables the bias,
    // and so does a NaN slope, since NaN compares unequal to zero. In the dynamic case the bias of
    // 5 is left out and the constant is 0, because the value is then set while recording.
    for (const Case& c : {
             Case{3, 0.0f, 0.0f, false, true, 3.0f},
             Case{0, 0.0f, 0.0f, false, false, 0.0f},
             Case{0, 0.0f, NAN, false, true, 0.0f},
             Case{0, 0.5f, 0.0f, false, true, 0.0f},
             Case{5, 1.0f, 2.0f, true, true, 0.0f},
         }) {
        RenderGraphicsPipelineDesc desc = baseDesc();
        desc.depthBias = c.bias;
        desc.depthBiasClamp = c.clamp;
        desc.slopeScaledDepthBias = c.slope;
        desc.dynamicDepthBiasEnabled = c.dynamic;
        VulkanGraphicsState state;
        state.build(desc, kRange);
        EXPECT_EQ(bool(state.rasterization.depthBiasEnable), c.enabled) << c.bias << " " << c.clamp;
        EXPECT_EQ(state.rasterization.depthBiasConstantFactor, c.constant);
        // Depth bias is appended as the third dynamic state, so the list has two entries without
        // it and three with it.
        const bool hasDynamicBias =
            state.dynamicStates.size() == 3 && state.dynamicStates[2] == VK_DYNAMIC_STATE_DEPTH_BIAS;
        EXPECT_EQ(hasDynamicBias, c.dynamic);
        EXPECT_EQ(state.dynamic.dynamicStateCount, c.dynamic ? 3u : 2u);
    }
}

TEST(VulkanPipelineStateTest, EachTargetBlendsWithItsOwnDescription) {
    // The two targets are described differently, so using the first description for both would
    // fail the checks on the second.
    const RenderGraphicsPipelineDesc desc = twoBlendedTargetsDesc();
    VulkanGraphicsState state;
    state.build(desc, kRange);
    ASSERT_EQ(state.blendAttachments.size(), 2u);
    const VkPipelineColorBlendAttachmentState& first = state.blendAttachments[0];
    EXPECT_TRUE(first.blendEnable);
    EXPECT_EQ(first.srcColorBlendFactor, VK_BLEND_FACTOR_SRC_ALPHA);
    EXPECT_EQ(first.dstColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(first.srcAlphaBlendFactor, VK_BLEND_FACTOR_ONE);
    // 0xF is all four channel bits: 1, 2, 4 and 8 for red, green, blue and alpha.
    EXPECT_EQ(first.colorWriteMask, 0xFu);
    const VkPipelineColorBlendAttachmentState& second = state.blendAttachments[1];
    // Blending is off for this target, yet its factors and operations are still translated.
    EXPECT_FALSE(second.blendEnable);
    EXPECT_EQ(second.srcColorBlendFactor, VK_BLEND_FACTOR_CONSTANT_COLOR);
    EXPECT_EQ(second.dstColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA);
    EXPECT_EQ(second.colorBlendOp, VK_BLEND_OP_REVERSE_SUBTRACT);
    // MAX_ENUM is no real blend factor; it is passed on as it is instead of being replaced by a
    // valid one.
    EXPECT_EQ(second.srcAlphaBlendFactor, VK_BLEND_FACTOR_MAX_ENUM);
    EXPECT_EQ(second.alphaBlendOp, VK_BLEND_OP_MAX);
    EXPECT_EQ(second.colorWriteMask, VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_A_BIT);
    EXPECT_EQ(state.colorFormats[1], VK_FORMAT_R16G16B16A16_SFLOAT);
}

TEST(VulkanPipelineStateTest, DepthStencilAndRasterFieldsArriveUnchanged) {
    RenderGraphicsPipelineDesc desc = baseDesc();
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.depthFunction = RenderComparisonFunction::GREATER_EQUAL;
    desc.stencilEnabled = true;
    // Nine bits, one more than fits in a byte, to show that the mask reaches Vulkan's 32-bit field
    // uncut.
    desc.stencilReadMask = 0x1FF;
    desc.stencilReference = 7;
    // The initialiser gives pass, fail, depth fail and compare in that order, as the checks below
    // show. Mixing up two of them would go unnoticed by the compiler, since the three operations
    // have the same type.
    desc.stencilFrontFace = {RenderStencilOp::REPLACE, RenderStencilOp::INCREMENT, RenderStencilOp::DECREMENT_SATURATE,
                             RenderComparisonFunction::EQUAL};
    desc.cullMode = RenderCullMode::BACK;
    desc.frontFace = RenderFrontFace::COUNTER_CLOCKWISE;
    VulkanGraphicsState state;
    state.build(desc, kRange);
    EXPECT_TRUE(state.rasterization.depthClampEnable) << "depth clip off clamps instead";
    EXPECT_EQ(state.rasterization.cullMode, VkCullModeFlags(VK_CULL_MODE_BACK_BIT));
    EXPECT_EQ(state.rasterization.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
    EXPECT_EQ(state.depthStencil.depthCompareOp, VK_COMPARE_OP_GREATER_OR_EQUAL);
    EXPECT_EQ(state.depthStencil.front.compareMask, 0x1FFu);
    EXPECT_EQ(state.depthStencil.front.writeMask, 0xFFFFFFFFu);
    EXPECT_EQ(state.depthStencil.front.reference, 7u);
    EXPECT_EQ(state.depthStencil.front.passOp, VK_STENCIL_OP_REPLACE);
    // INCREMENT wraps around at the limit, while the SATURATE form clamps there.
    EXPECT_EQ(state.depthStencil.front.failOp, VK_STENCIL_OP_INCREMENT_AND_WRAP);
    EXPECT_EQ(state.depthStencil.front.depthFailOp, VK_STENCIL_OP_DECREMENT_AND_CLAMP);
    EXPECT_EQ(state.depthStencil.front.compareOp, VK_COMPARE_OP_EQUAL);
    // Only the front face was set, so the back face must still have the neutral operations: keep,
    // and always pass.
    EXPECT_EQ(state.depthStencil.back.passOp, VK_STENCIL_OP_KEEP);
    EXPECT_EQ(state.depthStencil.back.compareOp, VK_COMPARE_OP_ALWAYS);
}

TEST(VulkanPipelineStateTest, InputSlotsAndElementsBecomeBindingsAndAttributes) {
    // The second slot has index 3 but sits at position 1, to tell the two apart. The stride of 28
    // is 12 bytes of position plus 16 of colour.
    const RenderInputSlot slots[] = {{0, 28, RenderInputSlotClassification::PER_VERTEX_DATA},
                                     {3, 16, RenderInputSlotClassification::PER_INSTANCE_DATA}};
    // Each element gives name, semantic index, location, format, slot and byte offset. The colour
    // starts at 12, behind three floats of position.
    const RenderInputElement elements[] = {{"POSITION", 0, 0, RenderFormat::R32G32B32_FLOAT, 0, 0},
                                           {"COLOR", 0, 1, RenderFormat::R32G32B32A32_FLOAT, 0, 12},
                                           {"TEXCOORD", 2, 5, RenderFormat::R32G32_FLOAT, 7, 4}};
    RenderGraphicsPipelineDesc desc = baseDesc();
    desc.inputSlots = slots;
    desc.inputSlotsCount = 2;
    desc.inputElements = elements;
    desc.inputElementsCount = 3;
    VulkanGraphicsState state;
    state.build(desc, kRange);
    ASSERT_EQ(state.vertexInput.vertexBindingDescriptionCount, 2u);
    // The binding number is the slot's index, not its place in the array.
    EXPECT_EQ(state.bindings[1].binding, 3u);
    EXPECT_EQ(state.bindings[1].stride, 16u);
    EXPECT_EQ(state.bindings[1].inputRate, VK_VERTEX_INPUT_RATE_INSTANCE);
    ASSERT_EQ(state.vertexInput.vertexAttributeDescriptionCount, 3u);
    EXPECT_EQ(state.attributes[1].location, 1u);
    EXPECT_EQ(state.attributes[1].offset, 12u);
    EXPECT_EQ(state.attributes[1].format, VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_EQ(state.attributes[2].binding, 7u) << "a slot nobody declares is still read";
}

TEST(VulkanPipelineStateTest, SampleLocationsSpanTheDeviceRange) {
    RenderGraphicsPipelineDesc desc = baseDesc();
    desc.multisampling.sampleCount = 2;
    desc.multisampling.sampleLocationsEnabled = true;
    // Coordinates run from -8 to 7 in sixteenths of a pixel and become (v + 8) / 16: -8 gives 0, 7
    // gives 0.9375, 0 gives 0.5 and -1 gives 0.4375. The two ends therefore meet the ends of
    // kRange.
    desc.multisampling.sampleLocations[0] = {-8, 7};
    desc.multisampling.sampleLocations[1] = {0, -1};
    VulkanGraphicsState state;
    state.build(desc, kRange);
    // The chain points into the state object itself, so the state must stay where it is while
    // Vulkan reads it.
    ASSERT_EQ(state.multisample.pNext, &state.sampleLocationState);
    ASSERT_EQ(state.sampleLocations.size(), 2u);
    EXPECT_FLOAT_EQ(state.sampleLocations[0].x, kRange[0]);
    EXPECT_FLOAT_EQ(state.sampleLocations[0].y, kRange[1]);
    EXPECT_FLOAT_EQ(state.sampleLocations[1].x, 0.5f);
    EXPECT_FLOAT_EQ(state.sampleLocations[1].y, 0.4375f);
    EXPECT_EQ(state.sampleLocationState.sampleLocationsInfo.sampleLocationsPerPixel, VK_SAMPLE_COUNT_2_BIT);
    EXPECT_EQ(state.multisample.rasterizationSamples, VK_SAMPLE_COUNT_2_BIT);

    desc.multisampling.sampleLocationsEnabled = false;
    // Building again into the same state must remove the link left by the first build.
    state.build(desc, kRange);
    EXPECT_EQ(state.multisample.pNext, nullptr);
}

TEST(VulkanPipelineStateTest, SpecialisationConstantsAreConsecutiveWords) {
    // Each pair is a constant's id and its value. The ids are out of order and one value is zero,
    // to show that entries are neither sorted nor dropped.
    const RenderSpecConstant constants[] = {{5, 1}, {9, 0}, {2, 7}};
    VulkanSpecialization specialization;
    specialization.build(constants, 3);
    ASSERT_NE(specialization.pointer(), nullptr);
    ASSERT_EQ(specialization.info.mapEntryCount, 3u);
    // Rows are id, byte offset and size. Each value takes one 4-byte word, so the third starts at
    // 8 and the total is 12 bytes.
    const uint32_t expected[3][3] = {{5, 0, 4}, {9, 4, 4}, {2, 8, 4}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(specialization.entries[i].constantID, expected[i][0]);
        EXPECT_EQ(specialization.entries[i].offset, expected[i][1]);
        EXPECT_EQ(specialization.entries[i].size, expected[i][2]);
    }
    EXPECT_EQ(specialization.data, (std::vector<uint32_t>{1, 0, 7}));
    EXPECT_EQ(specialization.info.dataSize, 12u);
    // With no constants the pointer is null, which Vulkan accepts as no specialisation. Reusing
    // the object also shows that the earlier entries do not linger.
    specialization.build(nullptr, 0);
    EXPECT_EQ(specialization.pointer(), nullptr);
}

TEST(VulkanPipelineStateTest, StageFlagsTranslateBitByBit) {
    EXPECT_EQ(vulkanShaderStagesOf(RenderShaderStageFlags::VERTEX | RenderShaderStageFlags::PIXEL),
              VkShaderStageFlags(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_EQ(vulkanShaderStagesOf(RenderShaderStageFlags::CALLABLE | RenderShaderStageFlags::MISS),
              VkShaderStageFlags(VK_SHADER_STAGE_CALLABLE_BIT_KHR | VK_SHADER_STAGE_MISS_BIT_KHR));
    // A bit without a counterpart is dropped and adds nothing to the result.
    EXPECT_EQ(vulkanShaderStagesOf(RenderShaderStageFlags(0x100)), 0u);
}

} // namespace
} // namespace strata::test
