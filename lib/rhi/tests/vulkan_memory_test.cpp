// The Vulkan memory allocator on this machine's driver: placement, dedicated
// memory, alignment, mapping, pools and concurrent use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "vulkan_fixture.h"

namespace strata::test {
namespace {

// Runs the device's memory allocator against the real driver and checks what it hands back:
// offsets, memory handles, memory types, mapped pointers and block counts. The fixture takes the
// allocator from the device once the base set-up has run. Tests then make buffers with create,
// read the placement recorded in Buffer::info and give the memory back with destroy. Statistics
// are read before and after, so an allocation that is not returned shows up as a wrong count.
// Tests that make a pool destroy its buffers first and the pool last.
class VulkanMemoryTest : public VulkanTest {
protected:
    // The guard avoids a call through a null device when the base set-up leaves vulkan_ unset;
    // allocator_ then stays null as well.
    void SetUp() override {
        VulkanTest::SetUp();
        if (vulkan_) {
            allocator_ = vulkan_->allocator();
        }
    }

    // The handle and its allocation belong together and are given back in one call. info is what
    // the allocator reported at creation, and the placement checks read it.
    struct Buffer {
        VkBuffer buffer = VK_NULL_HANDLE;
        VulkanMemoryAllocation* allocation = nullptr;
        VulkanAllocationInfo info;
    };

    // All buffers carry the same usage and flags. Vulkan then reports the same memoryTypeBits for
    // them, which lets a test read the statistics of one memory type and find all of its upload
    // buffers there.
    VkBufferCreateInfo bufferInfo(VkDeviceSize size) const {
        auto info = vulkanStruct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        info.size = size;
        info.usage =
            VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
        return info;
    }

    // A failure is recorded but does not end the test, because a helper that returns a value
    // cannot use the ASSERT macros. An alignment of 1 adds nothing to what the buffer itself
    // requires.
    Buffer create(VkDeviceSize size, const VulkanAllocationDesc& desc, VkDeviceSize alignment = 1) {
        Buffer b;
        EXPECT_EQ(
            allocator_->createBufferWithAlignment(bufferInfo(size), desc, alignment, &b.buffer, &b.allocation, &b.info),
            VK_SUCCESS);
        return b;
    }

    // Clearing the struct also wipes info, so an offset or memory type needed later must be copied
    // out first.
    void destroy(Buffer& b) {
        allocator_->destroyBuffer(b.buffer, b.allocation);
        b = {};
    }

    // Asks for memory the CPU can write front to back; the memory type query test checks that this
    // leads to a host-visible type.
    static VulkanAllocationDesc upload() {
        VulkanAllocationDesc desc;
        desc.flags = VulkanAllocationFlags::HOST_ACCESS_SEQUENTIAL_WRITE;
        return desc;
    }

