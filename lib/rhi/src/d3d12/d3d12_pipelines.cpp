#include "d3d12/d3d12_pipelines.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_pool.h"
#include "d3d12/d3d12_resources.h"
#include "d3d12/d3d12_translation.h"

namespace strata {

namespace {

// Index i of a table holds the value for enumerator i + 1.
template <typename D, typename Render, size_t N> D lookup(const D (&table)[N], Render value, D other) {
    const uint32_t index = uint32_t(value);
    return index >= 1 && index <= N ? table[index - 1] : other;
}

D3D12_DESCRIPTOR_RANGE_TYPE rangeTypeOf(RenderDescriptorRangeType type) {
    switch (type) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER:
        return D3D12_DESCRIPTOR_RANGE_TYPE_CBV;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
    case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
        return D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
    case RenderDescriptorRangeType::SAMPLER:
        return D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
    default:
        return D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
    }
}

D3D12_SHADER_VISIBILITY visibilityOf(RenderShaderVisibility visibility) {
    switch (visibility) {
    case RenderShaderVisibility::VERTEX:
        return D3D12_SHADER_VISIBILITY_VERTEX;
    case RenderShaderVisibility::GEOMETRY:
        return D3D12_SHADER_VISIBILITY_GEOMETRY;
    case RenderShaderVisibility::PIXEL:
        return D3D12_SHADER_VISIBILITY_PIXEL;
    default:
        return D3D12_SHADER_VISIBILITY_ALL;
    }
}

D3D12_STATIC_BORDER_COLOR borderOf(RenderBorderColor color) {
    switch (color) {
    case RenderBorderColor::OPAQUE_BLACK:
        return D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK;
    case RenderBorderColor::OPAQUE_WHITE:
        return D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE;
    default:
        return D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
    }
}

D3D12_COMPARISON_FUNC comparisonOf(RenderComparisonFunction function) {
    static constexpr D3D12_COMPARISON_FUNC kTable[] = {
        D3D12_COMPARISON_FUNC_NEVER,   D3D12_COMPARISON_FUNC_LESS,      D3D12_COMPARISON_FUNC_EQUAL,
        D3D12_COMPARISON_FUNC_LESS_EQUAL, D3D12_COMPARISON_FUNC_GREATER, D3D12_COMPARISON_FUNC_NOT_EQUAL,
        D3D12_COMPARISON_FUNC_GREATER_EQUAL, D3D12_COMPARISON_FUNC_ALWAYS,
    };
    return lookup(kTable, function, D3D12_COMPARISON_FUNC_NEVER);
}

D3D12_STENCIL_OP stencilOf(RenderStencilOp op) {
    static constexpr D3D12_STENCIL_OP kTable[] = {
        D3D12_STENCIL_OP_KEEP,     D3D12_STENCIL_OP_ZERO,     D3D12_STENCIL_OP_REPLACE, D3D12_STENCIL_OP_INCR_SAT,
        D3D12_STENCIL_OP_DECR_SAT, D3D12_STENCIL_OP_INVERT,   D3D12_STENCIL_OP_INCR,    D3D12_STENCIL_OP_DECR,
    };
    return lookup(kTable, op, D3D12_STENCIL_OP_KEEP);
}

D3D12_BLEND blendOf(RenderBlend blend) {
    static constexpr D3D12_BLEND kTable[] = {
        D3D12_BLEND_ZERO,           D3D12_BLEND_ONE,          D3D12_BLEND_SRC_COLOR,      D3D12_BLEND_INV_SRC_COLOR,
        D3D12_BLEND_SRC_ALPHA,      D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_DEST_ALPHA,    D3D12_BLEND_INV_DEST_ALPHA,
        D3D12_BLEND_DEST_COLOR,     D3D12_BLEND_INV_DEST_COLOR, D3D12_BLEND_SRC_ALPHA_SAT, D3D12_BLEND_BLEND_FACTOR,
        D3D12_BLEND_INV_BLEND_FACTOR, D3D12_BLEND_SRC1_COLOR, D3D12_BLEND_INV_SRC1_COLOR, D3D12_BLEND_SRC1_ALPHA,
        D3D12_BLEND_INV_SRC1_ALPHA,
    };
    return lookup(kTable, blend, D3D12_BLEND_ZERO);
}

D3D12_BLEND_OP blendOpOf(RenderBlendOperation op) {
    static constexpr D3D12_BLEND_OP kTable[] = {D3D12_BLEND_OP_ADD, D3D12_BLEND_OP_SUBTRACT,
                                                D3D12_BLEND_OP_REV_SUBTRACT, D3D12_BLEND_OP_MIN, D3D12_BLEND_OP_MAX};
    return lookup(kTable, op, D3D12_BLEND_OP_ADD);
}

// D3D12_LOGIC_OP numbers CLEAR to OR_INVERTED 0 to 15 in the same order as
// strata's 1 to 16 (the cross compiler's header names only the first five).
D3D12_LOGIC_OP logicOpOf(RenderLogicOperation op) {
    const uint32_t value = uint32_t(op);
    return value >= 1 && value <= 16 ? D3D12_LOGIC_OP(value - 1) : D3D12_LOGIC_OP_CLEAR;
}

ID3D12RootSignature* rootSignatureOf(const RenderPipelineLayout* layout) {
    return layout != nullptr ? static_cast<const D3D12PipelineLayout*>(layout)->rootSignature() : nullptr;
}

D3D12_SHADER_BYTECODE bytecodeOf(const RenderShader* shader) {
    return shader != nullptr ? static_cast<const D3D12Shader*>(shader)->bytecode() : D3D12_SHADER_BYTECODE{};
}

} // namespace

