// The Vulkan render interface: the loaded API, the instance and the list of
// GPUs it can use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

class VulkanInterface : public RenderInterface {
public:
    explicit VulkanInterface(const RenderInterfaceOptions& options);
    ~VulkanInterface() override;

    std::unique_ptr<RenderDevice> createDevice(std::string_view preferredDeviceName) override;
    // The returned reference points into the object, so it lasts only as long as the interface
    // does.
    const std::vector<std::string>& getDeviceNames() const override { return deviceNames_; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

    VkInstance instance() const { return instance_; }
    const VkApplicationInfo& applicationInfo() const { return applicationInfo_; }
    bool headless() const { return headless_; }

private:
    // Vulkan calls this through a plain function pointer, so it must be static and keep the
    // VKAPI_CALL convention. It has no object of its own; any state it needs has to arrive through
    // userData.
    static VKAPI_ATTR VkBool32 VKAPI_CALL forwardDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                              VkDebugUtilsMessageTypeFlagsEXT types,
                                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                              void* userData);

    VkInstance instance_ = VK_NULL_HANDLE;
    // VkApplicationInfo stores its names as raw pointers, so the strings they point to must
    // outlive each use of this struct.
    VkApplicationInfo applicationInfo_ = {};
    RenderInterfaceCapabilities capabilities_;
    std::vector<std::string> deviceNames_;
    bool headless_ = false;
    std::function<void(const char*)> debugMessageHook_;
    // A child object of instance_: it must be destroyed before the instance is.
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
};

} // namespace strata