    VulkanMemoryAllocator* allocator_ = nullptr;
};

TEST_F(VulkanMemoryTest, SmallBuffersShareBlocksWithoutOverlapping) {
    std::vector<Buffer> buffers;
    // 12, 300 and 1000 are not multiples of 16, so a neighbour packed directly behind one of them
    // would miss an alignment of 16 or more.
    for (VkDeviceSize size : {256, 1000, 4096, 12, 65536, 300}) {
        buffers.push_back(create(size, upload()));
    }
    for (size_t i = 0; i < buffers.size(); i++) {
        VkMemoryRequirements requirements;
        vkGetBufferMemoryRequirements(vulkan_->device(), buffers[i].buffer, &requirements);
        // The driver's own requirement is asked for again here, so the offset is checked against
        // Vulkan and not against the allocator's idea of it.
        EXPECT_EQ(buffers[i].info.offset % requirements.alignment, 0u);
        EXPECT_GE(buffers[i].info.size, requirements.size);
        // Running j only up to i visits each pair once.
        for (size_t j = 0; j < i; j++) {
            // Offsets count from the start of one VkDeviceMemory, so they can be compared only
            // between buffers that share it.
            if (buffers[i].info.deviceMemory != buffers[j].info.deviceMemory) {
                continue;
            }
            // Ranges are half-open, so touching is allowed: 0 to 256 and 256 to 1256 are apart,
            // because 0 + 256 <= 256.
            const bool apart = buffers[i].info.offset + buffers[i].info.size <= buffers[j].info.offset ||
                               buffers[j].info.offset + buffers[j].info.size <= buffers[i].info.offset;
            EXPECT_TRUE(apart) << "buffers " << i << " and " << j << " overlap";
        }
    }
    // Without at least one shared block the loop above could skip all pairs and prove nothing
    // about overlap.
    EXPECT_EQ(buffers[0].info.deviceMemory, buffers[1].info.deviceMemory);
    // Taken before the buffers go, since destroy resets info.
    const uint32_t type = buffers[0].info.memoryType;
    EXPECT_EQ(allocator_->getDefaultBlockStatistics(type).allocationCount, buffers.size());
    for (Buffer& b : buffers) {
        destroy(b);
    }
    EXPECT_EQ(allocator_->getDefaultBlockStatistics(type).allocationCount, 0u);
}

TEST_F(VulkanMemoryTest, DedicatedAndOversizedAllocationsGetMemoryOfTheirOwn) {
    // Puts one ordinary allocation in a default block, to give the others a memory handle to
    // differ from and the statistics a starting count.
    Buffer shared = create(1024, upload());
    const uint32_t type = shared.info.memoryType;
    const VulkanPoolStatistics before = allocator_->getDefaultBlockStatistics(type);

    VulkanAllocationDesc dedicated = upload();
    dedicated.flags = dedicated.flags | VulkanAllocationFlags::DEDICATED_MEMORY;
    Buffer own = create(1024, dedicated);
    // Lands 4096 bytes above half a block. With a preferred size of 64 MiB, for example, the
    // request would be 32 MiB + 4096, which is expected to get memory of its own without the
    // dedicated flag.
    Buffer large = create(allocator_->preferredBlockSize(type) / 2 + 4096, upload());
    for (const Buffer* b : {&own, &large}) {
        EXPECT_EQ(b->info.offset, 0u);
        EXPECT_NE(b->info.deviceMemory, shared.info.deviceMemory);
    }
    EXPECT_NE(own.info.deviceMemory, large.info.deviceMemory);
    // The count still covers only the default blocks, so neither new buffer may have raised it.
    EXPECT_EQ(allocator_->getDefaultBlockStatistics(type).allocationCount, before.allocationCount);
    destroy(own);
    destroy(large);
    destroy(shared);
}

TEST_F(VulkanMemoryTest, BufferWithCustomAlignmentStartsOnThatAlignment) {
    // Takes up space first, so that the aligned buffer cannot meet its alignment merely by being
    // placed at the start. With the filler at offset 0, the next fitting offset is 65536.
    Buffer filler = create(100, upload());
    Buffer aligned = create(100, upload(), 65536);
    EXPECT_EQ(aligned.info.offset % 65536, 0u);
    EXPECT_NE(aligned.info.offset, filler.info.offset);
    Buffer invalid;
    // 3 is not a power of two, so the request is refused and the buffer handle must stay null.
    EXPECT_EQ(allocator_->createBufferWithAlignment(bufferInfo(100), upload(), 3, &invalid.buffer, &invalid.allocation,
                                                    nullptr),
              VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(invalid.buffer, VK_NULL_HANDLE);
    destroy(aligned);
    destroy(filler);
}

TEST_F(VulkanMemoryTest, NestedMapsShareOnePointerAndKeepTheData) {
    Buffer a = create(256, upload());
    Buffer b = create(256, upload());
    void* first = nullptr;
    void* second = nullptr;
    void* other = nullptr;
    // Maps are counted per allocation: the second map of a returns the same pointer and needs an
    // unmap of its own.
    ASSERT_EQ(allocator_->mapMemory(a.allocation, &first), VK_SUCCESS);
    ASSERT_EQ(allocator_->mapMemory(a.allocation, &second), VK_SUCCESS);
    ASSERT_EQ(allocator_->mapMemory(b.allocation, &other), VK_SUCCESS);
    EXPECT_EQ(first, second);
    // Vulkan does not let one memory object be mapped twice, so buffers in the same block have to
    // share one mapping. Their pointers are then as far apart as their offsets: 0 and 256 give 256
    // bytes.
    if (a.info.deviceMemory == b.info.deviceMemory) {
        EXPECT_EQ(static_cast<char*>(other) - static_cast<char*>(first),
                  ptrdiff_t(b.info.offset) - ptrdiff_t(a.info.offset));
    }
    std::memset(first, 0x5A, 256);
    // Two unmaps match the two maps of a; b was mapped once.
    allocator_->unmapMemory(a.allocation);
    allocator_->unmapMemory(a.allocation);
    allocator_->unmapMemory(b.allocation);

    void* again = nullptr;
    ASSERT_EQ(allocator_->mapMemory(a.allocation, &again), VK_SUCCESS);
    // Byte 255 is the last one written, so the whole range has to survive the unmapping and the
    // new mapping.
    EXPECT_EQ(static_cast<unsigned char*>(again)[255], 0x5A);
    allocator_->unmapMemory(a.allocation);
    destroy(a);
    destroy(b);
}

TEST_F(VulkanMemoryTest, PoolKeepsItsMinimumBlocksAndNeverExceedsItsMaximum) {
    VulkanPoolDesc desc;
    // The full mask admits all memory types, leaving the choice to the upload flags. The pool is
    // tied to the type found here.
    ASSERT_EQ(allocator_->findMemoryTypeIndex(0xFFFFFFFF, upload(), &desc.memoryTypeIndex), VK_SUCCESS);
    // A block is 1 MiB, or 1048576 bytes. Two buffers of 409600 bytes take 819200 and leave
    // 229376, too little for a third, so four buffers fill exactly two blocks.
    desc.blockSize = 1 << 20;
    desc.minBlockCount = 1;
    desc.maxBlockCount = 2;
    VulkanMemoryPool* pool = nullptr;
    ASSERT_EQ(allocator_->createPool(desc, &pool), VK_SUCCESS);
    // The minimum block exists before anything is allocated from the pool.
    EXPECT_EQ(allocator_->getPoolStatistics(pool).blockCount, 1u);

    VulkanAllocationDesc fromPool = upload();
    fromPool.pool = pool;
    std::vector<Buffer> buffers;
    for (int i = 0; i < 4; i++) {
        buffers.push_back(create(400 * 1024, fromPool));
        EXPECT_EQ(buffers.back().info.memoryType, desc.memoryTypeIndex);
    }
    EXPECT_EQ(allocator_->getPoolStatistics(pool).blockCount, 2u);
    Buffer refused;
    // Both blocks are full and a third is not permitted, so the fifth buffer fails instead of
    // falling back to memory outside the pool.
    EXPECT_EQ(allocator_->createBuffer(bufferInfo(400 * 1024), fromPool, &refused.buffer, &refused.allocation, nullptr),
              VK_ERROR_OUT_OF_DEVICE_MEMORY);
    // 2 MiB is larger than a block, so this request could not be met even by an empty pool.
    EXPECT_EQ(allocator_->createBuffer(bufferInfo(2 << 20), fromPool, &refused.buffer, &refused.allocation, nullptr),
              VK_ERROR_OUT_OF_DEVICE_MEMORY);
    EXPECT_EQ(refused.buffer, VK_NULL_HANDLE);

    for (Buffer& b : buffers) {
        destroy(b);
    }
    const VulkanPoolStatistics emptied = allocator_->getPoolStatistics(pool);
    EXPECT_EQ(emptied.allocationCount, 0u);
    // Emptied blocks may be kept or released, but not below the minimum.
    EXPECT_GE(emptied.blockCount, desc.minBlockCount);
    // The pool goes last, after the allocations that live in its blocks.
    allocator_->destroyPool(pool);
}

TEST_F(VulkanMemoryTest, LinearPoolPlacesInOrderAndReusesOnlyFreedTails) {
    VulkanPoolDesc desc;
    ASSERT_EQ(allocator_->findMemoryTypeIndex(0xFFFFFFFF, upload(), &desc.memoryTypeIndex), VK_SUCCESS);
    desc.flags = VulkanPoolFlags::LINEAR_ALGORITHM;
    desc.blockSize = 1 << 20;
    // With a single block all offsets count from the same start and can be compared directly.
    desc.maxBlockCount = 1;
    VulkanMemoryPool* pool = nullptr;
    ASSERT_EQ(allocator_->createPool(desc, &pool), VK_SUCCESS);
    VulkanAllocationDesc fromPool = upload();
    fromPool.pool = pool;

    Buffer a = create(4096, fromPool);
    Buffer b = create(4096, fromPool);
    Buffer c = create(4096, fromPool);
    EXPECT_LT(a.info.offset, b.info.offset);
    EXPECT_LT(b.info.offset, c.info.offset);
    // Kept aside because destroy clears the info these come from.
    const VkDeviceSize bOffset = b.info.offset;
    const VkDeviceSize cOffset = c.info.offset;
    // Opens a gap of one buffer between a and c. If the three sit at 0, 4096 and 8192, d must go
    // to 12288 and not back to 4096.
    destroy(b);
    Buffer d = create(4096, fromPool);
    EXPECT_GT(d.info.offset, cOffset) << "a hole in the middle is not reused";
    // Freeing d and then c leaves a as the last live buffer, so the free tail now begins right
    // behind it and takes in the old gap. That puts e where b was.
    destroy(d);
    destroy(c);
    Buffer e = create(4096, fromPool);
    EXPECT_EQ(e.info.offset, bOffset) << "freed tails are";
    destroy(e);
    destroy(a);
    // Nothing is live any more, so placement starts again at the beginning of the block.
    Buffer f = create(4096, fromPool);
    EXPECT_EQ(f.info.offset, 0u);
    destroy(f);
    allocator_->destroyPool(pool);
}

TEST_F(VulkanMemoryTest, ImagesTakeDeviceMemory) {
    auto info = vulkanStruct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = VK_FORMAT_R8G8B8A8_UNORM;
    info.extent = {64, 64, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    VulkanAllocationDesc desc;
    // Device-local memory is only preferred, not required, so the call may still succeed with
    // another type; the checks below do not insist on it.
    desc.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    VkImage image = VK_NULL_HANDLE;
    VulkanMemoryAllocation* allocation = nullptr;
    VulkanAllocationInfo allocationInfo;
    ASSERT_EQ(allocator_->createImage(info, desc, &image, &allocation, &allocationInfo), VK_SUCCESS);
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(vulkan_->device(), image, &requirements);
    // Bit n of memoryTypeBits says that type n may back the image: type 2, for example, is tested
    // with 1 << 2 = 4.
    EXPECT_TRUE(requirements.memoryTypeBits & (1u << allocationInfo.memoryType));
    EXPECT_EQ(allocationInfo.offset % requirements.alignment, 0u);
    allocator_->destroyImage(image, allocation);
}

TEST_F(VulkanMemoryTest, MemoryTypeQueriesAnswerFromTheDeviceTable) {
    const VkPhysicalDeviceMemoryProperties& memory = allocator_->getMemoryProperties();
    // Queried straight from the driver, to compare the allocator's table with it type by type.
    VkPhysicalDeviceMemoryProperties queried;
    vkGetPhysicalDeviceMemoryProperties(vulkan_->physicalDevice(), &queried);
    ASSERT_EQ(memory.memoryTypeCount, queried.memoryTypeCount);
    for (uint32_t i = 0; i < memory.memoryTypeCount; i++) {
        EXPECT_EQ(allocator_->getMemoryTypeProperties(i), queried.memoryTypes[i].propertyFlags);
    }
    uint32_t type = 0;
    ASSERT_EQ(allocator_->findMemoryTypeIndex(0xFFFFFFFF, upload(), &type), VK_SUCCESS);
    EXPECT_TRUE(allocator_->getMemoryTypeProperties(type) & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    // An empty mask leaves no candidate type, whatever the flags ask for.
    EXPECT_EQ(allocator_->findMemoryTypeIndex(0, upload(), &type), VK_ERROR_FEATURE_NOT_PRESENT);
}

TEST_F(VulkanMemoryTest, ThreadsAllocateMapAndFreeAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 100;
    std::vector<std::thread> threads;
    // Sized before the threads start and written by each thread only in its own slot, so it needs
    // no lock.
    std::vector<int> corrupted(kThreads, 0);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            std::vector<Buffer> live;
            for (int round = 0; round < kRounds; round++) {
                Buffer b;
                // Sizes cycle from 512 to 896 in steps of 64: round 6 gives 896 and round 7 is
                // back at 512. The 512 bytes written and checked below therefore fit in each
                // buffer.
                if (allocator_->createBuffer(bufferInfo(512 + 64 * (round % 7)), upload(), &b.buffer, &b.allocation,
                                             &b.info) != VK_SUCCESS) {
                    corrupted[t]++;
                    continue;
                }
                void* data = nullptr;
                if (allocator_->mapMemory(b.allocation, &data) == VK_SUCCESS) {
                    // The fill value is t + 1, different for each thread and never zero, so bytes
                    // written by another thread do not match.
                    std::memset(data, t + 1, 512);
                    allocator_->unmapMemory(b.allocation);
                }
                live.push_back(b);
                // Five buffers stay live per thread. The sixth causes the oldest to be checked,
                // after later allocations have had a chance to overwrite it, and then freed.
                if (live.size() > 5) {
                    void* check = nullptr;
                    Buffer& oldest = live.front();
                    if (allocator_->mapMemory(oldest.allocation, &check) == VK_SUCCESS) {
                        const auto* bytes = static_cast<const unsigned char*>(check);
                        // Adds the number of wrong bytes to the same counter that counts failed
                        // creations, so zero means neither occurred.
                        corrupted[t] += std::count_if(bytes, bytes + 512, [&](unsigned char v) { return v != t + 1; });
                        allocator_->unmapMemory(oldest.allocation);
                    }
                    allocator_->destroyBuffer(oldest.buffer, oldest.allocation);
                    live.erase(live.begin());
                }
            }
            // The last few buffers are still live when the rounds end and must go back for the
            // final count to reach zero.
            for (Buffer& b : live) {
                allocator_->destroyBuffer(b.buffer, b.allocation);
            }
        });
    }
    // The counters and statistics below may be read only after all threads have finished.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; t++) {
        EXPECT_EQ(corrupted[t], 0) << "thread " << t;
    }
    uint32_t type = 0;
    ASSERT_EQ(allocator_->findMemoryTypeIndex(0xFFFFFFFF, upload(), &type), VK_SUCCESS);
    EXPECT_EQ(allocator_->getDefaultBlockStatistics(type).allocationCount, 0u);
}

} // namespace
} // namespace strata::test
