// Buffers, textures, views, samplers, pools, query pools, framebuffers and
// descriptor sets on this machine's Vulkan driver, under validation. Commands
// the render interface does not record yet are recorded here directly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "vulkan/vulkan_command_list.h"
#include "vulkan/vulkan_descriptor_set.h"
#include "vulkan/vulkan_framebuffer.h"
#include "vulkan/vulkan_pool.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan/vulkan_translation.h"
#include "vulkan_fixture.h"

// Declared at global scope on purpose: inside the unnamed namespace below it would name a
// different function with internal linkage and would not link. It hands out a SPIR-V module as raw
// bytes, which the view test turns into its compute pipeline.
std::span<const uint8_t> viewSamplingSpirv();

namespace strata::test {
namespace {

// Adds unchecked access to native handles and two barrier recorders to the device fixture. The
// tests use them inside submit callbacks, where raw commands need the synchronisation spelled out
// by hand.
class VulkanResourceTest : public VulkanTest {
  protected:
    // The casts are static, so only objects made by a Vulkan device may be passed; any other
    // implementation of the interface would be undefined behaviour.
    static VkBuffer handleOf(const RenderBuffer& buffer) { return static_cast<const VulkanBuffer&>(buffer).buffer(); }
    static VkImage handleOf(const RenderTexture& texture) { return static_cast<const VulkanTexture&>(texture).image(); }

    // Records a global barrier, which covers all memory instead of one named buffer. Writes of
    // kind fromAccess made in the from stages become visible to toAccess in the to stages, and
    // those later stages wait for the earlier ones.
    static void memoryBarrier(VkCommandBuffer commands, VkPipelineStageFlags from, VkAccessFlags fromAccess,
                              VkPipelineStageFlags to, VkAccessFlags toAccess) {
        auto barrier = vulkanStruct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        barrier.srcAccessMask = fromAccess;
        barrier.dstAccessMask = toAccess;
        vkCmdPipelineBarrier(commands, from, to, 0, 1, &barrier, 0, nullptr, 0, nullptr);
    }

    // Moves a whole image from one layout to another and orders the accesses on either side. The
    // old layout has to be the one the image is really in, or UNDEFINED, which lets the driver
    // throw the contents away.
    static void imageBarrier(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to,
                             VkPipelineStageFlags fromStage, VkAccessFlags fromAccess, VkPipelineStageFlags toStage,
                             VkAccessFlags toAccess, VkImageAspectFlags aspect = VK_IMAGE_ASPECT_COLOR_BIT) {
        auto barrier = vulkanStruct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        barrier.oldLayout = from;
        barrier.newLayout = to;
        barrier.srcAccessMask = fromAccess;
        barrier.dstAccessMask = toAccess;
        // Both families are ignored because ownership stays with the same queue family; leaving
        // the zeros of a cleared struct would name family 0 instead.
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        // Covers each mip level and array layer from the first, so a texture with several levels
        // changes layout in one barrier and no level is left behind in the old one.
        barrier.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
        vkCmdPipelineBarrier(commands, fromStage, toStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
    }
};

TEST_F(VulkanResourceTest, UploadDefaultReadbackRoundTripIsByteExact) {
    // 65549 bytes, an odd size just past 64 KiB, so a copy or an allocation that rounded the
    // length down to a multiple of four would lose bytes the comparison looks at.
    constexpr uint64_t kSize = 65536 + 13;
    auto upload = device_->createBuffer({kSize, RenderHeapType::UPLOAD});
    auto gpu = device_->createBuffer({kSize, RenderHeapType::DEFAULT, RenderBufferFlags::STORAGE});
    auto readback = device_->createBuffer({kSize, RenderHeapType::READBACK});
    std::vector<uint8_t> pattern(kSize);
    // A fixed seed gives the same bytes in each run. The multiplication wraps modulo 2^32, which
    // is well defined for unsigned integers.
    uint32_t state = 12345;
    for (uint8_t& byte : pattern) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of a generator with a power of two modulus
        // repeat after very short cycles and could hide a copy that landed at a wrong offset.
        byte = uint8_t(state >> 16);
    }
    void* mapped = upload->map();
    ASSERT_NE(mapped, nullptr);
    std::memcpy(mapped, pattern.data(), kSize);
    upload->unmap();

