/*
 * Hands the native Direct3D 12 objects behind the portable interface to code outside the back end.
 * Each function recovers the concrete class with dynamic_cast, which gives null for a null pointer
 * as well as for an object of another type, and fails before it writes an output. No function here
 * adds a COM reference, so callers must not release what they get.
 */
#include "strata/render_d3d12_native.h"

#include "d3d12/d3d12_command_list.h"
#include "d3d12/d3d12_descriptor_heap.h"
#include "d3d12/d3d12_descriptor_set.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_swap_chain.h"

namespace strata {

bool d3d12NativeObjects(RenderDevice* device, RenderSwapChain* swapChain, D3D12NativeObjects& out) {
    auto* d3d12Device = dynamic_cast<D3D12Device*>(device);
    auto* d3d12SwapChain = dynamic_cast<D3D12SwapChain*>(swapChain);
    // The swap chain is required although only its format is read: with a null one the result is
    // false and `out` keeps its former contents.
    if (d3d12Device == nullptr || d3d12SwapChain == nullptr || d3d12Device->viewHeap() == nullptr) {
        return false;
    }
    out.device = d3d12Device->device();
    out.viewHeap = d3d12Device->viewHeap()->heap();
    out.swapChainFormat = uint32_t(d3d12SwapChain->dxgiFormat());
    return true;
}

bool d3d12DescriptorSetViewHandles(RenderDevice* device, RenderDescriptorSet* set, uint64_t& cpuHandle,
                                   uint64_t& gpuHandle) {
    auto* d3d12Device = dynamic_cast<D3D12Device*>(device);
    auto* d3d12Set = dynamic_cast<D3D12DescriptorSet*>(set);
    if (d3d12Device == nullptr || d3d12Set == nullptr || d3d12Device->viewHeap() == nullptr ||
        d3d12Set->viewBlockOffset() == D3D12DescriptorSet::kNoBlock) {
        return false;
    }
    const D3D12DescriptorHeapAllocator& heap = *d3d12Device->viewHeap();
    cpuHandle = uint64_t(heap.getCPUHandleAt(d3d12Set->viewBlockOffset()).ptr);
    gpuHandle = uint64_t(heap.getGPUHandleAt(d3d12Set->viewBlockOffset()).ptr);
    return true;
}

ID3D12GraphicsCommandList* d3d12CommandList(RenderCommandList* list) {
    auto* d3d12List = dynamic_cast<D3D12CommandList*>(list);
    if (d3d12List == nullptr) {
        return nullptr;
    }
    // Runs before the raw list is handed out, so whatever it records precedes the caller's own
    // commands.
    d3d12List->checkDescriptorHeaps();
    return d3d12List->commandList();
}

} // namespace strata
