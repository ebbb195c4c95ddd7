/*
 * Presents rendered images to a window through a surface and a swap chain on one command queue.
 * The constructor creates the surface and settles what depends on it (alpha mode, texture count,
 * format, present mode), but no swap chain exists until resize succeeds. Each frame then runs
 * acquireTexture, the caller's rendering, and present, with wait for pacing. The requested present
 * mode and the window size may drift from those of the current chain; needsResize detects this and
 * resize builds a replacement. Old chains go through retire, which idles the queue first, and
 * presents take the same queue mutex.
 */
#include "vulkan/vulkan_swap_chain.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "common/failure_report.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_interface.h"
#include "vulkan/vulkan_queue.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan/vulkan_swap_chain_rules.h"
#include "vulkan/vulkan_translation.h"

// The window-system headers come last: they define short macros of their own.
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vulkan/vulkan_win32.h>
#else
#include <X11/Xlib.h>

#include <vulkan/vulkan_xlib.h>
#endif

namespace strata {

namespace {

// Per thread, so presents from different threads never share it.
thread_local std::vector<VkSemaphore> tPresentWaitSemaphores;

// ---- Window system -------------------------------------------------------------

#if defined(_WIN32)

VkResult createWindowSurface(VkInstance instance, const RenderWindow& window, VkSurfaceKHR* surface) {
    auto create = reinterpret_cast<PFN_vkCreateWin32SurfaceKHR>(
        vkGetInstanceProcAddr(instance, "vkCreateWin32SurfaceKHR"));
    VkResult result = VK_ERROR_EXTENSION_NOT_PRESENT;
    // The lookup yields null when the instance was created without the surface extension. The
    // preset error then stands, so this case is reported like a failed call.
    if (create) {
        auto info = vulkanStruct<VkWin32SurfaceCreateInfoKHR>(VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR);
        info.hinstance = GetModuleHandleA(nullptr);
        info.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(window.window));
        result = create(instance, &info, nullptr, surface);
    }
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateWin32SurfaceKHR", uint32_t(result));
    }
    return result;
}

// The client rectangle; 0 x 0 while the window is minimised.
VkExtent2D clientSizeOf(const RenderWindow& window, const VkSurfaceCapabilitiesKHR&, VkExtent2D) {
    RECT rect = {};
    // A failed query counts as 0 x 0, which resize treats like a minimised window: it builds
    // nothing and returns false.
    if (!GetClientRect(reinterpret_cast<HWND>(static_cast<uintptr_t>(window.window)), &rect)) {
        return {0, 0};
    }
    return {uint32_t(std::max<LONG>(rect.right - rect.left, 0)), uint32_t(std::max<LONG>(rect.bottom - rect.top, 0))};
}

#else

VkResult createWindowSurface(VkInstance instance, const RenderWindow& window, VkSurfaceKHR* surface) {
    // An Xlib surface needs the display connection as well as the window id, so a missing display
    // is refused before any Vulkan call.
    if (!window.display) {
        std::fprintf(stderr, "The window has no X11 display to present on.\n");
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    auto create =
        reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(vkGetInstanceProcAddr(instance, "vkCreateXlibSurfaceKHR"));
    VkResult result = VK_ERROR_EXTENSION_NOT_PRESENT;
    if (create) {
        auto info = vulkanStruct<VkXlibSurfaceCreateInfoKHR>(VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR);
        info.dpy = static_cast<Display*>(window.display);
        info.window = static_cast<Window>(window.window);
        result = create(instance, &info, nullptr, surface);
    }
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateXlibSurfaceKHR", uint32_t(result));
    }
    return result;
}

// X11 surfaces report the window's size as their current extent.
VkExtent2D clientSizeOf(const RenderWindow&, const VkSurfaceCapabilitiesKHR& capabilities, VkExtent2D lastKnown) {
    return vulkanClientExtentOf(capabilities, lastKnown);
}

#endif

} // namespace

// ---- Creation ------------------------------------------------------------------

