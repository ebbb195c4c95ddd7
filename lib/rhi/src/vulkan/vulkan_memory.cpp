/*
 * Serves buffers, images and raw requirements with device memory, either as a range inside a
 * shared block or as a VkDeviceMemory of its own. A request goes through
 * VulkanMemoryAllocator::allocate, which picks a memory type and then a block list or dedicated
 * memory, and falls back to other types when one runs out. Each block list owns the blocks of one
 * memory type and guards them, their suballocators and their map counts with its mutex. An
 * allocation's list pointer decides later which path binds, maps and frees it. Allocations must be
 * released before the pool or allocator that holds their blocks.
 */
#include "vulkan/vulkan_memory.h"

#include <algorithm>

namespace strata {

namespace {

// Block size for heaps above kSmallHeapLimit. Smaller heaps use an eighth of the heap instead, so
// that one block cannot take a large share of it.
constexpr VkDeviceSize kLargeHeapBlockSize = 256ull * 1024 * 1024;
constexpr VkDeviceSize kSmallHeapLimit = 1024ull * 1024 * 1024;
// Default lists start with blocks this many halvings below the preferred size
// and grow towards it as blocks are added.
constexpr int kBlockSizeHalvings = 3;

// Works only for a power-of-two alignment, since it clears the low bits with a mask: alignUp(100,
// 32) is 131 with the low five bits cleared, which gives 128.
VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// Tells failures worth another attempt, with a smaller block or another memory type, from those
// that are returned to the caller at once.
bool isOutOfMemory(VkResult result) {
    return result == VK_ERROR_OUT_OF_DEVICE_MEMORY || result == VK_ERROR_OUT_OF_HOST_MEMORY;
}

} // namespace

// One VkDeviceMemory and the ranges placed in it. Guarded by its list's mutex.
struct VulkanMemoryBlock {
    VulkanMemoryBlock(VkDeviceMemory memory, VkDeviceSize size, SuballocationAlgorithm algorithm)
        : memory(memory), suballocator(size, algorithm) {}
    VkDeviceMemory memory;
    BlockSuballocator suballocator;
    // The sum of the map counts of the block's live allocations. The block is mapped exactly while
    // this is above zero.
    uint32_t mapCount = 0;
    void* mapped = nullptr;
};

// Handle given to callers. A non-null list means a range in a shared block; otherwise the object
// stands for a whole VkDeviceMemory at offset 0. Memory type, offset, size and block stay fixed
// after creation, while the map fields change under the mutex of the owning path.
class VulkanMemoryAllocation {
public:
    uint32_t memoryType = 0;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    // Sub-allocated ranges: their list and block. Null for dedicated memory.
    VulkanBlockList* list = nullptr;
    VulkanMemoryBlock* block = nullptr;
    // Dedicated memory, mapped under the allocator's dedicated mutex.
    VkDeviceMemory dedicatedMemory = VK_NULL_HANDLE;
    void* dedicatedMapped = nullptr;
    // Maps of this allocation not yet undone.
    uint32_t mapCount = 0;

    VkDeviceMemory deviceMemory() const { return block ? block->memory : dedicatedMemory; }
    // Size of the whole VkDeviceMemory, not of this range. Flush and invalidate ranges are rounded
    // to the atom size but must not run past the end of the memory.
    VkDeviceSize memorySize() const { return block ? block->suballocator.size() : size; }
};

// Blocks of one memory type, shared by the default lists and the pools. Default lists have
// variable block sizes and no block limits; pools have a fixed block size and may set a minimum
// and a maximum count.
class VulkanBlockList {
public:
    // Allocates no device memory, because a constructor could not return the VkResult. A list with
    // a minimum gets its blocks from createMinimumBlocks.
    VulkanBlockList(VulkanMemoryAllocator& allocator, uint32_t memoryType, VkDeviceSize blockSize, bool fixedBlockSize,
                    SuballocationAlgorithm algorithm, uint32_t minBlockCount, uint32_t maxBlockCount)
        : allocator_(allocator), memoryType_(memoryType), blockSize_(blockSize), fixedBlockSize_(fixedBlockSize),
          algorithm_(algorithm), minBlockCount_(minBlockCount), maxBlockCount_(maxBlockCount) {}

    // Frees the blocks even if ranges in them are still in use, so the allocations, which hold raw
    // pointers to this list and its blocks, must be gone by now.
    ~VulkanBlockList() {
        for (auto& block : blocks_) {
            destroyBlock(*block);
        }
    }

    // On failure the blocks already made stay in the list and are freed by its destructor, which
    // createPool triggers by dropping the pool.
    VkResult createMinimumBlocks() {
        std::lock_guard lock(mutex_);
        while (blocks_.size() < minBlockCount_) {
            VkResult result = addBlock(blockSize_);
            if (result != VK_SUCCESS) {
                return result;
            }
        }
        return VK_SUCCESS;
    }

