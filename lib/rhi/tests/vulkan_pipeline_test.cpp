// Pipelines built through the interface, run on the machine's driver under
// the validation layers. Commands are recorded with raw Vulkan calls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "vulkan/vulkan_command_list.h"
#include "vulkan/vulkan_descriptor_set.h"
#include "vulkan/vulkan_framebuffer.h"
#include "vulkan/vulkan_pipelines.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan_fixture.h"

// Builds a compute and a graphics pipeline through the render interface, runs them with raw Vulkan
// commands and compares the memory they produce with exact values. Both tests go the same way:
// create resources, shaders and a layout, create the pipeline, record and submit, then map a
// readback buffer on the CPU. The casts to the Vulkan classes give the native handles that
// recording needs. Since the commands are raw, the tests issue their own barriers: images must be
// in the right layout before each use, and GPU writes must be made visible to the host before
// mapping.
std::span<const uint8_t> fillSequenceSpirv();
std::span<const uint8_t> flatColorVertexSpirv();
std::span<const uint8_t> flatColorPixelSpirv();

namespace strata::test {
namespace {

class VulkanPipelineTest : public VulkanTest {
  protected:
    // The length is given in bytes, although SPIR-V itself is made of 32-bit words.
    std::unique_ptr<RenderShader> shader(std::span<const uint8_t> code, const char* entryPoint = nullptr) {
        return device_->createShader(code.data(), code.size(), entryPoint, RenderShaderFormat::SPIRV);
    }

    // A global barrier names no resource and covers all memory touched by the given accesses. The
    // tests use it as the last command, between the GPU's write and the CPU's read.
    static void memoryBarrier(VkCommandBuffer commands, VkPipelineStageFlags from, VkAccessFlags fromAccess,
                              VkPipelineStageFlags to, VkAccessFlags toAccess) {
        auto barrier = vulkanStruct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        barrier.srcAccessMask = fromAccess;
        barrier.dstAccessMask = toAccess;
        vkCmdPipelineBarrier(commands, from, to, 0, 1, &barrier, 0, nullptr, 0, nullptr);
    }

