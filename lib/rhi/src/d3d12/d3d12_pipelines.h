// Direct3D 12 root signatures, shader blobs and the compute and graphics
// pipeline states built on them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "d3d12/d3d12_api.h"
#include "d3d12/portable/d3d12_pipeline_values.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12Device;

class D3D12PipelineLayout : public RenderPipelineLayout {
  public:
    D3D12PipelineLayout(D3D12Device* device, const RenderPipelineLayoutDesc& desc);
    ~D3D12PipelineLayout() override;

    ID3D12RootSignature* rootSignature() const { return rootSignature_; }
    // Push-constant range i is root parameter i.
    const std::vector<RenderPushConstantRange>& pushConstantRanges() const { return pushConstantRanges_; }
    const std::vector<uint32_t>& setViewRootIndices() const { return setViewRootIndices_; }
    const std::vector<uint32_t>& setSamplerRootIndices() const { return setSamplerRootIndices_; }
    const std::vector<std::pair<uint32_t, RenderRootDescriptorType>>& rootDescriptorSlots() const {
        return rootDescriptorSlots_;
    }
    uint32_t setCount() const { return setCount_; }
    uint32_t rootCount() const { return rootCount_; }
    // Type and size of each root parameter, for local root arguments.
    const std::vector<D3D12RootParameterValues>& rootParameters() const { return rootParameters_; }

  private:
    ID3D12RootSignature* rootSignature_ = nullptr;
    D3D12Device* device_;
    std::vector<RenderPushConstantRange> pushConstantRanges_;
    std::vector<uint32_t> setViewRootIndices_;
    std::vector<uint32_t> setSamplerRootIndices_;
    std::vector<std::pair<uint32_t, RenderRootDescriptorType>> rootDescriptorSlots_;
    uint32_t setCount_ = 0;
    uint32_t rootCount_ = 0;
    std::vector<D3D12RootParameterValues> rootParameters_;
};

class D3D12Shader : public RenderShader {
  public:
    D3D12Shader(D3D12Device* device, const void* data, uint64_t size, const char* entryPointName,
                RenderShaderFormat format);
    void setName(const std::string&) override {}

    D3D12_SHADER_BYTECODE bytecode() const { return {bytes_.data(), bytes_.size()}; }
    const std::string& entryPointName() const { return entryPointName_; }

  private:
    std::vector<uint8_t> bytes_;
    std::string entryPointName_;
    D3D12Device* device_;
    RenderShaderFormat format_;
};

class D3D12Pipeline : public RenderPipeline {
  public:
    D3D12Pipeline(D3D12Device* device, RenderPipelineType type) : device_(device), type_(type) {}
    RenderPipelineProgram getProgram(const std::string&) const override { return {0}; }
    RenderPipelineType type() const { return type_; }

  protected:
    D3D12Device* device_;
    RenderPipelineType type_;
};

class D3D12ComputePipeline : public D3D12Pipeline {
  public:
    D3D12ComputePipeline(D3D12Device* device, const RenderComputePipelineDesc& desc);
    ~D3D12ComputePipeline() override;
    void setName(const std::string& name) override;

    ID3D12PipelineState* pipelineState() const { return d3d_; }

  private:
    ID3D12PipelineState* d3d_ = nullptr;
};

class D3D12GraphicsPipeline : public D3D12Pipeline {
  public:
    D3D12GraphicsPipeline(D3D12Device* device, const RenderGraphicsPipelineDesc& desc);
    ~D3D12GraphicsPipeline() override;
    void setName(const std::string& name) override;

    ID3D12PipelineState* pipelineState() const { return d3d_; }
    // The state to bind after the list's last setDepthBias (none: the
    // pipeline's own); only pipelines with dynamic depth bias have variants.
    ID3D12PipelineState* pipelineStateFor(const std::optional<D3D12DepthBiasValues>& bias) const;
    bool dynamicDepthBias() const { return variants_ != nullptr; }
    const std::vector<RenderInputSlot>& inputSlots() const { return inputSlots_; }
    // Applied with IASetPrimitiveTopology before draws.
    D3D_PRIMITIVE_TOPOLOGY topology() const { return topology_; }

  private:
    ID3D12PipelineState* d3d_ = nullptr;
    std::vector<RenderInputSlot> inputSlots_;
    D3D_PRIMITIVE_TOPOLOGY topology_ = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    // Vertex, geometry and pixel shader bytes, kept for the variants: the
    // shader objects may go before the pipeline.
    std::vector<uint8_t> shaderBytes_[3];
    std::unique_ptr<D3D12DepthBiasVariants> variants_;
};

} // namespace strata