    submit([&](VkCommandBuffer commands) {
        const VkBufferCopy region = {0, 0, kSize};
        vkCmdCopyBuffer(commands, handleOf(*upload), handleOf(*gpu), 1, &region);
        // The second copy reads what the first one wrote. Being recorded later does not order
        // their memory accesses, so without this barrier the readback could receive stale bytes.
        memoryBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                      VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        vkCmdCopyBuffer(commands, handleOf(*gpu), handleOf(*readback), 1, &region);
        // Makes the finished copy visible to the CPU. The mapping after the submission depends
        // both on this and on submit returning only when the GPU is done.
        memoryBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                      VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    });

    const RenderRange all{0, kSize};
    const void* result = readback->map(0, &all);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::memcmp(result, pattern.data(), kSize), 0);
    readback->unmap(0, nullptr);
}

TEST_F(VulkanResourceTest, ComputeShaderSeesTheViewsSwizzleAndMipClamp) {
    // A 4 x 4 texture of three levels, each level one colour.
    RenderTextureDesc textureDesc;
    textureDesc.dimension = RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = 4;
    textureDesc.height = 4;
    // Three levels are the full chain of a 4 x 4 image: 4 x 4, 2 x 2 and 1 x 1.
    textureDesc.mipLevels = 3;
    textureDesc.format = RenderFormat::R8G8B8A8_UNORM;
    auto texture = device_->createTexture(textureDesc);
    // All twelve values differ, so a channel taken from the wrong place or a level off by one
    // cannot match the expected numbers by accident.
    const uint8_t colours[3][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}};
    const uint32_t texels[3] = {16, 4, 1};
    // One buffer holds the levels back to back: 21 texels of four bytes, 84 bytes in all.
    auto upload = device_->createBuffer({(16 + 4 + 1) * 4, RenderHeapType::UPLOAD});
    auto* bytes = static_cast<uint8_t*>(upload->map());
    ASSERT_NE(bytes, nullptr);
    std::vector<VkBufferImageCopy> regions;
    uint64_t offset = 0;
    // Builds one copy region per level while writing that level's texels. The running offset makes
    // the levels start at bytes 0, 64 and 80, which are multiples of the texel size as the copy
    // requires.
    for (uint32_t level = 0; level < 3; level++) {
        // The zeroed row length and image height tell Vulkan that the rows are tightly packed,
        // which is how the inner loop writes them.
        VkBufferImageCopy region = {};
        region.bufferOffset = offset;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
        region.imageExtent = {4u >> level, 4u >> level, 1};
        regions.push_back(region);
        for (uint32_t t = 0; t < texels[level]; t++, offset += 4) {
            std::memcpy(bytes + offset, colours[level], 4);
        }
    }
    upload->unmap();

    // Levels from 1 on (two of them); red forced to one, green read from red.
    RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::R8G8B8A8_UNORM;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    // The view starts at the second level and takes the rest, so level 0 of the view is level 1 of
    // the texture and the shader should count 3 - 1 = 2 levels.
    viewDesc.mipSlice = 1;
    viewDesc.mipLevels = kRenderAllRemaining;
    // Blue asks for the identity explicitly, while alpha gets a value outside the named swizzles,
    // which has to fall back to the identity as well.
    viewDesc.componentMapping = {RenderSwizzle::ONE, RenderSwizzle::R, RenderSwizzle::IDENTITY, RenderSwizzle(7)};
    auto view = texture->createTextureView(viewDesc);