    // Tries the existing blocks in order of creation, then adds one block and places the range
    // there. The mutex is held throughout, so no other thread can take the new block's space
    // before this request does.
    VkResult allocate(VkDeviceSize size, VkDeviceSize alignment, VulkanMemoryAllocation** allocation) {
        std::lock_guard lock(mutex_);
        for (auto& block : blocks_) {
            if (auto offset = block->suballocator.allocate(size, alignment)) {
                *allocation = makeAllocation(*block, *offset, size);
                return VK_SUCCESS;
            }
        }
        // A maximum of 0 means no limit. With a maximum of 4, a request that fits in none of 4
        // blocks fails here as out of memory.
        if (maxBlockCount_ != 0 && blocks_.size() >= maxBlockCount_) {
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        }
        // A fixed-size block could never hold this request, so fail before allocating device
        // memory for nothing.
        if (fixedBlockSize_ && size > blockSize_) {
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        }
        VkResult result = VK_ERROR_OUT_OF_DEVICE_MEMORY;
        // Walk down to smaller blocks while the device reports out of memory: a heap that cannot
        // give 32 MiB may still give 16. Any other error would not be cured by a smaller size and
        // ends the search.
        for (VkDeviceSize candidate : blockSizeCandidates(size)) {
            result = addBlock(candidate);
            if (result == VK_SUCCESS) {
                break;
            }
            if (!isOutOfMemory(result)) {
                return result;
            }
        }
        if (result != VK_SUCCESS) {
            return result;
        }
        // addBlock appends, so the new block is the last one.
        VulkanMemoryBlock& block = *blocks_.back();
        auto offset = block.suballocator.allocate(size, alignment);
        if (!offset) {
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        }
        *allocation = makeAllocation(block, *offset, size);
        return VK_SUCCESS;
    }

    // Gives the range back but leaves the allocation object to releaseAllocation, which deletes it
    // after this returns.
    void free(VulkanMemoryAllocation* allocation) {
        std::lock_guard lock(mutex_);
        VulkanMemoryBlock* block = allocation->block;
        // An allocation may be freed while still mapped. Its outstanding maps are taken off the
        // block's count, or the block would stay mapped for good. If the allocation has 2 maps and
        // the block 5, then 3 remain for its neighbours and the mapping stays.
        if (allocation->mapCount > 0) {
            // The min keeps the unsigned count from wrapping below zero.
            block->mapCount -= std::min(block->mapCount, allocation->mapCount);
            if (block->mapCount == 0 && block->mapped) {
                vkUnmapMemory(allocator_.desc_.device, block->memory);
                block->mapped = nullptr;
            }
        }
        block->suballocator.free(allocation->offset);
        if (block->suballocator.empty()) {
            releaseEmptyBlock(block);
        }
    }

    // Vulkan does not allow a VkDeviceMemory to be mapped twice at once, so the first map takes
    // the whole block and later ones, from any allocation in it, share that pointer. Both counts
    // rise only after the mapping has succeeded.
    VkResult map(VulkanMemoryAllocation* allocation, void** data) {
        std::lock_guard lock(mutex_);
        VulkanMemoryBlock* block = allocation->block;
        if (block->mapCount == 0) {
            VkResult result = vkMapMemory(allocator_.desc_.device, block->memory, 0, VK_WHOLE_SIZE, 0, &block->mapped);
            if (result != VK_SUCCESS) {
                block->mapped = nullptr;
                return result;
            }
        }
        block->mapCount++;
        allocation->mapCount++;
        *data = static_cast<char*>(block->mapped) + allocation->offset;
        // Done on each map, even if the block was already mapped, because the device may have
        // written to this range since the last one.
        allocator_.invalidateIfNeeded(*allocation);
        return VK_SUCCESS;
    }

    void unmap(VulkanMemoryAllocation* allocation) {
        std::lock_guard lock(mutex_);
        VulkanMemoryBlock* block = allocation->block;
        // An unmap without a matching map is ignored. Otherwise it would take away a map that
        // belongs to another allocation in the block.
        if (allocation->mapCount == 0 || block->mapCount == 0) {
            return;
        }
        // The flush has to come before the unmap below, since Vulkan flushes only memory that is
        // currently mapped.
        allocator_.flushIfNeeded(*allocation);
        allocation->mapCount--;
        if (--block->mapCount == 0) {
            vkUnmapMemory(allocator_.desc_.device, block->memory);
            block->mapped = nullptr;
        }
    }

