/*
 * Builds Vulkan descriptor sets from a list of ranges and writes single descriptors into them by a
 * flat index that counts across the ranges. The layout object turns each range into a binding and
 * records, per flat index, which binding it falls in and where that range starts. The set object
 * sizes a pool of its own, builds the layout, then allocates its one set from both. Each setter
 * gets a prepared write from writeFor, adds the resource's handle and submits it at once. A failed
 * creation step leaves the set handle null, and the setters then do nothing.
 */
#include "vulkan/vulkan_descriptor_set.h"

#include <algorithm>
#include <cstdio>

#include "common/argument_checks.h"
#include "common/failure_report.h"
#include "common/resource_rules.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_pool.h"
#include "vulkan/vulkan_raytracing.h"
#include "vulkan/vulkan_resource_translation.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan/vulkan_translation.h"

namespace strata {

namespace {

// Update after bind lets the range be written while the set is bound, partially bound lets unused
// slots stay unwritten, and variable count lets each set choose its own length at allocation.
constexpr VkDescriptorBindingFlags kBoundlessBindingFlags = VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT |
                                                            VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                                                            VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;

// The count test matters because the boundless range is the last one: the layout constructor calls
// back() on the flags, which needs at least one binding.
bool isBoundless(const RenderDescriptorSetDesc& desc) {
    return desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
}

} // namespace

VulkanDescriptorSetLayout::VulkanDescriptorSetLayout(VulkanDevice* device, const RenderDescriptorSetDesc& desc)
    : device_(device) {
    // Every range's samplers first, so the bindings can point into one array.
    std::vector<VkSampler> samplers;
    // The array must be complete before any binding takes a pointer into it, since a later
    // push_back could move the storage.
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        if (range.immutableSampler) {
            for (uint32_t s = 0; s < range.count; s++) {
                samplers.push_back(static_cast<const VulkanSampler*>(range.immutableSampler[s])->sampler());
            }
        }
    }
    // Walks the sampler array in the same range order that filled it, so each immutable range
    // finds its own run of samplers.
    size_t samplerStart = 0;
    uint32_t rangeBase = 0;
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        VkDescriptorSetLayoutBinding binding = {};
        binding.binding = range.binding;
        binding.descriptorType = vulkanDescriptorTypeOf(range.type);
        binding.descriptorCount = range.count;
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        if (range.immutableSampler) {
            binding.pImmutableSamplers = samplers.data() + samplerStart;
            samplerStart += range.count;
        }
        bindings_.push_back(binding);
        immutable_.push_back(range.immutableSampler != nullptr);
        // Both tables get one entry per descriptor. Ranges of 2 and 3 descriptors give rangeBases_
        // 0, 0, 2, 2, 2 and bindingIndices_ 0, 0, 1, 1, 1.
        rangeBases_.insert(rangeBases_.end(), range.count, rangeBase);
        bindingIndices_.insert(bindingIndices_.end(), range.count, i);
        rangeBase += range.count;
    }

    auto info = vulkanStruct<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    info.bindingCount = uint32_t(bindings_.size());
    info.pBindings = bindings_.data();
    std::vector<VkDescriptorBindingFlags> bindingFlags;
    auto flagsInfo = vulkanStruct<VkDescriptorSetLayoutBindingFlagsCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO);
    if (isBoundless(desc)) {
        // Vulkan wants one flag entry per binding here, so the earlier bindings get 0 and only the
        // last, boundless one gets the special flags.
        bindingFlags.assign(bindings_.size(), 0);
        bindingFlags.back() = kBoundlessBindingFlags;
        flagsInfo.bindingCount = uint32_t(bindingFlags.size());
        flagsInfo.pBindingFlags = bindingFlags.data();
        info.pNext = &flagsInfo;
        // A layout with an update-after-bind binding needs this flag, and its sets must come from
        // a pool made with the matching flag. The set's constructor passes the same boundless test
        // to the pool.
        info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    }
    VkResult result = vkCreateDescriptorSetLayout(device_->device(), &info, nullptr, &layout_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateDescriptorSetLayout", uint32_t(result));
        layout_ = VK_NULL_HANDLE;
    }
    // The sampler array dies here; the bindings must not point at it later.
    for (VkDescriptorSetLayoutBinding& binding : bindings_) {
        binding.pImmutableSamplers = nullptr;
    }
}