    // Covers the first mip level and array layer only, which is all the targets here use. Passing
    // UNDEFINED as the old layout lets the driver discard the contents, so it suits only images
    // that are about to be overwritten. The ignored queue families mean that ownership does not
    // change.
    static void imageBarrier(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                             VkImageLayout to, VkPipelineStageFlags fromStage, VkAccessFlags fromAccess,
                             VkPipelineStageFlags toStage, VkAccessFlags toAccess) {
        auto barrier = vulkanStruct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        barrier.oldLayout = from;
        barrier.newLayout = to;
        barrier.srcAccessMask = fromAccess;
        barrier.dstAccessMask = toAccess;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = {aspect, 0, 1, 0, 1};
        vkCmdPipelineBarrier(commands, fromStage, toStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
    }
};

TEST_F(VulkanPipelineTest, ComputePipelineWritesTheSequenceItsConstantsDescribe) {
    constexpr uint32_t kCount = 256;
    // The shader writes straight into memory the CPU can read, so no copy is needed afterwards.
    auto output = device_->createBuffer({kCount * 4, RenderHeapType::READBACK, RenderBufferFlags::STORAGE});
    DescriptorSetBuilder setBuilder;
    setBuilder.begin();
    const uint32_t valuesIndex = setBuilder.addRange(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 0, 1);
    // One description serves both the set and the pipeline layout, which keeps them compatible
    // when the set is bound.
    const RenderDescriptorSetDesc& setDesc = setBuilder.end();
    auto set = device_->createDescriptorSet(setDesc);
    set->setBuffer(valuesIndex, output.get());

    PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // Four bytes visible to the compute stage: the step between values, pushed while recording.
    layoutBuilder.addPushConstant(0, 0, 4, RenderShaderStageFlags::COMPUTE);
    layoutBuilder.addDescriptorSet(setDesc);
    layoutBuilder.end();
    auto layout = device_->createPipelineLayout(layoutBuilder.getDesc());
    const auto& vulkanLayout = static_cast<const VulkanPipelineLayout&>(*layout);
    ASSERT_NE(vulkanLayout.layout(), VK_NULL_HANDLE);
    ASSERT_EQ(vulkanLayout.pushConstantRanges().size(), 1u);
    EXPECT_EQ(vulkanLayout.pushConstantRanges()[0].stageFlags, VkShaderStageFlags(VK_SHADER_STAGE_COMPUTE_BIT));

    // No entry-point name: the module's "main" runs.
    auto computeShader = shader(fillSequenceSpirv());
    EXPECT_EQ(static_cast<const VulkanShader&>(*computeShader).entryPointName(), "main");
    // Constant id 3 carries the value 1000, the number the sequence starts from. It is fixed when
    // the pipeline is created, unlike the step.
    const RenderSpecConstant base[] = {{3, 1000}};
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = computeShader.get();
    desc.specConstants = base;
    desc.specConstantsCount = 1;
    auto pipeline = device_->createComputePipeline(desc);
    // The module may go before the pipeline is used.
    computeShader.reset();
    const auto& vulkanPipeline = static_cast<const VulkanComputePipeline&>(*pipeline);
    ASSERT_NE(vulkanPipeline.pipeline(), VK_NULL_HANDLE);
    EXPECT_EQ(vulkanPipeline.type(), RenderPipelineType::COMPUTE);
    // A compute pipeline has one program, so a name it has never heard of still gives index 0.
    EXPECT_EQ(pipeline->getProgram("anything").programIndex, 0u);

    submit([&](VkCommandBuffer commands) {
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, vulkanPipeline.pipeline());
        VkDescriptorSet handle = static_cast<VulkanDescriptorSet&>(*set).set();
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, vulkanLayout.layout(), 0, 1, &handle, 0,
                                nullptr);
        const uint32_t step = 3;
        // Stage, offset and size are taken from the layout, because Vulkan requires a push to name
        // the same stages as the range it writes.
        const VkPushConstantRange& range = vulkanLayout.pushConstantRanges()[0];
        vkCmdPushConstants(commands, vulkanLayout.layout(), range.stageFlags, range.offset, range.size, &step);
        // 256 / 64 = 4 groups, so each group has to fill 64 values for the whole buffer to be
        // written.
        vkCmdDispatch(commands, kCount / 64, 1, 1);
        // Waiting for the submission does not by itself make shader writes visible to the CPU;
        // this barrier to the host stage does.
        memoryBarrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                      VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    });
    std::vector<uint32_t> values(kCount);
    std::memcpy(values.data(), output->map(), kCount * 4);
    output->unmap();
    for (uint32_t i = 0; i < kCount; i++) {
        // Both numbers show in the result: value 0 is 1000, value 1 is 1003 and value 255 is 255 *
        // 3 + 1000 = 1765. The test stops at the first mismatch instead of reporting up to 256.
        ASSERT_EQ(values[i], i * 3 + 1000) << "value " << i;
    }
}

// Matches the input elements given to the pipeline: three floats of position, then the colour at
// byte 12, 28 bytes in all. Changing a member means changing the element formats as well.
struct PipelineVertex {
    float position[3];
    float color[4];
};

// The parameter is the sample count of the targets and of the pipeline.
class VulkanDrawTest : public VulkanPipelineTest, public ::testing::WithParamInterface<uint32_t> {};

// An 8 x 8 target: a dark red quad at depth 0.5; a blue triangle behind it
// (depth test); a green triangle in front facing away (culling); and a
// half-transparent overlay on the left half (blending).
TEST_P(VulkanDrawTest, BlendedDepthTestedCulledTrianglesGiveExactPixels) {
    const uint32_t samples = GetParam();
    constexpr uint32_t kSize = 8;
    // Colour, depth and resolve targets share one size. Colour and depth must also have the same
    // sample count as each other and as the pipeline, so all three take it from the test
    // parameter.
    const auto target = [&](RenderFormat format, RenderTextureFlags flags, uint32_t sampleCount) {
        RenderTextureDesc desc;
        desc.dimension = RenderTextureDimension::TEXTURE_2D;
        desc.width = kSize;
        desc.height = kSize;
        desc.format = format;
        desc.flags = flags;
        desc.multisampling.sampleCount = sampleCount;
        return device_->createTexture(desc);
    };
    auto color = target(RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET, samples);
    auto depth = target(RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET, samples);
    // Vulkan cannot copy a multisampled image to a buffer, so with more than one sample the
    // picture first goes through this single-sample image. It stays null otherwise, and the
    // recording below tests for that.
    auto resolved = samples > 1 ? target(RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE, 1) : nullptr;
    const RenderTexture* colors[] = {color.get()};
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = colors;
    framebufferDesc.colorAttachmentsCount = 1;
    framebufferDesc.depthAttachment = depth.get();
    auto framebuffer = device_->createFramebuffer(framebufferDesc);

    // Colours are chosen so that blending gives whole bytes. Half of the overlay over half of the
    // red gives (0 + 128) / 2 = 64 = 0x40 for red, 254 / 2 = 127 = 0x7F for green and 64 / 2 = 32
    // = 0x20 for blue, which leaves no rounding to differ between drivers.
    const float red[4] = {128 / 255.0f, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    const float green[4] = {0, 1, 0, 1};
    const float overlay[4] = {0, 254 / 255.0f, 64 / 255.0f, 0.5f};
    std::vector<PipelineVertex> vertices;
    const auto add = [&](float x, float y, float z, const float* rgba) {
        vertices.push_back({{x, y, z}, {rgba[0], rgba[1], rgba[2], rgba[3]}});
    };
    // Two triangles with the same winding, so culling treats them alike. The quad spans the full
    // height and only its left and right edges vary.
    const auto quad = [&](float x0, float x1, float z, const float* rgba) {
        add(x0, -1, z, rgba), add(x1, -1, z, rgba), add(x1, 1, z, rgba);
        add(x0, -1, z, rgba), add(x1, 1, z, rgba), add(x0, 1, z, rgba);
    };
    // Triangles are drawn in the order they are added, and both blending and the depth test depend
    // on it: the red quad has to be there before the blue one is tested against it and before the
    // overlay is blended.
    quad(-1, 1, 0.5f, red);
    // Corners at 3 reach past the target, so one triangle covers it all. At depth 0.75 it fails
    // the LESS test against the 0.5 already stored; if it passed, the picture would turn blue.
    add(-1, -1, 0.75f, blue), add(3, -1, 0.75f, blue), add(-1, 3, 0.75f, blue);
    // The same corners with the last two swapped, which reverses the winding. At 0.1 it is nearer
    // than the rest, so only culling keeps it from covering the whole target.
    add(-1, -1, 0.1f, green), add(-1, 3, 0.1f, green), add(3, -1, 0.1f, green);
    // Ends at x = 0, the middle of the target, and so covers columns 0 to 3. Its depth of 0.25
    // passes in front of the red quad.
    quad(-1, 0, 0.25f, overlay);
    // 6 + 3 + 3 + 6 = 18 vertices of 28 bytes make 504 bytes.
    const uint64_t vertexBytes = vertices.size() * sizeof(PipelineVertex);
    auto vertexBuffer = device_->createBuffer({vertexBytes, RenderHeapType::UPLOAD, RenderBufferFlags::VERTEX});
    std::memcpy(vertexBuffer->map(), vertices.data(), vertexBytes);
    vertexBuffer->unmap();
    // 8 * 8 pixels of 4 bytes, 256 bytes in all.
    auto readback = device_->createBuffer({kSize * kSize * 4, RenderHeapType::READBACK});

    // An empty layout: nothing is bound or pushed for these shaders, but a pipeline still needs a
    // layout.
    PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.end();
    auto layout = device_->createPipelineLayout(layoutBuilder.getDesc());
    auto vertexShader = shader(flatColorVertexSpirv());
    auto pixelShader = shader(flatColorPixelSpirv());
    // The stride comes from the struct, so it follows if the vertex grows.
    const RenderInputSlot slot = {0, sizeof(PipelineVertex), RenderInputSlotClassification::PER_VERTEX_DATA};
    const RenderInputElement elements[] = {
        {"POSITION", 0, 0, RenderFormat::R32G32B32_FLOAT, 0, 0},
        {"COLOR", 0, 1, RenderFormat::R32G32B32A32_FLOAT, 0, offsetof(PipelineVertex, color)},
    };
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.cullMode = RenderCullMode::BACK;
    desc.frontFace = RenderFrontFace::CLOCKWISE;
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.depthClipEnabled = true;
    // Strictly nearer wins. The clear to 1.0 below lets the first quad at 0.5 through.
    desc.depthFunction = RenderComparisonFunction::LESS;
    desc.multisampling.sampleCount = samples;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    // Colour becomes src * a + dst * (1 - a), so the red quad with alpha 1 simply replaces the
    // clear colour. Alpha uses ONE for the source: the overlay gives 0.5 + 1 * 0.5 = 1, which
    // keeps the left half at 0xFF.
    desc.renderTargetBlend[0] = {true,
                                 RenderBlend::SRC_ALPHA,
                                 RenderBlend::INV_SRC_ALPHA,
                                 RenderBlendOperation::ADD,
                                 RenderBlend::ONE,
                                 RenderBlend::INV_SRC_ALPHA,
                                 RenderBlendOperation::ADD,
                                 RenderColorWriteEnable::ALL};
    desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    desc.inputSlots = &slot;
    desc.inputSlotsCount = 1;
    desc.inputElements = elements;
    desc.inputElementsCount = 2;
    auto pipeline = device_->createGraphicsPipeline(desc);
    const auto& vulkanPipeline = static_cast<const VulkanGraphicsPipeline&>(*pipeline);
    ASSERT_NE(vulkanPipeline.pipeline(), VK_NULL_HANDLE);
    ASSERT_NE(vulkanPipeline.renderPass(), VK_NULL_HANDLE);

    const VkImage colorImage = static_cast<const VulkanTexture&>(*color).image();
    const VkImage depthImage = static_cast<const VulkanTexture&>(*depth).image();
    submit([&](VkCommandBuffer commands) {
        // The new image holds nothing worth keeping and no earlier work to wait for, hence the
        // undefined layout and the empty source access.
        imageBarrier(commands, colorImage, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                     VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                     VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        // Depth may be tested and written before or after the pixel shader, so both fragment test
        // stages have to wait for the layout change.
        imageBarrier(commands, depthImage, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                     VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                     VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
                     VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
        auto begin = vulkanStruct<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
        // The pass comes from the pipeline and the framebuffer from the device. Vulkan accepts the
        // pair only if they are compatible, which is why formats and sample count are the same in
        // both descriptions.
        begin.renderPass = vulkanPipeline.renderPass();
        begin.framebuffer = static_cast<const VulkanFramebuffer&>(*framebuffer).framebuffer();
        begin.renderArea = {{0, 0}, {kSize, kSize}};
        vkCmdBeginRenderPass(commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
        // The begin info is given no clear values, so the attachments get their starting contents
        // here. This has to come before the draw: colour 0, and depth 1.0 as the farthest value.
        VkClearAttachment clears[2] = {};
        clears[0].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        clears[0].colorAttachment = 0;
        clears[0].clearValue.color = {{0, 0, 0, 0}};
        clears[1].aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
        clears[1].clearValue.depthStencil = {1.0f, 0};
        const VkClearRect clearRect = {{{0, 0}, {kSize, kSize}}, 0, 1};
        vkCmdClearAttachments(commands, 2, clears, 1, &clearRect);
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, vulkanPipeline.pipeline());
        // Viewport and scissor are dynamic states of the pipeline, so they must be set before
        // drawing. The full target at depth 0 to 1 leaves the vertices' z values unchanged.
        const VkViewport viewport = {0, 0, float(kSize), float(kSize), 0, 1};
        vkCmdSetViewport(commands, 0, 1, &viewport);
        const VkRect2D scissor = {{0, 0}, {kSize, kSize}};
        vkCmdSetScissor(commands, 0, 1, &scissor);
        const VkBuffer buffer = static_cast<const VulkanBuffer&>(*vertexBuffer).buffer();
        const VkDeviceSize offset = 0;
        // Binding 0 is the slot index declared in the pipeline's input slots.
        vkCmdBindVertexBuffers(commands, 0, 1, &buffer, &offset);
        vkCmdDraw(commands, uint32_t(vertices.size()), 1, 0, 0);
        vkCmdEndRenderPass(commands);

        VkImage source = colorImage;
        // Makes the finished picture a transfer source, for the copy with one sample or for the
        // resolve with several.
        imageBarrier(commands, colorImage, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        if (resolved) {
            source = static_cast<const VulkanTexture&>(*resolved).image();
            imageBarrier(commands, source, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
            // The resolve averages the samples of each pixel. The overlay's edge lies between
            // columns 3 and 4 and cuts through no pixel, so all four samples agree and the average
            // is the exact colour.
            VkImageResolve region = {};
            region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.extent = {kSize, kSize, 1};
            vkCmdResolveImage(commands, colorImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, source,
                              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
            // The resolve has to finish writing before the copy reads the same image, even though
            // both are transfer work.
            imageBarrier(commands, source, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        }
        // The row length stays zero, which means tightly packed rows of 32 bytes; the pixel lookup
        // below relies on that.
        VkBufferImageCopy copy = {};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {kSize, kSize, 1};
        vkCmdCopyImageToBuffer(commands, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               static_cast<const VulkanBuffer&>(*readback).buffer(), 1, &copy);
        memoryBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                      VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    });

    std::vector<uint8_t> pixels(kSize * kSize * 4);
    std::memcpy(pixels.data(), readback->map(), pixels.size());
    readback->unmap();
    for (uint32_t y = 0; y < kSize; y++) {
        for (uint32_t x = 0; x < kSize; x++) {
            // Rows follow one another at four bytes a pixel: x = 3, y = 2 starts at (2 * 8 + 3) *
            // 4 = 76.
            const uint8_t* pixel = &pixels[(y * kSize + x) * 4];
            // Left: half the overlay over half the quad; right: the quad.
            const std::vector<int> expected =
                x < kSize / 2 ? std::vector<int>{0x40, 0x7F, 0x20, 0xFF} : std::vector<int>{0x80, 0, 0, 0xFF};
            EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), expected)
                << "pixel " << x << ", " << y;
        }
    }
}

// One sample goes straight to the copy, four go through the resolve, and both must give the same
// pixels.
INSTANTIATE_TEST_SUITE_P(SampleCounts, VulkanDrawTest, ::testing::Values(1u, 4u));

} // namespace
} // namespace strata::test