    // The shader fills this struct through a storage buffer, so the field order and offsets are
    // shared with it: the texels take bytes 0 to 31 and the level count bytes 32 to 35.
    struct Result {
        float texels[2][4];
        int32_t levels;
    };
    // The shader writes straight into host-readable memory, which saves a copy but makes the
    // barriers around the dispatch responsible for host visibility.
    auto output = device_->createBuffer({sizeof(Result), RenderHeapType::READBACK, RenderBufferFlags::STORAGE});
    // With every byte at 0xFF the floats are NaN and the level count is -1, so a dispatch that
    // wrote nothing would fail each check below.
    std::memset(output->map(), 0xFF, sizeof(Result));
    output->unmap();

    DescriptorSetBuilder builder;
    builder.begin();
    // The ranges use bindings 0 and 1. The returned numbers are descriptor indices, which are what
    // the setters take; here they happen to equal the bindings because each range holds one
    // descriptor.
    const uint32_t sourceIndex = builder.addRange(RenderDescriptorRangeType::TEXTURE, 0, 1);
    const uint32_t resultIndex = builder.addRange(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 1);
    auto set = device_->createDescriptorSet(builder.end());
    // The layout given here has to be the one the image is in when the shader runs; the second
    // image barrier in the submission brings it there.
    set->setTexture(sourceIndex, texture.get(), RenderTextureLayout::SHADER_READ, view.get());
    set->setBuffer(resultIndex, output.get());
    auto& vulkanSet = static_cast<VulkanDescriptorSet&>(*set);
    ASSERT_NE(vulkanSet.set(), VK_NULL_HANDLE);

    // The pipeline objects belong to later work of the interface; made here.
    VkDevice device = vulkan_->device();
    const std::span<const uint8_t> code = viewSamplingSpirv();
    // Vulkan wants the code as aligned 32-bit words, which a span of bytes does not promise, so it
    // is copied into a vector of words.
    std::vector<uint32_t> words(code.size() / 4);
    std::memcpy(words.data(), code.data(), words.size() * 4);
    auto moduleInfo = vulkanStruct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    moduleInfo.codeSize = words.size() * 4;
    moduleInfo.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateShaderModule(device, &moduleInfo, nullptr, &module), VK_SUCCESS);
    // The pipeline layout is built from the set's own layout, which keeps the two compatible when
    // the set is bound at slot 0.
    VkDescriptorSetLayout setLayout = vulkanSet.layout().layout();
    auto layoutInfo = vulkanStruct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &setLayout;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &pipelineLayout), VK_SUCCESS);
    auto pipelineInfo = vulkanStruct<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
    pipelineInfo.stage =
        vulkanStruct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = module;
    pipelineInfo.stage.pName = "main";
    pipelineInfo.layout = pipelineLayout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline), VK_SUCCESS);

    submit([&](VkCommandBuffer commands) {
        const VkImage image = handleOf(*texture);
        // Starting from UNDEFINED discards the old contents, which costs nothing as the copy
        // overwrites all three levels. Nothing earlier has touched the image, hence no source
        // access.
        imageBarrier(commands, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT,
                     VK_ACCESS_TRANSFER_WRITE_BIT);
        vkCmdCopyBufferToImage(commands, handleOf(*upload), image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               uint32_t(regions.size()), regions.data());
        // The sampled reads must wait for the copy, and the image must leave the transfer layout
        // for the one written into the descriptor.
        imageBarrier(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                     VK_ACCESS_SHADER_READ_BIT);
        // Orders the CPU's 0xFF fill before the shader's writes to the same bytes.
        memoryBarrier(commands, VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_WRITE_BIT,
                      VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT);
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
        VkDescriptorSet handle = vulkanSet.set();
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipelineLayout, 0, 1, &handle, 0, nullptr);
        vkCmdDispatch(commands, 1, 1, 1);
        // Without this the CPU could still see the 0xFF fill after the dispatch has finished.
        memoryBarrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                      VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    });

    Result result;
    std::memcpy(&result, output->map(), sizeof(result));
    output->unmap();
    EXPECT_EQ(result.levels, 2) << "levels 1 and 2 of three";
    for (uint32_t seen = 0; seen < 2; seen++) {
        // Level 0 of the view is texture level 1, so the first row expects 1.0, 50/255, 70/255 and
        // 80/255. Green is 50 and not 60 because it reads the red channel.
        const uint8_t* colour = colours[seen + 1];
        EXPECT_FLOAT_EQ(result.texels[seen][0], 1.0f) << "red is forced to one";
        EXPECT_FLOAT_EQ(result.texels[seen][1], colour[0] / 255.0f) << "green comes from red";
        EXPECT_FLOAT_EQ(result.texels[seen][2], colour[2] / 255.0f) << "blue is itself";
        EXPECT_FLOAT_EQ(result.texels[seen][3], colour[3] / 255.0f) << "an unknown swizzle is the identity";
    }

    // These raw handles have no owner object, so they are destroyed by hand while the device still
    // exists and after the submission that used them has completed.
    vkDestroyPipeline(device, pipeline, nullptr);
    vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
    vkDestroyShaderModule(device, module, nullptr);
}

