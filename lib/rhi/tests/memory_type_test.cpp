// Memory-type choice over the property tables of kinds of GPU this machine
// does not have (its software driver offers a single type).
#include <gtest/gtest.h>

#include "vulkan/vulkan_memory_types.h"

namespace strata::test {
namespace {

constexpr VkMemoryPropertyFlags DL = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags HV = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags HC = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags CACHED = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
constexpr VkMemoryPropertyFlags PROTECTED = VK_MEMORY_PROPERTY_PROTECTED_BIT;
constexpr VkMemoryPropertyFlags LAZY = VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;

VkPhysicalDeviceMemoryProperties table(std::initializer_list<VkMemoryPropertyFlags> types) {
    VkPhysicalDeviceMemoryProperties memory = {};
    for (VkMemoryPropertyFlags flags : types) {
        memory.memoryTypes[memory.memoryTypeCount++] = {flags, 0};
    }
    memory.memoryHeapCount = 1;
    return memory;
}

// The requests the back end makes for its heap types.
VulkanAllocationDesc defaultHeap() {
    VulkanAllocationDesc desc;
    desc.preferredFlags = DL;
    return desc;
}
VulkanAllocationDesc uploadHeap() {
    VulkanAllocationDesc desc;
    desc.flags = VulkanAllocationFlags::HOST_ACCESS_SEQUENTIAL_WRITE;
    return desc;
}
VulkanAllocationDesc readbackHeap() {
    VulkanAllocationDesc desc;
    desc.flags = VulkanAllocationFlags::HOST_ACCESS_RANDOM;
    return desc;
}
VulkanAllocationDesc gpuUploadHeap() {
    VulkanAllocationDesc desc;
    desc.flags = VulkanAllocationFlags::HOST_ACCESS_SEQUENTIAL_WRITE;
    desc.requiredFlags = DL | HV;
    return desc;
}

struct Case {
    const char* what;
    VkPhysicalDeviceMemoryProperties memory;
    VulkanAllocationDesc desc;
    uint32_t typeBits;
    std::optional<uint32_t> type;
};

TEST(VulkanMemoryTypeChoice, EachHeapTypeLandsInTheMemoryItIsFor) {
    // A discrete GPU with video memory, write-combined and cached system
    // memory, and a small window of CPU-visible video memory.
    const auto discrete = table({DL, HV | HC, HV | HC | CACHED, DL | HV | HC});
    // An integrated GPU: everything is device-local.
    const auto integrated = table({DL, DL | HV | HC, DL | HV | HC | CACHED});
    // The software driver here: one type that has it all.
    const auto single = table({DL | HV | HC | CACHED});
    const Case cases[] = {
        {"discrete default", discrete, defaultHeap(), ~0u, 0},
        {"discrete upload stays out of video memory", discrete, uploadHeap(), ~0u, 1},
        {"discrete readback is cached", discrete, readbackHeap(), ~0u, 2},
        {"discrete GPU upload needs visible video memory", discrete, gpuUploadHeap(), ~0u, 3},
        {"discrete default without type 0 still finds video memory", discrete, defaultHeap(), ~1u, 3},
        {"integrated default", integrated, defaultHeap(), ~0u, 0},
        {"integrated upload skips the cached type", integrated, uploadHeap(), ~0u, 1},
        {"integrated readback", integrated, readbackHeap(), ~0u, 2},
        {"integrated GPU upload", integrated, gpuUploadHeap(), ~0u, 1},
        {"single type serves defaults", single, defaultHeap(), ~0u, 0},
        {"single type serves uploads", single, uploadHeap(), ~0u, 0},
        {"single type serves readbacks", single, readbackHeap(), ~0u, 0},
        {"single type serves GPU uploads", single, gpuUploadHeap(), ~0u, 0},
        {"no allowed type", single, defaultHeap(), 0u, std::nullopt},
        {"host access needs host-visible memory", table({DL}), uploadHeap(), ~0u, std::nullopt},
        {"protected memory only when required", table({DL | PROTECTED, DL}), defaultHeap(), ~0u, 1},
        {"lazily allocated memory only when required", table({DL | LAZY, DL}), defaultHeap(), ~0u, 1},
        {"nothing but protected memory", table({DL | PROTECTED}), defaultHeap(), ~0u, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseVulkanMemoryType(c.memory, c.typeBits, c.desc), c.type) << c.what;
    }
}

TEST(VulkanMemoryTypeChoice, RequiredFlagsAreNeverTradedAway) {
    const auto memory = table({DL, HV | HC, DL | HV | HC | CACHED});
    VulkanAllocationDesc desc;
    desc.requiredFlags = PROTECTED;
    EXPECT_EQ(chooseVulkanMemoryType(memory, ~0u, desc), std::nullopt);
    desc.requiredFlags = CACHED;
    EXPECT_EQ(chooseVulkanMemoryType(memory, ~0u, desc), 2u);
    // Protected memory is fine when asked for.
    desc.requiredFlags = PROTECTED;
    EXPECT_EQ(chooseVulkanMemoryType(table({DL | PROTECTED}), ~0u, desc), 0u);
}

TEST(VulkanMemoryTypeChoice, FallbackAfterAFailureMovesToTheNextBestType) {
    const auto memory = table({DL, HV | HC, DL | HV | HC});
    EXPECT_EQ(chooseVulkanMemoryType(memory, ~0u, defaultHeap(), 0), 0u);
    EXPECT_EQ(chooseVulkanMemoryType(memory, ~0u, defaultHeap(), 1u << 0), 2u);
    EXPECT_EQ(chooseVulkanMemoryType(memory, ~0u, defaultHeap(), (1u << 0) | (1u << 2)), 1u);
    EXPECT_EQ(chooseVulkanMemoryType(memory, ~0u, defaultHeap(), 0x7), std::nullopt);
}

TEST(VulkanMemoryTypeChoice, HostAccessPrefersCoherentMemoryAndElseFlushes) {
    // Write-combined memory offered both without and with coherence.
    const auto mixed = table({DL, HV, HV | HC, HV | CACHED});
    EXPECT_EQ(chooseVulkanMemoryType(mixed, ~0u, uploadHeap()), 2u);
    // Readbacks want cached memory; here the only cached type is not coherent,
    // and it wins over the coherent uncached one by index.
    const auto cachedOnlyIncoherent = table({HV | CACHED, HV | HC});
    const auto readback = chooseVulkanMemoryType(cachedOnlyIncoherent, ~0u, readbackHeap());
    ASSERT_EQ(readback, 0u);
    // Whatever is chosen, memory without coherence gets a flush and
    // invalidate range, and coherent memory none.
    const VkMemoryPropertyFlags chosen = cachedOnlyIncoherent.memoryTypes[*readback].propertyFlags;
    EXPECT_EQ(vulkanNonCoherentRangeOf(chosen, 0, 16, 1024, 64).has_value(), !(chosen & HC));
    EXPECT_EQ(chooseVulkanMemoryType(table({DL, HV}), ~0u, uploadHeap()), 1u) << "no coherent type at all";
}

TEST(VulkanMemoryTypeChoice, NonCoherentRangesCoverWholeAtoms) {
    struct Case {
        VkDeviceSize offset, size, memorySize, atom;
        VkDeviceSize expectedOffset, expectedSize;
    };
    const Case cases[] = {
        {100, 50, 4096, 64, 64, 128},              // both ends widened
        {128, 64, 4096, 64, 128, 64},              // already aligned
        {4000, 96, 4096, 64, 3968, VK_WHOLE_SIZE}, // reaches the end of the memory
        {10, 10, 4096, 0, 10, 10},                 // no atom reported
    };
    for (const Case& c : cases) {
        const auto range = vulkanNonCoherentRangeOf(HV, c.offset, c.size, c.memorySize, c.atom);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->offset, c.expectedOffset) << c.offset << "+" << c.size;
        EXPECT_EQ(range->size, c.expectedSize) << c.offset << "+" << c.size;
    }
    EXPECT_FALSE(vulkanNonCoherentRangeOf(HV | HC, 100, 50, 4096, 64).has_value());
}

} // namespace
} // namespace strata::test