D3D12PipelineLayout::D3D12PipelineLayout(D3D12Device* device, const RenderPipelineLayoutDesc& desc)
    : device_(device), setCount_(desc.descriptorSetDescsCount) {
    // Emptied, not freed, by every call on the thread.
    thread_local std::vector<D3D12_ROOT_PARAMETER> parameters;
    thread_local std::vector<D3D12_DESCRIPTOR_RANGE> viewRanges;
    thread_local std::vector<D3D12_DESCRIPTOR_RANGE> samplerRanges;
    thread_local std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;
    parameters.clear();
    viewRanges.clear();
    samplerRanges.clear();
    staticSamplers.clear();

    for (uint32_t i = 0; i < desc.pushConstantRangesCount; i++) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        pushConstantRanges_.push_back(range);
        D3D12_ROOT_PARAMETER parameter = {};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
        parameter.Constants.ShaderRegister = range.binding;
        parameter.Constants.RegisterSpace = range.set;
        parameter.Constants.Num32BitValues = (range.size + 3) / 4;
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        parameters.push_back(parameter);
    }

    // Sized up front: root parameters point into these lists.
    size_t viewTotal = 0;
    size_t samplerTotal = 0;
    for (uint32_t s = 0; s < desc.descriptorSetDescsCount; s++) {
        const RenderDescriptorSetDesc& set = desc.descriptorSetDescs[s];
        for (uint32_t r = 0; r < set.descriptorRangesCount; r++) {
            const RenderDescriptorRange& range = set.descriptorRanges[r];
            if (range.immutableSampler == nullptr) {
                (range.type == RenderDescriptorRangeType::SAMPLER ? samplerTotal : viewTotal)++;
            }
        }
    }
    viewRanges.reserve(viewTotal);
    samplerRanges.reserve(samplerTotal);

    for (uint32_t s = 0; s < desc.descriptorSetDescsCount; s++) {
        const RenderDescriptorSetDesc& set = desc.descriptorSetDescs[s];
        const size_t firstView = viewRanges.size();
        const size_t firstSampler = samplerRanges.size();
        uint32_t viewOffset = 0;
        uint32_t samplerOffset = 0;
        for (uint32_t r = 0; r < set.descriptorRangesCount; r++) {
            const RenderDescriptorRange& range = set.descriptorRanges[r];
            if (range.immutableSampler != nullptr) {
                for (uint32_t i = 0; i < range.count; i++) {
                    const auto* sampler = static_cast<const D3D12Sampler*>(range.immutableSampler[i]);
                    const D3D12_SAMPLER_DESC& samplerDesc = sampler->samplerDesc();
                    D3D12_STATIC_SAMPLER_DESC fixed = {};
                    fixed.Filter = samplerDesc.Filter;
                    fixed.AddressU = samplerDesc.AddressU;
                    fixed.AddressV = samplerDesc.AddressV;
                    fixed.AddressW = samplerDesc.AddressW;
                    fixed.MipLODBias = samplerDesc.MipLODBias;
                    fixed.MaxAnisotropy = samplerDesc.MaxAnisotropy;
                    fixed.ComparisonFunc = samplerDesc.ComparisonFunc;
                    fixed.BorderColor = borderOf(sampler->borderColor());
                    fixed.MinLOD = samplerDesc.MinLOD;
                    fixed.MaxLOD = samplerDesc.MaxLOD;
                    fixed.ShaderRegister = range.binding;
                    fixed.RegisterSpace = s;
                    fixed.ShaderVisibility = visibilityOf(sampler->shaderVisibility());
                    staticSamplers.push_back(fixed);
                }
                continue;
            }
            const bool boundless = set.lastRangeIsBoundless && r + 1 == set.descriptorRangesCount;
            D3D12_DESCRIPTOR_RANGE out = {};
            out.RangeType = rangeTypeOf(range.type);
            out.NumDescriptors = boundless ? UINT_MAX : range.count;
            out.BaseShaderRegister = range.binding;
            out.RegisterSpace = s;
            if (range.type == RenderDescriptorRangeType::SAMPLER) {
                out.OffsetInDescriptorsFromTableStart = samplerOffset;
                samplerOffset += range.count;
                samplerRanges.push_back(out);
            } else {
                out.OffsetInDescriptorsFromTableStart = viewOffset;
                viewOffset += range.count;
                viewRanges.push_back(out);
            }
        }
        const auto table = [&](std::vector<D3D12_DESCRIPTOR_RANGE>& ranges, size_t first) {
            D3D12_ROOT_PARAMETER parameter = {};
            parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
            parameter.DescriptorTable.NumDescriptorRanges = UINT(ranges.size() - first);
            parameter.DescriptorTable.pDescriptorRanges = ranges.data() + first;
            parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
            parameters.push_back(parameter);
        };
        setViewRootIndices_.push_back(uint32_t(parameters.size()));
        if (viewRanges.size() > firstView) {
            table(viewRanges, firstView);
        }
        setSamplerRootIndices_.push_back(uint32_t(parameters.size()));
        if (samplerRanges.size() > firstSampler) {
            table(samplerRanges, firstSampler);
        }
    }

    for (uint32_t i = 0; i < desc.rootDescriptorDescsCount; i++) {
        const RenderRootDescriptorDesc& root = desc.rootDescriptorDescs[i];
        rootDescriptorSlots_.push_back({uint32_t(parameters.size()), root.type});
        D3D12_ROOT_PARAMETER parameter = {};
        parameter.ParameterType = root.type == RenderRootDescriptorType::CONSTANT_BUFFER
                                      ? D3D12_ROOT_PARAMETER_TYPE_CBV
                                      : root.type == RenderRootDescriptorType::SHADER_RESOURCE
                                            ? D3D12_ROOT_PARAMETER_TYPE_SRV
                                            : D3D12_ROOT_PARAMETER_TYPE_UAV;
        parameter.Descriptor.ShaderRegister = root.shaderRegister;
        parameter.Descriptor.RegisterSpace = root.registerSpace;
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        parameters.push_back(parameter);
    }
    rootCount_ = uint32_t(parameters.size());

    D3D12_ROOT_SIGNATURE_DESC rootDesc = {};
    rootDesc.NumParameters = UINT(parameters.size());
    rootDesc.pParameters = parameters.empty() ? nullptr : parameters.data();
    rootDesc.NumStaticSamplers = UINT(staticSamplers.size());
    rootDesc.pStaticSamplers = staticSamplers.empty() ? nullptr : staticSamplers.data();
    rootDesc.Flags = D3D12_ROOT_SIGNATURE_FLAGS(
        (desc.isLocal ? kD3D12RootSignatureFlagLocal : 0) |
        (desc.allowInputLayout ? D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT : 0));
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    HRESULT result = D3D12SerializeRootSignature(&rootDesc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors);
    if (FAILED(result)) {
        if (errors != nullptr) {
            std::fprintf(stderr, "%.*s\n", int(errors->GetBufferSize()),
                         static_cast<const char*>(errors->GetBufferPointer()));
            errors->Release();
        }
        if (blob != nullptr) {
            blob->Release();
        }
        return;
    }
    if (errors != nullptr) {
        errors->Release();
    }
    result = device_->device()->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                                    __uuidof(ID3D12RootSignature),
                                                    reinterpret_cast<void**>(&rootSignature_));
    blob->Release();
    if (FAILED(result)) {
        std::fprintf(stderr, "CreateRootSignature failed with error code 0x%lX.\n", static_cast<unsigned long>(result));
        rootSignature_ = nullptr;
    }
}