TEST_F(VulkanResourceTest, BoundlessRangeIsAllocatedWrittenAndBounded) {
    // Stops here without the capability, since the partly allocated range below depends on it.
    ASSERT_TRUE(device_->getCapabilities().descriptorIndexing) << "this driver offers descriptor indexing";
    RenderTextureDesc textureDesc;
    textureDesc.dimension = RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = 8;
    textureDesc.height = 8;
    textureDesc.format = RenderFormat::R8G8B8A8_UNORM;
    auto texture = device_->createTexture(textureDesc);
    auto constants = device_->createBuffer({256, RenderHeapType::UPLOAD, RenderBufferFlags::CONSTANT});

    DescriptorSetBuilder builder;
    builder.begin();
    // Indices run on across ranges: the constant buffer takes index 0, so the texture range starts
    // at 1 whatever its length.
    EXPECT_EQ(builder.addRange(RenderDescriptorRangeType::CONSTANT_BUFFER, 0, 1), 0u);
    EXPECT_EQ(builder.addRange(RenderDescriptorRangeType::TEXTURE, 1, 1024), 1u);
    // Only the last range is boundless. The layout declares 1024 textures but this set allocates
    // 300, so indices 0 to 300 are usable.
    auto set = device_->createDescriptorSet(builder.end(true, 300));
    auto& vulkanSet = static_cast<VulkanDescriptorSet&>(*set);
    ASSERT_NE(vulkanSet.set(), VK_NULL_HANDLE);
    // The lookup tables follow the declared size, 1 + 1024 entries, and not the allocated one.
    // They alone therefore cannot tell whether an index may be written.
    EXPECT_EQ(vulkanSet.layout().rangeBases().size(), 1025u);
    EXPECT_EQ(vulkanSet.layout().bindingIndices()[300], 1u);

    set->setBuffer(0, constants.get(), 100);
    // Indices 1 and 300 are the first and the last allocated texture, elements 0 and 299 of the
    // binding.
    set->setTexture(1, texture.get(), RenderTextureLayout::SHADER_READ);
    set->setTexture(300, texture.get(), RenderTextureLayout::SHADER_READ);
    // Past the 300 allocated: refused, where writing would be out of bounds.
    testing::internal::CaptureStderr();
    // 301 still has an entry in the layout's tables but no descriptor behind it, while 1025 is
    // past the tables too. Both kinds have to be refused.
    set->setTexture(301, texture.get(), RenderTextureLayout::SHADER_READ);
    set->setTexture(1025, texture.get(), RenderTextureLayout::SHADER_READ);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Descriptor index 301 is outside the set's 301 descriptors."), std::string::npos);
    EXPECT_NE(printed.find("Descriptor index 1025 is outside"), std::string::npos);

    // Size 0 allocates one descriptor, none of which may be written.
    builder.begin();
    builder.addRange(RenderDescriptorRangeType::TEXTURE, 0, 16);
    auto empty = device_->createDescriptorSet(builder.end(true, 0));
    EXPECT_NE(static_cast<VulkanDescriptorSet&>(*empty).set(), VK_NULL_HANDLE);
}

