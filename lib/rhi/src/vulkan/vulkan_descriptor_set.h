// Vulkan descriptor sets: each set owns a descriptor pool of exactly its own
// size and the layout built from its description, which pipeline layouts
// build the same way.
#pragma once

#include <map>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

class VulkanDevice;

class VulkanDescriptorSetLayout {
  public:
    VulkanDescriptorSetLayout(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSetLayout();
    VulkanDescriptorSetLayout(const VulkanDescriptorSetLayout&) = delete;
    VulkanDescriptorSetLayout& operator=(const VulkanDescriptorSetLayout&) = delete;

    VkDescriptorSetLayout layout() const { return layout_; }
    const std::vector<VkDescriptorSetLayoutBinding>& bindings() const { return bindings_; }
    // Per descriptor index (the boundless range with its largest size): the
    // first index of its range and the position of its binding.
    const std::vector<uint32_t>& rangeBases() const { return rangeBases_; }
    const std::vector<uint32_t>& bindingIndices() const { return bindingIndices_; }
    // Bindings whose samplers are fixed into the layout; nothing writes them.
    bool hasImmutableSamplers(uint32_t bindingIndex) const { return immutable_[bindingIndex]; }

  private:
    VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayoutBinding> bindings_;
    std::vector<uint32_t> rangeBases_;
    std::vector<uint32_t> bindingIndices_;
    std::vector<bool> immutable_;
    VulkanDevice* device_;
};

// Null (printed) when the pool cannot be made. One set at most.
VkDescriptorPool createVulkanDescriptorPool(VulkanDevice* device, const std::map<VkDescriptorType, uint32_t>& sizes,
                                            bool updateAfterBind);

class VulkanDescriptorSet : public RenderDescriptorSet {
  public:
    VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSet() override;

    void setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                   const RenderBufferStructuredView* structuredView,
                   const RenderBufferFormattedView* formattedView) override;
    void setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                    const RenderTextureView* textureView) override;
    void setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) override;
    void setAccelerationStructure(uint32_t descriptorIndex,
                                  const RenderAccelerationStructure* accelerationStructure) override;

    VkDescriptorSet set() const { return set_; }
    const VulkanDescriptorSetLayout& layout() const { return *layout_; }

  private:
    // A write of one descriptor at the index, or false (printed) when the
    // index is outside what the set holds.
    bool writeFor(uint32_t descriptorIndex, VkWriteDescriptorSet* write) const;

    VkDescriptorSet set_ = VK_NULL_HANDLE;
    std::unique_ptr<VulkanDescriptorSetLayout> layout_;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    VulkanDevice* device_;
    uint32_t writableCount_ = 0;
};

} // namespace strata
