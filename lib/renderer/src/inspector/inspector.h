// The renderer's developer front end over Dear ImGui 1.86: one ImGui
// context with its plot layer (inspector/plot.h), a platform back end (SDL2
// with an SDL window, Win32 without) and a renderer back end (Vulkan or
// Direct3D 12) over the application's strata device and swap chain. The
// Win32 and Direct3D 12 halves are the host's (inspector/windows; a Linux
// host has neither, inspector/linux). It
// draws no window itself: the frame-building thread issues its widgets
// between beginFrame and endFrame, and the present thread draws the last
// finished frame.
//
// Locks: the present queue's inspector lock is always taken first (it guards
// the pointer to this object and serialises input forwarding, frames and
// draws), then `frameMutex`, held by a frame from begin to end and by draw.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "strata/render_interface.h"

struct SDL_Window;
union SDL_Event;
struct ImGuiContext;
struct ImGuiIO;
struct ImDrawData;

namespace Glint {

struct InspectorVulkanResources;
struct PlotContext;

// The settings file ImGui reads and writes: ImGui keeps a pointer to these
// characters, so the string outlives every inspector.
extern std::string inspectorIniPath;

class Inspector {
public:
    // Graphics API values of `setup`; any other leaves frames undrawn.
    static constexpr uint32_t kD3D12 = 0;
    static constexpr uint32_t kVulkan = 1;

    Inspector();
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    void setup(strata::RenderDevice* device, strata::RenderSwapChain* swapChain, uint32_t graphicsAPI,
               SDL_Window* sdlWindow);
    // In reverse order of set-up; the caller deletes the object afterwards.
    void shutdown();
    void setIniPath(const char* utf8Path);
    // Locks `frameMutex` until endFrame, on the same thread.
    void beginFrame();
    void endFrame();
    // Records the last finished frame into a list whose framebuffer is the
    // swap chain's; nothing before the first finished frame.
    void draw(strata::RenderCommandList* list);
    // True when the input was consumed: mouse events while ImGui wants the
    // mouse, key events while it wants the keyboard.
    bool processSDLEvent(const SDL_Event* event);
    bool processWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    std::mutex frameMutex;

private:
    void notePointer(const SDL_Event* event);
    void followPointer(ImGuiIO& io);
    void setupVulkan();
    void uploadVulkanFonts();
    void shutdownVulkan();
    // The host's platform back end for a window without SDL
    // (inspector/linux, inspector/windows); false when the host has none.
    bool setupHostPlatform();
    void newHostPlatformFrame();
    void shutdownHostPlatform();
    bool processHostMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    // The host's Direct3D 12 back end; a failed set-up leaves `graphicsAPI_`
    // naming no API, so the others are not called.
    void setupD3D12();
    void newD3D12Frame();
    void drawD3D12(strata::RenderCommandList* list, ImDrawData* drawData);
    void shutdownD3D12();

    strata::RenderDevice* device_ = nullptr;
    strata::RenderSwapChain* swapChain_ = nullptr;
    uint32_t graphicsAPI_ = kVulkan;
    SDL_Window* sdlWindow_ = nullptr;
    std::unique_ptr<strata::RenderDescriptorSet> fontDescriptorSet_; // Direct3D 12 only: the font's view
    std::unique_ptr<InspectorVulkanResources> vulkanResources_;      // Vulkan only
    ImGuiContext* context_ = nullptr;
    PlotContext* plotContext_ = nullptr;
    bool hostPlatform_ = false; // the host's back end for a window without SDL is up
    // The pointer as the window's last motion event placed it, and the polled
    // one at that time (followPointer).
    bool pointerMoved_ = false;
    bool pointerHeld_ = false;
    float pointerX_ = 0.0f;
    float pointerY_ = 0.0f;
    float polledAtMoveX_ = 0.0f;
    float polledAtMoveY_ = 0.0f;
};

} // namespace Glint