TEST_F(VulkanResourceTest, DescriptorIndicesMapToBindingAndElement) {
    auto sampler = device_->createSampler({});
    const RenderSampler* fixed[] = {sampler.get()};
    DescriptorSetBuilder builder;
    builder.begin();
    builder.addRange(RenderDescriptorRangeType::CONSTANT_BUFFER, 0, 1);
    builder.addRange(RenderDescriptorRangeType::TEXTURE, 1, 4);
    // The fixed sampler takes up an index like any other descriptor, so the sampler range after it
    // starts at 6 and not at 5.
    builder.addImmutableSampler(2, fixed, 1);
    builder.addRange(RenderDescriptorRangeType::SAMPLER, 3, 2);
    auto set = device_->createDescriptorSet(builder.end());
    const VulkanDescriptorSetLayout& layout = static_cast<VulkanDescriptorSet&>(*set).layout();
    ASSERT_NE(layout.layout(), VK_NULL_HANDLE);
    // One entry per descriptor index, giving its binding: index 0 is the buffer, 1 to 4 the
    // textures, 5 the fixed sampler, 6 and 7 the samplers.
    EXPECT_EQ(layout.bindingIndices(), (std::vector<uint32_t>{0, 1, 1, 1, 1, 2, 3, 3}));
    // Each entry is the first index of its range, and subtracting it gives the array element:
    // index 7 is element 7 - 6 = 1 of binding 3, and index 4 is element 3 of binding 1.
    EXPECT_EQ(layout.rangeBases(), (std::vector<uint32_t>{0, 1, 1, 1, 1, 5, 6, 6}));
    EXPECT_EQ(layout.bindings()[1].descriptorType, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
    // Nothing is compared after the setters; a wrong descriptor write shows up as a validation
    // message.
    set->setSampler(7, sampler.get());
    set->setSampler(0, nullptr);
    // The fixed sampler is part of the layout; writing it would be invalid.
    set->setSampler(5, sampler.get());
}

TEST_F(VulkanResourceTest, EverySupportedFormatMakesATextureAndView) {
    int made = 0;
    for (uint32_t index = 1; index < kRenderFormatCount; index++) {
        const RenderFormat format = RenderFormat(index);
        // Depth formats need another usage flag and another driver feature than colour formats, so
        // a depth format added to the enumeration has to be added here too.
        const bool depth = format == RenderFormat::D32_FLOAT || format == RenderFormat::D32_FLOAT_S8_UINT ||
                           format == RenderFormat::D16_UNORM;
        VkFormatProperties properties;
        vkGetPhysicalDeviceFormatProperties(vulkan_->physicalDevice(), vulkanFormatOf(format), &properties);
        const VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_TRANSFER_SRC_BIT |
                                            VK_FORMAT_FEATURE_TRANSFER_DST_BIT |
                                            (depth ? VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT : 0);
        // All needed bits must be present. Formats the driver does not offer are skipped, as
        // support differs between GPUs.
        if ((properties.optimalTilingFeatures & needed) != needed) {
            continue;
        }
        RenderTextureDesc desc;
        desc.dimension = RenderTextureDimension::TEXTURE_2D;
        desc.width = 8;
        desc.height = 8;
        // Two levels and two layers let the view below pick the second of each, so offsets that
        // were dropped or swapped for a missing subresource could not pass unnoticed by
        // validation.
        desc.mipLevels = 2;
        desc.arraySize = 2;
        desc.format = format;
        desc.flags = depth ? RenderTextureFlags::DEPTH_TARGET : RenderTextureFlags::NONE;
        auto texture = device_->createTexture(desc);
        const auto& vulkanTexture = static_cast<const VulkanTexture&>(*texture);
        EXPECT_NE(vulkanTexture.image(), VK_NULL_HANDLE) << "format " << index;
        EXPECT_NE(vulkanTexture.defaultView(), VK_NULL_HANDLE) << "format " << index;
        RenderTextureViewDesc viewDesc;
        viewDesc.format = format;
        viewDesc.dimension = RenderTextureViewDimension::TEXTURE_2D;
        viewDesc.arrayIndex = 1;
        viewDesc.mipSlice = 1;
        auto view = texture->createTextureView(viewDesc);
        EXPECT_NE(static_cast<const VulkanTextureView&>(*view).view(), VK_NULL_HANDLE) << "format " << index;
        made++;
    }
    // Guards the skipping above: if the feature query or the format translation broke, the loop
    // could pass without having made anything.
    EXPECT_GT(made, 40);
}

TEST_F(VulkanResourceTest, CubeTexturesAndTheirViews) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = 4;
    desc.height = 4;
    // Twelve square layers make two cubes of six faces.
    desc.arraySize = 12;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    desc.flags = RenderTextureFlags::CUBE;
    auto texture = device_->createTexture(desc);
    RenderTextureViewDesc viewDesc;
    viewDesc.format = desc.format;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_CUBE;
    // A plain cube view must have exactly six layers. With all the remaining layers the second
    // view spans twelve, which Vulkan accepts only as a cube array.
    viewDesc.arraySize = 6;
    auto cube = texture->createTextureView(viewDesc);
    viewDesc.arraySize = kRenderAllRemaining;
    auto cubes = texture->createTextureView(viewDesc);
    EXPECT_NE(static_cast<const VulkanTextureView&>(*cube).view(), VK_NULL_HANDLE);
    EXPECT_NE(static_cast<const VulkanTextureView&>(*cubes).view(), VK_NULL_HANDLE);
}