    // Binding reads the block's VkDeviceMemory, which mapping changes: both
    // happen under the list's mutex.
    VkResult bind(VulkanMemoryAllocation* allocation, VkBuffer buffer, VkImage image) {
        std::lock_guard lock(mutex_);
        VkDevice device = allocator_.desc_.device;
        return buffer != VK_NULL_HANDLE
                   ? vkBindBufferMemory(device, buffer, allocation->block->memory, allocation->offset)
                   : vkBindImageMemory(device, image, allocation->block->memory, allocation->offset);
    }

    // Takes the mutex so that the four figures describe the same moment. blockBytes minus
    // allocatedBytes is the space held but not in use.
    VulkanPoolStatistics statistics() const {
        std::lock_guard lock(mutex_);
        VulkanPoolStatistics stats;
        for (const auto& block : blocks_) {
            stats.blockCount++;
            stats.allocationCount += block->suballocator.allocationCount();
            stats.blockBytes += block->suballocator.size();
            stats.allocatedBytes += block->suballocator.usedBytes();
        }
        return stats;
    }

    uint32_t memoryType() const { return memoryType_; }
    VkDeviceSize blockSize() const { return blockSize_; }

private:
    // Called with the mutex held. The list keeps no record of the object; it belongs to the caller
    // until releaseAllocation deletes it.
    VulkanMemoryAllocation* makeAllocation(VulkanMemoryBlock& block, VkDeviceSize offset, VkDeviceSize size) {
        auto* allocation = new VulkanMemoryAllocation;
        allocation->memoryType = memoryType_;
        allocation->offset = offset;
        allocation->size = size;
        allocation->list = this;
        allocation->block = &block;
        return allocation;
    }

    // Sizes to try for a new block, largest first. Default lists grow their
    // blocks from an eighth of the preferred size as blocks are added, so a
    // program with little memory use does not hold whole large blocks.
    std::vector<VkDeviceSize> blockSizeCandidates(VkDeviceSize needed) const {
        if (fixedBlockSize_) {
            return {blockSize_};
        }
        VkDeviceSize largestExisting = 0;
        for (const auto& block : blocks_) {
            largestExisting = std::max(largestExisting, block->suballocator.size());
        }
        // Pick the starting size: halve the preferred size up to three times, but stop before
        // reaching the largest existing block or going below the request. With 256 MiB preferred
        // and a 1 MiB request, the first block starts at 32 MiB. With a 32 MiB block present the
        // next starts at 64, then 128, then 256.
        VkDeviceSize size = blockSize_;
        for (int i = 0; i < kBlockSizeHalvings; i++) {
            const VkDeviceSize half = size / 2;
            if (half <= largestExisting || half < needed) {
                break;
            }
            size = half;
        }
        std::vector<VkDeviceSize> candidates;
        // Add up to three smaller sizes as fallbacks, none below the request. A start of 32 MiB
        // gives 32, 16, 8 and 4 for a 1 MiB request; a 100 MiB request starts at 128 and has no
        // fallback, because 64 is too small.
        for (int i = 0; i <= kBlockSizeHalvings && size >= needed; i++, size /= 2) {
            candidates.push_back(size);
        }
        // Reached when the request exceeds the preferred block size; the block is then made
        // exactly as large as the request.
        if (candidates.empty()) {
            candidates.push_back(needed);
        }
        return candidates;
    }

    // Called with the mutex held. A block serves many resources, so no dedicated resource is
    // named. On failure blocks_ is unchanged.
    VkResult addBlock(VkDeviceSize size) {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkResult result = allocator_.allocateDeviceMemory(size, memoryType_, nullptr, &memory);
        if (result == VK_SUCCESS) {
            blocks_.push_back(std::make_unique<VulkanMemoryBlock>(memory, size, algorithm_));
        }
        return result;
    }

    // Keeps one empty block as a spare (and the pool's minimum), releases the rest.
    void releaseEmptyBlock(VulkanMemoryBlock* emptied) {
        // A pool at its minimum count keeps its blocks even when several of them are empty.
        if (blocks_.size() <= minBlockCount_) {
            return;
        }
        // Without another empty block, the emptied one becomes the spare. A program that frees and
        // reallocates one range over and over then does not allocate device memory each time.
        const bool otherEmpty = std::any_of(blocks_.begin(), blocks_.end(), [&](const auto& block) {
            return block.get() != emptied && block->suballocator.empty();
        });
        if (!otherEmpty) {
            return;
        }
        auto it =
            std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& block) { return block.get() == emptied; });
        destroyBlock(**it);
        blocks_.erase(it);
    }

    // Releases only the Vulkan memory. The entry in blocks_ stays, and the caller must erase it or
    // be destroying the list.
    void destroyBlock(VulkanMemoryBlock& block) {
        if (block.mapped) {
            vkUnmapMemory(allocator_.desc_.device, block.memory);
        }
        vkFreeMemory(allocator_.desc_.device, block.memory, nullptr);
    }

    // Used for the device handle, device allocations and flushes, so the allocator must outlive
    // the list.
    VulkanMemoryAllocator& allocator_;
    const uint32_t memoryType_;
    const VkDeviceSize blockSize_;
    const bool fixedBlockSize_;
    const SuballocationAlgorithm algorithm_;
    const uint32_t minBlockCount_;
    const uint32_t maxBlockCount_;
    mutable std::mutex mutex_;
    // Allocations keep raw pointers to blocks. Holding each block through a unique_ptr keeps its
    // address fixed when the vector grows or an entry is erased.
    std::vector<std::unique_ptr<VulkanMemoryBlock>> blocks_;
};

