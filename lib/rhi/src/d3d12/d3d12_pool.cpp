/*
 * Converts sampler descriptions, creates memory pools through the device's allocator and reads GPU
 * timestamps back. A memory pool passes itself to the buffers and textures it makes, so it has to
 * outlive them. Timestamps travel from the query heap into a readback buffer, resolved by command
 * lists, and queryResults then copies and converts them. Failed API calls are reported and leave
 * null pointers, which the destructors check.
 */
#include "d3d12/d3d12_pool.h"

#include <cstdio>
#include <cstring>

#include "common/argument_checks.h"
#include "common/failure_report.h"
#include "common/resource_rules.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_resources.h"
#include "d3d12/portable/d3d12_resource_values.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

D3D12Sampler::D3D12Sampler(D3D12Device* device, const RenderSamplerDesc& desc)
    : device_(device), borderColor_(desc.borderColor), shaderVisibility_(desc.shaderVisibility) {
    const D3D12SamplerValues values = d3d12SamplerOf(desc);
    samplerDesc_.Filter = D3D12_FILTER(values.filter);
    samplerDesc_.AddressU = D3D12_TEXTURE_ADDRESS_MODE(values.addressU);
    samplerDesc_.AddressV = D3D12_TEXTURE_ADDRESS_MODE(values.addressV);
    samplerDesc_.AddressW = D3D12_TEXTURE_ADDRESS_MODE(values.addressW);
    samplerDesc_.MipLODBias = values.mipLODBias;
    samplerDesc_.MaxAnisotropy = values.maxAnisotropy;
    samplerDesc_.ComparisonFunc = D3D12_COMPARISON_FUNC(values.comparisonFunc);
    std::memcpy(samplerDesc_.BorderColor, values.borderColor, sizeof(samplerDesc_.BorderColor));
    samplerDesc_.MinLOD = values.minLOD;
    samplerDesc_.MaxLOD = values.maxLOD;
}

D3D12Pool::D3D12Pool(D3D12Device* device, const RenderPoolDesc& desc, bool gpuUploadHeap)
    : device_(device), desc_(desc) {
    D3D12PoolDesc poolDesc;
    poolDesc.flags = desc.useLinearAlgorithm ? D3D12PoolFlags::ALGORITHM_LINEAR : D3D12PoolFlags::NONE;
    if (desc.allowOnlyBuffers) {
        // Denying both texture classes leaves only buffers, the same bits as
        // D3D12_HEAP_FLAG_ALLOW_ONLY_BUFFERS.
        poolDesc.heapFlags =
            D3D12_HEAP_FLAGS(D3D12_HEAP_FLAG_DENY_RT_DS_TEXTURES | D3D12_HEAP_FLAG_DENY_NON_RT_DS_TEXTURES);
    }
    poolDesc.blockSize = 0;
    poolDesc.minBlockCount = desc.minBlockCount;
    poolDesc.maxBlockCount = desc.maxBlockCount;
    // Under both conditions the pool gets a custom heap with the page property and memory pool of
    // an upload heap, in place of the type d3d12HeapTypeOf gives.
    if (gpuUploadHeap && desc.heapType == RenderHeapType::GPU_UPLOAD) {
        poolDesc.heapProperties = device_->device()->GetCustomHeapProperties(0, D3D12_HEAP_TYPE_UPLOAD);
    } else {
        poolDesc.heapProperties.Type = D3D12_HEAP_TYPE(d3d12HeapTypeOf(desc.heapType));
    }
    HRESULT result = device_->allocator()->createPool(poolDesc, &pool_);
    if (FAILED(result)) {
        reportFailure("CreatePool", uint32_t(result));
        pool_ = nullptr;
    }
}

D3D12Pool::~D3D12Pool() {
    if (pool_) {
        device_->allocator()->destroyPool(pool_);
    }
}

std::unique_ptr<RenderBuffer> D3D12Pool::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<D3D12Buffer>(device_, this, desc);
}

std::unique_ptr<RenderTexture> D3D12Pool::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<D3D12Texture>(device_, this, desc);
}

D3D12QueryPool::D3D12QueryPool(D3D12Device* device, uint32_t queryCount) : device_(device) {
    // A rejected count leaves no heap, no buffer and empty results, so getCount() is 0 and
    // queryResults() does nothing.
    if (!queryCountAccepted(queryCount)) {
        return;
    }
    D3D12_QUERY_HEAP_DESC desc = {};
    desc.Type = D3D12_QUERY_HEAP_TYPE_TIMESTAMP;
    desc.Count = queryCount;
    desc.NodeMask = 0;
    HRESULT result =
        device_->device()->CreateQueryHeap(&desc, __uuidof(ID3D12QueryHeap), reinterpret_cast<void**>(&queryHeap_));
    if (FAILED(result)) {
        reportFailure("CreateQueryHeap", uint32_t(result));
        queryHeap_ = nullptr;
    }
    RenderBufferDesc bufferDesc;
    // A resolved timestamp takes 8 bytes, so 64 queries need 512. The count is widened first to
    // keep the product from overflowing 32 bits.
    bufferDesc.size = uint64_t(queryCount) * sizeof(uint64_t);
    bufferDesc.heapType = RenderHeapType::READBACK;
    readbackBuffer_ = std::make_unique<D3D12Buffer>(device_, nullptr, bufferDesc);
    results_.assign(queryCount, 0);
}

D3D12QueryPool::~D3D12QueryPool() {
    readbackBuffer_.reset();
    if (queryHeap_) {
        queryHeap_->Release();
    }
}

// Call it after the GPU has finished resolving into the buffer; nothing here waits. Each call
// copies raw ticks afresh before converting in place, so repeated calls do not convert a value
// twice. If mapping fails, the previous results stay.
void D3D12QueryPool::queryResults() {
    if (results_.empty() || !readbackBuffer_) {
        return;
    }
    const void* data = readbackBuffer_->map(0, nullptr);
    if (!data) {
        return;
    }
    std::memcpy(results_.data(), data, results_.size() * sizeof(uint64_t));
    RenderRange nothingWritten;
    // Passes a range because Direct3D takes a null one to mean that the CPU may have written the
    // whole buffer.
    readbackBuffer_->unmap(0, &nothingWritten);
    const uint64_t frequency = device_->timestampFrequency();
    for (uint64_t& value : results_) {
        value = d3d12TicksToNanoseconds(value, frequency);
    }
}

} // namespace strata