TEST_F(VulkanResourceTest, FormattedViewsAndPoolsServeBuffers) {
    auto pool = device_->createPool({RenderHeapType::UPLOAD, 0, 2, false, false});
    // The pool must own a real allocator pool, otherwise buffers made from it would prove nothing
    // about pooled memory.
    ASSERT_NE(static_cast<VulkanPool&>(*pool).memoryPool(), nullptr);
    auto buffer = pool->createBuffer({1024, RenderHeapType::UPLOAD, RenderBufferFlags::FORMATTED});
    ASSERT_NE(handleOf(*buffer), VK_NULL_HANDLE);
    auto* words = static_cast<uint32_t*>(buffer->map());
    ASSERT_NE(words, nullptr);
    // Word 255 covers bytes 1020 to 1023, the very end of the buffer, so the mapping has to reach
    // all of it.
    words[255] = 0xABCD1234;
    buffer->unmap();
    auto view = buffer->createBufferFormattedView(RenderFormat::R32_UINT);
    EXPECT_NE(static_cast<VulkanBufferFormattedView&>(*view).view(), VK_NULL_HANDLE);

    DescriptorSetBuilder builder;
    builder.begin();
    builder.addRange(RenderDescriptorRangeType::FORMATTED_BUFFER, 0, 1);
    auto set = device_->createDescriptorSet(builder.end());
    // A formatted buffer is bound through its view, which carries the element format, so the view
    // goes along with the buffer.
    set->setBuffer(0, buffer.get(), 0, nullptr, view.get());
    // Capturing starts after the valid write, so the message can only come from the call that
    // leaves the view out.
    testing::internal::CaptureStderr();
    set->setBuffer(0, buffer.get());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("needs a formatted view"), std::string::npos);

    auto texturePool = device_->createPool({RenderHeapType::DEFAULT, 0, 0, true, false});
    RenderTextureDesc textureDesc;
    textureDesc.dimension = RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = 16;
    textureDesc.height = 16;
    textureDesc.format = RenderFormat::R16G16B16A16_FLOAT;
    auto texture = texturePool->createTexture(textureDesc);
    EXPECT_NE(handleOf(*texture), VK_NULL_HANDLE);
}

