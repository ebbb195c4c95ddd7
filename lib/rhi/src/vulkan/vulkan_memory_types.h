// Choice of a Vulkan memory type for an allocation request: a plain function
// over the device's memory-property table, so it can be checked against
// tables of devices this machine does not have.
#pragma once

#include <cstdint>
#include <optional>

#include "strata/render_records.h"
#include "vulkan/vulkan_api.h"

namespace strata {

enum class VulkanAllocationFlags : uint32_t {
    NONE = 0,
    // Its own VkDeviceMemory instead of a range of a shared block.
    DEDICATED_MEMORY = 0x1,
    // The CPU writes the memory front to back and never reads it.
    HOST_ACCESS_SEQUENTIAL_WRITE = 0x2,
    // The CPU reads and writes the memory in any order.
    HOST_ACCESS_RANDOM = 0x4,
};
template <> struct IsRenderFlagSet<VulkanAllocationFlags> : std::true_type {};

class VulkanMemoryPool;

struct VulkanAllocationDesc {
    VulkanAllocationFlags flags = VulkanAllocationFlags::NONE;
    VkMemoryPropertyFlags requiredFlags = 0;
    VkMemoryPropertyFlags preferredFlags = 0;
    // Allocate from this pool's blocks (and its memory type) when set.
    VulkanMemoryPool* pool = nullptr;
};

// The memory type whose property flags hold every required flag (host-visible
// is required by any host access) and miss the fewest wanted ones: the
// preferred flags, device-local memory when the CPU never touches it, cached
// memory for random host access. Host-written memory also avoids device-local
// and cached memory unless asked for them, so uploads and readbacks stay out of
// scarce video memory. Protected, lazily allocated and vendor-specific
// coherence types are only taken when required. Ties go to the lower index.
// Types in `excludedTypes` (a bit set) are skipped, so a caller can fall back
// after an allocation failed in the first choice.
std::optional<uint32_t> chooseVulkanMemoryType(const VkPhysicalDeviceMemoryProperties& memory, uint32_t memoryTypeBits,
                                               const VulkanAllocationDesc& desc, uint32_t excludedTypes = 0);

// The range to flush after CPU writes and to invalidate before CPU reads of
// an allocation at [offset, offset + size) in memory of `memorySize` bytes:
// unset for host-coherent memory, which needs neither; otherwise widened to
// whole non-coherent atoms, reaching to the end as VK_WHOLE_SIZE.
struct VulkanMappedRange {
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
};
std::optional<VulkanMappedRange> vulkanNonCoherentRangeOf(VkMemoryPropertyFlags memoryFlags, VkDeviceSize offset,
                                                          VkDeviceSize size, VkDeviceSize memorySize,
                                                          VkDeviceSize atomSize);

} // namespace strata
