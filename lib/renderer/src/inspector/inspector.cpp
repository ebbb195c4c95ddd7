// Set-up, frames, drawing and shut-down of the inspector over Dear ImGui
// 1.86 and the back ends Debian ships with it, built into this library.
#include "inspector/inspector.h"

#include <cstdio>

#include "strata/render_vulkan_native.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_vulkan.h>

#include "inspector/plot.h"
#include "presets/gizmo3d.h"

namespace Glint {

std::string inspectorIniPath;

struct InspectorVulkanResources {
    VkInstance instance = VK_NULL_HANDLE; // the loader's user data points here
    VkDevice device = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    strata::RenderCommandQueue* queue = nullptr;
};

namespace {

// SDL event types whose consumption follows ImGui's wish for the mouse or
// the keyboard.
bool isMouseEvent(uint32_t type) {
    return type >= SDL_MOUSEMOTION && type <= SDL_MOUSEWHEEL;
}
bool isKeyEvent(uint32_t type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP;
}

PFN_vkVoidFunction loadVulkanFunction(const char* name, void* userData) {
    return vkGetInstanceProcAddr(*static_cast<const VkInstance*>(userData), name);
}

void checkVulkanResult(VkResult result) {
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "ImGui Vulkan Backend failed with error code 0x%X.\n", uint32_t(result));
    }
}

} // namespace

Inspector::Inspector() = default;

Inspector::~Inspector() = default;

void Inspector::setup(strata::RenderDevice* device, strata::RenderSwapChain* swapChain, uint32_t graphicsAPI,
                      SDL_Window* sdlWindow) {
    device_ = device;
    swapChain_ = swapChain;
    graphicsAPI_ = graphicsAPI;
    sdlWindow_ = sdlWindow;
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    // Without a per-user folder there is no settings file: ImGui's own
    // default would write one into whatever folder the program runs in.
    ImGui::GetIO().IniFilename = inspectorIniPath.empty() ? nullptr : inspectorIniPath.c_str();
    plotContext_ = createPlotContext();
    setCurrentPlotContext(plotContext_);
    ImGui::StyleColorsDark();
    if (sdlWindow_ != nullptr) {
        ImGui_ImplSDL2_InitForVulkan(sdlWindow_);
    } else {
        hostPlatform_ = setupHostPlatform();
    }
    if (graphicsAPI_ == kVulkan) {
        setupVulkan();
    } else if (graphicsAPI_ == kD3D12) {
        setupD3D12();
    }
    if (graphicsAPI_ != kVulkan && graphicsAPI_ != kD3D12) {
        // No back end builds the font atlas then, and ImGui refuses to begin
        // a frame without one.
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    }
}

void Inspector::setupVulkan() {
    strata::VulkanNativeObjects native;
    if (!strata::vulkanNativeObjects(device_, swapChain_, native)) {
        std::fprintf(stderr, "The inspector found no Vulkan device: its frames are not drawn.\n");
        graphicsAPI_ = ~0u;
        return;
    }
    vulkanResources_ = std::make_unique<InspectorVulkanResources>();
    InspectorVulkanResources& r = *vulkanResources_;
    r.instance = native.instance;
    r.device = native.device;
    r.queue = native.swapChainQueue;
    ImGui_ImplVulkan_LoadFunctions(loadVulkanFunction, &r.instance);
    r.renderPass =
        strata::createVulkanRenderPass(device_, &native.swapChainFormat, 1, VK_FORMAT_UNDEFINED, VK_SAMPLE_COUNT_1_BIT);
    r.descriptorPool =
        strata::createVulkanDescriptorPool(device_, {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1}}, false);
    ImGui_ImplVulkan_InitInfo info = {};
    info.Instance = native.instance;
    info.PhysicalDevice = native.physicalDevice;
    info.Device = native.device;
    info.QueueFamily = native.queueFamilyIndex;
    info.Queue = native.queue;
    info.DescriptorPool = r.descriptorPool;
    info.MinImageCount = 2;
    info.ImageCount = 2;
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    info.CheckVkResultFn = checkVulkanResult;
    ImGui_ImplVulkan_Init(&info, r.renderPass);
    uploadVulkanFonts();
}

