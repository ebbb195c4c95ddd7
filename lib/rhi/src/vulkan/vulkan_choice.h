// The decisions of Vulkan interface and device construction, as plain
// functions over what the driver reported, so they can be checked against
// made-up device tables.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

// ---- Extensions ------------------------------------------------------------

struct VulkanExtensionSets {
    std::vector<const char*> required;
    std::vector<const char*> optional;
};

// Built once, read-only afterwards. Without a window system nothing of
// surfaces or swap chains is asked for.
const VulkanExtensionSets& vulkanInstanceExtensions(bool headless);
const VulkanExtensionSets& vulkanDeviceExtensions(bool headless);

struct VulkanExtensionCheck {
    // Required names the driver does not offer, in the order of the set.
    std::vector<std::string> missing;
    // Optional names it offers, in the order of the set.
    std::vector<std::string> foundOptional;
    bool found(std::string_view name) const;
};

VulkanExtensionCheck checkVulkanExtensions(std::span<const VkExtensionProperties> available,
                                           const VulkanExtensionSets& sets);

// ---- Physical device -------------------------------------------------------

struct VulkanDeviceCandidate {
    std::string_view name;
    VkPhysicalDeviceType type;
};

// Only the types Vulkan defines (0 to 4) are listed or opened.
bool isKnownVulkanDeviceType(VkPhysicalDeviceType type);

// A device named exactly like the preferred name wins and ends the scan;
// otherwise the best priority wins (discrete, integrated, virtual, CPU) and
// equal priorities keep the earlier device. A device of type OTHER is only
// ever taken by name. Nothing when no device qualifies.
std::optional<size_t> chooseVulkanPhysicalDevice(std::span<const VulkanDeviceCandidate> devices,
                                                 std::string_view preferredName);

// ---- Queue families and hardware queues ------------------------------------

struct VulkanQueueFamilyChoice {
    uint32_t graphics = 0;
    uint32_t compute = 0;
    uint32_t copy = 0;
};

// Graphics, then compute, then copy: each takes the family with the fewest
// capability bits that has all it needs, preferring on a tie more queues or a
// family not chosen yet. Family 0 when none qualifies.
VulkanQueueFamilyChoice chooseVulkanQueueFamilies(std::span<const VkQueueFamilyProperties> families);

// Hardware queues requested from a family of this many queues.
inline constexpr uint32_t kMaxVulkanQueuesPerFamily = 4;
uint32_t vulkanQueuesToRequest(uint32_t familyQueueCount);

// The hardware queue with the fewest command queues assigned; the earliest on
// a tie. `assignedCounts` is not empty.
size_t chooseVulkanHardwareQueue(std::span<const size_t> assignedCounts);

// How buffers and images are shared between the chosen families. Copy and
// compute queues record on their own families with no ownership transfers,
// so a resource that more than one family touches is concurrent over all of
// them; with a single family it stays exclusive.
struct VulkanSharing {
    VkSharingMode mode = VK_SHARING_MODE_EXCLUSIVE;
    // The distinct families in ascending order; empty when exclusive.
    std::vector<uint32_t> families;
};
VulkanSharing vulkanSharingOf(const VulkanQueueFamilyChoice& choice);

// ---- Capabilities ----------------------------------------------------------

// What device construction read from the driver, reduced to what the
// capabilities depend on.
struct VulkanDeviceFacts {
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    bool geometryShader = false;
    bool rayTracingPipeline = false;
    bool accelerationStructure = false;
    VkSampleCountFlags sampleLocationSampleCounts = 0;
    bool descriptorBindingPartiallyBound = false;
    bool descriptorBindingVariableDescriptorCount = false;
    bool runtimeDescriptorArray = false;
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;
    bool samplerMirrorClampToEdgeExtension = false;
    bool presentId = false;
    bool presentWait = false;
    bool displayTimingExtension = false;
    uint32_t maxImageDimension2D = 0;
    VkPhysicalDeviceMemoryProperties memory = {};
};

// Colour targets prefer a wide format above this much device-local memory.
inline constexpr uint64_t kPreferHDRMemoryThreshold = 512ull * 1024 * 1024;

// Size of the largest device-local heap.
uint64_t largestDeviceLocalHeap(const VkPhysicalDeviceMemoryProperties& memory);
RenderDeviceCapabilities vulkanCapabilitiesOf(const VulkanDeviceFacts& facts);

} // namespace strata