VulkanSwapChain::VulkanSwapChain(VulkanCommandQueue* queue, const RenderSwapChainDesc& desc)
    : desc_(desc), queue_(queue) {
    VulkanDevice* device = queue_->device();
    // The flag is cleared in the stored description, which present and wait both read. Without the
    // capability, no present carries an id and wait returns at once.
    if (desc_.usePresentWait && !device->getCapabilities().presentWait) {
        std::fprintf(stderr, "The device has no present waits; presents are not paced.\n");
        desc_.usePresentWait = false;
    }

    // 1. The surface.
    if (device->owner()->headless()) {
        std::fprintf(stderr, "A headless render interface cannot present.\n");
        return;
    }
    // The destructor tests this handle, so it is put back to null rather than relying on what a
    // failed creation left in it.
    if (createWindowSurface(device->owner()->instance(), desc_.window, &surface_) != VK_SUCCESS) {
        surface_ = VK_NULL_HANDLE;
        return;
    }
    const VkPhysicalDevice physicalDevice = device->physicalDevice();

    // 2. Presentation from the queue's family.
    VkBool32 supported = VK_FALSE;
    // Support is a property of the queue family and surface together, so it can only be asked once
    // the surface exists.
    VkResult result =
        vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice, queue_->familyIndex(), surface_, &supported);
    if (result != VK_SUCCESS) {
        reportFailure("vkGetPhysicalDeviceSurfaceSupportKHR", uint32_t(result));
        return;
    }
    if (!supported) {
        std::fprintf(stderr, "Command queue does not support present.\n");
        return;
    }

    // 3. Alpha compositing.
    VkSurfaceCapabilitiesKHR capabilities = {};
    result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface_, &capabilities);
    if (result != VK_SUCCESS) {
        reportFailure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", uint32_t(result));
        return;
    }
    // An empty result ends construction here, because a swap chain must name exactly one alpha
    // mode that the surface supports.
    const std::optional<VkCompositeAlphaFlagBitsKHR> alpha =
        chooseVulkanCompositeAlpha(capabilities.supportedCompositeAlpha);
    if (!alpha) {
        std::fprintf(stderr, "No known supported alpha compositing mode\n");
        return;
    }
    compositeAlpha_ = *alpha;

    // 4. The texture count in use.
    desc_.textureCount =
        vulkanSwapChainTextureCount(desc_.textureCount, capabilities.minImageCount, capabilities.maxImageCount);

    // 5. Formats and present modes.
    uint32_t count = 0;
    // Both lists are read in two calls, one for the count and one for the elements. The second
    // call writes back how many it filled in, and the resize drops any entries left over if the
    // list shrank in between.
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface_, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface_, &count, formats.data());
    formats.resize(count);
    count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface_, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface_, &count, modes.data());
    modes.resize(count);
    // Kept for the object's lifetime: later calls of setVsyncEnabled decide from this flag without
    // asking the surface again.
    immediateSupported_ = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();

    // 6. The surface format.
    const std::optional<VkSurfaceFormatKHR> format = chooseVulkanSurfaceFormat(formats, vulkanFormatOf(desc_.format));
    if (!format) {
        std::fprintf(stderr, "No compatible surface formats were found.\n");
        return;
    }
    surfaceFormat_ = *format;

    // 7.
    setVsyncEnabled(true);
    // Set last, so each early return above leaves it false and resize refuses to run. A surface
    // made before such a return is still destroyed by the destructor.
    usable_ = true;
}

// The swap chain must be gone before its surface is destroyed, and the surface before the
// instance. The queue, its device and the owning interface therefore have to outlive this object.
VulkanSwapChain::~VulkanSwapChain() {
    retire();
    if (surface_ != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(queue_->device()->owner()->instance(), surface_, nullptr);
    }
}