// Once, on a list of the swap chain's queue, waited for before the upload
// buffer goes.
void Inspector::uploadVulkanFonts() {
    strata::RenderCommandQueue* queue = vulkanResources_->queue;
    std::unique_ptr<strata::RenderCommandList> list = queue->createCommandList();
    std::unique_ptr<strata::RenderCommandFence> fence = device_->createCommandFence();
    if (list == nullptr || fence == nullptr) {
        return;
    }
    list->begin();
    ImGui_ImplVulkan_CreateFontsTexture(strata::vulkanCommandBuffer(list.get(), false));
    list->end();
    strata::RenderCommandList* lists[] = {list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
    ImGui_ImplVulkan_DestroyFontUploadObjects();
}

void Inspector::shutdown() {
    if (vulkanResources_ != nullptr) {
        shutdownVulkan();
    } else if (graphicsAPI_ == kD3D12) {
        shutdownD3D12();
    }
    if (sdlWindow_ != nullptr) {
        ImGui_ImplSDL2_Shutdown();
    } else if (hostPlatform_) {
        shutdownHostPlatform();
    }
    if (plotContext_ != nullptr) {
        destroyPlotContext(plotContext_);
        plotContext_ = nullptr;
    }
    if (context_ != nullptr) {
        ImGui::DestroyContext(context_);
        context_ = nullptr;
    }
    fontDescriptorSet_.reset();
}

void Inspector::shutdownVulkan() {
    ImGui_ImplVulkan_Shutdown();
    InspectorVulkanResources& r = *vulkanResources_;
    if (r.renderPass != VK_NULL_HANDLE) {
        vkDestroyRenderPass(r.device, r.renderPass, nullptr);
    }
    if (r.descriptorPool != VK_NULL_HANDLE) {
        vkDestroyDescriptorPool(r.device, r.descriptorPool, nullptr);
    }
    vulkanResources_.reset();
}

void Inspector::setIniPath(const char* utf8Path) {
    inspectorIniPath = utf8Path;
    ImGui::GetIO().IniFilename = inspectorIniPath.c_str();
}

void Inspector::beginFrame() {
    frameMutex.lock();
    if (sdlWindow_ != nullptr) {
        ImGui_ImplSDL2_NewFrame();
        followPointer(ImGui::GetIO());
    } else if (hostPlatform_) {
        newHostPlatformFrame();
    } else {
        ImGui::GetIO().DisplaySize = ImVec2(float(swapChain_->getWidth()), float(swapChain_->getHeight()));
    }
    if (graphicsAPI_ == kVulkan) {
        ImGui_ImplVulkan_NewFrame();
    } else if (graphicsAPI_ == kD3D12) {
        newD3D12Frame();
    }
    ImGui::NewFrame();
    currentGizmo3D->beginFrame();
}

void Inspector::endFrame() {
    ImGui::Render();
    currentGizmo3D->endFrame();
    frameMutex.unlock();
}

void Inspector::draw(strata::RenderCommandList* list) {
    std::lock_guard lock(frameMutex);
    ImDrawData* drawData = ImGui::GetDrawData();
    if (drawData == nullptr) {
        return;
    }
    if (graphicsAPI_ == kVulkan) {
        ImGui_ImplVulkan_RenderDrawData(drawData, strata::vulkanCommandBuffer(list, true));
    } else if (graphicsAPI_ == kD3D12) {
        drawD3D12(list, drawData);
    }
}

void Inspector::notePointer(const SDL_Event* event) {
    if (event->type == SDL_MOUSEMOTION && event->motion.windowID == SDL_GetWindowID(sdlWindow_)) {
        pointerX_ = float(event->motion.x);
        pointerY_ = float(event->motion.y);
        pointerMoved_ = true;
    }
}

// The back end polls the global pointer, which some X servers refresh only
// on button events: a click right after a move then lands where the pointer
// was, and a tab refuses a press whose previous frame hovered another item.
// After a motion event its position holds until the polled one moves too.
void Inspector::followPointer(ImGuiIO& io) {
    if (!ImGui::IsMousePosValid(&io.MousePos)) {
        pointerHeld_ = false;
        return;
    }
    if (pointerMoved_) {
        polledAtMoveX_ = io.MousePos.x;
        polledAtMoveY_ = io.MousePos.y;
        pointerHeld_ = true;
        pointerMoved_ = false;
    } else if (io.MousePos.x != polledAtMoveX_ || io.MousePos.y != polledAtMoveY_) {
        pointerHeld_ = false; // the polled pointer caught up
    }
    if (pointerHeld_) {
        io.MousePos = ImVec2(pointerX_, pointerY_);
    }
}

bool Inspector::processSDLEvent(const SDL_Event* event) {
    if (sdlWindow_ == nullptr) {
        return false;
    }
    notePointer(event);
    if (!ImGui_ImplSDL2_ProcessEvent(event)) {
        return false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (isMouseEvent(event->type)) {
        return io.WantCaptureMouse;
    }
    if (isKeyEvent(event->type)) {
        return io.WantCaptureKeyboard;
    }
    return false;
}

bool Inspector::processWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    return hostPlatform_ && processHostMessage(message, wParam, lParam);
}

} // namespace Glint
