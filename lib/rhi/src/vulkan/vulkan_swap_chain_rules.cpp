/*
 * Stateless choices that the swap chain makes from surface capabilities and its own counters. The
 * constructor uses those for alpha, texture count and format, and an empty optional there leaves
 * the chain unusable. The rest serve resizing, present modes, frame pacing and the refresh rate.
 */
#include "vulkan/vulkan_swap_chain_rules.h"

#include <algorithm>

namespace strata {

std::optional<VkCompositeAlphaFlagBitsKHR> chooseVulkanCompositeAlpha(VkCompositeAlphaFlagsKHR supported) {
    if (supported & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) {
        return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    }
    if (supported & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) {
        return VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    }
    return std::nullopt;
}

// A request of 2 with limits 3 and 8 gives 3, and 10 gives 8. With a maximum of 0, 10 stays 10.
uint32_t vulkanSwapChainTextureCount(uint32_t requested, uint32_t minImageCount, uint32_t maxImageCount) {
    uint32_t count = requested;
    if (maxImageCount > 0) {
        count = std::min(count, maxImageCount);
    }
    return std::max(count, minImageCount);
}

std::optional<VkSurfaceFormatKHR> chooseVulkanSurfaceFormat(std::span<const VkSurfaceFormatKHR> formats,
                                                            VkFormat wanted) {
    for (const VkSurfaceFormatKHR& format : formats) {
        if (format.format == wanted) {
            return format;
        }
    }
    return std::nullopt;
}

VkPresentModeKHR vulkanPresentModeFor(bool vsyncEnabled, bool immediateSupported) {
    return vsyncEnabled || !immediateSupported ? VK_PRESENT_MODE_FIFO_KHR : VK_PRESENT_MODE_IMMEDIATE_KHR;
}

bool vulkanPresentModeSyncs(VkPresentModeKHR mode) {
    return mode == VK_PRESENT_MODE_FIFO_KHR || mode == VK_PRESENT_MODE_MAILBOX_KHR;
}

VkImageUsageFlags vulkanSwapChainUsageOf(VkImageUsageFlags supported) {
    constexpr VkImageUsageFlags wanted =
        VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    return VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (supported & wanted);
}

VkExtent2D vulkanClientExtentOf(const VkSurfaceCapabilitiesKHR& capabilities, VkExtent2D lastKnown) {
    constexpr uint32_t kUndefined = 0xFFFFFFFF;
    // Only both values together mark an unknown size; 0 x 0 is passed on as a real one.
    if (capabilities.currentExtent.width == kUndefined && capabilities.currentExtent.height == kUndefined) {
        return lastKnown;
    }
    return capabilities.currentExtent;
}

// Ids start at 1. After 5 presents with a latency of 2 the target is 4, leaving only present 5
// outstanding; with a latency of 1 it is 5 itself.
std::optional<uint64_t> vulkanPresentWaitTarget(uint64_t presentCount, uint32_t maxFrameLatency) {
    const uint64_t latency = std::max<uint32_t>(maxFrameLatency, 1);
    if (presentCount < latency) {
        return std::nullopt;
    }
    return presentCount - (latency - 1);
}

uint32_t refreshRateOfCycle(uint64_t nanoseconds) {
    if (nanoseconds == 0) {
        return 0;
    }
    constexpr uint64_t kSecond = 1000000000;
    // Adding half the divisor rounds to nearest: 16666667 ns gives 60, where plain division would
    // give 59.
    return uint32_t((kSecond + nanoseconds / 2) / nanoseconds);
}

} // namespace strata