// Can be called with no swap chain: it then leaves the queue alone and only clears an empty list.
// Afterwards, pointers obtained from getTexture dangle, and swapChain_ is null, so acquiring and
// presenting return false until a resize succeeds.
void VulkanSwapChain::retire() {
    if (swapChain_ != VK_NULL_HANDLE) {
        // Presents signal no fence: only an idle queue shows that the
        // presentation engine has let go of the images and of the semaphores
        // the presents waited for.
        VulkanHardwareQueue* hardware = queue_->hardwareQueue();
        // Vulkan requires that a queue is not used from two threads at once, and waiting for idle
        // counts as use. The lock ends with this block, before anything is destroyed.
        std::lock_guard lock(*hardware->mutex);
        vkQueueWaitIdle(hardware->queue);
    }
    // Views go before the images they show.
    textures_.clear();
    if (swapChain_ != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(queue_->device()->device(), swapChain_, nullptr);
        swapChain_ = VK_NULL_HANDLE;
    }
}

// ---- Resizing ------------------------------------------------------------------

VkResult VulkanSwapChain::readClientSize(VkSurfaceCapabilitiesKHR& capabilities, VkExtent2D& size) const {
    VkResult result =
        vkGetPhysicalDeviceSurfaceCapabilitiesKHR(queue_->device()->physicalDevice(), surface_, &capabilities);
    if (result == VK_SUCCESS) {
        // The stored size goes in as the last known one, for surfaces that cannot report their
        // extent. On failure, size is left untouched.
        size = clientSizeOf(desc_.window, capabilities, {width_, height_});
    }
    return result;
}

// Returns true only when a new swap chain is in place. False for a zero-sized window keeps the old
// chain, while false after a failed Vulkan step has retired it. On success all earlier textures
// are destroyed, so callers must fetch them again.
bool VulkanSwapChain::resize() {
    if (!usable_) {
        return false;
    }
    // 1. The client size.
    VkSurfaceCapabilitiesKHR capabilities = {};
    VkExtent2D size = {};
    VkResult result = readClientSize(capabilities, size);
    if (result != VK_SUCCESS) {
        // The surface is lost or broken: presenting on to it would fail too.
        reportFailure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", uint32_t(result));
        // With the chain gone, needsResize keeps returning true, so a caller that polls it will
        // try again.
        retire();
        return false;
    }
    // The window's own size is stored, not the clamped extent used for the images. With a client
    // width of 5000 and a maximum of 4096, the images are 4096 wide but width_ is 5000; storing
    // 4096 would make needsResize report a difference each time.
    width_ = size.width;
    height_ = size.height;
    // A swap chain cannot have a zero extent. The zero is already stored, so isEmpty reports true,
    // and needsResize sees a difference once the window is restored.
    if (width_ == 0 || height_ == 0) {
        return false;
    }

    // 2, 3. The new swap chain is built while the old one still exists, so a
    // failure never leaves textures without views behind a usable chain.
    const VkExtent2D extent = {
        std::clamp(width_, capabilities.minImageExtent.width, capabilities.maxImageExtent.width),
        std::clamp(height_, capabilities.minImageExtent.height, capabilities.maxImageExtent.height)};
    createInfo_ = vulkanStruct<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    createInfo_.surface = surface_;
    createInfo_.minImageCount = desc_.textureCount;
    createInfo_.imageFormat = surfaceFormat_.format;
    createInfo_.imageColorSpace = surfaceFormat_.colorSpace;
    createInfo_.imageExtent = extent;
    createInfo_.imageArrayLayers = 1;
    createInfo_.imageUsage = vulkanSwapChainUsageOf(capabilities.supportedUsageFlags);
    createInfo_.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    createInfo_.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    createInfo_.compositeAlpha = compositeAlpha_;
    createInfo_.presentMode = requestedPresentMode_;
    createInfo_.clipped = VK_TRUE;
    // Null on the first build. Later, naming the old chain lets the new one take over a surface
    // that is still in use by it.
    createInfo_.oldSwapchain = swapChain_;

    // 4. A chain passed as the old one is retired even when creation fails:
    // from then on only its destruction is allowed.
    VkDevice device = queue_->device()->device();
    VkSwapchainKHR created = VK_NULL_HANDLE;
    result = vkCreateSwapchainKHR(device, &createInfo_, nullptr, &created);
    // createInfo_ outlives this call because imageUsage reads it, so the handle of a chain about
    // to be destroyed is not kept in it.
    createInfo_.oldSwapchain = VK_NULL_HANDLE;
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateSwapchainKHR", uint32_t(result));
        retire();
        return false;
    }

    // 6, 7. Its images.
    uint32_t imageCount = 0;
    result = vkGetSwapchainImagesKHR(device, created, &imageCount, nullptr);
    // The count passed at creation is a minimum, so the driver may make more images: asking for 3
    // and getting 4 is accepted. Fewer than asked is a failure.
    if (result == VK_SUCCESS && imageCount < desc_.textureCount) {
        std::fprintf(stderr, "Image count differs from the texture count.\n");
        // The new chain is not in swapChain_ yet, so retire would not free it. It is destroyed
        // here, and retire then removes the old one.
        vkDestroySwapchainKHR(device, created, nullptr);
        retire();
        return false;
    }
    std::vector<VkImage> images(imageCount);
    if (result == VK_SUCCESS) {
        result = vkGetSwapchainImagesKHR(device, created, &imageCount, images.data());
    }
    if (result != VK_SUCCESS) {
        reportFailure("vkGetSwapchainImagesKHR", uint32_t(result));
        vkDestroySwapchainKHR(device, created, nullptr);
        retire();
        return false;
    }

    // 8. The wrappers of the new images, then the old chain goes.
    RenderTextureDesc textureDesc;
    textureDesc.dimension = RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = extent.width;
    textureDesc.height = extent.height;
    textureDesc.format = desc_.format;
    textureDesc.flags = RenderTextureFlags::RENDER_TARGET;
    std::vector<std::unique_ptr<VulkanTexture>> textures;
    textures.reserve(imageCount);
    for (VkImage image : images) {
        textures.push_back(
            std::make_unique<VulkanTexture>(queue_->device(), image, surfaceFormat_.format, textureDesc));
        // The work that writes an acquired image waits for the acquire at
        // these stages; each barrier of the image includes them, so its first
        // layout change happens after the presentation engine let go of it.
        textures.back()->availabilityWaitStages = kVulkanSemaphoreWaitStages;
    }
    // retire works on the members, so it must run before they take the new chain and textures; the
    // other way round it would destroy what was just built.
    retire();
    swapChain_ = created;
    textures_ = std::move(textures);
    // All images are exposed, including any beyond the requested number, and the next resize asks
    // for this count.
    desc_.textureCount = imageCount;
    presentMode_ = requestedPresentMode_;
    return true;
}

