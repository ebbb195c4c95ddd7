/*
 * Makes the choices of Vulkan start-up from data the driver has already reported: which extensions
 * to ask for, which physical device to open, which queue families and hardware queues to use, how
 * resources are shared and which capabilities to announce. Nothing here calls Vulkan. The queue
 * family choice feeds vulkanSharingOf, and the facts gathered from the device feed
 * vulkanCapabilitiesOf. Apart from the extension sets, which are built once and kept, no state
 * outlives a call.
 */
#include "vulkan/vulkan_choice.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace strata {

namespace {

VulkanExtensionSets makeInstanceExtensions(bool headless) {
    VulkanExtensionSets sets;
    if (headless) {
        return sets;
    }
    // The platform surface extensions below depend on this one, so they are required together.
    sets.required.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
#if defined(_WIN32)
    sets.required.push_back("VK_KHR_win32_surface");
#else
    // SDL's X11 windows need Xlib; XCB is taken when offered.
    sets.required.push_back("VK_KHR_xlib_surface");
    sets.optional.push_back("VK_KHR_xcb_surface");
#endif
    return sets;
}

VulkanExtensionSets makeDeviceExtensions(bool headless) {
    VulkanExtensionSets sets;
    if (!headless) {
        sets.required.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    }
    // This assignment replaces the whole list, so the swap chain additions have to come after it.
    sets.optional = {
        VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME,
        VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME,
        VK_EXT_ROBUSTNESS_2_EXTENSION_NAME,
        VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME,
        VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME,
        VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME,
        VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME,
        VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME,
        VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME,
        VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME,
        VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME,
        VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME,
        "VK_KHR_portability_subset",
    };
    if (!headless) {
        // These extend the swap chain and cannot be enabled without it.
        sets.optional.push_back(VK_KHR_PRESENT_ID_EXTENSION_NAME);
        // Present wait builds on present id, which is why the two are requested side by side;
        // vulkanCapabilitiesOf reports the feature only when both are there.
        sets.optional.push_back(VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
        sets.optional.push_back(VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME);
    }
    return sets;
}

// The Vulkan enumerators are not in order of preference, so they are ranked here. The 0 for OTHER
// matters: chooseVulkanPhysicalDevice starts from a best priority of 0 and needs a greater one, so
// such a device cannot win by rank.
int devicePriority(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return 1;
    default:
        return 0;
    }
}

} // namespace

const VulkanExtensionSets& vulkanInstanceExtensions(bool headless) {
    // Function-local statics are initialised once even when several threads arrive together, and
    // the returned reference stays valid until the program exits. Both sets are built on the first
    // call, whichever one is asked for.
    static const VulkanExtensionSets windowed = makeInstanceExtensions(false);
    static const VulkanExtensionSets bare = makeInstanceExtensions(true);
    return headless ? bare : windowed;
}

const VulkanExtensionSets& vulkanDeviceExtensions(bool headless) {
    static const VulkanExtensionSets windowed = makeDeviceExtensions(false);
    static const VulkanExtensionSets bare = makeDeviceExtensions(true);
    return headless ? bare : windowed;
}

bool VulkanExtensionCheck::found(std::string_view name) const {
    // Looks at optional names alone; a required extension is not found here even when the driver
    // offers it.
    return std::find(foundOptional.begin(), foundOptional.end(), name) != foundOptional.end();
}

VulkanExtensionCheck checkVulkanExtensions(std::span<const VkExtensionProperties> available,
                                           const VulkanExtensionSets& sets) {
    auto offered = [&](const char* name) {
        return std::any_of(available.begin(), available.end(), [&](const VkExtensionProperties& extension) {
            // extensionName is a fixed array of VK_MAX_EXTENSION_NAME_SIZE characters, so the
            // comparison is bounded by that size. Names must match in full, as the terminator is
            // compared too.
            return std::strncmp(extension.extensionName, name, VK_MAX_EXTENSION_NAME_SIZE) == 0;
        });
    };
    VulkanExtensionCheck check;
    for (const char* name : sets.required) {
        if (!offered(name)) {
            check.missing.emplace_back(name);
        }
    }
    for (const char* name : sets.optional) {
        if (offered(name)) {
            check.foundOptional.emplace_back(name);
        }
    }
    return check;
}

bool isKnownVulkanDeviceType(VkPhysicalDeviceType type) {
    // The cast turns a negative value into a large one, so a single comparison covers both ends of
    // the range.
    return uint32_t(type) <= uint32_t(VK_PHYSICAL_DEVICE_TYPE_CPU);
}

std::optional<size_t> chooseVulkanPhysicalDevice(std::span<const VulkanDeviceCandidate> devices,
                                                 std::string_view preferredName) {
    std::optional<size_t> chosen;
    int bestPriority = 0;
    for (size_t i = 0; i < devices.size(); i++) {
        const VulkanDeviceCandidate& device = devices[i];
        // This comes before the name test, so a device of an unknown type is not taken even when
        // its name is the preferred one.
        if (!isKnownVulkanDeviceType(device.type)) {
            continue;
        }
        const int priority = devicePriority(device.type);
        if (device.name == preferredName) {
            return i;
        }
        // The strict comparison keeps the earlier of two equals. For integrated, discrete,
        // discrete the priorities are 3, 4, 4 and index 1 is chosen.
        if (priority > bestPriority) {
            chosen = i;
            bestPriority = priority;
        }
    }
    return chosen;
}

