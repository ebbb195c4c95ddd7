// Command queues, fences and semaphores on this machine's Vulkan driver. The
// test environment runs the synchronisation checks of the validation layer,
// so a submission that is not ordered after what it reads fails the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "vulkan/vulkan_choice.h"
#include "vulkan/vulkan_command_list.h"
#include "vulkan/vulkan_queue.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan_fixture.h"

namespace strata::test {
namespace {

using ::testing::HasSubstr;

// The cast is unchecked, so the list has to come from a Vulkan queue. The tests use the raw handle
// to record vkCmd calls between the list's own begin() and end().
VkCommandBuffer commandBufferOf(RenderCommandList& list) {
    return static_cast<VulkanCommandList&>(list).commandBuffer();
}

TEST_F(VulkanTest, CommandQueuesMapOntoTheHardwareQueuesOfTheirFamilies) {
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(vulkan_->physicalDevice(), &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(vulkan_->physicalDevice(), &count, families.data());
    // The expected families are computed from the list the driver reports, so no queue layout is
    // hard-coded and the test holds on machines with one family or several.
    const VulkanQueueFamilyChoice expected = chooseVulkanQueueFamilies(families);

    // DIRECT appears twice and NONE also expects the graphics family, so that family gets at least
    // three command queues and has to share or spread them.
    const struct {
        RenderCommandListType type;
        uint32_t family;
    } cases[] = {
        {RenderCommandListType::DIRECT, expected.graphics}, {RenderCommandListType::DIRECT, expected.graphics},
        {RenderCommandListType::COMPUTE, expected.compute}, {RenderCommandListType::COPY, expected.copy},
        {RenderCommandListType::NONE, expected.graphics},
    };
    std::vector<std::unique_ptr<RenderCommandQueue>> queues;
    std::set<VkQueue> hardware;
    for (const auto& c : cases) {
        queues.push_back(device_->createCommandQueue(c.type));
        auto& queue = static_cast<VulkanCommandQueue&>(*queues.back());
        EXPECT_EQ(queue.familyIndex(), c.family);
        // This asserts rather than expects because the index goes straight into vkGetDeviceQueue,
        // which must not be given an index beyond the queues created for the family.
        ASSERT_LT(queue.queueIndex(), std::min(families[c.family].queueCount, kMaxVulkanQueuesPerFamily));
        VkQueue fetched = VK_NULL_HANDLE;
        vkGetDeviceQueue(vulkan_->device(), queue.familyIndex(), queue.queueIndex(), &fetched);
        EXPECT_EQ(queue.hardwareQueue()->queue, fetched);
        EXPECT_NE(queue.hardwareQueue()->mutex, nullptr);
        hardware.insert(fetched);
    }
    // Each family spreads its command queues over as many hardware queues as
    // it has: a driver with one family of one queue serves all from it.
    std::map<uint32_t, size_t> perFamily;
    // Counting by family index merges types that land in the same family. If graphics, compute and
    // copy are all family 0, that family is assigned 5 command queues.
    for (const auto& c : cases) {
        perFamily[c.family]++;
    }
    size_t distinct = 0;
    for (auto [family, assigned] : perFamily) {
        // A family contributes the smaller of its demand and its supply. Three command queues on a
        // family with a single hardware queue add 1, while one command queue on a family with many
        // also adds 1.
        distinct += std::min<size_t>(assigned, std::min(families[family].queueCount, kMaxVulkanQueuesPerFamily));
    }
    EXPECT_EQ(hardware.size(), distinct);
    for (auto& family : vulkan_->queueFamilies()) {
        for (auto& entry : family.queues) {
            for (VulkanCommandQueue* assigned : entry.commandQueues) {
                // The link has to hold in both directions: a command queue listed under an entry
                // points back at that very entry, compared by address.
                EXPECT_EQ(assigned->hardwareQueue(), &entry);
            }
        }
    }
    // The entries hold plain pointers to their command queues, so destroying a command queue has
    // to remove it from its entry, or the list would keep a dangling pointer.
    queues.clear();
    for (auto& family : vulkan_->queueFamilies()) {
        for (auto& entry : family.queues) {
            EXPECT_TRUE(entry.commandQueues.empty());
        }
    }
}

TEST_F(VulkanTest, EmptySubmissionSignalsItsFenceAndTheFenceIsReusable) {
    auto queue = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto fence = device_->createCommandFence();
    const VkFence handle = static_cast<VulkanCommandFence&>(*fence).fence();
    ASSERT_NE(handle, VK_NULL_HANDLE);
    // Later rounds matter most: Vulkan accepts a fence in a submission only while it is
    // unsignaled, so rounds 2 and 3 depend on the reset made by the wait before them.
    for (int round = 0; round < 3; round++) {
        queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
        EXPECT_TRUE(queue->waitForCommandFence(fence.get()));
        // Reset by the wait, ready for the next submission.
        EXPECT_EQ(vkGetFenceStatus(vulkan_->device(), handle), VK_NOT_READY);
    }
}

// Fills a buffer on one queue and copies it to a host-visible one on another,
// ordered only by a semaphore between the two submissions.
TEST_F(VulkanTest, SemaphoreOrdersACopyAfterTheSubmissionThatWroteItsSource) {
    VulkanMemoryAllocator& allocator = *vulkan_->allocator();
    constexpr VkDeviceSize kSize = 4096;
    auto bufferInfo = vulkanStruct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    bufferInfo.size = kSize;
    // Both buffers share this description. The source needs TRANSFER_DST for the fill and
    // TRANSFER_SRC for the copy, and the target needs TRANSFER_DST.
    bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VulkanAllocationDesc deviceLocal;
    deviceLocal.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    VulkanAllocationDesc readback;
    readback.flags = VulkanAllocationFlags::HOST_ACCESS_RANDOM;
    VkBuffer source = VK_NULL_HANDLE, target = VK_NULL_HANDLE;
    VulkanMemoryAllocation *sourceMemory = nullptr, *targetMemory = nullptr;
    ASSERT_EQ(allocator.createBuffer(bufferInfo, deviceLocal, &source, &sourceMemory, nullptr), VK_SUCCESS);
    ASSERT_EQ(allocator.createBuffer(bufferInfo, readback, &target, &targetMemory, nullptr), VK_SUCCESS);

    auto writer = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto copier = device_->createCommandQueue(RenderCommandListType::COPY);
    // Each list is created by the queue that will run it, since a Vulkan command buffer may only
    // be submitted to the queue family its pool was made for.
    auto fill = writer->createCommandList();
    auto copy = copier->createCommandList();
    auto semaphore = device_->createCommandSemaphore();
    auto fence = device_->createCommandFence();

    for (uint32_t round = 1; round <= 3; round++) {
        // The pattern changes each round, 0x01010101, then 0x02020202, then 0x03030303, so data
        // left over from an earlier round cannot pass for a fresh copy.
        const uint32_t pattern = 0x01010101u * round;
        fill->begin();
        vkCmdFillBuffer(commandBufferOf(*fill), source, 0, kSize, pattern);
        fill->end();

        copy->begin();
        VkBufferCopy region = {0, 0, kSize};
        vkCmdCopyBuffer(commandBufferOf(*copy), source, target, 1, &region);
        // Waiting for the fence does not by itself make device writes visible to the CPU. This
        // barrier does that for the copy's writes before the memory is mapped and read.
        auto toHost = vulkanStruct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(commandBufferOf(*copy), VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                             &toHost, 0, nullptr, 0, nullptr);
        copy->end();

        RenderCommandList* fillLists[] = {fill.get()};
        RenderCommandList* copyLists[] = {copy.get()};
        RenderCommandSemaphore* semaphores[] = {semaphore.get()};
        // The fill signals the semaphore and carries no fence. The copy waits on the semaphore and
        // signals the fence, so that one wait covers both submissions and both lists can be
        // recorded again in the next round.
        writer->executeCommandLists(fillLists, 1, nullptr, 0, semaphores, 1, nullptr);
        copier->executeCommandLists(copyLists, 1, semaphores, 1, nullptr, 0, fence.get());
        ASSERT_TRUE(copier->waitForCommandFence(fence.get()));

        void* data = nullptr;
        ASSERT_EQ(allocator.mapMemory(targetMemory, &data), VK_SUCCESS);
        std::vector<uint32_t> words(kSize / 4);
        std::memcpy(words.data(), data, kSize);
        allocator.unmapMemory(targetMemory);
        // All 1024 words must match, so a copy that overtook even part of the fill is noticed.
        EXPECT_EQ(std::count(words.begin(), words.end(), pattern), ptrdiff_t(words.size())) << "round " << round;
    }

    fill.reset();
    copy.reset();
    allocator.destroyBuffer(source, sourceMemory);
    allocator.destroyBuffer(target, targetMemory);
}

// Threads that share one command queue, each submitting its own list and
// waiting on its own fence, round after round. Each round writes the round's
// number into the thread's own word, so the contents show that every
// submission ran; the validation layer's thread checks report any two
// submissions that reach the hardware queue at once.
TEST_F(VulkanTest, SubmissionsFromSeveralThreadsOnOneQueueAllComplete) {
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kRounds = 40;
    auto queue = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto words = device_->createBuffer({kThreads * 4, RenderHeapType::READBACK});
    const VkBuffer buffer = static_cast<VulkanBuffer&>(*words).buffer();

    std::vector<std::unique_ptr<RenderCommandList>> lists;
    std::vector<std::unique_ptr<RenderCommandFence>> fences;
    // Each thread gets its own list and fence, made here before any thread starts. The queue is
    // the one object on which the threads submit together.
    for (uint32_t t = 0; t < kThreads; t++) {
        lists.push_back(queue->createCommandList());
        fences.push_back(device_->createCommandFence());
    }
    std::vector<uint32_t> completed(kThreads, 0);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; t++) {
        // The index is captured by value because the loop changes it while threads start.
        // Everything else is captured by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([&, t] {
            RenderCommandList* list = lists[t].get();
            for (uint32_t round = 1; round <= kRounds; round++) {
                list->begin();
                // Thread t owns bytes t * 4 to t * 4 + 3, so thread 2 writes bytes 8 to 11 and no
                // two threads touch the same word.
                vkCmdFillBuffer(commandBufferOf(*list), buffer, t * 4, 4, round);
                auto toHost = vulkanStruct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
                toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
                toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
                vkCmdPipelineBarrier(commandBufferOf(*list), VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT,
                                     0, 1, &toHost, 0, nullptr, 0, nullptr);
                list->end();
                queue->executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, fences[t].get());
                // Returning early leaves completed[t] at the last round that worked, so the
                // comparison after the join shows where the thread stopped.
                if (!queue->waitForCommandFence(fences[t].get())) {
                    return;
                }
                completed[t] = round;
            }
        });
    }
    // The joins come before any read of completed, which the threads write without a lock, each to
    // its own element.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(completed, std::vector<uint32_t>(kThreads, kRounds)) << "rounds whose fence completed, per thread";
    std::vector<uint32_t> contents(kThreads);
    std::memcpy(contents.data(), words->map(), kThreads * 4);
    words->unmap();
    EXPECT_EQ(contents, std::vector<uint32_t>(kThreads, kRounds));
}

