/*
 * Opens a GPU and builds the logical device that the other Vulkan objects are created from.
 * Construction picks a physical device and checks its extensions, queries optional features,
 * chooses queue families, creates the device and its allocator, and finally condenses the findings
 * into capabilities. The feature query object is filled once and then reused for both device
 * creation and the capability facts, so the two agree on what is enabled. A null device_ marks
 * failure, and teardown runs in the reverse order of creation. The create methods wrap new objects
 * around this device.
 */
#include "vulkan/vulkan_device.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "common/failure_report.h"
#include "vulkan/vulkan_choice.h"
#include "vulkan/vulkan_descriptor_set.h"
#include "vulkan/vulkan_framebuffer.h"
#include "vulkan/vulkan_interface.h"
#include "vulkan/vulkan_pipelines.h"
#include "vulkan/vulkan_pool.h"
#include "vulkan/vulkan_queue.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan/vulkan_translation.h"

namespace strata {

namespace {

// Appends `feature` to the chain that ends at `*tail`.
template <typename T> void chain(void**& tail, T& feature) {
    // The same structures are chained once for the query and again for creation, so an old link
    // must be cleared or it would drag in structures left out the second time.
    feature.pNext = nullptr;
    *tail = &feature;
    // Moving the tail to the new structure's own link makes the next call append behind it.
    tail = &feature.pNext;
}

// The feature structures of the optional extensions the GPU offers, queried
// together and then, where their features are there, chained again into the
// device's creation. Each one is passed on as queried, so every feature it
// reports is enabled.
struct VulkanFeatureQuery {
    // Features that work only as a pair count as present only when both extensions are found:
    // present id with present wait, and the ray tracing pipeline with acceleration structures.
    explicit VulkanFeatureQuery(const VulkanExtensionCheck& extensions)
        : hasIndexing(extensions.found(VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME)),
          hasScalar(extensions.found(VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME)),
          hasPresentIdWait(extensions.found(VK_KHR_PRESENT_ID_EXTENSION_NAME) &&
                           extensions.found(VK_KHR_PRESENT_WAIT_EXTENSION_NAME)),
          hasRobustness2(extensions.found(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME)),
          hasAddress(extensions.found(VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME)),
          hasPortability(extensions.found("VK_KHR_portability_subset")),
          hasRayTracing(extensions.found(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME) &&
                        extensions.found(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME)),
          hasSampleLocations(extensions.found(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME)),
          hasIndexUint8(extensions.found(VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME)) {}

    // These say only that an extension is offered. Whether its feature works is known after
    // query(), through the methods ending in Enabled. Sample locations have no feature structure
    // here, so that flag serves only the property query.
    const bool hasIndexing;
    const bool hasScalar;
    const bool hasPresentIdWait;
    const bool hasRobustness2;
    const bool hasAddress;
    const bool hasPortability;
    const bool hasRayTracing;
    const bool hasSampleLocations;
    const bool hasIndexUint8;

