/*
 * Submits command lists to a Direct3D 12 queue and tracks their completion with API fences. A
 * submission queues its semaphore waits, then its command lists as one batch, then the semaphore
 * signals, and last the signal of the command fence. Semaphores order work between submissions on
 * the GPU, while a command fence also arms an event that the CPU can block on. When the command
 * fence's signal cannot be queued, the submission leaves an error code in the fence, and the next
 * wait takes that code, reports it and returns false.
 */
#include "d3d12/d3d12_queue.h"

#include <cstdio>
#include <vector>

#include "common/argument_checks.h"
#include "common/failure_report.h"
#include "d3d12/d3d12_command_list.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_swap_chain.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// Per thread, so concurrent submissions never share it.
thread_local std::vector<ID3D12CommandList*> tCommandLists;

} // namespace

// ---- Queue -----------------------------------------------------------------------

D3D12CommandQueue::D3D12CommandQueue(D3D12Device* device, RenderCommandListType type) : device_(device), type_(type) {
    const std::optional<D3D12ListType> listType = d3d12ListTypeOf(type);
    // A type without a Direct3D 12 list type leaves queue_ null, a state that executeCommandLists
    // and the destructor both check for.
    if (!listType) {
        return;
    }
    D3D12_COMMAND_QUEUE_DESC desc = {};
    desc.Type = D3D12_COMMAND_LIST_TYPE(*listType);
    desc.Priority = D3D12_COMMAND_QUEUE_PRIORITY_NORMAL;
    desc.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    desc.NodeMask = 0;
    HRESULT result =
        device_->device()->CreateCommandQueue(&desc, __uuidof(ID3D12CommandQueue), reinterpret_cast<void**>(&queue_));
    if (FAILED(result)) {
        reportFailure("CreateCommandQueue", uint32_t(result));
        queue_ = nullptr;
    }
}

D3D12CommandQueue::~D3D12CommandQueue() {
    if (queue_) {
        queue_->Release();
    }
}

std::unique_ptr<RenderCommandList> D3D12CommandQueue::createCommandList() {
    return std::make_unique<D3D12CommandList>(this);
}

std::unique_ptr<RenderSwapChain> D3D12CommandQueue::createSwapChain(const RenderSwapChainDesc& desc) {
    return std::make_unique<D3D12SwapChain>(this, desc);
}

void D3D12CommandQueue::executeCommandLists(RenderCommandList* const* commandLists, uint32_t commandListCount,
                                            RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                                            RenderCommandSemaphore* const* signalSemaphores,
                                            uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    auto* fence = static_cast<D3D12CommandFence*>(signalFence);
    if (!queue_) {
        // Nothing can run on a queue without an API queue; a fence it was to
        // signal must not be waited on forever.
        if (fence) {
            fence->failedSubmission_.store(E_POINTER);
        }
        return;
    }
    // The waits go in before the lists because Wait holds back only the work submitted to this
    // queue after it.
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        auto* semaphore = static_cast<D3D12CommandSemaphore*>(waitSemaphores[i]);
        if (semaphore && semaphore->fence_) {
            queue_->Wait(semaphore->fence_, semaphore->value_);
        }
    }
    tCommandLists.clear();
    for (uint32_t i = 0; i < commandListCount; i++) {
        auto* list = static_cast<D3D12CommandList*>(commandLists[i]);
        // Null entries and lists without an API list are dropped, so the array handed to the API
        // has no holes.
        if (list && list->commandList()) {
            tCommandLists.push_back(list->commandList());
        }
    }
    // An empty batch is skipped, but the waits before it and the signals after it still go in, so
    // a submission without lists can serve purely to synchronise.
    if (!tCommandLists.empty()) {
        queue_->ExecuteCommandLists(UINT(tCommandLists.size()), tCommandLists.data());
    }
    for (uint32_t i = 0; i < signalSemaphoreCount; i++) {
        auto* semaphore = static_cast<D3D12CommandSemaphore*>(signalSemaphores[i]);
        if (semaphore && semaphore->fence_) {
            // Raised before the signal so that the fence has not reached the value yet: the first
            // signal goes from 1 to 2, and later waits read 2 from value_. Signalling the old
            // value would let those waits pass at once.
            semaphore->value_++;
            queue_->Signal(semaphore->fence_, semaphore->value_);
        }
    }
    if (!fence) {
        return;
    }
    if (!fence->fence_ || !fence->event_) {
        // Its creation failed and was reported; there is nothing to signal.
        fence->failedSubmission_.store(E_POINTER);
        return;
    }
    // The signal and the event use the same value. If the GPU reaches it before
    // SetEventOnCompletion runs, the event is set immediately, so the completion cannot be missed.
    const uint64_t value = fence->nextValue_;
    HRESULT result = queue_->Signal(fence->fence_, value);
    if (SUCCEEDED(result)) {
        result = fence->fence_->SetEventOnCompletion(value, fence->event_);
    }
    if (FAILED(result)) {
        reportFailure("Signal", uint32_t(result));
        fence->failedSubmission_.store(result);
    }
    fence->nextValue_++;
}

bool D3D12CommandQueue::waitForCommandFence(RenderCommandFence* fence) {
    auto* d3d12Fence = static_cast<D3D12CommandFence*>(fence);
    if (!d3d12Fence) {
        return false;
    }
    // Reading and clearing in one atomic step makes a stored failure fail a single wait, after
    // which the fence can be used again.
    const int32_t failed = d3d12Fence->failedSubmission_.exchange(S_OK);
    if (failed != S_OK) {
        reportFailedFenceSubmission(uint32_t(failed));
        return false;
    }
    if (!fenceCreated(d3d12Fence->event_ != nullptr)) {
        return false;
    }
    // The event resets itself when a wait succeeds, so a second wait with no submission in between
    // would block without a time limit.
    if (WaitForSingleObjectEx(d3d12Fence->event_, INFINITE, FALSE) != WAIT_OBJECT_0) {
        reportFailure("WaitForSingleObjectEx", uint32_t(GetLastError()));
        return false;
    }
    return true;
}

// ---- Fence and semaphore --------------------------------------------------------

D3D12CommandFence::D3D12CommandFence(D3D12Device* device) : device_(device) {
    // Starts at 0, below the first value signalled, which is 1, so a new fence does not count as
    // reached.
    HRESULT result = device_->device()->CreateFence(0, D3D12_FENCE_FLAG_NONE, __uuidof(ID3D12Fence),
                                                    reinterpret_cast<void**>(&fence_));
    if (FAILED(result)) {
        reportFailure("CreateFence", uint32_t(result));
        fence_ = nullptr;
        return;
    }
    // The two FALSE arguments make the event auto-reset and initially unset. It is created only
    // after the fence, so a non-null event_ implies a non-null fence_.
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

D3D12CommandFence::~D3D12CommandFence() {
    if (fence_) {
        fence_->Release();
    }
    if (event_) {
        CloseHandle(event_);
    }
}

D3D12CommandSemaphore::D3D12CommandSemaphore(D3D12Device* device) : device_(device) {
    // The initial value has to equal the starting value_ of 1; from 0, a wait queued ahead of the
    // first signal would stall the queue.
    HRESULT result = device_->device()->CreateFence(1, D3D12_FENCE_FLAG_NONE, __uuidof(ID3D12Fence),
                                                    reinterpret_cast<void**>(&fence_));
    if (FAILED(result)) {
        reportFailure("CreateFence", uint32_t(result));
        fence_ = nullptr;
    }
}

D3D12CommandSemaphore::~D3D12CommandSemaphore() {
    if (fence_) {
        fence_->Release();
    }
}

} // namespace strata