D3D12PipelineLayout::~D3D12PipelineLayout() {
    if (rootSignature_ != nullptr) {
        rootSignature_->Release();
    }
}

D3D12Shader::D3D12Shader(D3D12Device* device, const void* data, uint64_t size, const char* entryPointName,
                         RenderShaderFormat format)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size),
      entryPointName_(entryPointName != nullptr ? entryPointName : "main"), device_(device), format_(format) {}

D3D12ComputePipeline::D3D12ComputePipeline(D3D12Device* device, const RenderComputePipelineDesc& desc)
    : D3D12Pipeline(device, RenderPipelineType::COMPUTE) {
    D3D12_COMPUTE_PIPELINE_STATE_DESC info = {};
    info.pRootSignature = rootSignatureOf(desc.pipelineLayout);
    info.CS = bytecodeOf(desc.computeShader);
    info.NodeMask = 0;
    info.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    if (FAILED(device_->device()->CreateComputePipelineState(&info, __uuidof(ID3D12PipelineState),
                                                             reinterpret_cast<void**>(&d3d_)))) {
        d3d_ = nullptr;
    }
}

D3D12ComputePipeline::~D3D12ComputePipeline() {
    if (d3d_ != nullptr) {
        d3d_->Release();
    }
}

void D3D12ComputePipeline::setName(const std::string& name) {
    if (d3d_ != nullptr) {
        setD3D12ObjectName(d3d_, name.c_str());
    }
}

