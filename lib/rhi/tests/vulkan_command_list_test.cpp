// Recording through the Vulkan command list: barrier masks and layouts, lazy
// render passes, binding, dispatches and draws, run on the machine's driver
// under the validation layers with synchronisation validation.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "vulkan/vulkan_command_list.h"
#include "vulkan/vulkan_queue.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"

// Checks the Vulkan backend at two levels. The mask and barrier tests call the translation helpers
// directly and compare the stage masks, layouts and ranges they produce. The other tests record
// real work, submit it and compare the bytes read back from a host-readable buffer. Recorded work
// follows one path: a barrier puts the target or buffer in its state, the pipeline and its inputs
// are bound, the draw or dispatch runs, and more barriers surround the copy to the readback
// buffer. Textures and buffers remember the stages of their last barrier, so the order in which
// barriers are built decides the source masks.
std::span<const uint8_t> fillSequenceSpirv();
std::span<const uint8_t> flatColorVertexSpirv();
std::span<const uint8_t> flatColorPixelSpirv();

namespace strata::test {
namespace {

// The geometry stage is left out because it depends on a device feature; the cases that enable it
// add the bit themselves.
constexpr VkPipelineStageFlags kGraphicsStages =
    VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT |
    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
    VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
// What COMPUTE expands to once ray tracing is supported; without it only the compute shader bit
// remains.
constexpr VkPipelineStageFlags kRaytracingComputeStages = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT |
                                                          VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR |
                                                          VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
// The host stage is part of the copy mask, so a COPY barrier can also order a copy against mapped
// reads and writes by the CPU.
constexpr VkPipelineStageFlags kCopyStages = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;

TEST(VulkanBarrierMaskTest, StagesExpandByDeviceFeaturesAndQueueType) {
    using S = RenderBarrierStages;
    using L = RenderCommandListType;
    // One row of the table: the abstract stages, the device and queue they are expanded for, and
    // the exact Vulkan mask wanted. In `support` the first flag turns on geometry shaders and the
    // second ray tracing.
    struct Case {
        S stages;
        VulkanStageSupport support;
        VkPipelineStageFlags expected;
    };
    // Masks are compared whole, so a surplus bit fails as surely as a missing one. For example,
    // COMPUTE with ray tracing on a DIRECT queue must give the compute, ray tracing and
    // acceleration structure build bits, while the same device on a COPY queue must drop them all
    // and keep only transfer and host.
    const Case cases[] = {
        {S::NONE, {true, true, L::DIRECT}, 0},
        {S::GRAPHICS, {false, false, L::DIRECT}, kGraphicsStages},
        {S::GRAPHICS, {true, false, L::DIRECT}, kGraphicsStages | VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT},
        {S::COMPUTE, {false, false, L::DIRECT}, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT},
        {S::COMPUTE, {false, true, L::DIRECT}, kRaytracingComputeStages},
        {S::COPY, {true, true, L::DIRECT}, kCopyStages},
        {S::GRAPHICS | S::COPY, {false, false, L::DIRECT}, kGraphicsStages | kCopyStages},
        // Queues without graphics (or compute) never name those stages.
        {S::GRAPHICS | S::COMPUTE | S::COPY, {true, true, L::COPY}, kCopyStages},
        {S::GRAPHICS | S::COMPUTE, {false, false, L::COMPUTE}, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT},
    };
    for (const Case& c : cases) {
        // The stages are printed as a number because a failure inside the loop would not otherwise
        // tell which row it came from.
        EXPECT_EQ(vulkanStageMaskOf(c.stages, c.support), c.expected) << "stages " << uint32_t(c.stages);
    }
}

// Checks by masking bits rather than by equality where the exact set is not the point: the stages
// of one bind point must be there and those of the others must not. Compute is the exception,
// since it has just one stage to match.
TEST(VulkanBarrierMaskTest, PushConstantStagesFollowTheBindPoint) {
    EXPECT_EQ(vulkanBindPointStagesOf(VK_PIPELINE_BIND_POINT_COMPUTE), VkShaderStageFlags(VK_SHADER_STAGE_COMPUTE_BIT));
    EXPECT_EQ(vulkanBindPointStagesOf(VK_PIPELINE_BIND_POINT_GRAPHICS) & VK_SHADER_STAGE_COMPUTE_BIT, 0u);
    EXPECT_NE(vulkanBindPointStagesOf(VK_PIPELINE_BIND_POINT_GRAPHICS) & VK_SHADER_STAGE_GEOMETRY_BIT, 0u);
    const VkShaderStageFlags raytracing = vulkanBindPointStagesOf(VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR);
    EXPECT_NE(raytracing & VK_SHADER_STAGE_RAYGEN_BIT_KHR, 0u);
    EXPECT_NE(raytracing & VK_SHADER_STAGE_INTERSECTION_BIT_KHR, 0u);
    // A push made for ray tracing must not name fragment or compute stages, even though all three
    // bind points may share one application-side interface.
    EXPECT_EQ(raytracing & (VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT), 0u);
}

class VulkanCommandListTest : public VulkanTest {
  protected:
    // Fixed instead of asked from the device, so the expected masks are the same on every machine:
    // GRAPHICS gives exactly `kGraphicsStages` and COMPUTE only the compute shader bit.
    VulkanStageSupport support() const { return {false, false, RenderCommandListType::DIRECT}; }
};

// Builds batches without recording them, so the masks can be read directly. The calls depend on
// each other: each one leaves its layout and stages on the resource, and the next takes its old
// layout and source stages from there.
TEST_F(VulkanCommandListTest, BarriersTrackLayoutsStagesAndAspects) {
    // Three levels on a 4 x 4 texture (4, 2, 1) let the test tell a barrier over the full mip
    // chain from one over level 0 alone.
    auto color = makeTexture(*device_, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET, 4, 4, 3);
    // A combined format, because a layout change of a depth-stencil image has to name both aspects
    // unless separate layouts are enabled.
    auto depth = makeTexture(*device_, RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlags::DEPTH_TARGET, 4, 4);
    auto buffer = device_->createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlags::STORAGE});
    auto& vulkanColor = static_cast<VulkanTexture&>(*color);
    VulkanBarrierBatch batch;

