#include "vulkan_fixture.h"

#include <dlfcn.h>

#include "vulkan/vulkan_command_list.h"

namespace strata::test {

namespace {
// The loader unloads the driver and the validation layer with the last
// instance, and the leak checker then sees what they keep in static storage
// as lost blocks of an unknown module. Pinned, they stay mapped until exit
// and their own allocations can be told apart from ours.
const bool kDriverPinned = [] {
    for (const char* name : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
        dlopen(name, RTLD_NOW | RTLD_NODELETE);
    }
    return true;
}();
} // namespace

// Read by the leak checker of sanitizer builds: the validation layer keeps
// internal state it never frees; the libraries under SDL's windows keep
// theirs until exit (as in cmake/lsan.supp for the other test binaries), and
// the driver's window-system code drops the error reply of a query on a
// window that is gone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libVkLayer_khronos_validation.so\nleak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n";
}

// Read by the race checker of sanitizer builds: as in cmake/tsan.supp, the
// validation layer's reference counts are invisible to it, and so are the
// software driver's and its code generator's, which two threads creating
// textures at once (legal on one device) meet inside the driver.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libVkLayer_khronos_validation.so\nrace:libvulkan_lvp.so\nrace:libLLVM-15.so.1\n";
}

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
