/*
 * Hands out Direct3D 12 resources, either committed with a heap of their own or placed at an
 * offset inside a shared heap. createResource classifies the request, picks a default or pool
 * block list and decides between the two forms; the list then finds a range in one of its heaps or
 * creates another. A placed allocation keeps pointers to its list and block, and release follows
 * them to return the range, so allocations must be released before their pool or the allocator
 * goes away. Each list has its own mutex, while a separate one guards the allocator's set of
 * pools.
 */
#include "d3d12/d3d12_memory.h"

#include <algorithm>
#include <optional>

namespace strata {

namespace {

constexpr UINT64 kDefaultBlockSize = 64ull * 1024 * 1024;
// The comparison is a strict less-than: by default a buffer of 32,767 bytes becomes a committed
// resource, while one of 32,768 goes on to the placed path.
constexpr UINT64 kSmallBufferSize = 32ull * 1024;
// Heaps that hold multisampled textures need this larger alignment, so using it throughout lets a
// block accept them without special treatment.
constexpr UINT64 kHeapAlignment = D3D12_DEFAULT_MSAA_RESOURCE_PLACEMENT_ALIGNMENT;

// Heaps keep to one class of resource, which tier-1 hardware requires.
enum ResourceClass { kBuffers = 0, kTargets = 1, kTextures = 2, kClassCount = 3 };

// This table and kClassDenied are indexed by ResourceClass, so their order must match the enum.
constexpr D3D12_HEAP_FLAGS kClassHeapFlags[kClassCount] = {
    D3D12_HEAP_FLAG_ALLOW_ONLY_BUFFERS,
    D3D12_HEAP_FLAG_ALLOW_ONLY_RT_DS_TEXTURES,
    D3D12_HEAP_FLAG_ALLOW_ONLY_NON_RT_DS_TEXTURES,
};
constexpr D3D12_HEAP_FLAGS kClassDenied[kClassCount] = {
    D3D12_HEAP_FLAG_DENY_BUFFERS,
    D3D12_HEAP_FLAG_DENY_RT_DS_TEXTURES,
    D3D12_HEAP_FLAG_DENY_NON_RT_DS_TEXTURES,
};
// The ALLOW_ONLY flags are combinations of these DENY bits, so the mask detects and strips either
// style of restriction.
constexpr UINT kClassRestrictions = UINT(D3D12_HEAP_FLAG_DENY_BUFFERS) | UINT(D3D12_HEAP_FLAG_DENY_RT_DS_TEXTURES) |
                                    UINT(D3D12_HEAP_FLAG_DENY_NON_RT_DS_TEXTURES);

ResourceClass classOf(const D3D12_RESOURCE_DESC& desc) {
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
        return kBuffers;
    }
    const UINT targets = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    return (desc.Flags & targets) ? kTargets : kTextures;
}

// The result indexes the first dimension of defaultLists_ and must match the order of `types` in
// create. -1 marks a heap type without default lists, which createResource rejects with
// E_INVALIDARG.
int defaultIndexOf(D3D12_HEAP_TYPE type) {
    switch (type) {
    case D3D12_HEAP_TYPE_DEFAULT:
        return 0;
    case D3D12_HEAP_TYPE_UPLOAD:
        return 1;
    case D3D12_HEAP_TYPE_READBACK:
        return 2;
    default:
        return type == kD3D12HeapTypeGpuUpload ? 3 : -1;
    }
}

D3D12_HEAP_PROPERTIES heapPropertiesOf(D3D12_HEAP_TYPE type) {
    D3D12_HEAP_PROPERTIES properties = {};
    properties.Type = type;
    return properties;
}

bool isOutOfMemory(HRESULT result) {
    return result == E_OUTOFMEMORY;
}

} // namespace

