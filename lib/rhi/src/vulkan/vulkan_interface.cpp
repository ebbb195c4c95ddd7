/*
 * Starts Vulkan and hands out devices. The constructor loads the loader, checks the instance
 * extensions, creates the instance, hooks up debug messages if asked, and lists the names of the
 * GPUs found. Constructors return no error, so the two factory functions test the Vulkan handle
 * after construction and turn a null one into a null pointer. Debug messages travel from the
 * driver through a static callback back to the hook stored in the object.
 */
#include "vulkan/vulkan_interface.h"

#include <cstdio>
#include <cstring>

#include "common/failure_report.h"
#include "vulkan/vulkan_choice.h"
#include "vulkan/vulkan_device.h"

namespace strata {

namespace {

// The comparison is bounded by the size of the fixed array that holds the extension's name.
bool offersExtension(const std::vector<VkExtensionProperties>& available, const char* name) {
    for (const VkExtensionProperties& extension : available) {
        if (std::strncmp(extension.extensionName, name, VK_MAX_EXTENSION_NAME_SIZE) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Each early return comes before an instance exists and leaves instance_ null, which
// createVulkanInterface takes as failure.
VulkanInterface::VulkanInterface(const RenderInterfaceOptions& options)
    : headless_(options.headless), debugMessageHook_(options.debugMessageHook) {
    applicationInfo_ = vulkanStruct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    applicationInfo_.pApplicationName = "strata";
    applicationInfo_.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    applicationInfo_.pEngineName = "strata";
    applicationInfo_.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    applicationInfo_.apiVersion = VK_API_VERSION_1_2;

    // This must precede every other Vulkan call: volk's function pointers are null until it has
    // found the loader.
    VkResult result = volkInitialize();
    if (result != VK_SUCCESS) {
        reportFailure("volkInitialize", uint32_t(result));
        return;
    }

    uint32_t count = 0;
    // The first call asks for the count, the second fills the array. The second may write fewer
    // entries than the first promised, hence the final resize.
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    available.resize(count);

    const VulkanExtensionSets& sets = vulkanInstanceExtensions(headless_);
    VulkanExtensionCheck check = checkVulkanExtensions(available, sets);
    if (!check.missing.empty()) {
        // All missing names are printed before giving up, so one run shows the whole list.
        for (const std::string& name : check.missing) {
            std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        }
        std::fprintf(stderr, "Unable to create instance. Required extensions are missing.\n");
        return;
    }

    // enabled holds bare pointers into the strings of sets and check, so both must stay alive and
    // unchanged until vkCreateInstance returns.
    std::vector<const char*> enabled(sets.required.begin(), sets.required.end());
    for (const std::string& name : check.foundOptional) {
        enabled.push_back(name.c_str());
    }
    // Debug utils only carry messages to the hook; the layers that produce
    // them are enabled from outside the program, if at all.
    const bool wantMessages = bool(debugMessageHook_) && offersExtension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (wantMessages) {
        enabled.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }

    auto messengerInfo =
        vulkanStruct<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    // The loader's own notes (general messages) say which layers the
    // environment added; they are no fault of the program.
    messengerInfo.messageType =
        VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = forwardDebugMessage;
    // The messenger keeps this address, so the object must not move or die while the messenger
    // exists.
    messengerInfo.pUserData = this;

    auto createInfo = vulkanStruct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    // Messages of instance creation itself reach the hook through the chain.
    createInfo.pNext = wantMessages ? &messengerInfo : nullptr;
    createInfo.pApplicationInfo = &applicationInfo_;
    createInfo.enabledExtensionCount = uint32_t(enabled.size());
    createInfo.ppEnabledExtensionNames = enabled.data();
    result = vkCreateInstance(&createInfo, nullptr, &instance_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateInstance", uint32_t(result));
        instance_ = VK_NULL_HANDLE;
        return;
    }
    // Loads the instance-level functions, among them the messenger and physical device calls
    // below, which cannot be used before it.
    volkLoadInstance(instance_);
    capabilities_.shaderFormat = RenderShaderFormat::SPIRV;

    // The messenger is optional: if its function is absent or creation fails, the interface still
    // works, without later messages reaching the hook.
    if (wantMessages && vkCreateDebugUtilsMessengerEXT) {
        if (vkCreateDebugUtilsMessengerEXT(instance_, &messengerInfo, nullptr, &messenger_) != VK_SUCCESS) {
            messenger_ = VK_NULL_HANDLE;
        }
    }

    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(instance_, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    vkEnumeratePhysicalDevices(instance_, &deviceCount, devices.data());
    devices.resize(deviceCount);
    // Devices whose type isKnownVulkanDeviceType rejects are left out of the names. With no GPU at
    // all the list stays empty, yet the interface is still created.
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        if (isKnownVulkanDeviceType(properties.deviceType)) {
            deviceNames_.emplace_back(properties.deviceName);
        }
    }
}

// The messenger belongs to the instance and must go first. Devices made by createDevice must
// already be gone, since Vulkan requires an instance's children to be destroyed before it.
VulkanInterface::~VulkanInterface() {
    if (instance_ != VK_NULL_HANDLE) {
        if (messenger_ != VK_NULL_HANDLE) {
            vkDestroyDebugUtilsMessengerEXT(instance_, messenger_, nullptr);
        }
        vkDestroyInstance(instance_, nullptr);
    }
}

// Vulkan calls a plain function, so the object comes back through userData, set from pUserData. A
// missing hook or text drops the message.
VkBool32 VKAPI_CALL VulkanInterface::forwardDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                         VkDebugUtilsMessageTypeFlagsEXT,
                                                         const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                         void* userData) {
    auto* self = static_cast<VulkanInterface*>(userData);
    if (self && self->debugMessageHook_ && data && data->pMessage) {
        self->debugMessageHook_(data->pMessage);
    }
    // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would ask for it to
    // be aborted.
    return VK_FALSE;
}

// A device whose construction failed has a null VkDevice; it is destroyed here and the caller gets
// null. The device receives this interface as its owner, so the interface must outlive it.
std::unique_ptr<RenderDevice> VulkanInterface::createDevice(std::string_view preferredDeviceName) {
    auto device = std::make_unique<VulkanDevice>(this, preferredDeviceName);
    if (device->device() == VK_NULL_HANDLE) {
        return nullptr;
    }
    return device;
}

// The caller owns the result. Null means that no instance could be created; the constructor has
// then already printed or reported why.
std::unique_ptr<RenderInterface> createVulkanInterface(const RenderInterfaceOptions& options) {
    auto created = std::make_unique<VulkanInterface>(options);
    if (created->instance() == VK_NULL_HANDLE) {
        return nullptr;
    }
    return created;
}

} // namespace strata
