// The Direct3D 12 objects underneath strata's, for code that must hand them
// to a library of its own (the renderer inspector's UI back end). The types
// are only named here, so the header builds on every host; a caller that
// uses them includes the API's headers itself. Each getter answers false
// (null) for an object of another API, and so always on a host without
// Direct3D 12.
#pragma once

#include <cstdint>

#include "strata/render_interface.h"

struct ID3D12Device;
struct ID3D12DescriptorHeap;
struct ID3D12GraphicsCommandList;

namespace strata {

struct D3D12NativeObjects {
    ID3D12Device* device = nullptr;
    // The device's shader-visible heap of views.
    ID3D12DescriptorHeap* viewHeap = nullptr;
    // The swap chain's DXGI_FORMAT.
    uint32_t swapChainFormat = 0;
};

// False when the device or the swap chain is not a Direct3D 12 one.
bool d3d12NativeObjects(RenderDevice* device, RenderSwapChain* swapChain, D3D12NativeObjects& out);

// The CPU and GPU handles (their `ptr` values) of the first slot of the
// set's block in the device's view heap; false for a set without one.
bool d3d12DescriptorSetViewHandles(RenderDevice* device, RenderDescriptorSet* set, uint64_t& cpuHandle,
                                   uint64_t& gpuHandle);

// The list's command list, with the device's view and sampler heaps bound
// first, so native draws can use descriptors of the view heap.
ID3D12GraphicsCommandList* d3d12CommandList(RenderCommandList* list);

} // namespace strata