VulkanDescriptorSetLayout::~VulkanDescriptorSetLayout() {
    if (layout_ != VK_NULL_HANDLE) {
        vkDestroyDescriptorSetLayout(device_->device(), layout_, nullptr);
    }
}

// Sizes arrive keyed by type, so the pool gets one entry per descriptor type. The pool is not
// created with the flag for freeing single sets, so its set goes away only with the pool.
VkDescriptorPool createVulkanDescriptorPool(VulkanDevice* device, const std::map<VkDescriptorType, uint32_t>& sizes,
                                            bool updateAfterBind) {
    std::vector<VkDescriptorPoolSize> poolSizes;
    for (const auto& [type, count] : sizes) {
        poolSizes.push_back({type, count});
    }
    auto info = vulkanStruct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    info.flags = updateAfterBind ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0;
    info.maxSets = 1;
    info.poolSizeCount = uint32_t(poolSizes.size());
    info.pPoolSizes = poolSizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkResult result = vkCreateDescriptorPool(device->device(), &info, nullptr, &pool);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateDescriptorPool", uint32_t(result));
        return VK_NULL_HANDLE;
    }
    return pool;
}

// Any failure on the way leaves set_ null, which writeFor checks. The object still exists and can
// be destroyed normally.
VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& desc)
    : device_(device), writableCount_(writableDescriptorCount(desc)) {
    const bool boundless = isBoundless(desc);
    // A requested size of 0 becomes 1, so the pool size and the variable count both stay above
    // zero.
    const uint32_t boundlessCount = std::max<uint32_t>(desc.boundlessRangeSize, 1);
    std::map<VkDescriptorType, uint32_t> sizes;
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        const bool last = i + 1 == desc.descriptorRangesCount;
        // Ranges that map to the same Vulkan type add up. A range of 4 followed by a boundless one
        // of size 100 with the same type reserves 104. The boundless range uses the requested size
        // here, while its layout binding keeps range.count as the upper limit.
        sizes[vulkanDescriptorTypeOf(range.type)] += boundless && last ? boundlessCount : range.count;
    }
    layout_ = std::make_unique<VulkanDescriptorSetLayout>(device_, desc);
    pool_ = createVulkanDescriptorPool(device_, sizes, boundless);
    if (pool_ == VK_NULL_HANDLE || layout_->layout() == VK_NULL_HANDLE) {
        return;
    }
    VkDescriptorSetLayout setLayout = layout_->layout();
    auto info = vulkanStruct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    info.descriptorPool = pool_;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &setLayout;
    auto variableInfo = vulkanStruct<VkDescriptorSetVariableDescriptorCountAllocateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO);
    if (boundless) {
        variableInfo.descriptorSetCount = 1;
        // One count per allocated set, applied to the layout's variable-count binding. It points
        // at a local, which lives until the allocation call below returns.
        variableInfo.pDescriptorCounts = &boundlessCount;
        info.pNext = &variableInfo;
    }
    VkResult result = vkAllocateDescriptorSets(device_->device(), &info, &set_);
    if (result != VK_SUCCESS) {
        reportFailure("vkAllocateDescriptorSets", uint32_t(result));
        set_ = VK_NULL_HANDLE;
    }
}

VulkanDescriptorSet::~VulkanDescriptorSet() {
    if (pool_ != VK_NULL_HANDLE) {
        // Destroying the pool also frees the set allocated from it, so set_ needs no call of its
        // own.
        vkDestroyDescriptorPool(device_->device(), pool_, nullptr);
    }
    layout_.reset();
}

