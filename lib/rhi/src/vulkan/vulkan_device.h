// The Vulkan render device: the VkDevice on the chosen GPU, its hardware
// queues, its memory allocator and what the GPU can do.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"
#include "vulkan/vulkan_choice.h"
#include "vulkan/vulkan_memory.h"

namespace strata {

class VulkanCommandQueue;
class VulkanInterface;

// One VkQueue. Every submission and present on it holds `mutex`, which is made
// when the first command queue is assigned to the entry.
struct VulkanHardwareQueue {
    VkQueue queue = VK_NULL_HANDLE;
    std::unique_ptr<std::mutex> mutex;
    std::unordered_set<VulkanCommandQueue*> commandQueues;
};

struct VulkanQueueFamily {
    std::vector<VulkanHardwareQueue> queues;
};

class VulkanDevice : public RenderDevice {
public:
    VulkanDevice(VulkanInterface* owner, std::string_view preferredDeviceName);
    ~VulkanDevice() override;

    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderShader> createShader(const void* data, uint64_t size, const char* entryPointName,
                                               RenderShaderFormat format) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
    // Raytracing operations, in vulkan_raytracing.cpp.
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                             const RenderPipeline* previous) override;
    std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
        const RenderAccelerationStructureDesc& desc) override;
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                   uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo& info, const RenderShaderBindingGroups& groups,
                                   const RenderPipeline* pipeline,
                                   const RenderDescriptorSet* const* descriptorSets) override;
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const RenderDeviceDescription& getDescription() const override { return description_; }
    RenderSampleCounts getSampleCountsSupported(RenderFormat format) const override;
    uint32_t reservedQueryA() const override { return 0; }
    uint32_t reservedQueryB() const override { return 0; }

    VkDevice device() const { return device_; }
    VulkanInterface* owner() const { return owner_; }
    VkPhysicalDevice physicalDevice() const { return physicalDevice_; }
    const VkPhysicalDeviceProperties& properties() const { return properties_; }
    VulkanMemoryAllocator* allocator() const { return allocator_.get(); }
    // The family that serves command lists of this type.
    uint32_t queueFamilyOf(RenderCommandListType type) const;
    std::vector<VulkanQueueFamily>& queueFamilies() { return queueFamilies_; }
    // The sharing every buffer and texture is created with.
    const VulkanSharing& sharing() const { return sharing_; }
    const VkPhysicalDeviceRayTracingPipelinePropertiesKHR& rayTracingProperties() const { return rtProperties_; }
    const VkPhysicalDeviceSampleLocationsPropertiesEXT& sampleLocationProperties() const {
        return sampleLocationProperties_;
    }
    VkBuffer placeholderVertexBuffer() const { return placeholderBuffer_; }
    bool loadStoreOpNone() const { return loadStoreOpNone_; }
    bool nullDescriptor() const { return nullDescriptor_; }
    // 8-bit index buffers can be bound.
    bool indexTypeUint8() const { return indexTypeUint8_; }

private:
    // Construction, step by step; each step that can fail says why.
    void construct(std::string_view preferredDeviceName);
    // Chooses the GPU and checks its extensions: what it offers, or nothing.
    std::optional<VulkanExtensionCheck> openPhysicalDevice(std::string_view preferredDeviceName);
    // Ray-tracing and sample-location properties, when the GPU has them.
    void readExtensionProperties(bool rayTracing, bool sampleLocations);
    // The families of the three list types and the queues asked of each.
    std::vector<VkDeviceQueueCreateInfo> chooseQueues();
    bool createLogicalDevice(const VulkanExtensionCheck& extensions, const VkPhysicalDeviceFeatures2& enabled,
                             const std::vector<VkDeviceQueueCreateInfo>& queueInfos);
    bool createAllocator(bool bufferDeviceAddress);
    // Bound in place of an absent vertex buffer without null descriptors.
    void createPlaceholderBuffer();
    void release();

    VkDevice device_ = VK_NULL_HANDLE;
    VulkanInterface* owner_ = nullptr;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties_ = {};
    std::unique_ptr<VulkanMemoryAllocator> allocator_;
    uint32_t graphicsFamily_ = 0;
    uint32_t computeFamily_ = 0;
    uint32_t copyFamily_ = 0;
    std::vector<VulkanQueueFamily> queueFamilies_;
    VulkanSharing sharing_;
    RenderDeviceCapabilities capabilities_;
    RenderDeviceDescription description_;
    VkPhysicalDeviceRayTracingPipelinePropertiesKHR rtProperties_ = {};
    VkPhysicalDeviceSampleLocationsPropertiesEXT sampleLocationProperties_ = {};
    // Bound in place of an absent vertex buffer when the device has no null
    // descriptors.
    VkBuffer placeholderBuffer_ = VK_NULL_HANDLE;
    VulkanMemoryAllocation* placeholderAllocation_ = nullptr;
    bool loadStoreOpNone_ = false;
    bool nullDescriptor_ = false;
    bool indexTypeUint8_ = false;
};

} // namespace strata