// A pool is its description plus one block list; deleting it frees the list's blocks.
class VulkanMemoryPool {
public:
    VulkanPoolDesc desc;
    std::unique_ptr<VulkanBlockList> list;
};

// ---- Allocator ---------------------------------------------------------------

VulkanMemoryAllocator::VulkanMemoryAllocator(const VulkanAllocatorDesc& desc) : desc_(desc) {}

// Deletes the pools that were not destroyed by hand. The default lists follow as members, and as
// desc_ is declared before them, the device handle they free their blocks with is still there. The
// VkDevice itself must also still exist.
VulkanMemoryAllocator::~VulkanMemoryAllocator() {
    std::vector<VulkanMemoryPool*> pools;
    {
        std::lock_guard lock(poolsMutex_);
        pools.swap(pools_);
    }
    for (VulkanMemoryPool* pool : pools) {
        delete pool;
    }
}

VkResult VulkanMemoryAllocator::create(const VulkanAllocatorDesc& desc,
                                       std::unique_ptr<VulkanMemoryAllocator>* allocator) {
    if (desc.physicalDevice == VK_NULL_HANDLE || desc.device == VK_NULL_HANDLE) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    std::unique_ptr<VulkanMemoryAllocator> created(new VulkanMemoryAllocator(desc));
    vkGetPhysicalDeviceMemoryProperties(desc.physicalDevice, &created->memory_);
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(desc.physicalDevice, &properties);
    // Both limits are used as alignments, so they are kept at 1 or more.
    created->bufferImageGranularity_ = std::max<VkDeviceSize>(1, properties.limits.bufferImageGranularity);
    created->nonCoherentAtomSize_ = std::max<VkDeviceSize>(1, properties.limits.nonCoherentAtomSize);
    // Lists are added in type order, so defaultLists_ can be indexed by memory type. Each starts
    // without blocks; the first allocation from it creates one.
    for (uint32_t type = 0; type < created->memory_.memoryTypeCount; type++) {
        created->defaultLists_.push_back(std::make_unique<VulkanBlockList>(
            *created, type, created->preferredBlockSize(type), false, SuballocationAlgorithm::BEST_FIT, 0, 0));
    }
    *allocator = std::move(created);
    return VK_SUCCESS;
}

VkMemoryPropertyFlags VulkanMemoryAllocator::getMemoryTypeProperties(uint32_t memoryTypeIndex) const {
    return memoryTypeIndex < memory_.memoryTypeCount ? memory_.memoryTypes[memoryTypeIndex].propertyFlags : 0;
}

// A 512 MiB heap gives 64 MiB blocks, a heap of exactly 1 GiB gives 128 MiB, and anything larger
// gives 256 MiB. The result also sets the size above which allocate uses dedicated memory.
VkDeviceSize VulkanMemoryAllocator::preferredBlockSize(uint32_t memoryTypeIndex) const {
    if (memoryTypeIndex >= memory_.memoryTypeCount) {
        return kLargeHeapBlockSize;
    }
    const VkDeviceSize heapSize = memory_.memoryHeaps[memory_.memoryTypes[memoryTypeIndex].heapIndex].size;
    return heapSize <= kSmallHeapLimit ? alignUp(heapSize / 8, 32) : kLargeHeapBlockSize;
}

// Excludes no type, so it gives the first choice only; allocate may end up in another type if that
// one is out of memory.
VkResult VulkanMemoryAllocator::findMemoryTypeIndex(uint32_t memoryTypeBits, const VulkanAllocationDesc& desc,
                                                    uint32_t* memoryTypeIndex) const {
    auto type = chooseVulkanMemoryType(memory_, memoryTypeBits, desc);
    if (!type) {
        return VK_ERROR_FEATURE_NOT_PRESENT;
    }
    *memoryTypeIndex = *type;
    return VK_SUCCESS;
}

bool VulkanMemoryAllocator::isCoherent(uint32_t memoryType) const {
    return getMemoryTypeProperties(memoryType) & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
}