    // Head of the query chain. Once query() has run it points into this object's own members, so
    // the object should stay where it is and not be copied.
    VkPhysicalDeviceFeatures2 features =
        vulkanStruct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    VkPhysicalDeviceDescriptorIndexingFeatures indexing = vulkanStruct<VkPhysicalDeviceDescriptorIndexingFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES);
    VkPhysicalDeviceScalarBlockLayoutFeatures scalar = vulkanStruct<VkPhysicalDeviceScalarBlockLayoutFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SCALAR_BLOCK_LAYOUT_FEATURES);
    VkPhysicalDevicePresentIdFeaturesKHR presentId =
        vulkanStruct<VkPhysicalDevicePresentIdFeaturesKHR>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR);
    VkPhysicalDevicePresentWaitFeaturesKHR presentWait = vulkanStruct<VkPhysicalDevicePresentWaitFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR);
    VkPhysicalDeviceRobustness2FeaturesEXT robustness2 = vulkanStruct<VkPhysicalDeviceRobustness2FeaturesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT);
    VkPhysicalDeviceBufferDeviceAddressFeatures address = vulkanStruct<VkPhysicalDeviceBufferDeviceAddressFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES);
    VkPhysicalDevicePortabilitySubsetFeaturesKHR portability =
        vulkanStruct<VkPhysicalDevicePortabilitySubsetFeaturesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PORTABILITY_SUBSET_FEATURES_KHR);
    VkPhysicalDeviceRayTracingPipelineFeaturesKHR rtPipeline =
        vulkanStruct<VkPhysicalDeviceRayTracingPipelineFeaturesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR);
    VkPhysicalDeviceAccelerationStructureFeaturesKHR accelerationStructure =
        vulkanStruct<VkPhysicalDeviceAccelerationStructureFeaturesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR);
    VkPhysicalDeviceIndexTypeUint8FeaturesEXT indexUint8 = vulkanStruct<VkPhysicalDeviceIndexTypeUint8FeaturesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_INDEX_TYPE_UINT8_FEATURES_EXT);

    // Which of the queried structures creation takes: those whose features
    // the back end relies on are all there.
    bool rayTracingEnabled() const {
        // An extension can be listed while its feature bit is off. If the driver offers both
        // extensions but reports rayTracingPipeline as false, neither structure goes into device
        // creation.
        return hasRayTracing && rtPipeline.rayTracingPipeline && accelerationStructure.accelerationStructure;
    }
    bool indexingEnabled() const {
        // All three bits are required together, and construct() reports the same answer for all
        // three as capability facts.
        return hasIndexing && indexing.descriptorBindingPartiallyBound &&
               indexing.descriptorBindingVariableDescriptorCount && indexing.runtimeDescriptorArray;
    }
    bool scalarEnabled() const { return hasScalar && scalar.scalarBlockLayout; }
    // Waiting for a present needs an id to wait on, so one without the other counts as neither.
    bool presentWaitEnabled() const { return hasPresentIdWait && presentId.presentId && presentWait.presentWait; }
    bool nullDescriptorEnabled() const { return hasRobustness2 && robustness2.nullDescriptor; }
    bool addressEnabled() const { return hasAddress && address.bufferDeviceAddress; }
    bool indexUint8Enabled() const { return hasIndexUint8 && indexUint8.indexTypeUint8; }

    // Has to run before creationChain() and the methods ending in Enabled, which read the bits the
    // driver writes here. Only structures of offered extensions are linked, because Vulkan does
    // not allow a structure in the chain whose extension the device lacks.
    void query(VkPhysicalDevice physicalDevice) {
        void** tail = &features.pNext;
        if (hasIndexing) {
            chain(tail, indexing);
        }
        if (hasScalar) {
            chain(tail, scalar);
        }
        if (hasPresentIdWait) {
            chain(tail, presentId);
            chain(tail, presentWait);
        }
        if (hasRobustness2) {
            chain(tail, robustness2);
        }
        if (hasAddress) {
            chain(tail, address);
        }
        if (hasPortability) {
            chain(tail, portability);
        }
        if (hasRayTracing) {
            chain(tail, rtPipeline);
            chain(tail, accelerationStructure);
        }
        if (hasIndexUint8) {
            chain(tail, indexUint8);
        }
        vkGetPhysicalDeviceFeatures2(physicalDevice, &features);
    }

    // The creation chain over the same structures; the core features are
    // exactly the queried ones.
    VkPhysicalDeviceFeatures2 creationChain() {
        // Returned by value, but its pNext leads into this object's members, so the query object
        // must outlive the vkCreateDevice call. Relinking also overwrites the links made by
        // query(), so the old query chain must not be walked afterwards.
        auto enabled = vulkanStruct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
        enabled.features = features.features;
        void** tail = &enabled.pNext;
        if (rayTracingEnabled()) {
            chain(tail, rtPipeline);
            chain(tail, accelerationStructure);
        }
        if (indexingEnabled()) {
            chain(tail, indexing);
        }
        if (scalarEnabled()) {
            chain(tail, scalar);
        }
        if (presentWaitEnabled()) {
            chain(tail, presentId);
            chain(tail, presentWait);
        }
        if (nullDescriptorEnabled()) {
            chain(tail, robustness2);
        }
        if (addressEnabled()) {
            chain(tail, address);
        }
        // Unlike the others this goes in on the extension alone: its bits describe separate limits
        // of the implementation, and no single one decides whether it is usable.
        if (hasPortability) {
            chain(tail, portability);
        }
        if (indexUint8Enabled()) {
            chain(tail, indexUint8);
        }
        return enabled;
    }
};

