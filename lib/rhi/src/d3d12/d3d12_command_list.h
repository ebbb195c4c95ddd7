// A Direct3D 12 command list: a command allocator with one graphics command
// list of its queue's type. A new list is closed until begin.
#pragma once

#include "d3d12/d3d12_api.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12CommandQueue;

class D3D12CommandList : public RenderCommandList {
public:
    explicit D3D12CommandList(D3D12CommandQueue* queue);
    ~D3D12CommandList() override;

    void begin() override;
    void end() override;

    ID3D12GraphicsCommandList* commandList() const { return list_; }
    // Null when the runtime lacks them.
    ID3D12GraphicsCommandList1* commandList1() const { return list1_; }
    ID3D12GraphicsCommandList4* commandList4() const { return list4_; }
    D3D12CommandQueue* queue() const { return queue_; }

private:
    ID3D12GraphicsCommandList* list_ = nullptr;
    ID3D12GraphicsCommandList1* list1_ = nullptr;
    ID3D12GraphicsCommandList4* list4_ = nullptr;
    ID3D12CommandAllocator* allocator_ = nullptr;
    D3D12CommandQueue* queue_;
};

} // namespace strata