VulkanQueueFamilyChoice chooseVulkanQueueFamilies(std::span<const VkQueueFamilyProperties> families) {
    // Shared by the three choices below, which makes their order matter: a family taken for
    // graphics counts as used when compute and copy break their ties.
    std::vector<bool> chosenBefore(families.size(), false);
    auto choose = [&](VkQueueFlags mask) -> uint32_t {
        std::optional<uint32_t> best;
        for (uint32_t i = 0; i < families.size(); i++) {
            // The whole mask has to be present; a family with only some of the wanted bits does
            // not qualify.
            if ((families[i].queueFlags & mask) != mask) {
                continue;
            }
            if (!best) {
                best = i;
                continue;
            }
            // Fewer capability bits mean a more specialised family. With family 0 offering
            // graphics, compute and transfer, family 1 transfer only and family 2 compute and
            // transfer, graphics takes 0, compute takes 2 and copy takes 1.
            const int bits = std::popcount(families[i].queueFlags);
            const int bestBits = std::popcount(families[*best].queueFlags);
            if (bits < bestBits) {
                best = i;
            } else if (bits == bestBits) {
                const bool moreQueues = families[i].queueCount > families[*best].queueCount;
                const bool fresher = !chosenBefore[i] && chosenBefore[*best];
                // Either reason is enough, so an unused family replaces a used one even with fewer
                // queues, and one with more queues replaces an unused one. Families equal in both
                // respects keep the lower index.
                if (moreQueues || fresher) {
                    best = i;
                }
            }
        }
        const uint32_t family = best.value_or(0);
        // With an empty family list the fallback 0 is outside the vector, so it must not be
        // marked.
        if (family < chosenBefore.size()) {
            chosenBefore[family] = true;
        }
        return family;
    };
    VulkanQueueFamilyChoice choice;
    choice.graphics = choose(VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT);
    choice.compute = choose(VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT);
    choice.copy = choose(VK_QUEUE_TRANSFER_BIT);
    return choice;
}

uint32_t vulkanQueuesToRequest(uint32_t familyQueueCount) {
    // A family of 16 queues gives 4 and a family of 1 gives 1, so the request does not exceed what
    // the family has.
    return std::min(familyQueueCount, kMaxVulkanQueuesPerFamily);
}

size_t chooseVulkanHardwareQueue(std::span<const size_t> assignedCounts) {
    // On an empty span this would return 0, an index that does not exist.
    return size_t(std::min_element(assignedCounts.begin(), assignedCounts.end()) - assignedCounts.begin());
}

VulkanSharing vulkanSharingOf(const VulkanQueueFamilyChoice& choice) {
    std::vector<uint32_t> families = {choice.graphics, choice.compute, choice.copy};
    // std::unique removes neighbouring duplicates only, so the sort has to come first. Choices 0,
    // 2, 0 become 0, 2 and are concurrent; 0, 0, 0 become a single 0 and stay exclusive, since
    // Vulkan wants at least two distinct families for concurrent sharing.
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    if (families.size() < 2) {
        return {};
    }
    return {VK_SHARING_MODE_CONCURRENT, std::move(families)};
}

uint64_t largestDeviceLocalHeap(const VkPhysicalDeviceMemoryProperties& memory) {
    uint64_t largest = 0;
    // Bounded by the array size as well as the reported count, so a count that is too large cannot
    // read past the array. Without a device-local heap the result is 0.
    for (uint32_t i = 0; i < memory.memoryHeapCount && i < VK_MAX_MEMORY_HEAPS; i++) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
            largest = std::max<uint64_t>(largest, memory.memoryHeaps[i].size);
        }
    }
    return largest;
}

RenderDeviceCapabilities vulkanCapabilitiesOf(const VulkanDeviceFacts& facts) {
    bool hostVisibleDeviceLocal = false;
    for (uint32_t i = 0; i < facts.memory.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; i++) {
        const VkMemoryPropertyFlags both = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        // Both bits must sit on the same memory type; one device-local type and another
        // host-visible type do not count.
        hostVisibleDeviceLocal |= (facts.memory.memoryTypes[i].propertyFlags & both) == both;
    }
    RenderDeviceCapabilities caps;
    caps.geometryShader = facts.geometryShader;
    caps.raytracing = facts.rayTracingPipeline && facts.accelerationStructure;
    caps.raytracingStateUpdate = false;
    caps.sampleLocations = facts.sampleLocationSampleCounts != 0;
    caps.regionResolve = true;
    caps.programmableSamplePositions = false;
    // All three features are needed together; one missing turns the capability off.
    caps.descriptorIndexing = facts.descriptorBindingPartiallyBound && facts.descriptorBindingVariableDescriptorCount &&
                              facts.runtimeDescriptorArray;
    caps.scalarBlockLayout = facts.scalarBlockLayout;
    caps.bufferDeviceAddress = facts.bufferDeviceAddress;
    caps.samplerMirrorClampToEdge = facts.samplerMirrorClampToEdgeExtension;
    caps.presentWait = facts.presentId && facts.presentWait;
    caps.displayTiming = facts.displayTimingExtension;
    caps.maxTextureSize = facts.maxImageDimension2D;
    // Strictly above the threshold: a heap of exactly 512 MiB does not prefer HDR.
    caps.preferHDR = largestDeviceLocalHeap(facts.memory) > kPreferHDRMemoryThreshold;
    // Host-visible device-local memory alone is not enough, because discrete devices can expose it
    // too; the device must also be integrated.
    caps.uma = facts.type == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU && hostVisibleDeviceLocal;
    caps.gpuUploadHeap = caps.uma;
    return caps;
}

} // namespace strata
