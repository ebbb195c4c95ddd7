// The layout builder copies what it is given, so descriptions survive the
// caller's arrays.
#include <gtest/gtest.h>

#include <vector>

#include "strata/render_pipelines.h"

namespace strata::test {
namespace {

// Feeds a PipelineLayoutBuilder from short-lived arrays and then reads back the finished
// description. The order is begin, the add calls, end, then getDesc, and the results are checked
// only after end. The first test wipes its source arrays before end, so a passing check means that
// ranges and immutable samplers were copied when they were added. The second reuses one builder,
// to show that a new begin drops the earlier contents and takes new flags.
TEST(PipelineLayoutBuilderTest, SetsAreNumberedAndPointIntoTheBuilderAfterEnd) {
    PipelineLayoutBuilder builder;
    builder.begin();
    // A made-up address will do, because the test only compares the pointer and never reads
    // through it.
    const RenderSampler* fakeSampler = reinterpret_cast<const RenderSampler*>(uintptr_t(0x1000));
    std::vector<uint32_t> indices;
    {
        const RenderSampler* samplers[] = {fakeSampler};
        std::vector<RenderDescriptorRange> ranges = {
            {RenderDescriptorRangeType::SAMPLER, 1, 0, samplers},
            {RenderDescriptorRangeType::TEXTURE, 2, 1, nullptr},
        };
        // Sets 0 and 1 take both ranges and set 2 only the sampler, so mixed-up range lists would
        // show in the counts.
        for (int set = 0; set < 3; set++) {
            RenderDescriptorSetDesc desc;
            desc.descriptorRanges = ranges.data();
            desc.descriptorRangesCount = uint32_t(set == 2 ? 1 : 2);
            indices.push_back(builder.addDescriptorSet(desc));
        }
        builder.addPushConstant(4, 1, 72, RenderShaderStageFlags::VERTEX | RenderShaderStageFlags::PIXEL);
        // The caller's arrays are overwritten and gone before end.
        ranges.assign(2, RenderDescriptorRange{});
        // A range points at an array of sampler pointers, so copying the range alone would leave
        // it looking at this cleared slot.
        samplers[0] = nullptr;
    }
    builder.end();
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(builder.isOpen());

    const RenderPipelineLayoutDesc& desc = builder.getDesc();
    ASSERT_EQ(desc.descriptorSetDescsCount, 3u);
    EXPECT_TRUE(desc.allowInputLayout);
    EXPECT_FALSE(desc.isLocal);
    for (uint32_t set = 0; set < 3; set++) {
        const RenderDescriptorSetDesc& copied = desc.descriptorSetDescs[set];
        // Asserted rather than expected, because the lines below index into the ranges.
        ASSERT_EQ(copied.descriptorRangesCount, set == 2 ? 1u : 2u);
        EXPECT_EQ(copied.descriptorRanges[0].type, RenderDescriptorRangeType::SAMPLER);
        ASSERT_NE(copied.descriptorRanges[0].immutableSampler, nullptr);
        EXPECT_EQ(copied.descriptorRanges[0].immutableSampler[0], fakeSampler);
        if (set < 2) {
            EXPECT_EQ(copied.descriptorRanges[1].type, RenderDescriptorRangeType::TEXTURE);
            EXPECT_EQ(copied.descriptorRanges[1].binding, 1u);
        }
    }
    ASSERT_EQ(desc.pushConstantRangesCount, 1u);
    EXPECT_EQ(desc.pushConstantRanges[0].binding, 4u);
    EXPECT_EQ(desc.pushConstantRanges[0].set, 1u);
    EXPECT_EQ(desc.pushConstantRanges[0].offset, 0u);
    EXPECT_EQ(desc.pushConstantRanges[0].size, 72u);
    EXPECT_EQ(desc.rootDescriptorDescs, nullptr);
}

TEST(PipelineLayoutBuilderTest, BeginDiscardsThePreviousDescription) {
    PipelineLayoutBuilder builder;
    builder.begin();
    builder.addPushConstant(0, 0, 16, RenderShaderStageFlags::COMPUTE);
    builder.addDescriptorSet({});
    builder.end();
    builder.begin(true, false);
    builder.end();
    const RenderPipelineLayoutDesc& desc = builder.getDesc();
    EXPECT_EQ(desc.pushConstantRangesCount, 0u);
    // The pointers must be null as well as the counts zero, so nothing from the first description
    // stays reachable.
    EXPECT_EQ(desc.pushConstantRanges, nullptr);
    EXPECT_EQ(desc.descriptorSetDescsCount, 0u);
    EXPECT_EQ(desc.descriptorSetDescs, nullptr);
    EXPECT_TRUE(desc.isLocal);
    EXPECT_FALSE(desc.allowInputLayout);
}

} // namespace
} // namespace strata::test