// The checks that need no Vulkan call come first. A failed surface query also answers true, which
// sends the caller to resize, where the error is reported and the chain retired.
bool VulkanSwapChain::needsResize() const {
    if (swapChain_ == VK_NULL_HANDLE || requestedPresentMode_ != presentMode_) {
        return true;
    }
    VkSurfaceCapabilitiesKHR capabilities = {};
    VkExtent2D size = {};
    if (readClientSize(capabilities, size) != VK_SUCCESS) {
        return true;
    }
    return size.width != width_ || size.height != height_;
}

// Only records the wish. The current chain keeps its mode until resize builds another, and
// needsResize returns true while the two differ.
void VulkanSwapChain::setVsyncEnabled(bool enabled) {
    requestedPresentMode_ = vulkanPresentModeFor(enabled, immediateSupported_);
}

// Answers for the mode last built, so after setVsyncEnabled it can still give the old value until
// a resize succeeds.
bool VulkanSwapChain::isVsyncEnabled() const {
    return vulkanPresentModeSyncs(presentMode_);
}

// ---- Frames --------------------------------------------------------------------

RenderTexture* VulkanSwapChain::getTexture(uint32_t index) {
    return index < textures_.size() ? textures_[index].get() : nullptr;
}

uint32_t VulkanSwapChain::getTextureCount() const {
    return uint32_t(textures_.size());
}

bool VulkanSwapChain::isEmpty() const {
    return swapChain_ == VK_NULL_HANDLE || width_ == 0 || height_ == 0;
}