// One ID3D12Heap and the ranges placed in it. Guarded by its list's mutex.
struct D3D12MemoryBlock {
    D3D12MemoryBlock(ID3D12Heap* heap, UINT64 size, SuballocationAlgorithm algorithm)
        : heap(heap), suballocator(size, algorithm) {}
    // The struct has no destructor to release this reference, so the list must do it before
    // dropping the block.
    ID3D12Heap* heap;
    BlockSuballocator suballocator;
};

// A set of heaps that share one type, flag set and suballocation algorithm. The methods
// createMinimumBlocks, allocate and free take the mutex; record and addBlock expect it to be held
// already, and locking it again there would deadlock.
class D3D12BlockList {
public:
    D3D12BlockList(D3D12MemoryAllocator& allocator, const D3D12_HEAP_PROPERTIES& properties, D3D12_HEAP_FLAGS flags,
                   UINT64 blockSize, bool fixedBlockSize, SuballocationAlgorithm algorithm, UINT minBlockCount,
                   UINT maxBlockCount)
        : allocator_(allocator), properties_(properties), flags_(flags), blockSize_(blockSize),
          fixedBlockSize_(fixedBlockSize), algorithm_(algorithm), minBlockCount_(minBlockCount),
          maxBlockCount_(maxBlockCount) {}

    ~D3D12BlockList() {
        for (auto& block : blocks_) {
            block->heap->Release();
        }
    }

    HRESULT createMinimumBlocks() {
        std::lock_guard lock(mutex_);
        while (blocks_.size() < minBlockCount_) {
            HRESULT result = addBlock(blockSize_);
            if (FAILED(result)) {
                return result;
            }
        }
        return S_OK;
    }

    // Reserves a range and records it in `allocation`.
    HRESULT allocate(UINT64 size, UINT64 alignment, D3D12MemoryAllocation* allocation) {
        std::lock_guard lock(mutex_);
        // Heaps are tried in the order they were created and the first with room wins; the
        // algorithm only decides the place within a heap.
        for (auto& block : blocks_) {
            if (auto offset = block->suballocator.allocate(size, alignment)) {
                record(allocation, *block, *offset, size);
                return S_OK;
            }
        }
        // A maxBlockCount_ of 0 means no limit. With a fixed size, a request larger than one heap
        // can never fit: in a pool of 16 MiB blocks, a 20 MiB request fails here before a heap is
        // created.
        if ((maxBlockCount_ != 0 && blocks_.size() >= maxBlockCount_) || (fixedBlockSize_ && size > blockSize_)) {
            return E_OUTOFMEMORY;
        }
        // Without a fixed size a heap grows to fit its request. The default lists still get 64 MiB
        // heaps, because createResource sends anything above 32 MiB to a committed resource.
        const UINT64 newSize = fixedBlockSize_ ? blockSize_ : std::max(blockSize_, size);
        HRESULT result = addBlock(newSize);
        if (FAILED(result)) {
            return result;
        }
        auto offset = blocks_.back()->suballocator.allocate(size, alignment);
        if (!offset) {
            return E_OUTOFMEMORY;
        }
        record(allocation, *blocks_.back(), *offset, size);
        return S_OK;
    }

    void free(D3D12MemoryAllocation* allocation) {
        std::lock_guard lock(mutex_);
        auto* block = static_cast<D3D12MemoryBlock*>(allocation->block_);
        block->suballocator.free(allocation->offset_);
        if (!block->suballocator.empty() || blocks_.size() <= minBlockCount_) {
            return;
        }
        // One empty heap stays as a spare; further ones go.
        const bool otherEmpty = std::any_of(blocks_.begin(), blocks_.end(), [&](const auto& other) {
            return other.get() != block && other->suballocator.empty();
        });
        // Without the spare, one resource created and released in turn could create and destroy a
        // heap each time. With heaps A and B and a minimum of 0, emptying A keeps it; emptying B
        // while A is still empty releases B.
        if (otherEmpty) {
            auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& b) { return b.get() == block; });
            (*it)->heap->Release();
            blocks_.erase(it);
        }
    }

