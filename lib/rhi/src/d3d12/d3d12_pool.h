// Direct3D 12 samplers, memory pools and timestamp query pools.
#pragma once

#include <memory>
#include <vector>

#include "d3d12/d3d12_api.h"
#include "d3d12/d3d12_memory.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12Buffer;
class D3D12Device;

// No API object: descriptor writes copy the description into the sampler
// heap and pipeline layouts build static samplers from it.
class D3D12Sampler : public RenderSampler {
  public:
    D3D12Sampler(D3D12Device* device, const RenderSamplerDesc& desc);

    // Lacks the border colour enumeration and the shader visibility, which static samplers also
    // need; these have their own accessors.
    const D3D12_SAMPLER_DESC& samplerDesc() const { return samplerDesc_; }
    RenderBorderColor borderColor() const { return borderColor_; }
    RenderShaderVisibility shaderVisibility() const { return shaderVisibility_; }

  private:
    D3D12_SAMPLER_DESC samplerDesc_ = {};
    D3D12Device* device_;
    RenderBorderColor borderColor_;
    RenderShaderVisibility shaderVisibility_;
};

class D3D12Pool : public RenderPool {
  public:
    // `gpuUploadHeap` matters only when the description asks for the GPU_UPLOAD heap type.
    D3D12Pool(D3D12Device* device, const RenderPoolDesc& desc, bool gpuUploadHeap);
    ~D3D12Pool() override;

    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;

    // Null if the allocator could not create the pool.
    D3D12MemoryPool* memoryPool() const { return pool_; }

  private:
    D3D12MemoryPool* pool_ = nullptr;
    D3D12Device* device_;
    RenderPoolDesc desc_;
};

class D3D12QueryPool : public RenderQueryPool {
  public:
    D3D12QueryPool(D3D12Device* device, uint32_t queryCount);
    // Defined in the source file because D3D12Buffer is incomplete here, and destroying the
    // unique_ptr needs the full type.
    ~D3D12QueryPool() override;

    void queryResults() override;
    // The values are zero until queryResults() first succeeds, then nanoseconds. The vector is
    // sized once in the constructor, so the pointer stays valid for the pool's lifetime.
    const uint64_t* getResults() const override { return results_.data(); }
    uint32_t getCount() const override { return uint32_t(results_.size()); }

    // Null after a rejected count or a failed creation.
    ID3D12QueryHeap* queryHeap() const { return queryHeap_; }
    // Command lists resolve the timestamps into it.
    D3D12Buffer* readbackBuffer() const { return readbackBuffer_.get(); }

  private:
    D3D12Device* device_;
    ID3D12QueryHeap* queryHeap_ = nullptr;
    std::vector<uint64_t> results_;
    std::unique_ptr<D3D12Buffer> readbackBuffer_;
};

} // namespace strata