D3D12GraphicsPipeline::D3D12GraphicsPipeline(D3D12Device* device, const RenderGraphicsPipelineDesc& desc)
    : D3D12Pipeline(device, RenderPipelineType::GRAPHICS) {
    static constexpr D3D_PRIMITIVE_TOPOLOGY kTopologies[] = {
        D3D_PRIMITIVE_TOPOLOGY_POINTLIST,    D3D_PRIMITIVE_TOPOLOGY_LINELIST,      D3D_PRIMITIVE_TOPOLOGY_LINESTRIP,
        D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, D3D_PRIMITIVE_TOPOLOGY_UNDEFINED,
    };
    static constexpr D3D12_PRIMITIVE_TOPOLOGY_TYPE kTopologyTypes[] = {
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT,    D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE,
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE,     D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE,
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE,
    };
    topology_ = lookup(kTopologies, desc.primitiveTopology, D3D_PRIMITIVE_TOPOLOGY_UNDEFINED);

    D3D12_GRAPHICS_PIPELINE_STATE_DESC info = {};
    info.pRootSignature = rootSignatureOf(desc.pipelineLayout);
    info.VS = bytecodeOf(desc.vertexShader);
    info.GS = bytecodeOf(desc.geometryShader);
    info.PS = bytecodeOf(desc.pixelShader);

    const uint32_t targetCount =
        desc.renderTargetCount < kRenderMaxRenderTargets ? desc.renderTargetCount : kRenderMaxRenderTargets;
    info.BlendState.AlphaToCoverageEnable = desc.alphaToCoverageEnabled;
    // Without it every target would blend with target 0's state.
    info.BlendState.IndependentBlendEnable = targetCount > 1;
    for (uint32_t i = 0; i < targetCount; i++) {
        const RenderBlendDesc& blend = desc.renderTargetBlend[i];
        D3D12_RENDER_TARGET_BLEND_DESC& out = info.BlendState.RenderTarget[i];
        out.BlendEnable = blend.blendEnabled;
        out.LogicOpEnable = desc.logicOpEnabled;
        out.SrcBlend = blendOf(blend.srcBlend);
        out.DestBlend = blendOf(blend.dstBlend);
        out.BlendOp = blendOpOf(blend.blendOp);
        out.SrcBlendAlpha = blendOf(blend.srcBlendAlpha);
        out.DestBlendAlpha = blendOf(blend.dstBlendAlpha);
        out.BlendOpAlpha = blendOpOf(blend.blendOpAlpha);
        out.LogicOp = logicOpOf(desc.logicOp);
        out.RenderTargetWriteMask = UINT8(blend.renderTargetWriteMask);
        info.RTVFormats[i] = DXGI_FORMAT(dxgiFormatOf(desc.renderTargetFormat[i]));
    }
    info.NumRenderTargets = targetCount;
    info.SampleMask = 0xFFFFFFFF;

    static constexpr D3D12_CULL_MODE kCullModes[] = {D3D12_CULL_MODE_NONE, D3D12_CULL_MODE_FRONT,
                                                     D3D12_CULL_MODE_BACK};
    const uint32_t cull = uint32_t(desc.cullMode);
    if (cull < 1 || cull > 3) {
        return;
    }
    info.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    info.RasterizerState.CullMode = kCullModes[cull - 1];
    info.RasterizerState.FrontCounterClockwise = desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE;
    info.RasterizerState.DepthBias = desc.depthBias;
    info.RasterizerState.DepthBiasClamp = desc.depthBiasClamp;
    info.RasterizerState.SlopeScaledDepthBias = desc.slopeScaledDepthBias;
    info.RasterizerState.DepthClipEnable = desc.depthClipEnabled;
    info.RasterizerState.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;

    info.DepthStencilState.DepthEnable = desc.depthEnabled;
    info.DepthStencilState.DepthWriteMask =
        desc.depthWriteEnabled ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    info.DepthStencilState.DepthFunc = comparisonOf(desc.depthFunction);
    info.DepthStencilState.StencilEnable = desc.stencilEnabled;
    info.DepthStencilState.StencilReadMask = UINT8(desc.stencilReadMask & 0xFF);
    info.DepthStencilState.StencilWriteMask = UINT8(desc.stencilWriteMask & 0xFF);
    const auto face = [](const RenderStencilOpDesc& ops) {
        return D3D12_DEPTH_STENCILOP_DESC{stencilOf(ops.failOp), stencilOf(ops.depthFailOp), stencilOf(ops.passOp),
                                          comparisonOf(ops.compareFunction)};
    };
    info.DepthStencilState.FrontFace = face(desc.stencilFrontFace);
    info.DepthStencilState.BackFace = face(desc.stencilBackFace);

    thread_local std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
    elements.clear();
    inputSlots_.assign(desc.inputSlots, desc.inputSlots + desc.inputSlotsCount);
    for (uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const RenderInputElement& element = desc.inputElements[i];
        D3D12_INPUT_ELEMENT_DESC out = {};
        out.SemanticName = element.semanticName;
        out.SemanticIndex = element.semanticIndex;
        out.Format = DXGI_FORMAT(dxgiFormatOf(element.format));
        out.InputSlot = element.slotIndex;
        out.AlignedByteOffset = element.alignedByteOffset;
        out.InputSlotClass = D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
        for (const RenderInputSlot& slot : inputSlots_) {
            if (slot.index == element.slotIndex) {
                if (slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA) {
                    out.InputSlotClass = D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA;
                    out.InstanceDataStepRate = 1;
                }
                break;
            }
        }
        elements.push_back(out);
    }
    info.InputLayout.pInputElementDescs = elements.empty() ? nullptr : elements.data();
    info.InputLayout.NumElements = UINT(elements.size());
    info.IBStripCutValue = (desc.primitiveTopology == RenderPrimitiveTopology::LINE_STRIP ||
                            desc.primitiveTopology == RenderPrimitiveTopology::TRIANGLE_STRIP)
                               ? D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF
                               : D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
    info.PrimitiveTopologyType =
        lookup(kTopologyTypes, desc.primitiveTopology, D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED);
    DXGI_FORMAT depthFormat = DXGI_FORMAT(dxgiFormatOf(desc.depthTargetFormat));
    if (depthFormat == DXGI_FORMAT_R32G8X24_TYPELESS) {
        depthFormat = DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    }
    info.DSVFormat = depthFormat;
    info.SampleDesc = {desc.multisampling.sampleCount, 0};
    if (FAILED(device_->device()->CreateGraphicsPipelineState(&info, __uuidof(ID3D12PipelineState),
                                                              reinterpret_cast<void**>(&d3d_)))) {
        d3d_ = nullptr;
    }
}

D3D12GraphicsPipeline::~D3D12GraphicsPipeline() {
    if (d3d_ != nullptr) {
        d3d_->Release();
    }
}

void D3D12GraphicsPipeline::setName(const std::string& name) {
    if (d3d_ != nullptr) {
        setD3D12ObjectName(d3d_, name.c_str());
    }
}

} // namespace strata
