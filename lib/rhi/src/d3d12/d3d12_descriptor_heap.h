// A Direct3D 12 descriptor heap and the best-fit allocator of its blocks.
// The device owns four: views and samplers (shader-visible), render-target
// and depth-stencil views. Handles read constant fields and take no lock.
#pragma once

#include <cstdint>

#include "d3d12/d3d12_api.h"
#include "d3d12/portable/d3d12_descriptor_blocks.h"

namespace strata {

class D3D12DescriptorHeapAllocator {
  public:
    static constexpr uint32_t kFailed = D3D12DescriptorBlocks::kFailed;

    D3D12DescriptorHeapAllocator(ID3D12Device* device, uint32_t capacity, D3D12_DESCRIPTOR_HEAP_TYPE type);
    ~D3D12DescriptorHeapAllocator();
    D3D12DescriptorHeapAllocator(const D3D12DescriptorHeapAllocator&) = delete;
    D3D12DescriptorHeapAllocator& operator=(const D3D12DescriptorHeapAllocator&) = delete;

    // First index of `count` descriptors, or kFailed (also when the heap could
    // not be created).
    uint32_t allocate(uint32_t count) { return blocks_.allocate(count); }
    void free(uint32_t offset, uint32_t count) { blocks_.free(offset, count); }
    D3D12DescriptorBlocks& blocks() { return blocks_; }

    D3D12_CPU_DESCRIPTOR_HANDLE getCPUHandleAt(uint32_t index) const;
    D3D12_GPU_DESCRIPTOR_HANDLE getGPUHandleAt(uint32_t index) const;
    ID3D12DescriptorHeap* heap() const { return heap_; }

  private:
    static uint32_t createHeap(ID3D12Device* device, uint32_t capacity, D3D12_DESCRIPTOR_HEAP_TYPE type,
                               ID3D12DescriptorHeap** heap);

    ID3D12DescriptorHeap* heap_ = nullptr;
    // Capacity 0 when the heap is missing, so every allocation fails.
    D3D12DescriptorBlocks blocks_;
    uint64_t cpuStart_ = 0;
    uint64_t gpuStart_ = 0;
    uint32_t increment_ = 0;
};

} // namespace strata