VkResult VulkanMemoryAllocator::allocateDeviceMemory(VkDeviceSize size, uint32_t memoryType,
                                                     const ResourceNeeds* dedicatedFor, VkDeviceMemory* memory) {
    auto info = vulkanStruct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    auto flagsInfo = vulkanStruct<VkMemoryAllocateFlagsInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO);
    auto dedicatedInfo = vulkanStruct<VkMemoryDedicatedAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO);
    // next points at the pNext slot to fill, so each optional struct is linked behind the last one
    // added. With both in use the chain is info, flagsInfo, dedicatedInfo. The structs are locals
    // and need to live only until vkAllocateMemory returns.
    const void** next = &info.pNext;
    if (desc_.bufferDeviceAddress) {
        flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        *next = &flagsInfo;
        next = &flagsInfo.pNext;
    }
    // Skipped for shared blocks, which pass null, and for allocateMemory, whose needs name no
    // buffer or image.
    if (dedicatedFor && (dedicatedFor->dedicatedBuffer || dedicatedFor->dedicatedImage)) {
        dedicatedInfo.buffer = dedicatedFor->dedicatedBuffer;
        dedicatedInfo.image = dedicatedFor->dedicatedImage;
        *next = &dedicatedInfo;
    }
    return vkAllocateMemory(desc_.device, &info, nullptr, memory);
}

// Leaves list and block null and the offset at 0, which is how the other methods recognise
// dedicated memory. The size is exactly the required one, as Vulkan demands when the memory is
// tied to a resource.
VkResult VulkanMemoryAllocator::allocateDedicated(const ResourceNeeds& needs, uint32_t memoryType,
                                                  VulkanMemoryAllocation** allocation) {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkResult result = allocateDeviceMemory(needs.requirements.size, memoryType, &needs, &memory);
    if (result != VK_SUCCESS) {
        return result;
    }
    auto* created = new VulkanMemoryAllocation;
    created->memoryType = memoryType;
    created->size = needs.requirements.size;
    created->dedicatedMemory = memory;
    *allocation = created;
    return VK_SUCCESS;
}

// With a pool, only the pool's memory type is tried. Without one, types are tried in the order
// chooseVulkanMemoryType gives them until one has room. The output is null after any failure,
// which the cleanup in createBuffer and createImage relies on.
VkResult VulkanMemoryAllocator::allocate(const ResourceNeeds& needs, const VulkanAllocationDesc& desc,
                                         VulkanMemoryAllocation** allocation) {
    *allocation = nullptr;
    const VkMemoryRequirements& requirements = needs.requirements;
    if (requirements.size == 0) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    // Each range starts on a multiple of bufferImageGranularity, so a buffer and an image in one
    // block never share such a page. In non-coherent memory it also starts on an atom boundary, so
    // flushing one range does not touch its neighbour's atoms. With an alignment of 256, a
    // granularity of 1024 and an atom of 64, the result is 1024.
    auto alignmentFor = [&](uint32_t type) {
        VkDeviceSize alignment = std::max<VkDeviceSize>({requirements.alignment, bufferImageGranularity_, 1});
        if (!isCoherent(type)) {
            alignment = std::max(alignment, nonCoherentAtomSize_);
        }
        return alignment;
    };

    if (desc.pool) {
        const uint32_t type = desc.pool->desc.memoryTypeIndex;
        // Bit n of memoryTypeBits stands for memory type n, so type 3 is tested with 0b1000.
        if (!(requirements.memoryTypeBits & (1u << type))) {
            return VK_ERROR_FEATURE_NOT_PRESENT;
        }
        // Within a pool only a hard requirement leads to dedicated memory; a mere preference or
        // the DEDICATED_MEMORY flag does not. Such memory lies outside the pool's list, so its
        // statistics and block limit do not count it.
        if (needs.requiresDedicated) {
            return allocateDedicated(needs, type, allocation);
        }
        return desc.pool->list->allocate(requirements.size, alignmentFor(type), allocation);
    }

    // Returned unchanged if no memory type qualifies at all; otherwise replaced by the last
    // out-of-memory code.
    VkResult lastFailure = VK_ERROR_FEATURE_NOT_PRESENT;
    uint32_t excluded = 0;
    while (auto type = chooseVulkanMemoryType(memory_, requirements.memoryTypeBits, desc, excluded)) {
        // Requests above half a block would leave much of it unusable. With 256 MiB blocks, 128
        // MiB still goes to the list and one byte more gets its own memory.
        const bool dedicated = needs.prefersDedicated || needs.requiresDedicated ||
                               hasAny(desc.flags, VulkanAllocationFlags::DEDICATED_MEMORY) ||
                               requirements.size > preferredBlockSize(*type) / 2;
        VkResult result;
        if (dedicated) {
            result = allocateDedicated(needs, *type, allocation);
        } else {
            result = defaultLists_[*type]->allocate(requirements.size, alignmentFor(*type), allocation);
            // The list may have failed because no new block fitted in the heap. An allocation of
            // just the needed size can still succeed, so try that before giving up this type.
            if (isOutOfMemory(result)) {
                result = allocateDedicated(needs, *type, allocation);
            }
        }
        if (result == VK_SUCCESS) {
            return result;
        }
        if (!isOutOfMemory(result)) {
            return result;
        }
        lastFailure = result;
        // Rules this type out for the next pass, so each type is tried at most once and the loop
        // ends.
        excluded |= 1u << *type;
    }
    return lastFailure;
}

