// The inspector's Windows halves: ImGui's Win32 platform back end on the swap
// chain's window, for a window without SDL, and its Direct3D 12 renderer
// back end over strata's device, whose shader-visible view heap holds the
// font texture's view in a one-descriptor set of the inspector's own.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <d3d12.h>

#include <cstdio>

#include <imgui.h>
#include <imgui_impl_dx12.h>
#include <imgui_impl_win32.h>

#include "inspector/inspector.h"
#include "strata/render_d3d12_native.h"

// The back end's header keeps its message handler out unless windows.h came
// first; it is declared here as the back end defines it.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace Glint {

namespace {

HWND windowOf(strata::RenderSwapChain* swapChain) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(swapChain->getWindow().window));
}

} // namespace

bool Inspector::setupHostPlatform() {
    return ImGui_ImplWin32_Init(windowOf(swapChain_));
}

void Inspector::newHostPlatformFrame() {
    ImGui_ImplWin32_NewFrame();
}

void Inspector::shutdownHostPlatform() {
    ImGui_ImplWin32_Shutdown();
}

bool Inspector::processHostMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    return ImGui_ImplWin32_WndProcHandler(windowOf(swapChain_), UINT(message), WPARAM(wParam), LPARAM(lParam)) != 0;
}

void Inspector::setupD3D12() {
    strata::D3D12NativeObjects native;
    if (!strata::d3d12NativeObjects(device_, swapChain_, native)) {
        std::fprintf(stderr, "The inspector found no Direct3D 12 device: its frames are not drawn.\n");
        graphicsAPI_ = ~0u;
        return;
    }
    const strata::RenderDescriptorRange range{strata::RenderDescriptorRangeType::TEXTURE, 1};
    strata::RenderDescriptorSetDesc desc;
    desc.descriptorRanges = &range;
    desc.descriptorRangesCount = 1;
    fontDescriptorSet_ = device_->createDescriptorSet(desc);
    uint64_t cpu = 0;
    uint64_t gpu = 0;
    if (fontDescriptorSet_ == nullptr ||
        !strata::d3d12DescriptorSetViewHandles(device_, fontDescriptorSet_.get(), cpu, gpu)) {
        std::fprintf(stderr, "The inspector found no view for its font: its frames are not drawn.\n");
        fontDescriptorSet_.reset();
        graphicsAPI_ = ~0u;
        return;
    }
    D3D12_CPU_DESCRIPTOR_HANDLE cpuHandle;
    cpuHandle.ptr = SIZE_T(cpu);
    D3D12_GPU_DESCRIPTOR_HANDLE gpuHandle;
    gpuHandle.ptr = gpu;
    // Two frames in flight: the present waits for each list before the next.
    if (!ImGui_ImplDX12_Init(native.device, 2, DXGI_FORMAT(native.swapChainFormat), native.viewHeap, cpuHandle,
                             gpuHandle)) {
        std::fprintf(stderr, "The inspector's Direct3D 12 back end did not start: its frames are not drawn.\n");
        fontDescriptorSet_.reset();
        graphicsAPI_ = ~0u;
    }
}

void Inspector::newD3D12Frame() {
    ImGui_ImplDX12_NewFrame();
}

void Inspector::drawD3D12(strata::RenderCommandList* list, ImDrawData* drawData) {
    if (ID3D12GraphicsCommandList* native = strata::d3d12CommandList(list)) {
        ImGui_ImplDX12_RenderDrawData(drawData, native);
    }
}

void Inspector::shutdownD3D12() {
    ImGui_ImplDX12_Shutdown();
}

} // namespace Glint
