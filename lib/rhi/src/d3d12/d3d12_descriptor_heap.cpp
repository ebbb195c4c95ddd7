/*
 * Creates a descriptor heap of fixed capacity and turns descriptor indices into CPU and GPU
 * handles. The constructor creates the heap while initializing blocks_, then reads the start
 * addresses and the increment from which both getters compute handles. If creation fails, blocks_
 * gets a capacity of zero and the start addresses are not read.
 */
#include "d3d12/d3d12_descriptor_heap.h"

#include "common/failure_report.h"

namespace strata {

uint32_t D3D12DescriptorHeapAllocator::createHeap(ID3D12Device* device, uint32_t capacity,
                                                  D3D12_DESCRIPTOR_HEAP_TYPE type, ID3D12DescriptorHeap** heap) {
    D3D12_DESCRIPTOR_HEAP_DESC desc = {};
    desc.Type = type;
    desc.NumDescriptors = capacity;
    // Direct3D 12 allows shader visibility for these two types only; with the flag, a render
    // target or depth heap would fail to be created.
    const bool shaderVisible =
        type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV || type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
    desc.Flags = shaderVisible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    desc.NodeMask = 0;
    HRESULT result =
        device->CreateDescriptorHeap(&desc, __uuidof(ID3D12DescriptorHeap), reinterpret_cast<void**>(heap));
    if (FAILED(result)) {
        reportFailure("CreateDescriptorHeap", uint32_t(result));
        *heap = nullptr;
        return 0;
    }
    return capacity;
}

// createHeap writes heap_ while blocks_ is being initialized, so heap_ must be declared before
// blocks_, or its own default initializer would run later and overwrite the pointer.
D3D12DescriptorHeapAllocator::D3D12DescriptorHeapAllocator(ID3D12Device* device, uint32_t capacity,
                                                           D3D12_DESCRIPTOR_HEAP_TYPE type)
    : blocks_(createHeap(device, capacity, type, &heap_)) {
    increment_ = device->GetDescriptorHandleIncrementSize(type);
    if (!heap_) {
        return;
    }
    cpuStart_ = heap_->GetCPUDescriptorHandleForHeapStart().ptr;
    if (type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV || type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER) {
        gpuStart_ = heap_->GetGPUDescriptorHandleForHeapStart().ptr;
    }
}

D3D12DescriptorHeapAllocator::~D3D12DescriptorHeapAllocator() {
    if (heap_) {
        heap_->Release();
    }
}

D3D12_CPU_DESCRIPTOR_HANDLE D3D12DescriptorHeapAllocator::getCPUHandleAt(uint32_t index) const {
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    // Widening before the multiplication keeps the offset from wrapping at 32 bits. With an
    // increment of 32, index 100 lies 3200 bytes past the start.
    handle.ptr = SIZE_T(cpuStart_ + uint64_t(index) * increment_);
    return handle;
}

D3D12_GPU_DESCRIPTOR_HANDLE D3D12DescriptorHeapAllocator::getGPUHandleAt(uint32_t index) const {
    D3D12_GPU_DESCRIPTOR_HANDLE handle;
    // Meaningful only for shader-visible heaps, the only ones for which the constructor reads
    // gpuStart_.
    handle.ptr = gpuStart_ + uint64_t(index) * increment_;
    return handle;
}

} // namespace strata