// Dedicated memory holds a single resource at its start, hence offset 0; a shared range is bound
// by its list.
VkResult VulkanMemoryAllocator::bindMemory(VulkanMemoryAllocation* allocation, VkBuffer buffer, VkImage image) {
    if (allocation->list) {
        return allocation->list->bind(allocation, buffer, image);
    }
    return buffer != VK_NULL_HANDLE ? vkBindBufferMemory(desc_.device, buffer, allocation->dedicatedMemory, 0)
                                    : vkBindImageMemory(desc_.device, image, allocation->dedicatedMemory, 0);
}

// Common end of every allocation. Null is accepted because failed creations pass it. The pointer
// is invalid afterwards, so no other thread may still be using the allocation.
void VulkanMemoryAllocator::releaseAllocation(VulkanMemoryAllocation* allocation) {
    if (!allocation) {
        return;
    }
    if (allocation->list) {
        allocation->list->free(allocation);
    } else {
        if (allocation->dedicatedMapped) {
            vkUnmapMemory(desc_.device, allocation->dedicatedMemory);
        }
        vkFreeMemory(desc_.device, allocation->dedicatedMemory, nullptr);
    }
    delete allocation;
}

// Creates no resource, so the caller binds its own with the memory and offset from
// getAllocationInfo. Large requests may still get dedicated memory.
VkResult VulkanMemoryAllocator::allocateMemory(const VkMemoryRequirements& requirements,
                                               const VulkanAllocationDesc& desc, VulkanMemoryAllocation** allocation,
                                               VulkanAllocationInfo* allocationInfo) {
    ResourceNeeds needs;
    needs.requirements = requirements;
    VkResult result = allocate(needs, desc, allocation);
    if (result == VK_SUCCESS && allocationInfo) {
        getAllocationInfo(*allocation, allocationInfo);
    }
    return result;
}

void VulkanMemoryAllocator::freeMemory(VulkanMemoryAllocation* allocation) {
    releaseAllocation(allocation);
}

// Needs no lock, because the values it reads do not change during the allocation's life.
void VulkanMemoryAllocator::getAllocationInfo(const VulkanMemoryAllocation* allocation,
                                              VulkanAllocationInfo* allocationInfo) const {
    allocationInfo->memoryType = allocation->memoryType;
    allocationInfo->deviceMemory = allocation->deviceMemory();
    allocationInfo->offset = allocation->offset;
    allocationInfo->size = allocation->size;
}

VkResult VulkanMemoryAllocator::createBuffer(const VkBufferCreateInfo& bufferInfo, const VulkanAllocationDesc& desc,
                                             VkBuffer* buffer, VulkanMemoryAllocation** allocation,
                                             VulkanAllocationInfo* allocationInfo) {
    return createBufferWithAlignment(bufferInfo, desc, 1, buffer, allocation, allocationInfo);
}

VkResult VulkanMemoryAllocator::createBufferWithAlignment(const VkBufferCreateInfo& bufferInfo,
                                                          const VulkanAllocationDesc& desc, VkDeviceSize minAlignment,
                                                          VkBuffer* buffer, VulkanMemoryAllocation** allocation,
                                                          VulkanAllocationInfo* allocationInfo) {
    *buffer = VK_NULL_HANDLE;
    *allocation = nullptr;
    // Rejects alignments that are not powers of two: 48 & 47 is 32 and fails, 256 & 255 is 0 and
    // passes. Zero passes too and is raised to 1 below.
    if (minAlignment & (minAlignment - 1)) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    VkBuffer created = VK_NULL_HANDLE;
    VkResult result = vkCreateBuffer(desc_.device, &bufferInfo, nullptr, &created);
    if (result != VK_SUCCESS) {
        return result;
    }
    auto requirementsInfo =
        vulkanStruct<VkBufferMemoryRequirementsInfo2>(VK_STRUCTURE_TYPE_BUFFER_MEMORY_REQUIREMENTS_INFO_2);
    requirementsInfo.buffer = created;
    auto dedicated = vulkanStruct<VkMemoryDedicatedRequirements>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS);
    auto requirements = vulkanStruct<VkMemoryRequirements2>(VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2);
    // Chained so that the same query also reports whether the driver prefers or requires dedicated
    // memory for this buffer.
    requirements.pNext = &dedicated;
    vkGetBufferMemoryRequirements2(desc_.device, &requirementsInfo, &requirements);

    ResourceNeeds needs;
    needs.requirements = requirements.memoryRequirements;
    needs.requirements.alignment = std::max<VkDeviceSize>({needs.requirements.alignment, minAlignment, 1});
    needs.prefersDedicated = dedicated.prefersDedicatedAllocation;
    needs.requiresDedicated = dedicated.requiresDedicatedAllocation;
    needs.dedicatedBuffer = created;
    VulkanMemoryAllocation* memory = nullptr;
    result = allocate(needs, desc, &memory);
    if (result == VK_SUCCESS) {
        result = bindMemory(memory, created, VK_NULL_HANDLE);
    }
    // Reached when either allocation or binding failed. In the first case memory is still null and
    // only the buffer is destroyed. The outputs are set after this point, so a caller never sees a
    // half-made buffer.
    if (result != VK_SUCCESS) {
        releaseAllocation(memory);
        vkDestroyBuffer(desc_.device, created, nullptr);
        return result;
    }
    *buffer = created;
    *allocation = memory;
    if (allocationInfo) {
        getAllocationInfo(memory, allocationInfo);
    }
    return VK_SUCCESS;
}

