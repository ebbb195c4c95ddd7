// GPU memory of the Vulkan back end: buffers and images bound to ranges of
// large VkDeviceMemory blocks, or to memory of their own. All operations are
// thread-safe; each block list, the dedicated list and the pool list has its
// own mutex, never held together with another one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/block_suballocator.h"
#include "vulkan/vulkan_api.h"
#include "vulkan/vulkan_memory_types.h"

namespace strata {

struct VulkanAllocatorDesc {
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkInstance instance = VK_NULL_HANDLE;
    uint32_t apiVersion = VK_API_VERSION_1_2;
    // Every VkDeviceMemory is allocated with the device-address flag, which
    // buffers with the device-address usage need.
    bool bufferDeviceAddress = false;
};

enum class VulkanPoolFlags : uint32_t {
    NONE = 0,
    LINEAR_ALGORITHM = 0x1,
};
template <> struct IsRenderFlagSet<VulkanPoolFlags> : std::true_type {};

struct VulkanPoolDesc {
    uint32_t memoryTypeIndex = 0;
    VulkanPoolFlags flags = VulkanPoolFlags::NONE;
    // 0: the allocator's size for the type's heap.
    VkDeviceSize blockSize = 0;
    // Blocks made when the pool is created and never released before it.
    uint32_t minBlockCount = 0;
    // 0: no limit.
    uint32_t maxBlockCount = 0;
    // Accepted for completeness; without a memory-priority extension it changes nothing.
    float priority = 0.0f;
};

struct VulkanAllocationInfo {
    uint32_t memoryType = 0;
    VkDeviceMemory deviceMemory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
};

struct VulkanPoolStatistics {
    uint32_t blockCount = 0;
    uint32_t allocationCount = 0;
    VkDeviceSize blockBytes = 0;
    VkDeviceSize allocatedBytes = 0;
};

class VulkanMemoryAllocation;
class VulkanBlockList;

class VulkanMemoryAllocator {
public:
    // VK_SUCCESS and the allocator in `allocator`, or the failing code.
    static VkResult create(const VulkanAllocatorDesc& desc, std::unique_ptr<VulkanMemoryAllocator>* allocator);
    ~VulkanMemoryAllocator();
    VulkanMemoryAllocator(const VulkanMemoryAllocator&) = delete;
    VulkanMemoryAllocator& operator=(const VulkanMemoryAllocator&) = delete;

    const VkPhysicalDeviceMemoryProperties& getMemoryProperties() const { return memory_; }
    VkMemoryPropertyFlags getMemoryTypeProperties(uint32_t memoryTypeIndex) const;
    // The type an allocation of `desc` would try first among `memoryTypeBits`;
    // VK_ERROR_FEATURE_NOT_PRESENT when no type qualifies.
    VkResult findMemoryTypeIndex(uint32_t memoryTypeBits, const VulkanAllocationDesc& desc,
                                 uint32_t* memoryTypeIndex) const;

    // Creates the resource, allocates memory for it and binds the two. On
    // failure nothing is left behind and the handles stay null.
    VkResult createBuffer(const VkBufferCreateInfo& bufferInfo, const VulkanAllocationDesc& desc, VkBuffer* buffer,
                          VulkanMemoryAllocation** allocation, VulkanAllocationInfo* allocationInfo);
    // As createBuffer, with the range placed at least at `minAlignment`.
    VkResult createBufferWithAlignment(const VkBufferCreateInfo& bufferInfo, const VulkanAllocationDesc& desc,
                                       VkDeviceSize minAlignment, VkBuffer* buffer, VulkanMemoryAllocation** allocation,
                                       VulkanAllocationInfo* allocationInfo);
    VkResult createImage(const VkImageCreateInfo& imageInfo, const VulkanAllocationDesc& desc, VkImage* image,
                         VulkanMemoryAllocation** allocation, VulkanAllocationInfo* allocationInfo);
    // Either handle may be null.
    void destroyBuffer(VkBuffer buffer, VulkanMemoryAllocation* allocation);
    void destroyImage(VkImage image, VulkanMemoryAllocation* allocation);

    // Memory for requirements the caller obtained itself; freed with freeMemory.
    VkResult allocateMemory(const VkMemoryRequirements& requirements, const VulkanAllocationDesc& desc,
                            VulkanMemoryAllocation** allocation, VulkanAllocationInfo* allocationInfo);
    void freeMemory(VulkanMemoryAllocation* allocation);
    void getAllocationInfo(const VulkanMemoryAllocation* allocation, VulkanAllocationInfo* allocationInfo) const;

    // Maps may nest; the memory stays mapped until the last unmap. Memory that
    // is not host-coherent is invalidated on map and flushed on unmap.
    VkResult mapMemory(VulkanMemoryAllocation* allocation, void** data);
    void unmapMemory(VulkanMemoryAllocation* allocation);

    // A pool's allocations come from its own blocks of one memory type. The
    // pool is destroyed before the allocator and after its allocations.
    VkResult createPool(const VulkanPoolDesc& desc, VulkanMemoryPool** pool);
    void destroyPool(VulkanMemoryPool* pool);
    VulkanPoolStatistics getPoolStatistics(const VulkanMemoryPool* pool) const;
    // The same figures for the default blocks of one memory type.
    VulkanPoolStatistics getDefaultBlockStatistics(uint32_t memoryTypeIndex) const;

    // Size of a new block of the default lists for this memory type.
    VkDeviceSize preferredBlockSize(uint32_t memoryTypeIndex) const;

private:
    explicit VulkanMemoryAllocator(const VulkanAllocatorDesc& desc);

    struct ResourceNeeds {
        VkMemoryRequirements requirements = {};
        bool prefersDedicated = false;
        bool requiresDedicated = false;
        VkBuffer dedicatedBuffer = VK_NULL_HANDLE;
        VkImage dedicatedImage = VK_NULL_HANDLE;
    };
    VkResult allocate(const ResourceNeeds& needs, const VulkanAllocationDesc& desc,
                      VulkanMemoryAllocation** allocation);
    VkResult allocateDedicated(const ResourceNeeds& needs, uint32_t memoryType, VulkanMemoryAllocation** allocation);
    VkResult allocateDeviceMemory(VkDeviceSize size, uint32_t memoryType, const ResourceNeeds* dedicatedFor,
                                  VkDeviceMemory* memory);
    VkResult bindMemory(VulkanMemoryAllocation* allocation, VkBuffer buffer, VkImage image);
    void releaseAllocation(VulkanMemoryAllocation* allocation);
    bool isCoherent(uint32_t memoryType) const;
    // Called with the memory's lock held.
    void invalidateIfNeeded(const VulkanMemoryAllocation& allocation);
    void flushIfNeeded(const VulkanMemoryAllocation& allocation);

    friend class VulkanBlockList;

    VulkanAllocatorDesc desc_;
    VkPhysicalDeviceMemoryProperties memory_ = {};
    VkDeviceSize bufferImageGranularity_ = 1;
    VkDeviceSize nonCoherentAtomSize_ = 1;
    // One default block list per memory type.
    std::vector<std::unique_ptr<VulkanBlockList>> defaultLists_;
    // Guards the map counts and mapped pointers of dedicated allocations.
    std::mutex dedicatedMutex_;
    // Guards pools_.
    mutable std::mutex poolsMutex_;
    std::vector<VulkanMemoryPool*> pools_;
};

} // namespace strata
