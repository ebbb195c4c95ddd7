// GPU memory of the Direct3D 12 back end: resources placed in ranges of large
// ID3D12Heaps, or committed resources with a heap of their own. All
// operations are thread-safe; each block list has its own mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/block_suballocator.h"
#include "d3d12/d3d12_api.h"
#include "strata/render_records.h"

namespace strata {

enum class D3D12AllocatorFlags : uint32_t {
    NONE = 0,
    // Heaps of the default block lists need not be cleared.
    DEFAULT_POOLS_NOT_ZEROED = 0x4,
    // Multisampled textures always get committed memory.
    MSAA_TEXTURES_ALWAYS_COMMITTED = 0x8,
    // Small buffers are placed like any other resource.
    DONT_PREFER_SMALL_BUFFERS_COMMITTED = 0x10,
};
template <> struct IsRenderFlagSet<D3D12AllocatorFlags> : std::true_type {};

struct D3D12AllocatorDesc {
    ID3D12Device* device = nullptr;
    IDXGIAdapter* adapter = nullptr;
    D3D12AllocatorFlags flags = D3D12AllocatorFlags::NONE;
};

enum class D3D12AllocationFlags : uint32_t {
    NONE = 0,
    // A committed resource with its own implicit heap.
    COMMITTED = 0x1,
};
template <> struct IsRenderFlagSet<D3D12AllocationFlags> : std::true_type {};

class D3D12MemoryPool;

struct D3D12AllocationDesc {
    D3D12AllocationFlags flags = D3D12AllocationFlags::NONE;
    D3D12_HEAP_TYPE heapType = D3D12_HEAP_TYPE_DEFAULT;
    // Allocate from this pool's heaps (its heap properties win) when set.
    D3D12MemoryPool* customPool = nullptr;
};

enum class D3D12PoolFlags : uint32_t {
    NONE = 0,
    ALGORITHM_LINEAR = 0x1,
};
template <> struct IsRenderFlagSet<D3D12PoolFlags> : std::true_type {};

struct D3D12PoolDesc {
    D3D12PoolFlags flags = D3D12PoolFlags::NONE;
    D3D12_HEAP_PROPERTIES heapProperties = {};
    D3D12_HEAP_FLAGS heapFlags = D3D12_HEAP_FLAG_NONE;
    // 0: the allocator's default block size.
    UINT64 blockSize = 0;
    UINT minBlockCount = 0;
    // 0: no limit.
    UINT maxBlockCount = 0;
};

class D3D12BlockList;

// The memory of one resource. It holds a reference to the resource, dropped
// with the memory by release().
class D3D12MemoryAllocation {
public:
    void release();
    ID3D12Resource* getResource() const { return resource_; }
    // Null for committed resources.
    ID3D12Heap* getHeap() const;
    UINT64 getOffset() const { return offset_; }
    UINT64 getSize() const { return size_; }

private:
    friend class D3D12MemoryAllocator;
    friend class D3D12BlockList;
    ID3D12Resource* resource_ = nullptr;
    D3D12BlockList* list_ = nullptr;
    void* block_ = nullptr;
    UINT64 offset_ = 0;
    UINT64 size_ = 0;
};

class D3D12MemoryAllocator {
public:
    static HRESULT create(const D3D12AllocatorDesc& desc, std::unique_ptr<D3D12MemoryAllocator>* allocator);
    ~D3D12MemoryAllocator();
    D3D12MemoryAllocator(const D3D12MemoryAllocator&) = delete;
    D3D12MemoryAllocator& operator=(const D3D12MemoryAllocator&) = delete;

    // Creates the resource in memory chosen by `desc`; on failure nothing is
    // left behind and both outputs stay null.
    HRESULT createResource(const D3D12AllocationDesc& desc, const D3D12_RESOURCE_DESC& resourceDesc,
                           D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* clearValue,
                           D3D12MemoryAllocation** allocation, REFIID riid, void** resource);
    // A pool's resources come from its own heaps; it is destroyed after them.
    HRESULT createPool(const D3D12PoolDesc& desc, D3D12MemoryPool** pool);
    void destroyPool(D3D12MemoryPool* pool);

    ID3D12Device* device() const { return desc_.device; }

private:
    explicit D3D12MemoryAllocator(const D3D12AllocatorDesc& desc);
    HRESULT createCommitted(const D3D12_HEAP_PROPERTIES& heapProperties, D3D12_HEAP_FLAGS heapFlags,
                            const D3D12_RESOURCE_DESC& resourceDesc, D3D12_RESOURCE_STATES initialState,
                            const D3D12_CLEAR_VALUE* clearValue, D3D12MemoryAllocation** allocation, REFIID riid,
                            void** resource);

    friend class D3D12BlockList;

    D3D12AllocatorDesc desc_;
    D3D12_RESOURCE_HEAP_TIER heapTier_ = D3D12_RESOURCE_HEAP_TIER_1;
    // Default lists by heap type (DEFAULT, UPLOAD, READBACK, GPU_UPLOAD) and
    // resource class (buffers, render and depth targets, other textures).
    std::unique_ptr<D3D12BlockList> defaultLists_[4][3];
    std::mutex poolsMutex_;
    std::vector<D3D12MemoryPool*> pools_;
};

} // namespace strata