// Takes the same steps as createBufferWithAlignment, without an extra alignment: create, query,
// allocate, bind, and undo everything on failure.
VkResult VulkanMemoryAllocator::createImage(const VkImageCreateInfo& imageInfo, const VulkanAllocationDesc& desc,
                                            VkImage* image, VulkanMemoryAllocation** allocation,
                                            VulkanAllocationInfo* allocationInfo) {
    *image = VK_NULL_HANDLE;
    *allocation = nullptr;
    VkImage created = VK_NULL_HANDLE;
    VkResult result = vkCreateImage(desc_.device, &imageInfo, nullptr, &created);
    if (result != VK_SUCCESS) {
        return result;
    }
    auto requirementsInfo =
        vulkanStruct<VkImageMemoryRequirementsInfo2>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_REQUIREMENTS_INFO_2);
    requirementsInfo.image = created;
    auto dedicated = vulkanStruct<VkMemoryDedicatedRequirements>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS);
    auto requirements = vulkanStruct<VkMemoryRequirements2>(VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2);
    requirements.pNext = &dedicated;
    vkGetImageMemoryRequirements2(desc_.device, &requirementsInfo, &requirements);

    ResourceNeeds needs;
    needs.requirements = requirements.memoryRequirements;
    needs.prefersDedicated = dedicated.prefersDedicatedAllocation;
    needs.requiresDedicated = dedicated.requiresDedicatedAllocation;
    needs.dedicatedImage = created;
    VulkanMemoryAllocation* memory = nullptr;
    result = allocate(needs, desc, &memory);
    if (result == VK_SUCCESS) {
        result = bindMemory(memory, VK_NULL_HANDLE, created);
    }
    if (result != VK_SUCCESS) {
        releaseAllocation(memory);
        vkDestroyImage(desc_.device, created, nullptr);
        return result;
    }
    *image = created;
    *allocation = memory;
    if (allocationInfo) {
        getAllocationInfo(memory, allocationInfo);
    }
    return VK_SUCCESS;
}

// The buffer goes first, because the freed range can be handed to another thread at once.
void VulkanMemoryAllocator::destroyBuffer(VkBuffer buffer, VulkanMemoryAllocation* allocation) {
    if (buffer != VK_NULL_HANDLE) {
        vkDestroyBuffer(desc_.device, buffer, nullptr);
    }
    releaseAllocation(allocation);
}

void VulkanMemoryAllocator::destroyImage(VkImage image, VulkanMemoryAllocation* allocation) {
    if (image != VK_NULL_HANDLE) {
        vkDestroyImage(desc_.device, image, nullptr);
    }
    releaseAllocation(allocation);
}

// Makes device writes visible to the host. The memory must already be mapped, and the range counts
// from the start of the VkDeviceMemory, not from the allocation. Without a range there is nothing
// to do.
void VulkanMemoryAllocator::invalidateIfNeeded(const VulkanMemoryAllocation& allocation) {
    auto range = vulkanNonCoherentRangeOf(getMemoryTypeProperties(allocation.memoryType), allocation.offset,
                                          allocation.size, allocation.memorySize(), nonCoherentAtomSize_);
    if (range) {
        auto memoryRange = vulkanStruct<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
        memoryRange.memory = allocation.deviceMemory();
        memoryRange.offset = range->offset;
        memoryRange.size = range->size;
        vkInvalidateMappedMemoryRanges(desc_.device, 1, &memoryRange);
    }
}

