/*
 * Builds a single-subpass render pass and a matching framebuffer from a list of colour attachments
 * and an optional depth attachment. The constructor does all the work: it describes the colour
 * targets first and the depth target last, creates the render pass from those descriptions, then
 * the framebuffer from the render pass and the image views. A failed step is reported and leaves
 * its handle null, so the destructor destroys just what was made. The textures and views passed in
 * are borrowed and must outlive the object.
 */
#include "vulkan/vulkan_framebuffer.h"

#include "common/failure_report.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan/vulkan_translation.h"

namespace strata {

namespace {

// Gives the view dimension for a depth texture that comes without a view of its own. Whatever is
// neither 1D nor 3D is viewed as 2D.
RenderTextureViewDimension viewDimensionOf(RenderTextureDimension dimension) {
    switch (dimension) {
    case RenderTextureDimension::TEXTURE_1D:
        return RenderTextureViewDimension::TEXTURE_1D;
    case RenderTextureDimension::TEXTURE_3D:
        return RenderTextureViewDimension::TEXTURE_3D;
    default:
        return RenderTextureViewDimension::TEXTURE_2D;
    }
}

} // namespace

VulkanFramebuffer::VulkanFramebuffer(VulkanDevice* device, const RenderFramebufferDesc& desc)
    : device_(device), depthReadOnly_(desc.depthAttachmentReadOnly) {
    // attachments and views grow in step: entry n of one describes the image in entry n of the
    // other, because Vulkan matches them by index.
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> colorReferences;
    std::vector<VkImageView> views;

    for (uint32_t i = 0; i < desc.colorAttachmentsCount; i++) {
        const auto* texture = static_cast<const VulkanTexture*>(desc.colorAttachments[i]);
        const auto* view =
            desc.colorAttachmentViews ? static_cast<const VulkanTextureView*>(desc.colorAttachmentViews[i]) : nullptr;
        VkAttachmentDescription attachment = {};
        // A view may have another format than its texture, and the render pass must name the
        // format of the view it is used with.
        attachment.format = view ? vulkanFormatOf(view->desc().format) : texture->format();
        // The cast works because Vulkan's sample flags equal the counts they stand for: 4 samples
        // is VK_SAMPLE_COUNT_4_BIT, which is 4.
        attachment.samples = VkSampleCountFlagBits(texture->desc().multisampling.sampleCount);
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // Equal initial and final layouts mean the pass makes no layout change, so the texture
        // must already be in this layout when the pass begins.
        attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        // The index is read before the push, so the first colour target gets 0, the second 1.
        colorReferences.push_back({uint32_t(attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
        attachments.push_back(attachment);
        views.push_back(view ? view->view() : texture->defaultView());
        colorTextures_.push_back(texture);
        if (i == 0) {
            width_ = texture->desc().width;
            height_ = texture->desc().height;
        }
    }

    VkAttachmentReference depthReference = {};
    const auto* depthView = static_cast<const VulkanTextureView*>(desc.depthAttachmentView);
    // When both a depth view and a depth texture are given, the view wins and supplies the texture
    // too.
    if (depthView || desc.depthAttachment) {
        depthTexture_ = depthView ? depthView->texture() : static_cast<const VulkanTexture*>(desc.depthAttachment);
        const RenderTextureDesc& textureDesc = depthTexture_->desc();
        RenderTextureViewDesc viewDesc;
        if (depthView) {
            viewDesc = depthView->desc();
        } else {
            viewDesc.format = textureDesc.format;
            viewDesc.dimension = viewDimensionOf(textureDesc.dimension);
        }
        VkImageView imageView = depthView ? depthView->view() : depthTexture_->defaultView();
        // This format gets a view made here in place of the one picked above. depthView_ owns it,
        // and as a member it is destroyed after the destructor body has destroyed the framebuffer
        // that uses it.
        if (viewDesc.format == RenderFormat::D32_FLOAT_S8_UINT) {
            depthView_ = std::make_unique<VulkanTextureView>(depthTexture_, viewDesc);
            imageView = depthView_->view();
        }
        const VkImageLayout layout = depthReadOnly_ ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                    : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        // A plain store counts as a write even in a read-only layout. With the NONE operations the
        // pass leaves the contents alone without that write; devices lacking them fall back to
        // load and store.
        const bool untouched = depthReadOnly_ && device_->loadStoreOpNone();
        VkAttachmentDescription attachment = {};
        attachment.format = vulkanFormatOf(viewDesc.format);
        attachment.samples = VkSampleCountFlagBits(textureDesc.multisampling.sampleCount);
        attachment.loadOp = untouched ? VK_ATTACHMENT_LOAD_OP_NONE_EXT : VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = untouched ? VK_ATTACHMENT_STORE_OP_NONE : VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = attachment.loadOp;
        attachment.stencilStoreOp = attachment.storeOp;
        attachment.initialLayout = layout;
        attachment.finalLayout = layout;
        // Depth follows the colour targets: with two of them at 0 and 1, its index is 2.
        depthReference = {uint32_t(attachments.size()), layout};
        attachments.push_back(attachment);
        views.push_back(imageView);
        // Colour targets take precedence for the size; depth sets it just for a depth-only
        // framebuffer.
        if (desc.colorAttachmentsCount == 0) {
            width_ = textureDesc.width;
            height_ = textureDesc.height;
        }
    }

    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = uint32_t(colorReferences.size());
    subpass.pColorAttachments = colorReferences.data();
    // Without depth this must be null, since the zeroed reference would otherwise name attachment
    // 0, the first colour target if there is one.
    subpass.pDepthStencilAttachment = depthTexture_ ? &depthReference : nullptr;
    auto passInfo = vulkanStruct<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
    passInfo.attachmentCount = uint32_t(attachments.size());
    passInfo.pAttachments = attachments.data();
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    VkResult result = vkCreateRenderPass(device_->device(), &passInfo, nullptr, &renderPass_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateRenderPass", uint32_t(result));
        renderPass_ = VK_NULL_HANDLE;
        // The framebuffer needs a render pass, so both handles stay null here.
        return;
    }

    auto framebufferInfo = vulkanStruct<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
    framebufferInfo.renderPass = renderPass_;
    framebufferInfo.attachmentCount = uint32_t(views.size());
    framebufferInfo.pAttachments = views.data();
    framebufferInfo.width = width_;
    framebufferInfo.height = height_;
    framebufferInfo.layers = 1;
    result = vkCreateFramebuffer(device_->device(), &framebufferInfo, nullptr, &framebuffer_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateFramebuffer", uint32_t(result));
        framebuffer_ = VK_NULL_HANDLE;
    }
}

// Either handle can be null after a failed creation. The device is used here, so it must outlive
// the framebuffer.
VulkanFramebuffer::~VulkanFramebuffer() {
    if (framebuffer_ != VK_NULL_HANDLE) {
        vkDestroyFramebuffer(device_->device(), framebuffer_, nullptr);
    }
    if (renderPass_ != VK_NULL_HANDLE) {
        vkDestroyRenderPass(device_->device(), renderPass_, nullptr);
    }
}

} // namespace strata