// Vulkan's two-call pattern: the first call asks for the count, the second fills the array. The
// final resize drops unused entries if the second call delivers fewer, say 4 after announcing 5. A
// count left at 0 gives an empty vector.
template <typename T, typename Enumerate>
std::vector<T> enumerated(Enumerate enumerate) {
    uint32_t count = 0;
    enumerate(&count, nullptr);
    std::vector<T> items(count);
    enumerate(&count, items.data());
    items.resize(count);
    return items;
}

} // namespace

// construct() may stop after any step, so device_ is the one sign of success. On failure release()
// clears what was already set up, such as the queue slots made before the device.
VulkanDevice::VulkanDevice(VulkanInterface* owner, std::string_view preferredDeviceName) : owner_(owner) {
    construct(preferredDeviceName);
    if (device_ == VK_NULL_HANDLE) {
        release();
    }
}

VulkanDevice::~VulkanDevice() {
    release();
}

// The order matters: the placeholder buffer is freed through the allocator, and the allocator
// works on the device, so the device goes last. Handles are reset along the way, so the destructor
// can call this again after a failed construction and find nothing left to free.
void VulkanDevice::release() {
    if (placeholderBuffer_ != VK_NULL_HANDLE || placeholderAllocation_) {
        allocator_->destroyBuffer(placeholderBuffer_, placeholderAllocation_);
        placeholderBuffer_ = VK_NULL_HANDLE;
        placeholderAllocation_ = nullptr;
    }
    allocator_.reset();
    if (device_ != VK_NULL_HANDLE) {
        vkDestroyDevice(device_, nullptr);
        device_ = VK_NULL_HANDLE;
    }
    queueFamilies_.clear();
}

// Each step uses what earlier ones stored: the feature query needs the physical device, device
// creation needs the features and queues, and the facts need the allocator. An early return before
// the device exists leaves device_ null.
void VulkanDevice::construct(std::string_view preferredDeviceName) {
    const std::optional<VulkanExtensionCheck> extensions = openPhysicalDevice(preferredDeviceName);
    if (!extensions) {
        return;
    }
    VulkanFeatureQuery features(*extensions);
    features.query(physicalDevice_);
    // Comes before the facts below, which read the sample location counts stored here.
    readExtensionProperties(features.hasRayTracing, features.hasSampleLocations);
    nullDescriptor_ = features.nullDescriptorEnabled();
    indexTypeUint8_ = features.indexUint8Enabled();
    // Points into the local features object, which stays alive until the end of this function and
    // so through device creation.
    const VkPhysicalDeviceFeatures2 enabled = features.creationChain();
    const std::vector<VkDeviceQueueCreateInfo> queues = chooseQueues();
    // The allocator is attempted only once the device exists. It is told about buffer addresses
    // only if that feature was really enabled on the device.
    if (!createLogicalDevice(*extensions, enabled, queues) || !createAllocator(features.addressEnabled())) {
        return;
    }

    VulkanDeviceFacts facts;
    facts.type = properties_.deviceType;
    // The queried core features are passed to device creation unchanged, so what was queried is
    // also what is enabled.
    facts.geometryShader = features.features.features.geometryShader;
    facts.rayTracingPipeline = features.rayTracingEnabled();
    facts.accelerationStructure = features.rayTracingEnabled();
    // Without the extension these properties are not requested from the driver, so the fact is set
    // to 0, meaning no sample count supports custom locations.
    facts.sampleLocationSampleCounts =
        features.hasSampleLocations ? sampleLocationProperties_.sampleLocationSampleCounts : 0;
    facts.descriptorBindingPartiallyBound = features.indexingEnabled();
    facts.descriptorBindingVariableDescriptorCount = features.indexingEnabled();
    facts.runtimeDescriptorArray = features.indexingEnabled();
    facts.scalarBlockLayout = features.scalarEnabled();
    facts.bufferDeviceAddress = features.addressEnabled();
    // Extension presence is enough here, as the optional extensions found are enabled by name and
    // no feature bit is consulted.
    facts.samplerMirrorClampToEdgeExtension = extensions->found(VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME);
    facts.presentId = features.presentWaitEnabled();
    facts.presentWait = features.presentWaitEnabled();
    facts.displayTimingExtension = extensions->found(VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME);
    facts.maxImageDimension2D = properties_.limits.maxImageDimension2D;
    // The heap layout comes from the allocator, so this can be filled only after createAllocator()
    // has succeeded.
    facts.memory = allocator_->getMemoryProperties();
    capabilities_ = vulkanCapabilitiesOf(facts);
    description_.dedicatedVideoMemory = largestDeviceLocalHeap(facts.memory);
    loadStoreOpNone_ = extensions->found(VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME);

    // Vulkan accepts a null vertex buffer binding only with the nullDescriptor feature, so a real
    // buffer is made when that is off. If this fails it is reported, but the device stays usable.
    if (!nullDescriptor_) {
        createPlaceholderBuffer();
    }
}