private:
    void record(D3D12MemoryAllocation* allocation, D3D12MemoryBlock& block, UINT64 offset, UINT64 size) {
        allocation->list_ = this;
        // This raw pointer survives growth of blocks_, because the vector holds unique_ptrs and
        // the blocks themselves do not move.
        allocation->block_ = &block;
        allocation->offset_ = offset;
        allocation->size_ = size;
    }

    HRESULT addBlock(UINT64 size) {
        D3D12_HEAP_DESC desc = {};
        desc.SizeInBytes = size;
        desc.Properties = properties_;
        desc.Alignment = kHeapAlignment;
        desc.Flags = flags_;
        ID3D12Heap* heap = nullptr;
        HRESULT result =
            allocator_.desc_.device->CreateHeap(&desc, __uuidof(ID3D12Heap), reinterpret_cast<void**>(&heap));
        if (result == E_INVALIDARG && (desc.Flags & kD3D12HeapFlagCreateNotZeroed)) {
            // Runtimes before the flag existed refuse it; cleared memory is
            // only slower.
            flags_ = D3D12_HEAP_FLAGS(flags_ & ~kD3D12HeapFlagCreateNotZeroed);
            // Keeping the reduced flags in flags_ spares later heaps of this list the refused
            // first attempt.
            desc.Flags = flags_;
            result = allocator_.desc_.device->CreateHeap(&desc, __uuidof(ID3D12Heap), reinterpret_cast<void**>(&heap));
        }
        if (SUCCEEDED(result)) {
            blocks_.push_back(std::make_unique<D3D12MemoryBlock>(heap, size, algorithm_));
        }
        return result;
    }

    D3D12MemoryAllocator& allocator_;
    const D3D12_HEAP_PROPERTIES properties_;
    D3D12_HEAP_FLAGS flags_;
    const UINT64 blockSize_;
    const bool fixedBlockSize_;
    const SuballocationAlgorithm algorithm_;
    const UINT minBlockCount_;
    const UINT maxBlockCount_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<D3D12MemoryBlock>> blocks_;
};

class D3D12MemoryPool {
public:
    D3D12PoolDesc desc;
    // One list per resource class, or one shared list when the hardware
    // mixes classes in a heap and the pool does not restrict them.
    std::unique_ptr<D3D12BlockList> lists[kClassCount];
    // Also set for a pool whose heap flags restrict its classes. One list is enough there, because
    // createResource rejects the denied classes before it calls listFor.
    bool mixed = false;

    D3D12BlockList* listFor(ResourceClass resourceClass) { return lists[mixed ? 0 : resourceClass].get(); }
};

// ---- Allocation ------------------------------------------------------------------

ID3D12Heap* D3D12MemoryAllocation::getHeap() const {
    // A committed allocation has no block, so null is a normal answer for it.
    return block_ ? static_cast<D3D12MemoryBlock*>(block_)->heap : nullptr;
}

// The resource reference goes first, so that this allocation no longer holds the resource when its
// range can be reused or its heap released. The object then deletes itself. A reference the caller
// obtained through createResource's `resource` output is separate and is not dropped here.
void D3D12MemoryAllocation::release() {
    if (resource_) {
        resource_->Release();
    }
    if (list_) {
        list_->free(this);
    }
    delete this;
}

// ---- Allocator -------------------------------------------------------------------

D3D12MemoryAllocator::D3D12MemoryAllocator(const D3D12AllocatorDesc& desc) : desc_(desc) {}

D3D12MemoryAllocator::~D3D12MemoryAllocator() {
    // Pools not yet destroyed are deleted here, so their pointers must not be passed to
    // destroyPool afterwards. Swapping the vector out keeps the lock from being held during the
    // teardown.
    std::vector<D3D12MemoryPool*> pools;
    {
        std::lock_guard lock(poolsMutex_);
        pools.swap(pools_);
    }
    for (D3D12MemoryPool* pool : pools) {
        delete pool;
    }
}