TEST_F(VulkanResourceTest, TimestampsComeBackInOrderAsNanoseconds) {
    auto queries = device_->createQueryPool(2);
    ASSERT_EQ(queries->getCount(), 2u);
    const VkQueryPool pool = static_cast<VulkanQueryPool&>(*queries).queryPool();
    // A mebibyte to fill puts some real GPU work between the two timestamps.
    auto scratch = device_->createBuffer({1 << 20, RenderHeapType::DEFAULT});
    submit([&](VkCommandBuffer commands) {
        // Vulkan requires a query to be reset before it is written, and the reset has to be
        // recorded ahead of both timestamps.
        vkCmdResetQueryPool(commands, pool, 0, 2);
        vkCmdWriteTimestamp(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, pool, 0);
        vkCmdFillBuffer(commands, handleOf(*scratch), 0, VK_WHOLE_SIZE, 7);
        vkCmdWriteTimestamp(commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool, 1);
    });
    // Fetches the values into the pool object's own array, so it must follow the completed
    // submission and precede getResults.
    queries->queryResults();
    const uint64_t* results = queries->getResults();
    EXPECT_GT(results[0], 0u);
    // Equality is allowed because a coarse timer may give both points the same tick.
    EXPECT_GE(results[1], results[0]);
}

TEST_F(VulkanResourceTest, FramebuffersTakeTheirSizeFromTheFirstTarget) {
    // Makes the attachments, which differ only in size, format and usage flag.
    auto target = [&](uint32_t width, uint32_t height, RenderFormat format, RenderTextureFlags flags) {
        RenderTextureDesc desc;
        desc.dimension = RenderTextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.flags = flags;
        return device_->createTexture(desc);
    };
    auto color = target(64, 32, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET);
    auto depth = target(64, 32, RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlags::DEPTH_TARGET);
    // A size of its own shows that the second framebuffer is measured from this texture and not
    // from earlier ones.
    auto smallDepth = target(48, 24, RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET);

    const RenderTexture* colors[] = {color.get()};
    RenderFramebufferDesc both;
    both.colorAttachments = colors;
    both.colorAttachmentsCount = 1;
    both.depthAttachment = depth.get();
    auto withBoth = device_->createFramebuffer(both);
    EXPECT_EQ(withBoth->getWidth(), 64u);
    EXPECT_EQ(withBoth->getHeight(), 32u);
    EXPECT_NE(static_cast<VulkanFramebuffer&>(*withBoth).framebuffer(), VK_NULL_HANDLE);
    EXPECT_EQ(static_cast<VulkanFramebuffer&>(*withBoth).colorTextures().size(), 1u);

    RenderFramebufferDesc depthOnly;
    // With no colour attachment the depth target is the first one, so the framebuffer must come
    // out as 48 x 24.
    depthOnly.depthAttachment = smallDepth.get();
    depthOnly.depthAttachmentReadOnly = true;
    auto withDepth = device_->createFramebuffer(depthOnly);
    EXPECT_EQ(withDepth->getWidth(), 48u);
    EXPECT_EQ(withDepth->getHeight(), 24u);
    EXPECT_NE(static_cast<VulkanFramebuffer&>(*withDepth).framebuffer(), VK_NULL_HANDLE);
    EXPECT_EQ(static_cast<VulkanFramebuffer&>(*withDepth).depthTexture(), smallDepth.get());
}

} // namespace
} // namespace strata::test