    // A new texture starts from nothing: undefined contents, no earlier stage.
    RenderTextureBarrier textures[] = {{color.get(), RenderTextureLayout::SHADER_READ},
                                       {depth.get(), RenderTextureLayout::DEPTH_WRITE}};
    buildVulkanBarriers(RenderBarrierStages::COMPUTE, nullptr, 0, textures, 2, support(), batch);
    ASSERT_EQ(batch.imageBarriers.size(), 2u);
    // Neither texture has been used, so there is no stage to wait for and top-of-pipe stands alone
    // in the source mask.
    EXPECT_EQ(batch.srcStages, VkPipelineStageFlags(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT));
    // The top and bottom of pipe bits keep the masks non-zero even when the stages expand to 0, as
    // NONE does. A plain vkCmdPipelineBarrier needs that unless synchronization2 is enabled.
    EXPECT_EQ(batch.dstStages, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(batch.imageBarriers[0].oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(batch.imageBarriers[0].newLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(batch.imageBarriers[0].subresourceRange.levelCount, 3u) << "every level";
    EXPECT_EQ(batch.imageBarriers[0].subresourceRange.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
    EXPECT_EQ(batch.imageBarriers[1].subresourceRange.aspectMask,
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT));
    // Building the batch already updates the texture, before any submission. The next barrier
    // relies on this for its old layout.
    EXPECT_EQ(vulkanColor.layout, RenderTextureLayout::SHADER_READ);
    EXPECT_EQ(vulkanColor.barrierStages, RenderBarrierStages::COMPUTE);

    // Used by compute, now for graphics: the source waits for the compute stages.
    textures[0].layout = RenderTextureLayout::RESOLVE_SOURCE;
    // Passes only the first texture, so one image barrier must come out although the previous call
    // left two in the same batch.
    buildVulkanBarriers(RenderBarrierStages::GRAPHICS, nullptr, 0, textures, 1, support(), batch);
    ASSERT_EQ(batch.imageBarriers.size(), 1u) << "the batch is emptied first";
    EXPECT_EQ(batch.imageBarriers[0].oldLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(batch.imageBarriers[0].newLayout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    EXPECT_EQ(batch.srcStages, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(batch.dstStages, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT | kGraphicsStages);

    // Buffers: the whole buffer, with the stages of their own last barrier.
    const RenderBufferBarrier buffers[] = {{buffer.get(), RenderBufferAccess::WRITE}};
    // The first barrier of this buffer. The textures' earlier compute and graphics stages must not
    // leak into its source mask, which is why only top-of-pipe is expected.
    buildVulkanBarriers(RenderBarrierStages::COPY, buffers, 1, nullptr, 0, support(), batch);
    ASSERT_EQ(batch.bufferBarriers.size(), 1u);
    EXPECT_EQ(batch.bufferBarriers[0].size, 256u);
    EXPECT_EQ(batch.srcStages, VkPipelineStageFlags(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT));
    // The same buffer again: the COPY stages of the call above now form the source, shown by the
    // transfer and host bits.
    buildVulkanBarriers(RenderBarrierStages::COMPUTE, buffers, 1, nullptr, 0, support(), batch);
    EXPECT_EQ(batch.srcStages, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT | kCopyStages);
}

// A semaphore wait holds back only the stages it names. If the first barrier's source did not
// include them, the layout change could run before the image was really acquired, so the wait
// stages must appear in the source mask.
TEST_F(VulkanCommandListTest, BarriersOfAnAcquiredTextureStartAfterTheWaitStages) {
    auto texture = makeTexture(*device_, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlags::RENDER_TARGET, 4, 4);
    auto& vulkanTexture = static_cast<VulkanTexture&>(*texture);
    vulkanTexture.availabilityWaitStages = kVulkanSemaphoreWaitStages;
    const RenderTextureBarrier barrier = {texture.get(), RenderTextureLayout::COLOR_WRITE};
    VulkanBarrierBatch batch;
    // The second round starts with stages already tracked from the first. The wait stages must
    // still be included, not just used once for a new texture.
    for (int frame = 0; frame < 2; frame++) {
        buildVulkanBarriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1, support(), batch);
        EXPECT_EQ(batch.srcStages & kVulkanSemaphoreWaitStages, kVulkanSemaphoreWaitStages) << "frame " << frame;
    }
}

// The pass is opened late, so setting a framebuffer costs nothing until something is drawn or
// cleared. It has to close before the readback, because Vulkan allows no copy commands inside a
// render pass.
TEST_F(VulkanCommandListTest, RenderPassOpensAtTheFirstClearAndEndsAtABarrier) {
    constexpr uint32_t kSize = 4;
    auto target = makeTexture(*device_, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET, kSize, kSize);
    const RenderTexture* colors[] = {target.get()};
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = colors;
    framebufferDesc.colorAttachmentsCount = 1;
    auto framebuffer = device_->createFramebuffer(framebufferDesc);
    auto readback = device_->createBuffer({kSize * kSize * 4, RenderHeapType::READBACK});
    submitCommands([&](RenderCommandList& list) {
        auto& vulkanList = static_cast<VulkanCommandList&>(list);
        const RenderTextureBarrier barrier = {target.get(), RenderTextureLayout::COLOR_WRITE};
        // Comes before the framebuffer is used: the target must be in its attachment layout when
        // the pass opens, and a barrier recorded later would end the pass.
        list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
        list.setFramebuffer(framebuffer.get());
        EXPECT_EQ(vulkanList.openRenderPass(), VK_NULL_HANDLE) << "nothing drawn yet";
        const float white[4] = {1, 1, 1, 1};
        list.clearColor(0, white);
        EXPECT_NE(vulkanList.openRenderPass(), VK_NULL_HANDLE);
        list.barriers(RenderBarrierStages::COPY, nullptr, 0, nullptr, 0);
        EXPECT_NE(vulkanList.openRenderPass(), VK_NULL_HANDLE) << "an empty barriers call records nothing";
        // The first barriers in here name real resources, unlike the empty call above, and so end
        // the pass before the copy is recorded.
        recordReadback(list, target.get(), readback.get(), RenderFormat::R8G8B8A8_UNORM, kSize, kSize);
        EXPECT_EQ(vulkanList.openRenderPass(), VK_NULL_HANDLE);
    });
    for (uint32_t pixel : readBack<uint32_t>(*readback, kSize * kSize)) {
        // White is 1.0 in four 8-bit channels, so each byte of the pixel is 0xFF.
        EXPECT_EQ(pixel, 0xFFFFFFFFu);
    }
}

// Runs a shader that depends on both inputs: the bound buffer to write to and the pushed step. If
// either were lost, the values read back would not be the multiples of the step.
TEST_F(VulkanCommandListTest, DispatchSeesTheWholePushConstantRangeAndTheBoundSet) {
    constexpr uint32_t kCount = 128;
    auto values = device_->createBuffer({kCount * 4, RenderHeapType::DEFAULT, RenderBufferFlags::STORAGE});
    auto readback = device_->createBuffer({kCount * 4, RenderHeapType::READBACK});
    DescriptorSetBuilder setBuilder;
    setBuilder.begin();
    setBuilder.addRange(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 0, 1);
    const RenderDescriptorSetDesc& setDesc = setBuilder.end();
    auto set = device_->createDescriptorSet(setDesc);
    set->setBuffer(0, values.get());
    PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.addPushConstant(0, 0, 4, RenderShaderStageFlags::COMPUTE);
    // The description that creates the set also goes into the pipeline layout. The two must stay
    // the same, since Vulkan requires a bound set to be compatible with the layout it is bound
    // through.
    layoutBuilder.addDescriptorSet(setDesc);
    layoutBuilder.end();
    auto layout = device_->createPipelineLayout(layoutBuilder.getDesc());
    const std::span<const uint8_t> code = fillSequenceSpirv();
    auto shader = device_->createShader(code.data(), code.size(), nullptr, RenderShaderFormat::SPIRV);
    RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = shader.get();
    auto pipeline = device_->createComputePipeline(desc);

    submitCommands([&](RenderCommandList& list) {
        const RenderBufferBarrier write = {values.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStages::COMPUTE, &write, 1, nullptr, 0);
        list.setPipeline(pipeline.get());
        list.setComputePipelineLayout(layout.get());
        list.setComputeDescriptorSet(set.get(), 0);
        // A step other than 0 or 1 separates a correct push from a zeroed range and from a plain
        // index sequence.
        const uint32_t step = 7;
        // Size 0: the range's whole 4 bytes.
        list.setComputePushConstants(0, &step);
        // 128 / 64 gives two groups, which together must fill all 128 values.
        list.dispatch(kCount / 64, 1, 1);
        // One call covers both sides of the copy: the values must be finished by the compute
        // shader before they are read, and the readback buffer is made ready for writing.
        const RenderBufferBarrier copies[] = {{values.get(), RenderBufferAccess::READ},
                                              {readback.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
        list.copyBuffer(readback.get(), values.get());
        // The copy's writes must be made visible to the host before the buffer is mapped; the COPY
        // stages include the host stage for this.
        const RenderBufferBarrier host = {readback.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
    });
    const std::vector<uint32_t> results = readBack<uint32_t>(*readback, kCount);
    for (uint32_t i = 0; i < kCount; i++) {
        // Stops at the first wrong value, so a shader that did not run gives one failure and not
        // 128. The last value checked is 127 * 7 = 889.
        ASSERT_EQ(results[i], i * 7) << "value " << i;
    }
}

// The layout must match the input elements in `SetUp`: position at byte 0, colour at byte 12, and
// a stride of 28 bytes taken from sizeof.
struct Vertex {
    float position[3];
    float color[4];
};

// Draws a green quad over the left half of an 8 x 8 target, from four
// vertices and six indices, and reads the target back.
class VulkanQuadTest : public VulkanCommandListTest {
protected:
    static constexpr uint32_t kSize = 8;

    // Builds what the draws share. The base set-up goes first because it provides the device, and
    // the target comes before the framebuffer that refers to it.
    void SetUp() override {
        VulkanCommandListTest::SetUp();
        target_ = makeTexture(*device_, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET, kSize, kSize);
        const RenderTexture* colors[] = {target_.get()};
        RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = colors;
        framebufferDesc.colorAttachmentsCount = 1;
        framebuffer_ = device_->createFramebuffer(framebufferDesc);
        readback_ = device_->createBuffer({kSize * kSize * 4, RenderHeapType::READBACK});

        PipelineLayoutBuilder layoutBuilder;
        // An empty layout: the shaders take no descriptors or push constants, only vertex
        // attributes.
        layoutBuilder.begin();
        layoutBuilder.end();
        layout_ = device_->createPipelineLayout(layoutBuilder.getDesc());
        const std::span<const uint8_t> vertexCode = flatColorVertexSpirv();
        const std::span<const uint8_t> pixelCode = flatColorPixelSpirv();
        // The shaders are locals and go away when `SetUp` returns. The pipeline keeps working,
        // since Vulkan needs shader modules only while a pipeline is being created.
        auto vertexShader =
            device_->createShader(vertexCode.data(), vertexCode.size(), nullptr, RenderShaderFormat::SPIRV);
        auto pixelShader =
            device_->createShader(pixelCode.data(), pixelCode.size(), nullptr, RenderShaderFormat::SPIRV);
        const RenderInputElement elements[] = {
            {"POSITION", 0, 0, RenderFormat::R32G32B32_FLOAT, 0, 0},
            {"COLOR", 0, 1, RenderFormat::R32G32B32A32_FLOAT, 0, offsetof(Vertex, color)},
        };
        RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = layout_.get();
        desc.vertexShader = vertexShader.get();
        desc.pixelShader = pixelShader.get();
        desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
        // Nothing is culled, so the winding of the quad and the direction of the y axis cannot
        // make it disappear.
        desc.cullMode = RenderCullMode::NONE;
        desc.frontFace = RenderFrontFace::CLOCKWISE;
        desc.renderTargetCount = 1;
        desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
        // Blending is off, so a drawn pixel replaces the clear colour and can be compared exactly.
        desc.renderTargetBlend[0] = {false,
                                     RenderBlend::ONE,
                                     RenderBlend::ZERO,
                                     RenderBlendOperation::ADD,
                                     RenderBlend::ONE,
                                     RenderBlend::ZERO,
                                     RenderBlendOperation::ADD,
                                     RenderColorWriteEnable::ALL};
        desc.inputSlots = &slot_;
        desc.inputSlotsCount = 1;
        desc.inputElements = elements;
        desc.inputElementsCount = 2;
        pipeline_ = device_->createGraphicsPipeline(desc);
    }

    // Everything goes before the device.
    void TearDown() override {
        // Released in the reverse order of `SetUp`, with the framebuffer before the target it
        // refers to. The members would otherwise outlive `TearDown`, because gtest destroys the
        // fixture object only afterwards.
        pipeline_.reset();
        layout_.reset();
        readback_.reset();
        framebuffer_.reset();
        target_.reset();
        VulkanCommandListTest::TearDown();
    }

    // Corners in clip space: x from -1 to 0 is the left half and y from -1 to 1 the full height.
    // The order goes round the edge, so the indices 0, 1, 2 and 0, 2, 3 split it along one
    // diagonal.
    static std::vector<Vertex> quad() {
        return {{{-1, -1, 0}, {0, 1, 0, 1}},
                {{0, -1, 0}, {0, 1, 0, 1}},
                {{0, 1, 0}, {0, 1, 0, 1}},
                {{-1, 1, 0}, {0, 1, 0, 1}}};
    }

    // Clears the target to black and draws the quad's six indices from
    // `vertices` at offset 16, then records the readback.
    void recordQuad(RenderCommandList& list, RenderBuffer* vertices, const RenderIndexBufferView& indices) {
        const RenderTextureBarrier barrier = {target_.get(), RenderTextureLayout::COLOR_WRITE};
        // Must be recorded before the clear opens the render pass, since a later barrier would end
        // it. On a repeated draw it also brings the target back from the copy layout that
        // `recordReadback` leaves.
        list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
        list.setFramebuffer(framebuffer_.get());
        const float black[4] = {0, 0, 0, 1};
        list.clearColor(0, black);
        list.setPipeline(pipeline_.get());
        list.setGraphicsPipelineLayout(layout_.get());
        // Maps clip x = -1 to pixel 0 and x = 0 to pixel 4, so the quad's right edge falls exactly
        // between two pixel columns.
        const RenderViewport viewport = {0, 0, float(kSize), float(kSize), 0, 1};
        list.setViewports(&viewport, 1);
        const RenderRect scissor = {0, 0, int32_t(kSize), int32_t(kSize)};
        list.setScissors(&scissor, 1);
        // The view covers 4 * 28 = 112 bytes from byte 16. The non-zero offset shows that it is
        // passed on, so callers must place the vertices there.
        const RenderVertexBufferView vertexView = {{vertices, 16}, 4 * sizeof(Vertex)};
        list.setVertexBuffers(0, &vertexView, 1, &slot_);
        list.setIndexBuffer(&indices);
        // Null keeps the binding on Vulkan: the draw below still has its indices.
        list.setIndexBuffer(nullptr);
        list.drawIndexedInstanced(6, 1, 0, 0, 0);
        recordReadback(list, target_.get(), readback_.get(), RenderFormat::R8G8B8A8_UNORM, kSize, kSize);
    }

    // Call only after the submission has finished, as it maps the readback buffer directly.
    void expectQuad() {
        const std::vector<uint32_t> pixels = readBack<uint32_t>(*readback_, kSize * kSize);
        for (uint32_t y = 0; y < kSize; y++) {
            for (uint32_t x = 0; x < kSize; x++) {
                // Read as a little-endian integer, the bytes R, G, B, A run from the lowest up:
                // opaque green is 0xFF00FF00 and opaque black 0xFF000000. Columns 0 to 3 must be
                // green and 4 to 7 black.
                EXPECT_EQ(pixels[y * kSize + x], x < kSize / 2 ? 0xFF00FF00u : 0xFF000000u)
                    << "pixel " << x << ", " << y;
            }
        }
    }

    // Used both to create the pipeline and to bind the vertices, so the two agree on the 28-byte
    // stride.
    const RenderInputSlot slot_ = {0, sizeof(Vertex), RenderInputSlotClassification::PER_VERTEX_DATA};
    std::unique_ptr<RenderTexture> target_;
    std::unique_ptr<RenderFramebuffer> framebuffer_;
    std::unique_ptr<RenderBuffer> readback_;
    std::unique_ptr<RenderPipelineLayout> layout_;
    std::unique_ptr<RenderPipeline> pipeline_;
};

// Each index size draws the same quad; 8-bit indices need a device that has
// them and are refused with a message elsewhere.
TEST_F(VulkanQuadTest, IndexedDrawThroughTheListFillsItsPixels) {
    // 256 bytes leave room for the 16-byte offset and the 112 bytes of vertices.
    auto vertexBuffer = device_->createBuffer({256, RenderHeapType::UPLOAD, RenderBufferFlags::VERTEX});
    upload(*vertexBuffer, quad(), 16);
    const std::vector<uint32_t> quadIndices = {0, 1, 2, 0, 2, 3};
    for (RenderFormat format : {RenderFormat::R16_UINT, RenderFormat::R8_UINT, RenderFormat::R32_UINT}) {
        SCOPED_TRACE("index format " + std::to_string(uint32_t(format)));
        auto indexBuffer = device_->createBuffer({64, RenderHeapType::UPLOAD, RenderBufferFlags::INDEX});
        const uint32_t size = RenderFormatSize(format);
        std::vector<uint8_t> bytes(quadIndices.size() * size);
        for (size_t i = 0; i < quadIndices.size(); i++) {
            // Narrows each index by copying its low bytes, which come first on a little-endian
            // host: 3 is stored as 03 00 00 00, so one, two or four bytes all still read as 3. The
            // six indices take at most 24 of the buffer's 64 bytes.
            std::memcpy(bytes.data() + i * size, &quadIndices[i], size);
        }
        upload(*indexBuffer, bytes);
        const bool refused = format == RenderFormat::R8_UINT && !vulkan_->indexTypeUint8();
        // Capturing starts before recording, so that it catches both the refusal and any error
        // from a draw that should be silent. Each capture has to be ended before the next round
        // starts another.
        testing::internal::CaptureStderr();
        submitCommands([&](RenderCommandList& list) {
            // Stops after the refused binding: with no index buffer bound, an indexed draw would
            // be invalid.
            if (refused) {
                const RenderIndexBufferView view = {{indexBuffer.get(), 0}, uint32_t(bytes.size()), format};
                list.setIndexBuffer(&view);
                return;
            }
            recordQuad(list, vertexBuffer.get(), {{indexBuffer.get(), 0}, uint32_t(bytes.size()), format});
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        if (refused) {
            EXPECT_NE(errors.find("8-bit indices need VK_EXT_index_type_uint8"), std::string::npos) << errors;
        } else {
            // A silent run is part of the result: pixels alone would not show a message printed
            // while drawing.
            EXPECT_EQ(errors, "");
            expectQuad();
        }
    }
}

// Vertices written by a copy queue and drawn by a direct queue: with queue
// families of their own the buffer must be shared by both, and the semaphore
// alone orders the draw after the upload.
TEST_F(VulkanQuadTest, VerticesUploadedOnTheCopyQueueAreDrawnOnTheDirectQueue) {
    auto staging = device_->createBuffer({256, RenderHeapType::UPLOAD});
    // Placed at byte 16 in the staging buffer too; the copy keeps offsets unchanged, so
    // `recordQuad` finds the vertices where it expects them.
    upload(*staging, quad(), 16);
    auto vertexBuffer = device_->createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlags::VERTEX});
    auto indexBuffer = device_->createBuffer({64, RenderHeapType::UPLOAD, RenderBufferFlags::INDEX});
    upload(*indexBuffer, std::vector<uint16_t>{0, 1, 2, 0, 2, 3});

    auto copyQueue = device_->createCommandQueue(RenderCommandListType::COPY);
    auto directQueue = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto copyList = copyQueue->createCommandList();
    auto drawList = directQueue->createCommandList();
    auto uploaded = device_->createCommandSemaphore();
    auto fence = device_->createCommandFence();

    copyList->begin();
    const RenderBufferBarrier write = {vertexBuffer.get(), RenderBufferAccess::WRITE};
    copyList->barriers(RenderBarrierStages::COPY, &write, 1, nullptr, 0);
    copyList->copyBufferRegion({vertexBuffer.get(), 0}, {staging.get(), 0}, 256);
    copyList->end();

    drawList->begin();
    const RenderBufferBarrier read = {vertexBuffer.get(), RenderBufferAccess::READ};
    drawList->barriers(RenderBarrierStages::GRAPHICS, &read, 1, nullptr, 0);
    // 12 bytes are the six 16-bit indices.
    recordQuad(*drawList, vertexBuffer.get(), {{indexBuffer.get(), 0}, 12, RenderFormat::R16_UINT});
    drawList->end();

    RenderCommandList* copies[] = {copyList.get()};
    RenderCommandList* draws[] = {drawList.get()};
    RenderCommandSemaphore* semaphores[] = {uploaded.get()};
    // Signals `uploaded` when the copy is done. No fence is needed here, because the draw waits
    // for that semaphore and has a fence of its own.
    copyQueue->executeCommandLists(copies, 1, nullptr, 0, semaphores, 1, nullptr);
    directQueue->executeCommandLists(draws, 1, semaphores, 1, nullptr, 0, fence.get());
    // Once this fence is signalled the copy has finished as well, since the draw could not get
    // past the semaphore before it. The assert keeps the pixels from being read after a failed
    // wait.
    ASSERT_TRUE(directQueue->waitForCommandFence(fence.get()));
    expectQuad();
}

} // namespace
} // namespace strata::test
