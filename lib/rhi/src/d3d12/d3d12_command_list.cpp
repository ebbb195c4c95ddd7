#include "d3d12/d3d12_command_list.h"

#include <cstdio>

#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_queue.h"
#include "d3d12/d3d12_translation.h"

namespace strata {

namespace {

unsigned long code(HRESULT result) {
    return static_cast<unsigned long>(static_cast<uint32_t>(result));
}

} // namespace

D3D12CommandList::D3D12CommandList(D3D12CommandQueue* queue) : queue_(queue) {
    const std::optional<D3D12ListType> listType = d3d12ListTypeOf(queue_->type());
    if (!listType) {
        return;
    }
    ID3D12Device8* device = queue_->device()->device();
    const D3D12_COMMAND_LIST_TYPE type = D3D12_COMMAND_LIST_TYPE(*listType);
    HRESULT result =
        device->CreateCommandAllocator(type, __uuidof(ID3D12CommandAllocator), reinterpret_cast<void**>(&allocator_));
    if (FAILED(result)) {
        std::fprintf(stderr, "CreateCommandAllocator failed with error code 0x%lX.\n", code(result));
        allocator_ = nullptr;
        return;
    }
    result = device->CreateCommandList(0, type, allocator_, nullptr, __uuidof(ID3D12GraphicsCommandList),
                                       reinterpret_cast<void**>(&list_));
    if (FAILED(result)) {
        std::fprintf(stderr, "CreateCommandList failed with error code 0x%lX.\n", code(result));
        list_ = nullptr;
        return;
    }
    if (FAILED(list_->QueryInterface(__uuidof(ID3D12GraphicsCommandList1), reinterpret_cast<void**>(&list1_)))) {
        list1_ = nullptr;
    }
    if (FAILED(list_->QueryInterface(kIID_ID3D12GraphicsCommandList4, reinterpret_cast<void**>(&list4_)))) {
        list4_ = nullptr;
    }
    list_->Close();
}

D3D12CommandList::~D3D12CommandList() {
    if (list4_) {
        list4_->Release();
    }
    if (list1_) {
        list1_->Release();
    }
    if (list_) {
        list_->Release();
    }
    if (allocator_) {
        allocator_->Release();
    }
}

void D3D12CommandList::begin() {
    if (!list_) {
        return;
    }
    allocator_->Reset();
    list_->Reset(allocator_, nullptr);
}

void D3D12CommandList::end() {
    if (!list_) {
        return;
    }
    list_->Close();
}

} // namespace strata
