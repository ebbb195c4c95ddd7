// GPU, queue-family and hardware-queue choice over made-up device tables:
// the machines with several GPUs, families and queues this one cannot show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "vulkan/vulkan_choice.h"

namespace strata::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Short names keep each row of the device tables readable. In Vulkan these types are numbered 0 to
// 4 in this order, so CPU is the last one and 7 in the table below lies past it.
constexpr VkPhysicalDeviceType OTHER = VK_PHYSICAL_DEVICE_TYPE_OTHER;
constexpr VkPhysicalDeviceType INTEGRATED = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr VkPhysicalDeviceType DISCRETE = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr VkPhysicalDeviceType VIRTUAL = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU;
constexpr VkPhysicalDeviceType CPU = VK_PHYSICAL_DEVICE_TYPE_CPU;

// A device with the preferred name wins at once, whatever its type. Otherwise the highest-priority
// type wins, and a tie keeps the device listed first. An empty preferred name leaves the choice to
// priority alone.
TEST(VulkanDeviceChoice, PicksByNameThenByPriority) {
    const struct {
        const char* what;
        std::vector<VulkanDeviceCandidate> devices;
        std::string preferred;
        // An index into the device list, or nothing when no device is acceptable. OTHER can be
        // chosen only by name, and types past CPU not even then, so a list that is not empty can
        // still give nothing.
        std::optional<size_t> chosen;
    } cases[] = {
        {"discrete beats integrated listed first", {{"igpu", INTEGRATED}, {"dgpu", DISCRETE}}, "", 1},
        {"discrete beats integrated listed second", {{"dgpu", DISCRETE}, {"igpu", INTEGRATED}}, "", 0},
        {"equal priority keeps the first", {{"a", DISCRETE}, {"b", DISCRETE}}, "", 0},
        {"the preferred name wins over priority", {{"dgpu", DISCRETE}, {"igpu", INTEGRATED}}, "igpu", 1},
        {"the first of two equal names ends the scan", {{"same", INTEGRATED}, {"same", DISCRETE}}, "same", 0},
        {"an unknown name falls back to priority", {{"cpu", CPU}, {"vgpu", VIRTUAL}}, "nothing", 1},
        {"a software rasteriser alone is taken", {{"llvmpipe", CPU}}, "", 0},
        {"type OTHER alone is never taken by priority", {{"odd", OTHER}}, "", std::nullopt},
        {"type OTHER is taken by name", {{"odd", OTHER}}, "odd", 0},
        {"types past CPU are skipped even by name", {{"future", VkPhysicalDeviceType(7)}}, "future", std::nullopt},
        {"no devices", {}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseVulkanPhysicalDevice(c.devices, c.preferred), c.chosen) << c.what;
    }
}

// Builds a family with only the two properties these tests vary; the rest stays zero.
VkQueueFamilyProperties family(VkQueueFlags flags, uint32_t count) {
    VkQueueFamilyProperties properties = {};
    properties.queueFlags = flags;
    properties.queueCount = count;
    return properties;
}