// Stores the chosen GPU and its description, and returns the extension check that the later steps
// consult. An empty result means no GPU was found, none was chosen, or the chosen one lacks a
// required extension.
std::optional<VulkanExtensionCheck> VulkanDevice::openPhysicalDevice(std::string_view preferredDeviceName) {
    const std::vector<VkPhysicalDevice> physicalDevices = enumerated<VkPhysicalDevice>(
        [&](uint32_t* count, VkPhysicalDevice* out) { vkEnumeratePhysicalDevices(owner_->instance(), count, out); });
    if (physicalDevices.empty()) {
        std::fprintf(stderr, "Unable to find devices that support Vulkan.\n");
        return std::nullopt;
    }

    // Sized up front and filled in the same order as physicalDevices and candidates, so the chosen
    // index fits all three.
    std::vector<VkPhysicalDeviceProperties> allProperties(physicalDevices.size());
    std::vector<VulkanDeviceCandidate> candidates;
    for (size_t i = 0; i < physicalDevices.size(); i++) {
        vkGetPhysicalDeviceProperties(physicalDevices[i], &allProperties[i]);
        candidates.push_back({allProperties[i].deviceName, allProperties[i].deviceType});
    }
    const std::optional<size_t> chosen = chooseVulkanPhysicalDevice(candidates, preferredDeviceName);
    if (!chosen) {
        std::fprintf(stderr, "Unable to find a device with the required features.\n");
        return std::nullopt;
    }
    // Stored before the extension check, which needs the handle. A failed check therefore leaves
    // the handle and description set but properties_ untouched.
    physicalDevice_ = physicalDevices[*chosen];
    description_.name = allProperties[*chosen].deviceName;
    description_.type = renderDeviceTypeOf(allProperties[*chosen].deviceType);
    description_.vendorId = allProperties[*chosen].vendorID;
    description_.driverVersion = allProperties[*chosen].driverVersion;

    // No other GPU is tried when this one lacks a required extension.
    const std::vector<VkExtensionProperties> available =
        enumerated<VkExtensionProperties>([&](uint32_t* count, VkExtensionProperties* out) {
            vkEnumerateDeviceExtensionProperties(physicalDevice_, nullptr, count, out);
        });
    // The wanted extensions depend on whether the interface is headless, and createLogicalDevice()
    // asks with the same value, so the names checked here are the ones enabled there.
    VulkanExtensionCheck extensions = checkVulkanExtensions(available, vulkanDeviceExtensions(owner_->headless()));
    if (!extensions.missing.empty()) {
        // Names every missing extension before giving up, so one run shows the whole list.
        for (const std::string& name : extensions.missing) {
            std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        }
        std::fprintf(stderr, "Unable to create device. Required extensions are missing.\n");
        return std::nullopt;
    }
    properties_ = allProperties[*chosen];
    return extensions;
}

