// Direct3D 12 raytracing: pipelines as raytracing state objects, and
// acceleration structures, which are plain places in buffers. The device's
// raytracing operations live here too.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "d3d12/d3d12_api.h"
#include "d3d12/d3d12_pipelines.h"
#include "d3d12/d3d12_raytracing_declarations.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12Device;

class D3D12RaytracingPipeline : public D3D12Pipeline {
  public:
    D3D12RaytracingPipeline(D3D12Device* device, const RenderRaytracingPipelineDesc& desc,
                            const RenderPipeline* previous);
    ~D3D12RaytracingPipeline() override;
    void setName(const std::string& name) override;
    // kRenderNoProgram for a name the pipeline does not have.
    RenderPipelineProgram getProgram(const std::string& name) const override;

    ID3D12StateObject* stateObject() const { return stateObject_; }
    // 32-byte identifiers, indexed by program; they live as long as the pipeline.
    const std::vector<const void*>& programShaderIds() const { return programShaderIds_; }
    const D3D12PipelineLayout* pipelineLayout() const { return pipelineLayout_; }

  private:
      void create(const RenderRaytracingPipelineDesc& desc, const RenderPipeline* previous,
                  ID3D12RootSignature* emptyGlobal, ID3D12RootSignature* emptyLocal);

      ID3D12StateObject* stateObject_ = nullptr;
      ID3D12StateObjectProperties* stateObjectProperties_ = nullptr;
      std::vector<const void*> programShaderIds_;
      std::unordered_map<std::string, uint32_t> programs_;
      const D3D12PipelineLayout* pipelineLayout_;
};

// Its address is the buffer's GPU virtual address plus the offset.
class D3D12AccelerationStructure : public RenderAccelerationStructure {
  public:
    D3D12AccelerationStructure(D3D12Device* device, const RenderAccelerationStructureDesc& desc)
        : device_(device), buffer_(desc.buffer.ref), offset_(desc.buffer.offset), size_(desc.size), type_(desc.type) {}

    uint64_t address() const;
    uint64_t size() const { return size_; }
    RenderAccelerationStructureType type() const { return type_; }

  private:
    D3D12Device* device_;
    const RenderBuffer* buffer_;
    uint64_t offset_;
    uint64_t size_;
    RenderAccelerationStructureType type_;
};

} // namespace strata