// A submission the driver refuses can never signal its fence: the wait must
// come back at once, and the fence must still work afterwards.
TEST_F(VulkanTest, FailedSubmissionMakesTheNextWaitReturnAtOnce) {
    auto queue = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto fence = device_->createCommandFence();

    // vkQueueSubmit is a replaceable function pointer here. It is global, so the real one is kept
    // and put back right after the one submission that has to fail.
    const PFN_vkQueueSubmit realSubmit = vkQueueSubmit;
    vkQueueSubmit = [](VkQueue, uint32_t, const VkSubmitInfo*, VkFence) -> VkResult { return VK_ERROR_DEVICE_LOST; };
    testing::internal::CaptureStderr();
    queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    vkQueueSubmit = realSubmit;

    // The wait runs on another thread with a limit of 20 seconds, so a wait that blocks is
    // reported as a failure instead of hanging the whole run.
    auto wait = std::async(std::launch::async, [&] { return queue->waitForCommandFence(fence.get()); });
    const bool returned = wait.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The capture ends before the branch, so stderr is restored whichever way the test goes on.
    const std::string errors = testing::internal::GetCapturedStderr();
    if (!returned) {
        // Let the stuck wait finish before failing.
        queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
        // The submission above signals the fence and so releases the stuck wait. Without it, the
        // destructor of the std::async future would block when FAIL() returns.
        wait.wait();
        FAIL() << "the wait blocked on a fence that nothing will signal";
    }
    EXPECT_FALSE(wait.get());
    // VK_ERROR_DEVICE_LOST is -4, which reads 0xFFFFFFFC as an unsigned 32-bit number. The first
    // message comes from the submission, the second from the wait.
    EXPECT_THAT(errors, HasSubstr("vkQueueSubmit failed with error code 0xFFFFFFFC.\n"));
    EXPECT_THAT(errors, HasSubstr("the submission that signals this fence failed with error code 0xFFFFFFFC"));

    // With the real function back in place, the same fence has to complete a normal round, so the
    // recorded failure must not outlast the wait that reported it.
    queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    EXPECT_TRUE(queue->waitForCommandFence(fence.get()));
}

} // namespace
} // namespace strata::test