// Counterpart of invalidateIfNeeded: makes host writes available to the device, and must run
// before the memory is unmapped.
void VulkanMemoryAllocator::flushIfNeeded(const VulkanMemoryAllocation& allocation) {
    auto range = vulkanNonCoherentRangeOf(getMemoryTypeProperties(allocation.memoryType), allocation.offset,
                                          allocation.size, allocation.memorySize(), nonCoherentAtomSize_);
    if (range) {
        auto memoryRange = vulkanStruct<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
        memoryRange.memory = allocation.deviceMemory();
        memoryRange.offset = range->offset;
        memoryRange.size = range->size;
        vkFlushMappedMemoryRanges(desc_.device, 1, &memoryRange);
    }
}

// Shared ranges are mapped by their list. Dedicated memory is mapped on the first call, and nested
// calls return the same pointer. After a failure the count is unchanged and data is null.
VkResult VulkanMemoryAllocator::mapMemory(VulkanMemoryAllocation* allocation, void** data) {
    *data = nullptr;
    if (allocation->list) {
        return allocation->list->map(allocation, data);
    }
    std::lock_guard lock(dedicatedMutex_);
    if (allocation->mapCount == 0) {
        VkResult result =
            vkMapMemory(desc_.device, allocation->dedicatedMemory, 0, VK_WHOLE_SIZE, 0, &allocation->dedicatedMapped);
        if (result != VK_SUCCESS) {
            allocation->dedicatedMapped = nullptr;
            return result;
        }
    }
    allocation->mapCount++;
    *data = allocation->dedicatedMapped;
    invalidateIfNeeded(*allocation);
    return VK_SUCCESS;
}

void VulkanMemoryAllocator::unmapMemory(VulkanMemoryAllocation* allocation) {
    if (allocation->list) {
        allocation->list->unmap(allocation);
        return;
    }
    std::lock_guard lock(dedicatedMutex_);
    if (allocation->mapCount == 0) {
        return;
    }
    // Flushes on nested unmaps too, so writes reach the device even while another map stays open.
    flushIfNeeded(*allocation);
    if (--allocation->mapCount == 0) {
        vkUnmapMemory(desc_.device, allocation->dedicatedMemory);
        allocation->dedicatedMapped = nullptr;
    }
}

VkResult VulkanMemoryAllocator::createPool(const VulkanPoolDesc& desc, VulkanMemoryPool** pool) {
    *pool = nullptr;
    // A maximum of 0 means no limit, so any minimum is accepted with it; a minimum of 4 with a
    // maximum of 2 is rejected.
    if (desc.memoryTypeIndex >= memory_.memoryTypeCount ||
        (desc.maxBlockCount != 0 && desc.minBlockCount > desc.maxBlockCount)) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    auto created = std::make_unique<VulkanMemoryPool>();
    created->desc = desc;
    const VkDeviceSize blockSize = desc.blockSize != 0 ? desc.blockSize : preferredBlockSize(desc.memoryTypeIndex);
    const SuballocationAlgorithm algorithm = hasAny(desc.flags, VulkanPoolFlags::LINEAR_ALGORITHM)
                                                 ? SuballocationAlgorithm::LINEAR
                                                 : SuballocationAlgorithm::BEST_FIT;
    created->list = std::make_unique<VulkanBlockList>(*this, desc.memoryTypeIndex, blockSize, true, algorithm,
                                                      desc.minBlockCount, desc.maxBlockCount);
    // On failure the local unique_ptr destroys the pool together with the blocks made so far.
    VkResult result = created->list->createMinimumBlocks();
    if (result != VK_SUCCESS) {
        return result;
    }
    // Locked only now, so that slow device allocations do not hold up other threads creating or
    // destroying pools.
    std::lock_guard lock(poolsMutex_);
    pools_.push_back(created.get());
    *pool = created.release();
    return VK_SUCCESS;
}

void VulkanMemoryAllocator::destroyPool(VulkanMemoryPool* pool) {
    if (!pool) {
        return;
    }
    {
        // Taken off the list before deletion, or the allocator's destructor would delete the pool
        // a second time.
        std::lock_guard lock(poolsMutex_);
        pools_.erase(std::remove(pools_.begin(), pools_.end(), pool), pools_.end());
    }
    delete pool;
}

VulkanPoolStatistics VulkanMemoryAllocator::getPoolStatistics(const VulkanMemoryPool* pool) const {
    return pool->list->statistics();
}

VulkanPoolStatistics VulkanMemoryAllocator::getDefaultBlockStatistics(uint32_t memoryTypeIndex) const {
    // An unknown memory type reports zeros rather than an error.
    if (memoryTypeIndex >= defaultLists_.size()) {
        return {};
    }
    return defaultLists_[memoryTypeIndex]->statistics();
}

} // namespace strata