// Reads limits that exist only with certain extensions. If neither is there, the call is skipped
// and the stored structures are not touched.
void VulkanDevice::readExtensionProperties(bool rayTracing, bool sampleLocations) {
    if (!rayTracing && !sampleLocations) {
        return;
    }
    auto properties2 = vulkanStruct<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    void** tail = &properties2.pNext;
    rtProperties_ = vulkanStruct<VkPhysicalDeviceRayTracingPipelinePropertiesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR);
    sampleLocationProperties_ = vulkanStruct<VkPhysicalDeviceSampleLocationsPropertiesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT);
    // Only the structures of offered extensions are linked, by the same rule as in the feature
    // query. With sample locations alone, that structure comes first in the chain.
    if (rayTracing) {
        chain(tail, rtProperties_);
    }
    if (sampleLocations) {
        chain(tail, sampleLocationProperties_);
    }
    vkGetPhysicalDeviceProperties2(physicalDevice_, &properties2);
    // With both chained, the first structure points at the second. Clearing the links lets the two
    // stored results stand alone once the query is over.
    rtProperties_.pNext = nullptr;
    sampleLocationProperties_.pNext = nullptr;
}

// Records the family for each kind of work and prepares both the creation requests and the empty
// queue slots. createLogicalDevice() fills those slots once the device exists.
std::vector<VkDeviceQueueCreateInfo> VulkanDevice::chooseQueues() {
    const std::vector<VkQueueFamilyProperties> families =
        enumerated<VkQueueFamilyProperties>([&](uint32_t* count, VkQueueFamilyProperties* out) {
            vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice_, count, out);
        });
    const VulkanQueueFamilyChoice familyChoice = chooseVulkanQueueFamilies(families);
    graphicsFamily_ = familyChoice.graphics;
    computeFamily_ = familyChoice.compute;
    copyFamily_ = familyChoice.copy;
    sharing_ = vulkanSharingOf(familyChoice);

    // Static because the returned requests keep pointing at it after this function ends. All
    // families share it, so no request may hold more queues than it has entries.
    static constexpr float kPriorities[kMaxVulkanQueuesPerFamily] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    // Indexed directly by family number, so families that are not used keep an empty entry. The
    // minimum of 1 keeps entry 0 there even if the driver reports no families.
    queueFamilies_.resize(std::max<size_t>(families.size(), 1));
    // The set removes duplicates, since Vulkan wants a family named in only one such request.
    // Graphics 0, compute 0 and copy 2 give two requests, for families 0 and 2.
    for (uint32_t family : std::set<uint32_t>{graphicsFamily_, computeFamily_, copyFamily_}) {
        // An index outside the reported list has no queue count to consult, so one queue is
        // requested.
        const uint32_t queueCount = family < families.size() ? vulkanQueuesToRequest(families[family].queueCount) : 1;
        auto info = vulkanStruct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
        info.queueFamilyIndex = family;
        info.queueCount = queueCount;
        info.pQueuePriorities = kPriorities;
        queueInfos.push_back(info);
        queueFamilies_[family].queues.resize(queueCount);
    }
    return queueInfos;
}

// Takes the results of the earlier steps and creates the device, then fetches its queues. The
// arguments must stay alive during the call, because the create info holds pointers into all of
// them.
bool VulkanDevice::createLogicalDevice(const VulkanExtensionCheck& extensions, const VkPhysicalDeviceFeatures2& enabled,
                                       const std::vector<VkDeviceQueueCreateInfo>& queueInfos) {
    // Every optional extension found, and no layers.
    const VulkanExtensionSets& sets = vulkanDeviceExtensions(owner_->headless());
    std::vector<const char*> enabledExtensions(sets.required.begin(), sets.required.end());
    for (const std::string& name : extensions.foundOptional) {
        // Borrows the string's storage, so the extension check must outlive the creation call;
        // construct() keeps it in a local.
        enabledExtensions.push_back(name.c_str());
    }
    auto createInfo = vulkanStruct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    // The core features travel in the chained VkPhysicalDeviceFeatures2. Vulkan then requires
    // pEnabledFeatures to be null, so it is not set.
    createInfo.pNext = &enabled;
    createInfo.queueCreateInfoCount = uint32_t(queueInfos.size());
    createInfo.pQueueCreateInfos = queueInfos.data();
    createInfo.enabledExtensionCount = uint32_t(enabledExtensions.size());
    createInfo.ppEnabledExtensionNames = enabledExtensions.data();
    const VkResult result = vkCreateDevice(physicalDevice_, &createInfo, nullptr, &device_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateDevice", uint32_t(result));
        device_ = VK_NULL_HANDLE;
        return false;
    }
    for (const VkDeviceQueueCreateInfo& info : queueInfos) {
        for (uint32_t i = 0; i < info.queueCount; i++) {
            // Queue i of a family lands in slot i. chooseQueues() resized the slots to the same
            // count it requested, so the index fits.
            vkGetDeviceQueue(device_, info.queueFamilyIndex, i, &queueFamilies_[info.queueFamilyIndex].queues[i].queue);
        }
    }
    return true;
}