HRESULT D3D12MemoryAllocator::create(const D3D12AllocatorDesc& desc, std::unique_ptr<D3D12MemoryAllocator>* allocator) {
    if (!desc.device) {
        return E_INVALIDARG;
    }
    // The block lists built below keep a reference to this object. Moving the unique_ptr out at
    // the end does not change the object's address, so those references stay valid.
    std::unique_ptr<D3D12MemoryAllocator> created(new D3D12MemoryAllocator(desc));
    D3D12_FEATURE_DATA_D3D12_OPTIONS options = {};
    if (SUCCEEDED(desc.device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options)))) {
        created->heapTier_ = options.ResourceHeapTier;
    }
    const D3D12_HEAP_TYPE types[4] = {D3D12_HEAP_TYPE_DEFAULT, D3D12_HEAP_TYPE_UPLOAD, D3D12_HEAP_TYPE_READBACK,
                                      kD3D12HeapTypeGpuUpload};
    const D3D12_HEAP_FLAGS notZeroed = hasAny(desc.flags, D3D12AllocatorFlags::DEFAULT_POOLS_NOT_ZEROED)
                                           ? kD3D12HeapFlagCreateNotZeroed
                                           : D3D12_HEAP_FLAG_NONE;
    for (int type = 0; type < 4; type++) {
        for (int resourceClass = 0; resourceClass < kClassCount; resourceClass++) {
            // The two trailing zeros are the minimum and maximum heap counts: no heap exists until
            // the first placed allocation, and their number is not limited.
            created->defaultLists_[type][resourceClass] = std::make_unique<D3D12BlockList>(
                *created, heapPropertiesOf(types[type]), D3D12_HEAP_FLAGS(kClassHeapFlags[resourceClass] | notZeroed),
                kDefaultBlockSize, false, SuballocationAlgorithm::BEST_FIT, 0, 0);
        }
    }
    *allocator = std::move(created);
    return S_OK;
}

HRESULT D3D12MemoryAllocator::createCommitted(const D3D12_HEAP_PROPERTIES& heapProperties, D3D12_HEAP_FLAGS heapFlags,
                                              const D3D12_RESOURCE_DESC& resourceDesc,
                                              D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* clearValue,
                                              D3D12MemoryAllocation** allocation, REFIID riid, void** resource) {
    // Committed heaps take no class restriction.
    heapFlags = D3D12_HEAP_FLAGS(heapFlags & ~kClassRestrictions);
    ID3D12Resource* created = nullptr;
    HRESULT result =
        desc_.device->CreateCommittedResource(&heapProperties, heapFlags, &resourceDesc, initialState, clearValue,
                                              __uuidof(ID3D12Resource), reinterpret_cast<void**>(&created));
    // The same fallback as in addBlock, but not remembered: heapFlags is a local copy, so the next
    // committed resource tries the flag again.
    if (result == E_INVALIDARG && (heapFlags & kD3D12HeapFlagCreateNotZeroed)) {
        heapFlags = D3D12_HEAP_FLAGS(heapFlags & ~kD3D12HeapFlagCreateNotZeroed);
        result =
            desc_.device->CreateCommittedResource(&heapProperties, heapFlags, &resourceDesc, initialState, clearValue,
                                                  __uuidof(ID3D12Resource), reinterpret_cast<void**>(&created));
    }
    if (FAILED(result)) {
        return result;
    }
    // QueryInterface gives the caller a reference of its own, while `created` stays with the
    // allocation. On failure it must be released here, since no allocation exists yet to own it.
    if (resource) {
        result = created->QueryInterface(riid, resource);
        if (FAILED(result)) {
            created->Release();
            return result;
        }
    }
    auto* memory = new D3D12MemoryAllocation;
    memory->resource_ = created;
    memory->size_ = desc_.device->GetResourceAllocationInfo(0, 1, &resourceDesc).SizeInBytes;
    *allocation = memory;
    return S_OK;
}

