// The native objects strata hands to code that meets Vulkan itself: a render
// pass that draws over a finished picture and a descriptor pool of one set,
// on the driver; objects of another API answer null.
#include <gtest/gtest.h>

#include "strata/render_vulkan_native.h"
#include "vulkan_fixture.h"

namespace strata::test {
namespace {

// Asks the native helpers for a render pass and a descriptor pool, then uses raw Vulkan calls to
// try them out and destroy them. The caller owns what the helpers return, so each test destroys
// its objects on the device itself. Messages are taken only after that, so that complaints about
// the destruction count too. The last test is a plain TEST without the fixture: it passes null
// objects and needs no driver.
class VulkanNativeTest : public VulkanTest {};

TEST_F(VulkanNativeTest, RenderPassesWithAndWithoutDepth) {
    const VkFormat colors[] = {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT};
    struct Case {
        uint32_t colorCount;
        VkFormat depth;
        VkSampleCountFlagBits samples;
    };
    // One colour without depth, two colours with depth and four samples, and depth alone. colors
    // always holds two formats and colorCount says how many of them apply, so the last case uses
    // neither.
    const Case cases[] = {{1, VK_FORMAT_UNDEFINED, VK_SAMPLE_COUNT_1_BIT},
                          {2, VK_FORMAT_D32_SFLOAT, VK_SAMPLE_COUNT_4_BIT},
                          {0, VK_FORMAT_D32_SFLOAT, VK_SAMPLE_COUNT_1_BIT}};
    for (const Case& c : cases) {
        VkRenderPass pass = createVulkanRenderPass(device_.get(), colors, c.colorCount, c.depth, c.samples);
        ASSERT_NE(pass, VK_NULL_HANDLE) << c.colorCount;
        vkDestroyRenderPass(vulkan_->device(), pass, nullptr);
    }
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(VulkanNativeTest, ADescriptorPoolGivesASetOfItsSizes) {
    // The sizes are totals for the whole pool. The set allocated below takes the one combined
    // image sampler and leaves the two samplers unused.
    VkDescriptorPool pool = createVulkanDescriptorPool(
        device_.get(), {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1}, {VK_DESCRIPTOR_TYPE_SAMPLER, 2}}, false);
    ASSERT_NE(pool, VK_NULL_HANDLE);
    VkDescriptorSetLayoutBinding binding = {0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_ALL,
                                            nullptr};
    VkDescriptorSetLayoutCreateInfo layoutInfo = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layoutInfo.bindingCount = 1;
    layoutInfo.pBindings = &binding;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDescriptorSetLayout(vulkan_->device(), &layoutInfo, nullptr, &layout), VK_SUCCESS);
    VkDescriptorSetAllocateInfo allocate = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    allocate.descriptorPool = pool;
    allocate.descriptorSetCount = 1;
    allocate.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    EXPECT_EQ(vkAllocateDescriptorSets(vulkan_->device(), &allocate, &set), VK_SUCCESS);
    // The set is not freed by itself: destroying its pool frees it. The layout may go first
    // because the set is not used again.
    vkDestroyDescriptorSetLayout(vulkan_->device(), layout, nullptr);
    vkDestroyDescriptorPool(vulkan_->device(), pool, nullptr);
    EXPECT_TRUE(takeMessages().empty());
}

TEST(VulkanNative, ObjectsOfNoVulkanDeviceAreNull) {
    // A null command list, device or framebuffer must give false or a null handle, not a crash.
    VulkanNativeObjects objects;
    EXPECT_FALSE(vulkanNativeObjects(nullptr, nullptr, objects));
    EXPECT_EQ(vulkanCommandBuffer(nullptr, true), VK_NULL_HANDLE);
    const VkFormat color = VK_FORMAT_B8G8R8A8_UNORM;
    EXPECT_EQ(createVulkanRenderPass(nullptr, &color, 1, VK_FORMAT_UNDEFINED, VK_SAMPLE_COUNT_1_BIT), VK_NULL_HANDLE);
    EXPECT_EQ(createVulkanDescriptorPool(nullptr, {}, false), VK_NULL_HANDLE);
}

} // namespace
} // namespace strata::test