// On failure it destroys the device again and clears device_, so callers have one failure sign to
// check and release() does not destroy it a second time.
bool VulkanDevice::createAllocator(bool bufferDeviceAddress) {
    VulkanAllocatorDesc allocatorDesc;
    allocatorDesc.physicalDevice = physicalDevice_;
    allocatorDesc.device = device_;
    allocatorDesc.instance = owner_->instance();
    allocatorDesc.apiVersion = owner_->applicationInfo().apiVersion;
    allocatorDesc.bufferDeviceAddress = bufferDeviceAddress;
    const VkResult result = VulkanMemoryAllocator::create(allocatorDesc, &allocator_);
    if (result != VK_SUCCESS) {
        reportFailure("VulkanMemoryAllocator::create", uint32_t(result));
        vkDestroyDevice(device_, nullptr);
        device_ = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// A 16-byte buffer with vertex and transfer usage. Device-local memory is only preferred, so other
// memory will do. release() frees it through the allocator.
void VulkanDevice::createPlaceholderBuffer() {
    auto bufferInfo = vulkanStruct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    bufferInfo.size = 16;
    bufferInfo.usage =
        VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VulkanAllocationDesc allocationDesc;
    allocationDesc.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    const VkResult result =
        allocator_->createBuffer(bufferInfo, allocationDesc, &placeholderBuffer_, &placeholderAllocation_, nullptr);
    if (result != VK_SUCCESS) {
        reportFailure("vmaCreateBuffer", uint32_t(result));
    }
}

// Anything other than copy or compute goes to the graphics family. Types may share a family, so
// different types can return the same index.
uint32_t VulkanDevice::queueFamilyOf(RenderCommandListType type) const {
    switch (type) {
    case RenderCommandListType::COPY:
        return copyFamily_;
    case RenderCommandListType::COMPUTE:
        return computeFamily_;
    default:
        return graphicsFamily_;
    }
}

// Gives back an object even when Vulkan refuses the set; such a set ignores its setters. It keeps
// a plain pointer to this device and uses it in its destructor, so it must be destroyed before the
// device.
std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return std::make_unique<VulkanDescriptorSet>(this, desc);
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc& desc) {
    return std::make_unique<VulkanSampler>(this, desc);
}

std::unique_ptr<RenderBuffer> VulkanDevice::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(this, nullptr, desc);
}

std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(this, nullptr, desc);
}

std::unique_ptr<RenderPool> VulkanDevice::createPool(const RenderPoolDesc& desc) {
    return std::make_unique<VulkanPool>(this, desc);
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
    return std::make_unique<VulkanFramebuffer>(this, desc);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(uint32_t queryCount) {
    return std::make_unique<VulkanQueryPool>(this, queryCount);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return std::make_unique<VulkanPipelineLayout>(this, desc);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void* data, uint64_t size, const char* entryPointName,
                                                         RenderShaderFormat format) {
    return std::make_unique<VulkanShader>(this, data, size, entryPointName, format);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return std::make_unique<VulkanComputePipeline>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return std::make_unique<VulkanGraphicsPipeline>(this, desc);
}

std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<VulkanCommandQueue>(this, type);
}

std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
    return std::make_unique<VulkanCommandFence>(this);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
    return std::make_unique<VulkanCommandSemaphore>(this);
}

// Worked out from the limits saved when the GPU was opened, so it makes no driver query of its
// own.
RenderSampleCounts VulkanDevice::getSampleCountsSupported(RenderFormat format) const {
    return vulkanSampleCountsOf(format, properties_.limits);
}

} // namespace strata
