// A headless Vulkan interface and device on the machine's driver. Every
// warning or error the debug messenger reports (the validation layers are
// enabled from outside, by the test environment) fails the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_device.h"

namespace strata::test {

class VulkanTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Options with the message hook installed; tests that make their own
    // interface start from these.
    RenderInterfaceOptions hookedOptions(bool headless);
    // Messages so far, cleared.
    std::vector<std::string> takeMessages();
    // Records with `record` on a direct queue, submits and waits.
    void submit(const std::function<void(VkCommandBuffer)>& record);
    // The same through the interface's command list.
    void submitCommands(const std::function<void(RenderCommandList&)>& record);

    std::unique_ptr<RenderInterface> interface_;
    std::unique_ptr<RenderDevice> device_;
    VulkanDevice* vulkan_ = nullptr;

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

} // namespace strata::test