HRESULT D3D12MemoryAllocator::createResource(const D3D12AllocationDesc& desc, const D3D12_RESOURCE_DESC& resourceDesc,
                                             D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* clearValue,
                                             D3D12MemoryAllocation** allocation, REFIID riid, void** resource) {
    *allocation = nullptr;
    if (resource) {
        *resource = nullptr;
    }
    const ResourceClass resourceClass = classOf(resourceDesc);
    D3D12BlockList* list = nullptr;
    // These two serve the committed paths; a placed resource gets the properties and flags its
    // list was built with.
    D3D12_HEAP_PROPERTIES heapProperties;
    D3D12_HEAP_FLAGS heapFlags;
    if (desc.customPool) {
        heapProperties = desc.customPool->desc.heapProperties;
        heapFlags = desc.customPool->desc.heapFlags;
        // This check comes before the choice of form, so a class the pool denies is refused even
        // when a committed resource is requested.
        if (heapFlags & kClassDenied[resourceClass]) {
            return E_INVALIDARG;
        }
        list = desc.customPool->listFor(resourceClass);
    } else {
        const int index = defaultIndexOf(desc.heapType);
        if (index < 0) {
            return E_INVALIDARG;
        }
        heapProperties = heapPropertiesOf(desc.heapType);
        heapFlags = hasAny(desc_.flags, D3D12AllocatorFlags::DEFAULT_POOLS_NOT_ZEROED) ? kD3D12HeapFlagCreateNotZeroed
                                                                                       : D3D12_HEAP_FLAG_NONE;
        list = defaultLists_[index][resourceClass].get();
    }

    const bool multisampled = resourceDesc.SampleDesc.Count > 1;
    const bool smallBuffer = resourceClass == kBuffers && resourceDesc.Width < kSmallBufferSize;
    bool committed = hasAny(desc.flags, D3D12AllocationFlags::COMMITTED);
    // The automatic choices apply only outside custom pools; with a pool, a resource is committed
    // only on explicit request.
    if (!desc.customPool) {
        committed |= multisampled && hasAny(desc_.flags, D3D12AllocatorFlags::MSAA_TEXTURES_ALWAYS_COMMITTED);
        committed |= smallBuffer && !hasAny(desc_.flags, D3D12AllocatorFlags::DONT_PREFER_SMALL_BUFFERS_COMMITTED);
    }
    if (committed) {
        return createCommitted(heapProperties, heapFlags, resourceDesc, initialState, clearValue, allocation, riid,
                               resource);
    }

    const D3D12_RESOURCE_ALLOCATION_INFO info = desc_.device->GetResourceAllocationInfo(0, 1, &resourceDesc);
    // GetResourceAllocationInfo returns no HRESULT; it reports a description it rejects through
    // this size.
    if (info.SizeInBytes == UINT64_MAX) {
        return E_INVALIDARG;
    }
    // The limit is half a block, 32 MiB. A 40 MiB texture would leave at most 24 MiB of a 64 MiB
    // heap for others, so it is committed; one of exactly 32 MiB is still placed.
    if (!desc.customPool && info.SizeInBytes > kDefaultBlockSize / 2) {
        return createCommitted(heapProperties, heapFlags, resourceDesc, initialState, clearValue, allocation, riid,
                               resource);
    }
    auto* memory = new D3D12MemoryAllocation;
    HRESULT result = list->allocate(info.SizeInBytes, std::max<UINT64>(info.Alignment, 1), memory);
    if (FAILED(result)) {
        delete memory;
        // For the default lists running out is not final, as a committed resource may fit where a
        // new 64 MiB heap did not. A custom pool passes the error on, so its block size and count
        // limits hold.
        if (!desc.customPool && isOutOfMemory(result)) {
            return createCommitted(heapProperties, heapFlags, resourceDesc, initialState, clearValue, allocation, riid,
                                   resource);
        }
        return result;
    }
    ID3D12Resource* created = nullptr;
    result =
        desc_.device->CreatePlacedResource(memory->getHeap(), memory->offset_, &resourceDesc, initialState, clearValue,
                                           __uuidof(ID3D12Resource), reinterpret_cast<void**>(&created));
    if (SUCCEEDED(result) && resource) {
        result = created->QueryInterface(riid, resource);
        if (FAILED(result)) {
            created->Release();
            created = nullptr;
        }
    }
    if (FAILED(result)) {
        // resource_ has not been set yet, so release only returns the range and deletes the
        // object; a resource that was created has already been released above.
        memory->release();
        return result;
    }
    memory->resource_ = created;
    *allocation = memory;
    return S_OK;
}