// Blocks without a time limit until an image is available. The index may come back before the
// image is ready for writing, so the work that renders to it has to wait for signalSemaphore.
bool VulkanSwapChain::acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) {
    auto* semaphore = static_cast<VulkanCommandSemaphore*>(signalSemaphore);
    if (swapChain_ == VK_NULL_HANDLE || !textureIndex || !semaphore || semaphore->semaphore() == VK_NULL_HANDLE) {
        return false;
    }
    VkResult result = vkAcquireNextImageKHR(queue_->device()->device(), swapChain_, UINT64_MAX,
                                            semaphore->semaphore(), VK_NULL_HANDLE, textureIndex);
    // A suboptimal chain still delivers the image and signals the semaphore, so it counts as
    // success. An out-of-date chain returns false, with no image acquired.
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

bool VulkanSwapChain::present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                              uint32_t waitSemaphoreCount) {
    if (swapChain_ == VK_NULL_HANDLE || textureIndex >= textures_.size()) {
        return false;
    }
    // Clearing keeps the vector's storage, so repeated presents from a thread seldom allocate.
    tPresentWaitSemaphores.clear();
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        auto* semaphore = static_cast<VulkanCommandSemaphore*>(waitSemaphores[i]);
        // Null entries and semaphores without a handle are skipped, so the count given to Vulkan
        // may be lower than waitSemaphoreCount.
        if (semaphore && semaphore->semaphore() != VK_NULL_HANDLE) {
            tPresentWaitSemaphores.push_back(semaphore->semaphore());
        }
    }
    auto info = vulkanStruct<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
    info.waitSemaphoreCount = uint32_t(tPresentWaitSemaphores.size());
    info.pWaitSemaphores = tPresentWaitSemaphores.empty() ? nullptr : tPresentWaitSemaphores.data();
    info.swapchainCount = 1;
    info.pSwapchains = &swapChain_;
    info.pImageIndices = &textureIndex;
    // Declared outside the condition because info.pNext points to it until the present call below
    // has returned.
    auto presentId = vulkanStruct<VkPresentIdKHR>(VK_STRUCTURE_TYPE_PRESENT_ID_KHR);
    if (desc_.usePresentWait) {
        // Counted before use, so the first present has id 1. Vulkan takes an id of 0 to mean no
        // id, and ids on a swap chain must increase.
        presentCount_++;
        presentId.swapchainCount = 1;
        presentId.pPresentIds = &presentCount_;
        info.pNext = &presentId;
    }
    VulkanHardwareQueue* hardware = queue_->hardwareQueue();
    VkResult result;
    {
        // The same mutex as in retire, since presenting also needs sole use of the queue.
        std::lock_guard lock(*hardware->mutex);
        result = vkQueuePresentKHR(hardware->queue, &info);
    }
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

void VulkanSwapChain::wait() {
    if (!desc_.usePresentWait || swapChain_ == VK_NULL_HANDLE) {
        return;
    }
    const std::optional<uint64_t> target = vulkanPresentWaitTarget(presentCount_, desc_.maxFrameLatency);
    // No target means too few presents have been queued to reach the latency limit, so the first
    // frames pass without blocking.
    if (target) {
        // A present that takes longer is not waited for: pacing, not ordering.
        constexpr uint64_t kTimeout = 100000000;
        // The timeout is in nanoseconds, 100 ms here. The result is dropped, so a timeout or an
        // error just lets the caller go on.
        vkWaitForPresentKHR(queue_->device()->device(), swapChain_, *target, kTimeout);
    }
}

// Returns 0 when the rate is unknown: no display timing support, no swap chain yet, or a failed
// query.
uint32_t VulkanSwapChain::getRefreshRate() const {
    if (!queue_->device()->getCapabilities().displayTiming || swapChain_ == VK_NULL_HANDLE) {
        return 0;
    }
    VkRefreshCycleDurationGOOGLE duration = {};
    VkResult result = vkGetRefreshCycleDurationGOOGLE(queue_->device()->device(), swapChain_, &duration);
    if (result != VK_SUCCESS) {
        reportFailure("vkGetRefreshCycleDurationGOOGLE", uint32_t(result));
        return 0;
    }
    return refreshRateOfCycle(duration.refreshDuration);
}

} // namespace strata