// Compute and copy go to the family with the fewest unrelated abilities, which keeps them off the
// graphics family where possible. In the typical discrete GPU, copies take the transfer-only
// family 1 and compute takes family 2, which lacks graphics.
TEST(VulkanQueueFamilyChoice, DedicatedFamiliesServeComputeAndCopy) {
    constexpr VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT, C = VK_QUEUE_COMPUTE_BIT, T = VK_QUEUE_TRANSFER_BIT,
                           S = VK_QUEUE_SPARSE_BINDING_BIT;
    const struct {
        const char* what;
        std::vector<VkQueueFamilyProperties> families;
        // Expected family indices. They may coincide, as with a single family, and fall back to 0
        // when no family offers what is needed.
        uint32_t graphics, compute, copy;
    } cases[] = {
        {"one family does everything", {family(G | C | T, 1)}, 0, 0, 0},
        {"a transfer-only family takes copies", {family(G | C | T, 16), family(T, 2)}, 0, 0, 1},
        {"typical discrete GPU", {family(G | C | T | S, 16), family(T | S, 2), family(C | T | S, 8)}, 0, 2, 1},
        {"an equal family with more queues replaces the best",
         {family(C | T, 1), family(G | C | T, 1), family(C | T, 4)},
         1,
         2,
         2},
        // Family 1 has the same bits as family 0 but was not chosen yet.
        {"compute prefers a family graphics did not take", {family(G | C | T, 4), family(G | C | T, 4)}, 0, 1, 0},
        {"no family qualifies: family 0", {family(T, 1)}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const VulkanQueueFamilyChoice choice = chooseVulkanQueueFamilies(c.families);
        EXPECT_EQ(choice.graphics, c.graphics) << c.what;
        EXPECT_EQ(choice.compute, c.compute) << c.what;
        EXPECT_EQ(choice.copy, c.copy) << c.what;
    }
}

// Chains the family choice into the sharing rule, so it covers the step from a device's family
// table to what resources are created with.
TEST(VulkanQueueFamilyChoice, ResourcesAreSharedByEveryFamilyTheQueuesUse) {
    constexpr VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT, C = VK_QUEUE_COMPUTE_BIT, T = VK_QUEUE_TRANSFER_BIT;
    const struct {
        const char* what;
        std::vector<VkQueueFamilyProperties> families;
        VkSharingMode mode;
        // Sorted by index and not by role: in the last case graphics, compute and copy take
        // families 0, 2 and 1, yet the list reads 0, 1, 2.
        std::vector<uint32_t> shared;
    } cases[] = {
        {"one family: exclusive", {family(G | C | T, 1)}, VK_SHARING_MODE_EXCLUSIVE, {}},
        {"copies on their own family", {family(G | C | T, 16), family(T, 2)}, VK_SHARING_MODE_CONCURRENT, {0, 1}},
        {"three families, listed out of order",
         {family(G | C | T, 16), family(T, 2), family(C | T, 8)},
         VK_SHARING_MODE_CONCURRENT,
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        const VulkanSharing sharing = vulkanSharingOf(chooseVulkanQueueFamilies(c.families));
        EXPECT_EQ(sharing.mode, c.mode) << c.what;
        EXPECT_EQ(sharing.families, c.shared) << c.what;
    }
}

// The count is the smaller of what the family has and 4, so a family with 16 queues is asked for 4
// and one with a single queue for just 1.
TEST(VulkanQueueFamilyChoice, AtMostFourQueuesAreRequestedPerFamily) {
    EXPECT_EQ(vulkanQueuesToRequest(1), 1u);
    EXPECT_EQ(vulkanQueuesToRequest(4), 4u);
    EXPECT_EQ(vulkanQueuesToRequest(16), 4u);
}

// The queue with the fewest users is chosen, and the lowest index wins a tie. More logical queues
// than hardware queues is a normal case and leads to sharing.
TEST(VulkanHardwareQueueChoice, FifthQueueOfAFourQueueFamilySharesTheFirst) {
    // Replays queue creation against a family of four hardware queues.
    std::vector<size_t> assigned(4, 0);
    std::vector<size_t> picked;
    for (int i = 0; i < 6; i++) {
        const size_t entry = chooseVulkanHardwareQueue(assigned);
        // The chooser only reads the counts; the caller has to record each assignment, or the same
        // entry would be picked again.
        assigned[entry]++;
        picked.push_back(entry);
    }
    // After four picks every count is 1, so the fifth goes back to entry 0 and the sixth to entry
    // 1.
    EXPECT_THAT(picked, ElementsAre(0, 1, 2, 3, 0, 1));
    // A queue destroyed frees its entry for the next one.
    assigned = {2, 1, 2, 2};
    EXPECT_EQ(chooseVulkanHardwareQueue(assigned), 1u);
    // A lone queue is chosen however many users it already has.
    EXPECT_EQ(chooseVulkanHardwareQueue(std::vector<size_t>{3}), 0u);
}

// Builds the kind of extension list a Vulkan driver reports, from plain names.
std::vector<VkExtensionProperties> offered(std::initializer_list<const char*> names) {
    std::vector<VkExtensionProperties> list;
    for (const char* name : names) {
        VkExtensionProperties properties = {};
        // Copies at most one character less than the array holds. The struct was zeroed, so the
        // last byte stays a terminator even for a name that fills the rest.
        std::strncpy(properties.extensionName, name, VK_MAX_EXTENSION_NAME_SIZE - 1);
        list.push_back(properties);
    }
    return list;
}

// Required names that are not offered are reported as missing, and optional names that are offered
// are reported as found. VK_E is offered but was not asked for, so it appears in neither list.
TEST(VulkanExtensions, MissingRequiredAndFoundOptionalNames) {
    VulkanExtensionSets sets;
    sets.required = {"VK_A", "VK_B"};
    sets.optional = {"VK_C", "VK_D"};
    const VulkanExtensionCheck check = checkVulkanExtensions(offered({"VK_B", "VK_D", "VK_E"}), sets);
    EXPECT_THAT(check.missing, ElementsAre("VK_A"));
    EXPECT_THAT(check.foundOptional, ElementsAre("VK_D"));
    EXPECT_TRUE(check.found("VK_D"));
    EXPECT_FALSE(check.found("VK_C"));
    // A name is compared whole, not as a prefix.
    EXPECT_THAT(checkVulkanExtensions(offered({"VK_A_longer", "VK_B"}), sets).missing, ElementsAre("VK_A"));
}

// Without a window no extension may be required, and the optional device list must also leave out
// those that deal with presentation.
TEST(VulkanExtensions, HeadlessAsksForNothingOfSurfacesOrSwapChains) {
    EXPECT_THAT(vulkanInstanceExtensions(true).required, IsEmpty());
    EXPECT_THAT(vulkanDeviceExtensions(true).required, IsEmpty());
    for (const char* name : vulkanDeviceExtensions(true).optional) {
        EXPECT_STRNE(name, VK_KHR_PRESENT_ID_EXTENSION_NAME);
        EXPECT_STRNE(name, VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
        EXPECT_STRNE(name, VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME);
    }
    const VulkanExtensionSets& windowed = vulkanInstanceExtensions(false);
    // Asserted because the next line reads element 0.
    ASSERT_FALSE(windowed.required.empty());
    EXPECT_STREQ(windowed.required[0], VK_KHR_SURFACE_EXTENSION_NAME);
#if defined(_WIN32)
    // The platform's surface extension follows the general one, and the matcher checks order as
    // well as content.
    EXPECT_THAT(windowed.required,
                ElementsAre(::testing::StrEq("VK_KHR_surface"), ::testing::StrEq("VK_KHR_win32_surface")));
#else
    EXPECT_THAT(windowed.required,
                ElementsAre(::testing::StrEq("VK_KHR_surface"), ::testing::StrEq("VK_KHR_xlib_surface")));
#endif
    EXPECT_THAT(vulkanDeviceExtensions(false).required, ElementsAre(::testing::StrEq("VK_KHR_swapchain")));
}

// Takes memory types as pairs of property flags and heap index, and heaps as pairs of size in
// bytes and whether they are device-local.
VkPhysicalDeviceMemoryProperties memoryWith(std::initializer_list<std::pair<VkMemoryPropertyFlags, uint32_t>> types,
                                            std::initializer_list<std::pair<VkDeviceSize, bool>> heaps) {
    VkPhysicalDeviceMemoryProperties memory = {};
    for (auto [flags, heap] : types) {
        // The count serves as the write position and is raised in the same step, so it always
        // equals the number of entries filled.
        memory.memoryTypes[memory.memoryTypeCount++] = {flags, heap};
    }
    for (auto [size, local] : heaps) {
        memory.memoryHeaps[memory.memoryHeapCount++] = {size, local ? VkMemoryHeapFlags(VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
                                                                    : 0u};
    }
    return memory;
}

// The limit is strict: exactly 512 MiB is not enough, and one byte more is. Having no device-local
// memory also gives false.
TEST(VulkanCapabilities, WideColourNeedsMoreThanHalfAGibibyteOfDeviceMemory) {
    constexpr VkDeviceSize kHalf = 512ull * 1024 * 1024;
    const struct {
        VkDeviceSize local;
        bool preferHDR;
    } cases[] = {{kHalf, false}, {kHalf + 1, true}, {0, false}};
    for (const auto& c : cases) {
        VulkanDeviceFacts facts;
        // The second heap has 4 GiB but is not device-local. It is far over the limit, so counting
        // it by mistake would turn the false cases true.
        facts.memory = memoryWith({{VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0}}, {{c.local, true}, {8 * kHalf, false}});
        EXPECT_EQ(vulkanCapabilitiesOf(facts).preferHDR, c.preferHDR) << c.local;
        EXPECT_EQ(largestDeviceLocalHeap(facts.memory), c.local);
    }
}

// Both conditions must hold. An integrated GPU whose local memory the host cannot see fails, and
// so does a discrete GPU or a CPU device whose memory is shared.
TEST(VulkanCapabilities, UnifiedMemoryNeedsAnIntegratedGpuWithHostVisibleLocalMemory) {
    const VkMemoryPropertyFlags shared = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    const struct {
        VkPhysicalDeviceType type;
        VkMemoryPropertyFlags flags;
        bool uma;
    } cases[] = {
        {INTEGRATED, shared, true},
        {INTEGRATED, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, false},
        {DISCRETE, shared, false},
        {CPU, shared, false},
    };
    for (const auto& c : cases) {
        VulkanDeviceFacts facts;
        facts.type = c.type;
        facts.memory = memoryWith({{c.flags, 0}}, {{1 << 30, true}});
        const RenderDeviceCapabilities caps = vulkanCapabilitiesOf(facts);
        EXPECT_EQ(caps.uma, c.uma) << c.type;
        // With these facts the upload heap follows unified memory, so a discrete GPU with
        // host-visible local memory does not report one here.
        EXPECT_EQ(caps.gpuUploadHeap, c.uma) << c.type;
    }
}

// Some capabilities stand for several Vulkan features together. The test first supplies an
// incomplete part of each combination and expects false, then adds the rest and expects true.
TEST(VulkanCapabilities, CombinedFeaturesNeedEveryPart) {
    VulkanDeviceFacts facts;
    // Ray tracing still lacks acceleration structures, descriptor indexing lacks variable
    // descriptor counts, and present wait lacks present ids.
    facts.rayTracingPipeline = true;
    facts.descriptorBindingPartiallyBound = true;
    facts.runtimeDescriptorArray = true;
    facts.presentWait = true;
    RenderDeviceCapabilities caps = vulkanCapabilitiesOf(facts);
    EXPECT_FALSE(caps.raytracing);
    EXPECT_FALSE(caps.descriptorIndexing);
    EXPECT_FALSE(caps.presentWait);
    facts.accelerationStructure = true;
    facts.descriptorBindingVariableDescriptorCount = true;
    facts.presentId = true;
    facts.sampleLocationSampleCounts = VK_SAMPLE_COUNT_4_BIT;
    // The capabilities are a result computed from the facts at the time of the call, so they have
    // to be worked out again after the facts change.
    caps = vulkanCapabilitiesOf(facts);
    EXPECT_TRUE(caps.raytracing);
    EXPECT_TRUE(caps.descriptorIndexing);
    EXPECT_TRUE(caps.presentWait);
    EXPECT_TRUE(caps.sampleLocations);
    // Supported sample counts turn on sampleLocations only; programmableSamplePositions is a
    // separate capability and stays off.
    EXPECT_FALSE(caps.programmableSamplePositions);
    EXPECT_FALSE(caps.raytracingStateUpdate);
    // Reported as available although none of the facts set above concerns it.
    EXPECT_TRUE(caps.regionResolve);
}

} // namespace
} // namespace strata::test
