/*
 * Moves test data from host memory to the device and runs one shader pass at a time over it. Each
 * buffer or texture made here is also noted by raw pointer, and dispatch and draw walk those lists
 * to put the noted resources into a usable state before the shader runs, so a test writes no
 * barriers of its own. The test owns the resources and must keep them alive until its last
 * dispatch or draw. SetUp has to run first, since the device and the pipeline entries come from
 * it.
 */
#include "shaders_fixture.h"

namespace Glint::test {

void ShaderTest::SetUp() {
    VulkanTest::SetUp();
    // The first flag turns HDR off, so the ordinary colour passes are built for 8-bit targets, and
    // a target given to draw must match its pipeline's format.
    library_ = std::make_unique<ShaderLibrary>(false, false);
    library_->setupCommonShaders(*interface_, *device_);
    library_->setupMultisamplingShaders(*interface_, *device_, Multisampling{});
}

void ShaderTest::TearDown() {
    // Views and library objects come from the device, so they go before the base class tears it
    // down.
    views_.clear();
    library_.reset();
    VulkanTest::TearDown();
}

std::unique_ptr<RenderBuffer> ShaderTest::buffer(const void* data, uint64_t size, RenderBufferFlags flags) {
    auto result = device_->createBuffer({size, RenderHeapType::DEFAULT, flags});
    // The result sits in device memory, so the bytes go through this staging buffer. It dies when
    // the function returns, so submitCommands must not return before the copy is done.
    auto upload = device_->createBuffer({size, RenderHeapType::UPLOAD});
    std::memcpy(upload->map(), data, size);
    upload->unmap();
    submitCommands([&](RenderCommandList& list) {
        const RenderBufferBarrier copies[] = {{upload.get(), RenderBufferAccess::READ},
                                              {result.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COPY, copies, 2, nullptr, 0);
        list.copyBufferRegion({result.get(), 0}, {upload.get(), 0}, size);
    });
    shaderBuffers_.push_back(result.get());
    return result;
}

std::unique_ptr<RenderTexture> ShaderTest::texture(RenderFormat format, uint32_t width, uint32_t height,
                                                   const void* texels, RenderTextureFlags extraFlags,
                                                   uint32_t sampleCount) {
    RenderTextureDesc desc;
    // A height of 0 selects a 1D texture but is stored as 1, which keeps the size computed below
    // from becoming zero.
    desc.dimension = height == 0 ? RenderTextureDimension::TEXTURE_1D : RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height == 0 ? 1 : height;
    desc.format = format;
    desc.multisampling.sampleCount = sampleCount;
    desc.flags = extraFlags;
    // Multisampled textures and depth targets get only the flags the caller passes, not shader
    // write access.
    if (sampleCount == 1 && !hasAny(extraFlags, RenderTextureFlags::DEPTH_TARGET)) {
        desc.flags |= RenderTextureFlags::STORAGE | RenderTextureFlags::UNORDERED_ACCESS;
    }
    auto result = device_->createTexture(desc);
    if (texels != nullptr) {
        // Rows are expected without padding: 4 by 2 texels of four floats take 4 * 2 * 16 = 128
        // bytes.
        const uint64_t size = uint64_t(width) * desc.height * RenderFormatSize(format);
        auto upload = device_->createBuffer({size, RenderHeapType::UPLOAD});
        std::memcpy(upload->map(), texels, size);
        upload->unmap();
        submitCommands([&](RenderCommandList& list) {
            const RenderBufferBarrier source = {upload.get(), RenderBufferAccess::READ};
            const RenderTextureBarrier destination = {result.get(), RenderTextureLayout::COPY_DEST};
            list.barriers(RenderBarrierStages::COPY, &source, 1, &destination, 1);
            list.copyTextureRegion(strata::test::subresourceOf(result.get()),
                                   strata::test::footprintOf(upload.get(), format, width, desc.height, width));
        });
    }
    shaderTextures_.push_back(result.get());
    return result;
}

namespace {

void shaderBarriers(RenderCommandList& list, RenderBarrierStages stages, const std::vector<RenderBuffer*>& buffers,
                    const std::vector<RenderTexture*>& textures, RenderTexture* skip) {
    std::vector<RenderBufferBarrier> bufferBarriers;
    for (RenderBuffer* buffer : buffers) {
        // Which buffers a program reads or writes is not known here, so each is opened for both.
        bufferBarriers.push_back({buffer, RenderBufferAccess::READ | RenderBufferAccess::WRITE});
    }
    std::vector<RenderTextureBarrier> textureBarriers;
    for (RenderTexture* texture : textures) {
        if (texture != skip) {
            textureBarriers.push_back({texture, RenderTextureLayout::GENERAL});
        }
    }
    list.barriers(stages, bufferBarriers.data(), uint32_t(bufferBarriers.size()), textureBarriers.data(),
                  uint32_t(textureBarriers.size()));
}

} // namespace

void ShaderTest::dispatch(const PipelineEntry& entry, std::vector<const RenderDescriptorSet*> sets,
                          const void* constants, uint32_t x, uint32_t y) {
    // A failed assertion leaves only this function, so the calling test still goes on to its own
    // checks.
    ASSERT_NE(entry.pipeline, nullptr);
    submitCommands([&](RenderCommandList& list) {
        shaderBarriers(list, RenderBarrierStages::COMPUTE, shaderBuffers_, shaderTextures_, nullptr);
        list.setPipeline(entry.pipeline.get());
        list.setComputePipelineLayout(entry.pipelineLayout.get());
        // The position in the list is the set number, so the order must match the pipeline layout.
        for (uint32_t i = 0; i < sets.size(); i++) {
            list.setComputeDescriptorSet(sets[i], i);
        }
        if (constants != nullptr) {
            list.setComputePushConstants(0, constants);
        }
        list.dispatch(x, y, 1);
        // Makes the shader's writes visible to the copies that readBuffer and readTexture record
        // later.
        shaderBarriers(list, RenderBarrierStages::COPY, shaderBuffers_, shaderTextures_, nullptr);
    });
}

void ShaderTest::draw(const PipelineEntry& entry, std::vector<const RenderDescriptorSet*> sets, const void* constants,
                      RenderTexture* target, uint32_t width, uint32_t height, RenderTexture* depth) {
    ASSERT_NE(entry.pipeline, nullptr);
    const RenderTexture* colors[] = {target};
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = colors;
    framebufferDesc.colorAttachmentsCount = 1;
    framebufferDesc.depthAttachment = depth;
    auto framebuffer = device_->createFramebuffer(framebufferDesc);
    submitCommands([&](RenderCommandList& list) {
        // The attachments are left out because a texture has one layout at a time, and they need
        // the attachment layouts set below, not GENERAL.
        std::vector<RenderTexture*> inputs;
        for (RenderTexture* texture : shaderTextures_) {
            if (texture != target && texture != depth) {
                inputs.push_back(texture);
            }
        }
        shaderBarriers(list, RenderBarrierStages::GRAPHICS, shaderBuffers_, inputs, nullptr);
        std::vector<RenderTextureBarrier> targets = {{target, RenderTextureLayout::COLOR_WRITE}};
        if (depth != nullptr) {
            targets.push_back({depth, RenderTextureLayout::DEPTH_WRITE});
        }
        list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, targets.data(), uint32_t(targets.size()));
        list.setFramebuffer(framebuffer.get());
        const RenderViewport viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
        const RenderRect scissor = {0, 0, int32_t(width), int32_t(height)};
        list.setViewports(&viewport, 1);
        list.setScissors(&scissor, 1);
        list.setPipeline(entry.pipeline.get());
        list.setGraphicsPipelineLayout(entry.pipelineLayout.get());
        for (uint32_t i = 0; i < sets.size(); i++) {
            list.setGraphicsDescriptorSet(sets[i], i);
        }
        if (constants != nullptr) {
            list.setGraphicsPushConstants(0, constants);
        }
        // No vertex buffer is bound: the vertex shader has to place the three corners from the
        // vertex index alone.
        list.drawInstanced(3, 1, 0, 0);
        list.setFramebuffer(nullptr);
    });
}

} // namespace Glint::test
