/*
 * Picks a memory type for an allocation and works out which bytes of mapped memory a flush or
 * invalidate must cover. The choice turns the request into required, preferred, unwanted and
 * forbidden property masks, then scans the device's table once for the cheapest type that passes.
 * Both functions depend on their arguments alone and keep no state.
 */
#include "vulkan/vulkan_memory_types.h"

#include <algorithm>
#include <bit>

namespace strata {

namespace {

// Never chosen unless the request requires them.
constexpr VkMemoryPropertyFlags kAvoidedUnlessRequired =
    VK_MEMORY_PROPERTY_PROTECTED_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT |
    VK_MEMORY_PROPERTY_DEVICE_COHERENT_BIT_AMD | VK_MEMORY_PROPERTY_DEVICE_UNCACHED_BIT_AMD;

} // namespace

std::optional<uint32_t> chooseVulkanMemoryType(const VkPhysicalDeviceMemoryProperties& memory, uint32_t memoryTypeBits,
                                               const VulkanAllocationDesc& desc, uint32_t excludedTypes) {
    const bool sequentialWrite = hasAny(desc.flags, VulkanAllocationFlags::HOST_ACCESS_SEQUENTIAL_WRITE);
    const bool randomAccess = hasAny(desc.flags, VulkanAllocationFlags::HOST_ACCESS_RANDOM);
    const bool hostAccess = sequentialWrite || randomAccess;

    VkMemoryPropertyFlags required = desc.requiredFlags;
    VkMemoryPropertyFlags preferred = desc.preferredFlags;
    VkMemoryPropertyFlags unwanted = 0;
    if (hostAccess) {
        required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        preferred |= VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // A caller that names device-local memory, even as a mere preference, keeps it from being
        // penalised here.
        if (!((required | preferred) & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT)) {
            unwanted |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        }
    } else {
        preferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    }
    if (randomAccess) {
        preferred |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    } else if (sequentialWrite && !((required | preferred) & VK_MEMORY_PROPERTY_HOST_CACHED_BIT)) {
        unwanted |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    }
    // Only a required flag lifts the ban: a lazily allocated type that is just preferred stays
    // forbidden.
    const VkMemoryPropertyFlags forbidden = kAvoidedUnlessRequired & ~required;

    std::optional<uint32_t> best;
    int bestCost = 0;
    for (uint32_t i = 0; i < memory.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; i++) {
        const uint32_t bit = 1u << i;
        if (!(memoryTypeBits & bit) || (excludedTypes & bit)) {
            continue;
        }
        const VkMemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
        if ((flags & required) != required || (flags & forbidden)) {
            continue;
        }
        // One point per missing preferred flag and one per unwanted flag present. Random access to
        // a device-local, host-visible, coherent type costs 2: cached is missing and device-local
        // is unwanted. A host-visible, coherent, cached type costs 0 and wins.
        const int cost = std::popcount(preferred & ~flags) + std::popcount(unwanted & flags);
        if (!best || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

std::optional<VulkanMappedRange> vulkanNonCoherentRangeOf(VkMemoryPropertyFlags memoryFlags, VkDeviceSize offset,
                                                          VkDeviceSize size, VkDeviceSize memorySize,
                                                          VkDeviceSize atomSize) {
    if (memoryFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) {
        return std::nullopt;
    }
    // An atom size of 0 would divide by zero below, so it counts as 1.
    const VkDeviceSize atom = std::max<VkDeviceSize>(atomSize, 1);
    VulkanMappedRange range;
    range.offset = offset / atom * atom;
    // Rounds the end up as the start was rounded down. With offset 100, size 50 and atom 64 the
    // range runs from 64 to 192, so its size is 128; in memory of 192 bytes or fewer it becomes
    // VK_WHOLE_SIZE.
    const VkDeviceSize end = (offset + size + atom - 1) / atom * atom;
    range.size = end >= memorySize ? VK_WHOLE_SIZE : end - range.offset;
    return range;
}

} // namespace strata