HRESULT D3D12MemoryAllocator::createPool(const D3D12PoolDesc& desc, D3D12MemoryPool** pool) {
    *pool = nullptr;
    if (desc.maxBlockCount != 0 && desc.minBlockCount > desc.maxBlockCount) {
        return E_INVALIDARG;
    }
    auto created = std::make_unique<D3D12MemoryPool>();
    created->desc = desc;
    const UINT64 blockSize = desc.blockSize != 0 ? desc.blockSize : kDefaultBlockSize;
    const SuballocationAlgorithm algorithm = hasAny(desc.flags, D3D12PoolFlags::ALGORITHM_LINEAR)
                                                 ? SuballocationAlgorithm::LINEAR
                                                 : SuballocationAlgorithm::BEST_FIT;
    // There are three cases. Restricted flags give one list that uses them as they are;
    // unrestricted flags on tier 2 give one list for all classes; unrestricted flags on tier 1
    // give three lists, each with its own ALLOW_ONLY flag added.
    const bool restricted = (desc.heapFlags & kClassRestrictions) != 0;
    created->mixed = restricted || heapTier_ >= D3D12_RESOURCE_HEAP_TIER_2;
    std::optional<int> firstAllowed;
    for (int resourceClass = 0; resourceClass < kClassCount; resourceClass++) {
        if (created->mixed && resourceClass > 0) {
            break;
        }
        D3D12_HEAP_FLAGS flags = desc.heapFlags;
        if (!created->mixed) {
            flags = D3D12_HEAP_FLAGS(flags | kClassHeapFlags[resourceClass]);
        }
        // Separate lists arise only for unrestricted pools, so there the first allowed class is
        // buffers. With a minBlockCount of 2, the buffer list starts with two heaps and the other
        // two start empty.
        if (!firstAllowed && !(desc.heapFlags & kClassDenied[resourceClass])) {
            firstAllowed = resourceClass;
        }
        // The pool's minimum of heaps lives in the first class it allows.
        created->lists[resourceClass] = std::make_unique<D3D12BlockList>(
            *this, desc.heapProperties, flags, blockSize, true, algorithm,
            created->mixed || firstAllowed == resourceClass ? desc.minBlockCount : 0, desc.maxBlockCount);
    }
    for (auto& list : created->lists) {
        if (list) {
            // On failure `created` still owns the pool, so returning destroys its lists and
            // releases the heaps made so far. The pool joins pools_ only once its minimum heaps
            // exist.
            HRESULT result = list->createMinimumBlocks();
            if (FAILED(result)) {
                return result;
            }
        }
    }
    std::lock_guard lock(poolsMutex_);
    pools_.push_back(created.get());
    *pool = created.release();
    return S_OK;
}

void D3D12MemoryAllocator::destroyPool(D3D12MemoryPool* pool) {
    if (!pool) {
        return;
    }
    {
        // The pool leaves pools_ before it is deleted, or the allocator's destructor would delete
        // it a second time.
        std::lock_guard lock(poolsMutex_);
        pools_.erase(std::remove(pools_.begin(), pools_.end(), pool), pools_.end());
    }
    delete pool;
}

} // namespace strata
