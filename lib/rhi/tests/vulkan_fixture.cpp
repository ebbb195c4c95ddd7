#include "vulkan_fixture.h"

#include "vulkan/vulkan_command_list.h"

namespace strata::test {

RenderInterfaceOptions VulkanTest::hookedOptions(bool headless) {
    RenderInterfaceOptions options;
    options.headless = headless;
    options.debugMessageHook = [this](const char* message) {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(message);
    };
    return options;
}

std::vector<std::string> VulkanTest::takeMessages() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
}

void VulkanTest::SetUp() {
    interface_ = createVulkanInterface(hookedOptions(true));
    ASSERT_NE(interface_, nullptr) << "no Vulkan driver is usable here";
    device_ = interface_->createDevice("");
    ASSERT_NE(device_, nullptr);
    vulkan_ = static_cast<VulkanDevice*>(device_.get());
}

void VulkanTest::TearDown() {
    device_.reset();
    interface_.reset();
    for (const std::string& message : takeMessages()) {
        ADD_FAILURE() << "Vulkan debug message: " << message;
    }
}

void VulkanTest::submit(const std::function<void(VkCommandBuffer)>& record) {
    submitCommands([&](RenderCommandList& list) { record(static_cast<VulkanCommandList&>(list).commandBuffer()); });
}

void VulkanTest::submitCommands(const std::function<void(RenderCommandList&)>& record) {
    auto queue = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    auto fence = device_->createCommandFence();
    list->begin();
    record(*list);
    list->end();
    RenderCommandList* lists[] = {list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    ASSERT_TRUE(queue->waitForCommandFence(fence.get()));
}

} // namespace strata::test
