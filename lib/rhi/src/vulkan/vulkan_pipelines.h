// Vulkan pipeline layouts, shader modules and the compute and graphics
// pipelines built on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"
#include "vulkan/vulkan_descriptor_set.h"

namespace strata {

class VulkanDevice;

// Owns its descriptor set layouts through unique_ptr, so pointers taken from
// descriptorSetLayouts() are good only while this object lives.
class VulkanPipelineLayout : public RenderPipelineLayout {
  public:
    VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc);
    ~VulkanPipelineLayout() override;

    // A null handle means there is no usable layout; the raytracing pipeline passes whatever is
    // here straight into its create info.
    VkPipelineLayout layout() const { return vk_; }
    // Push-constant writes take stage, offset and size from here.
    const std::vector<VkPushConstantRange>& pushConstantRanges() const { return pushConstantRanges_; }
    const std::vector<std::unique_ptr<VulkanDescriptorSetLayout>>& descriptorSetLayouts() const {
        return descriptorSetLayouts_;
    }

  private:
    VkPipelineLayout vk_ = VK_NULL_HANDLE;
    std::vector<VkPushConstantRange> pushConstantRanges_;
    // The number of entries is also what a raytracing pipeline records as its descriptor set
    // count.
    std::vector<std::unique_ptr<VulkanDescriptorSetLayout>> descriptorSetLayouts_;
    // Borrowed, not owned, so the device has to outlive the layout.
    VulkanDevice* device_;
};

class VulkanShader : public RenderShader {
  public:
    VulkanShader(VulkanDevice* device, const void* data, uint64_t size, const char* entryPointName,
                 RenderShaderFormat format);
    ~VulkanShader() override;
    void setName(const std::string&) override {}

    // Raytracing stages copy this handle when a pipeline is built, so the shader must be alive at
    // that moment.
    VkShaderModule module() const { return vk_; }
    // Raytracing pipelines do not read this name; they take each stage's entry point from the
    // library symbol's importName.
    const std::string& entryPointName() const { return entryPointName_; }
    RenderShaderFormat format() const { return format_; }

  private:
    VkShaderModule vk_ = VK_NULL_HANDLE;
    // Held as a string of its own, so it does not depend on the lifetime of a caller's character
    // pointer.
    std::string entryPointName_;
    VulkanDevice* device_;
    RenderShaderFormat format_;
};

// Shared base that keeps the device and the kind of pipeline; each derived class holds its own
// VkPipeline.
class VulkanPipeline : public RenderPipeline {
  public:
    VulkanPipeline(VulkanDevice* device, RenderPipelineType type) : device_(device), type_(type) {}
    void setName(const std::string&) override {}
    // Answers program 0 whatever the name. VulkanRaytracingPipeline overrides this with a real
    // lookup by name.
    RenderPipelineProgram getProgram(const std::string&) const override { return {0}; }

    RenderPipelineType type() const { return type_; }

  protected:
    // Protected because derived destructors need the device to destroy their handles.
    VulkanDevice* device_;
    RenderPipelineType type_;
};

class VulkanComputePipeline : public VulkanPipeline {
  public:
    VulkanComputePipeline(VulkanDevice* device, const RenderComputePipelineDesc& desc);
    ~VulkanComputePipeline() override;

    VkPipeline pipeline() const { return vk_; }

  private:
    VkPipeline vk_ = VK_NULL_HANDLE;
};

class VulkanGraphicsPipeline : public VulkanPipeline {
  public:
    VulkanGraphicsPipeline(VulkanDevice* device, const RenderGraphicsPipelineDesc& desc);
    ~VulkanGraphicsPipeline() override;

    VkPipeline pipeline() const { return vk_; }
    VkRenderPass renderPass() const { return renderPass_; }

  private:
    VkPipeline vk_ = VK_NULL_HANDLE;
    // Starts null like the pipeline handle, so renderPass() has a defined value from the start.
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
};

// Attachments that load and store, in the attachment layouts, for pipelines
// and for drawing that brings its own framebuffer. Null (printed) on failure;
// the caller owns the result.
VkRenderPass createVulkanRenderPass(VulkanDevice* device, const VkFormat* colorFormats, uint32_t colorFormatsCount,
                                    VkFormat depthFormat, VkSampleCountFlagBits sampleCount);

} // namespace strata