// Fills in everything but the resource itself; the caller adds the pointer that suits the
// descriptor type. Slots with immutable samplers are refused without a message here, because the
// layout already fixes their contents.
bool VulkanDescriptorSet::writeFor(uint32_t descriptorIndex, VkWriteDescriptorSet* write) const {
    if (set_ == VK_NULL_HANDLE) {
        return false;
    }
    // This has to come before the table lookups below, which do no bounds checking.
    if (!descriptorIndexAccepted(descriptorIndex, writableCount_)) {
        return false;
    }
    const uint32_t bindingIndex = layout_->bindingIndices()[descriptorIndex];
    if (layout_->hasImmutableSamplers(bindingIndex)) {
        return false;
    }
    const VkDescriptorSetLayoutBinding& binding = layout_->bindings()[bindingIndex];
    *write = vulkanStruct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write->dstSet = set_;
    write->dstBinding = binding.binding;
    // Turns the flat index into a position inside its binding. With ranges of 2 and 3, index 3
    // lies in the second binding, whose base is 2, so the element is 1.
    write->dstArrayElement = descriptorIndex - layout_->rangeBases()[descriptorIndex];
    write->descriptorCount = 1;
    write->descriptorType = binding.descriptorType;
    return true;
}

// The binding's type, not the arguments, decides whether a plain buffer range or a typed view is
// written. A refused range or a missing typed view returns before the update, leaving the slot's
// previous contents in place.
void VulkanDescriptorSet::setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                                    const RenderBufferStructuredView* structuredView,
                                    const RenderBufferFormattedView* formattedView) {
    VkWriteDescriptorSet write;
    if (!buffer || !writeFor(descriptorIndex, &write)) {
        return;
    }
    const auto* vulkanBuffer = static_cast<const VulkanBuffer*>(buffer);
    const auto range =
        acceptedBufferViewRange(descriptorIndex, vulkanBuffer->desc().size, bufferSize, structuredView, formattedView);
    if (!range) {
        return;
    }
    VkDescriptorBufferInfo bufferInfo = {vulkanBuffer->buffer(), range->offset, range->size};
    VkBufferView texelView = VK_NULL_HANDLE;
    // Vulkan reads pTexelBufferView for these two types and pBufferInfo for the other buffer
    // types, so exactly one of them is set below.
    const bool texel = write.descriptorType == VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER ||
                       write.descriptorType == VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
    if (texel) {
        // A formatted range reads through the typed view.
        if (!formattedViewGiven(descriptorIndex, formattedView)) {
            return;
        }
        texelView = static_cast<const VulkanBufferFormattedView*>(formattedView)->view();
        write.pTexelBufferView = &texelView;
    } else {
        write.pBufferInfo = &bufferInfo;
    }
    vkUpdateDescriptorSets(device_->device(), 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::setTexture(uint32_t descriptorIndex, const RenderTexture* texture,
                                     RenderTextureLayout textureLayout, const RenderTextureView* textureView) {
    VkWriteDescriptorSet write;
    if (!texture || !writeFor(descriptorIndex, &write)) {
        return;
    }
    VkDescriptorImageInfo imageInfo = {};
    // Without an explicit view the texture's default view is bound. The layout given must be the
    // one the image is in when shaders access it through this slot.
    imageInfo.imageView = textureView ? static_cast<const VulkanTextureView*>(textureView)->view()
                                      : static_cast<const VulkanTexture*>(texture)->defaultView();
    imageInfo.imageLayout = vulkanImageLayoutOf(textureLayout);
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device_->device(), 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) {
    VkWriteDescriptorSet write;
    if (!sampler || !writeFor(descriptorIndex, &write)) {
        return;
    }
    VkDescriptorImageInfo imageInfo = {};
    // The image view stays null, since a pure sampler descriptor reads only the sampler field.
    imageInfo.sampler = static_cast<const VulkanSampler*>(sampler)->sampler();
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device_->device(), 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::setAccelerationStructure(uint32_t descriptorIndex,
                                                   const RenderAccelerationStructure* accelerationStructure) {
    VkWriteDescriptorSet write;
    if (!accelerationStructure || !writeFor(descriptorIndex, &write)) {
        return;
    }
    const VkAccelerationStructureKHR handle =
        static_cast<const VulkanAccelerationStructure*>(accelerationStructure)->handle();
    // VkWriteDescriptorSet has no field for acceleration structures, so the handle travels in a
    // chained structure. Its count must equal descriptorCount, which writeFor sets to 1.
    auto structures = vulkanStruct<VkWriteDescriptorSetAccelerationStructureKHR>(
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR);
    structures.accelerationStructureCount = 1;
    structures.pAccelerationStructures = &handle;
    write.pNext = &structures;
    vkUpdateDescriptorSets(device_->device(), 1, &write, 0, nullptr);
}

} // namespace strata
