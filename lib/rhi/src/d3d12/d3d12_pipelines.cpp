/*
 * Turns portable descriptions into Direct3D 12 root signatures and pipeline states. For layouts
 * and graphics pipelines a description is first translated into plain value records, then copied
 * into API structures whose arrays are thread-local and must stay unchanged until the create call
 * returns. A failed API call leaves the object's pointer null, and the accessors pass that null
 * on. Graphics pipelines with dynamic depth bias also keep their shader bytes and a variants
 * object, which pipelineStateFor asks for the state to bind.
 */
#include "d3d12/d3d12_pipelines.h"

#include <cstdio>
#include <cstring>

#include "common/failure_report.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_pool.h"
#include "d3d12/d3d12_resources.h"
#include "d3d12/portable/d3d12_pipeline_values.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// The portable records keep the documented numbers, which the Windows build
// checks against these enumerations (d3d12_value_check.cpp).
D3D12StaticSamplerSource readD3D12Sampler(const RenderSampler* sampler) {
    // The cast is unchecked, so the sampler must be non-null and created by this back end.
    const auto* d3d12 = static_cast<const D3D12Sampler*>(sampler);
    const D3D12_SAMPLER_DESC& desc = d3d12->samplerDesc();
    D3D12StaticSamplerSource source;
    source.sampler.filter = uint32_t(desc.Filter);
    source.sampler.addressU = uint32_t(desc.AddressU);
    source.sampler.addressV = uint32_t(desc.AddressV);
    source.sampler.addressW = uint32_t(desc.AddressW);
    source.sampler.mipLODBias = desc.MipLODBias;
    source.sampler.maxAnisotropy = desc.MaxAnisotropy;
    source.sampler.comparisonFunc = uint32_t(desc.ComparisonFunc);
    source.sampler.minLOD = desc.MinLOD;
    source.sampler.maxLOD = desc.MaxLOD;
    // Taken from the sampler's own enumeration and not from desc.BorderColor: a static sampler can
    // use only a few predefined colours, while the description holds four floats.
    source.borderColor = d3d12->borderColor();
    source.shaderVisibility = d3d12->shaderVisibility();
    return source;
}

D3D12_DESCRIPTOR_RANGE rangeOf(const D3D12RangeValues& range) {
    D3D12_DESCRIPTOR_RANGE out = {};
    out.RangeType = D3D12_DESCRIPTOR_RANGE_TYPE(range.rangeType);
    out.NumDescriptors = range.numDescriptors;
    out.BaseShaderRegister = range.baseShaderRegister;
    out.RegisterSpace = range.registerSpace;
    out.OffsetInDescriptorsFromTableStart = range.offsetInDescriptorsFromTableStart;
    return out;
}

D3D12_DEPTH_STENCILOP_DESC faceOf(const D3D12StencilFaceValues& face) {
    return D3D12_DEPTH_STENCILOP_DESC{D3D12_STENCIL_OP(face.stencilFailOp), D3D12_STENCIL_OP(face.stencilDepthFailOp),
                                      D3D12_STENCIL_OP(face.stencilPassOp), D3D12_COMPARISON_FUNC(face.stencilFunc)};
}

// A null layout and a layout whose creation failed both give null. Direct3D then accepts the
// pipeline only if a shader carries an embedded root signature.
ID3D12RootSignature* rootSignatureOf(const RenderPipelineLayout* layout) {
    return layout != nullptr ? static_cast<const D3D12PipelineLayout*>(layout)->rootSignature() : nullptr;
}

// The result points into the shader's own byte vector, so the shader must live until the bytes
// have been used or copied. A null shader gives a null pointer and length 0, which Direct3D reads
// as an absent stage.
D3D12_SHADER_BYTECODE bytecodeOf(const RenderShader* shader) {
    return shader != nullptr ? static_cast<const D3D12Shader*>(shader)->bytecode() : D3D12_SHADER_BYTECODE{};
}

// A pipeline state of these values; the shaders are vertex, geometry and pixel.
HRESULT createGraphicsState(ID3D12Device8* device, ID3D12RootSignature* rootSignature,
                            const D3D12_SHADER_BYTECODE (&shaders)[3], const D3D12GraphicsStateValues& values,
                            ID3D12PipelineState** state) {
    // Reused to keep its capacity between calls on a thread. The input layout in `info` points
    // into it, so nothing may touch it between the loop that fills it and the create call.
    thread_local std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC info = {};
    info.pRootSignature = rootSignature;
    info.VS = shaders[0];
    info.GS = shaders[1];
    info.PS = shaders[2];

    info.BlendState.AlphaToCoverageEnable = values.alphaToCoverageEnable;
    info.BlendState.IndependentBlendEnable = values.independentBlendEnable;
    // Both API arrays have eight entries, so numRenderTargets must not exceed 8. Entries past the
    // count keep their zeros, and zero is DXGI_FORMAT_UNKNOWN, which Direct3D demands there: with
    // two targets, formats 2 to 7 stay unknown.
    for (uint32_t i = 0; i < values.numRenderTargets; i++) {
        const D3D12BlendTargetValues& blend = values.renderTargets[i];
        D3D12_RENDER_TARGET_BLEND_DESC& out = info.BlendState.RenderTarget[i];
        out.BlendEnable = blend.blendEnable;
        out.LogicOpEnable = blend.logicOpEnable;
        out.SrcBlend = D3D12_BLEND(blend.srcBlend);
        out.DestBlend = D3D12_BLEND(blend.destBlend);
        out.BlendOp = D3D12_BLEND_OP(blend.blendOp);
        out.SrcBlendAlpha = D3D12_BLEND(blend.srcBlendAlpha);
        out.DestBlendAlpha = D3D12_BLEND(blend.destBlendAlpha);
        out.BlendOpAlpha = D3D12_BLEND_OP(blend.blendOpAlpha);
        out.LogicOp = D3D12_LOGIC_OP(blend.logicOp);
        out.RenderTargetWriteMask = blend.renderTargetWriteMask;
        info.RTVFormats[i] = DXGI_FORMAT(values.rtvFormats[i]);
    }
    info.NumRenderTargets = values.numRenderTargets;
    info.SampleMask = values.sampleMask;

    info.RasterizerState.FillMode = D3D12_FILL_MODE(values.fillMode);
    info.RasterizerState.CullMode = D3D12_CULL_MODE(values.cullMode);
    info.RasterizerState.FrontCounterClockwise = values.frontCounterClockwise;
    info.RasterizerState.DepthBias = values.depthBias;
    info.RasterizerState.DepthBiasClamp = values.depthBiasClamp;
    info.RasterizerState.SlopeScaledDepthBias = values.slopeScaledDepthBias;
    info.RasterizerState.DepthClipEnable = values.depthClipEnable;
    info.RasterizerState.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;

    info.DepthStencilState.DepthEnable = values.depthEnable;
    info.DepthStencilState.DepthWriteMask = D3D12_DEPTH_WRITE_MASK(values.depthWriteMask);
    info.DepthStencilState.DepthFunc = D3D12_COMPARISON_FUNC(values.depthFunc);
    info.DepthStencilState.StencilEnable = values.stencilEnable;
    info.DepthStencilState.StencilReadMask = values.stencilReadMask;
    info.DepthStencilState.StencilWriteMask = values.stencilWriteMask;
    info.DepthStencilState.FrontFace = faceOf(values.frontFace);
    info.DepthStencilState.BackFace = faceOf(values.backFace);

    elements.clear();
    for (const D3D12InputElementValues& element : values.inputElements) {
        D3D12_INPUT_ELEMENT_DESC out = {};
        // Only the pointer is stored, so the string must stay valid until the pipeline state has
        // been created.
        out.SemanticName = element.semanticName;
        out.SemanticIndex = element.semanticIndex;
        out.Format = DXGI_FORMAT(element.format);
        out.InputSlot = element.inputSlot;
        out.AlignedByteOffset = element.alignedByteOffset;
        out.InputSlotClass = D3D12_INPUT_CLASSIFICATION(element.inputSlotClass);
        out.InstanceDataStepRate = element.instanceDataStepRate;
        elements.push_back(out);
    }
    // Read after the loop because push_back may move the elements. A pipeline without vertex input
    // passes a null pointer and a count of 0.
    info.InputLayout.pInputElementDescs = elements.empty() ? nullptr : elements.data();
    info.InputLayout.NumElements = UINT(elements.size());
    info.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE(values.stripCutValue);
    info.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE(values.topologyType);
    info.DSVFormat = DXGI_FORMAT(values.dsvFormat);
    info.SampleDesc = {values.sampleCount, values.sampleQuality};
    // The result is returned unreported, so each caller decides: the pipeline constructor turns a
    // failure into a null state, and the variant callback also reports it.
    return device->CreateGraphicsPipelineState(&info, __uuidof(ID3D12PipelineState), reinterpret_cast<void**>(state));
}

} // namespace

// Translates the description, rebuilds it as API structures, then serializes it and creates the
// root signature. The counts, root indices and parameter records are stored before the API calls,
// so they are filled even when rootSignature_ ends up null.
D3D12PipelineLayout::D3D12PipelineLayout(D3D12Device* device, const RenderPipelineLayoutDesc& desc)
    : device_(device), setCount_(desc.descriptorSetDescsCount) {
    // Emptied, not freed, by every call on the thread.
    thread_local D3D12RootSignatureValues values;
    thread_local std::vector<D3D12_ROOT_PARAMETER> parameters;
    thread_local std::vector<D3D12_DESCRIPTOR_RANGE> viewRanges;
    thread_local std::vector<D3D12_DESCRIPTOR_RANGE> samplerRanges;
    thread_local std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;
    // readD3D12Sampler goes in as a callback, which lets the portable translation read static
    // samplers without handling Direct3D types itself.
    d3d12RootSignatureOf(desc, readD3D12Sampler, values);
    pushConstantRanges_.assign(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount);
    // These are copies because `values` is shared by the layouts built on this thread, and the
    // next one overwrites it.
    setViewRootIndices_ = values.setViewRootIndices;
    setSamplerRootIndices_ = values.setSamplerRootIndices;
    rootDescriptorSlots_ = values.rootDescriptorSlots;
    rootCount_ = uint32_t(values.parameters.size());
    rootParameters_ = values.parameters;

    // Filled completely before the parameters point into them.
    viewRanges.clear();
    samplerRanges.clear();
    for (const D3D12RangeValues& range : values.viewRanges) {
        viewRanges.push_back(rangeOf(range));
    }
    for (const D3D12RangeValues& range : values.samplerRanges) {
        samplerRanges.push_back(rangeOf(range));
    }
    parameters.clear();
    for (const D3D12RootParameterValues& parameter : values.parameters) {
        D3D12_ROOT_PARAMETER out = {};
        out.ParameterType = D3D12_ROOT_PARAMETER_TYPE(parameter.type);
        out.ShaderVisibility = D3D12_SHADER_VISIBILITY(parameter.visibility);
        switch (parameter.type) {
        case D3D12RootParameterTypeValue::DESCRIPTOR_TABLE:
            // firstRange counts within the array that samplerTable selects. Direct3D does not
            // allow samplers in one table with other descriptors, hence two arrays. With
            // samplerTable false, firstRange 3 and rangeCount 2, the table covers viewRanges[3]
            // and viewRanges[4].
            out.DescriptorTable.NumDescriptorRanges = parameter.rangeCount;
            out.DescriptorTable.pDescriptorRanges =
                (parameter.samplerTable ? samplerRanges : viewRanges).data() + parameter.firstRange;
            break;
        case D3D12RootParameterTypeValue::CONSTANTS_32BIT:
            out.Constants.ShaderRegister = parameter.shaderRegister;
            out.Constants.RegisterSpace = parameter.registerSpace;
            // Counted in 32-bit values, not bytes: 16 bytes of constants are 4 values.
            out.Constants.Num32BitValues = parameter.num32BitValues;
            break;
        // What remains are root constant buffer, shader resource and unordered access views, which
        // share the Descriptor member. The three members form a union, so only the one that
        // matches ParameterType may be written.
        default:
            out.Descriptor.ShaderRegister = parameter.shaderRegister;
            out.Descriptor.RegisterSpace = parameter.registerSpace;
            break;
        }
        // The order of values.parameters must be kept, because a root index is a position in this
        // array and push-constant range i has to land at parameter i.
        parameters.push_back(out);
    }
    staticSamplers.clear();
    for (const D3D12StaticSamplerValues& sampler : values.staticSamplers) {
        D3D12_STATIC_SAMPLER_DESC out = {};
        out.Filter = D3D12_FILTER(sampler.filter);
        out.AddressU = D3D12_TEXTURE_ADDRESS_MODE(sampler.addressU);
        out.AddressV = D3D12_TEXTURE_ADDRESS_MODE(sampler.addressV);
        out.AddressW = D3D12_TEXTURE_ADDRESS_MODE(sampler.addressW);
        out.MipLODBias = sampler.mipLODBias;
        out.MaxAnisotropy = sampler.maxAnisotropy;
        out.ComparisonFunc = D3D12_COMPARISON_FUNC(sampler.comparisonFunc);
        out.BorderColor = D3D12_STATIC_BORDER_COLOR(sampler.borderColor);
        out.MinLOD = sampler.minLOD;
        out.MaxLOD = sampler.maxLOD;
        out.ShaderRegister = sampler.shaderRegister;
        out.RegisterSpace = sampler.registerSpace;
        out.ShaderVisibility = D3D12_SHADER_VISIBILITY(sampler.shaderVisibility);
        staticSamplers.push_back(out);
    }

    // A layout without parameters or static samplers still gets a root signature, described by
    // zero counts and null arrays.
    D3D12_ROOT_SIGNATURE_DESC rootDesc = {};
    rootDesc.NumParameters = UINT(parameters.size());
    rootDesc.pParameters = parameters.empty() ? nullptr : parameters.data();
    rootDesc.NumStaticSamplers = UINT(staticSamplers.size());
    rootDesc.pStaticSamplers = staticSamplers.empty() ? nullptr : staticSamplers.data();
    rootDesc.Flags = D3D12_ROOT_SIGNATURE_FLAGS(values.flags);
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    // Version 1 goes with the D3D12_ROOT_PARAMETER and D3D12_DESCRIPTOR_RANGE structures used
    // above, which have no flags for how static the descriptors or their data are. A later version
    // would need the newer structures and the versioned serializer.
    HRESULT result = D3D12SerializeRootSignature(&rootDesc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors);
    if (FAILED(result)) {
        if (errors != nullptr) {
            // The precision limits the output to the blob's size, so the text need not end in a
            // null character.
            std::fprintf(stderr, "%.*s\n", int(errors->GetBufferSize()),
                         static_cast<const char*>(errors->GetBufferPointer()));
            errors->Release();
        }
        if (blob != nullptr) {
            blob->Release();
        }
        // rootSignature_ still has its initial null here, which is how callers see the failure.
        return;
    }
    // Checked on success too, so that a message blob returned beside a valid signature is not
    // leaked.
    if (errors != nullptr) {
        errors->Release();
    }
    result = device_->device()->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                                    __uuidof(ID3D12RootSignature),
                                                    reinterpret_cast<void**>(&rootSignature_));
    // Released before the result is tested, so both outcomes free it. The root signature does not
    // refer to the blob once the create call has returned.
    blob->Release();
    if (FAILED(result)) {
        reportFailure("CreateRootSignature", uint32_t(result));
        rootSignature_ = nullptr;
    }
}

D3D12PipelineLayout::~D3D12PipelineLayout() {
    if (rootSignature_ != nullptr) {
        rootSignature_->Release();
    }
}

// Copies the bytecode, so the caller may free `data` once the constructor returns. A null entry
// point name becomes "main"; the pipelines here pass on only the bytes, not the name.
D3D12Shader::D3D12Shader(D3D12Device* device, const void* data, uint64_t size, const char* entryPointName,
                         RenderShaderFormat format)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size),
      entryPointName_(entryPointName != nullptr ? entryPointName : "main"), device_(device), format_(format) {}

// Fills the API structure directly, since a root signature and one shader are all it needs.
// Neither the layout nor the shader is kept. A failure leaves d3d_ null, which setName and the
// destructor check for.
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

// Direct3D 12 command lists do not keep a pipeline state alive, so this object must outlast the
// GPU work that uses it. The same holds for graphics pipelines.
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

// Ends in one of three ways. An unknown cull mode stops before any API call, with d3d_ null and no
// input slots. Without dynamic depth bias only the pipeline's own state is attempted. With it,
// variants_ is set as well, even if that first state could not be created.
D3D12GraphicsPipeline::D3D12GraphicsPipeline(D3D12Device* device, const RenderGraphicsPipelineDesc& desc)
    : D3D12Pipeline(device, RenderPipelineType::GRAPHICS) {
    thread_local D3D12GraphicsStateValues values;
    d3d12GraphicsStateOf(desc, values);
    // The state object knows only the class of primitive, such as triangles; whether they form a
    // list or a strip is set on the command list. Stored before the early return, so topology() is
    // filled in every case.
    topology_ = D3D_PRIMITIVE_TOPOLOGY(values.topology);
    if (!values.cullModeKnown) {
        return;
    }
    inputSlots_.assign(desc.inputSlots, desc.inputSlots + desc.inputSlotsCount);
    ID3D12RootSignature* rootSignature = rootSignatureOf(desc.pipelineLayout);
    const D3D12_SHADER_BYTECODE shaders[3] = {bytecodeOf(desc.vertexShader), bytecodeOf(desc.geometryShader),
                                              bytecodeOf(desc.pixelShader)};
    ID3D12Device8* api = device_->device();
    if (FAILED(createGraphicsState(api, rootSignature, shaders, values, &d3d_))) {
        d3d_ = nullptr;
    }
    if (!desc.dynamicDepthBiasEnabled) {
        return;
    }
    // These records point into shaderBytes_, and the callback below copies the pointers, not the
    // bytes. The three vectors must therefore stay unchanged for as long as variants can be built.
    D3D12_SHADER_BYTECODE kept[3] = {};
    for (int i = 0; i < 3; i++) {
        const auto* bytes = static_cast<const uint8_t*>(shaders[i].pShaderBytecode);
        // A missing stage has a null pointer, and the length is then forced to 0, so the range is
        // empty. Without a geometry shader, kept[1] becomes a null pointer with size 0 and the
        // stage is absent from the variants too.
        shaderBytes_[i].assign(bytes, bytes + (bytes != nullptr ? shaders[i].BytecodeLength : 0));
        kept[i] = {shaderBytes_[i].empty() ? nullptr : shaderBytes_[i].data(), shaderBytes_[i].size()};
    }
    // The two callbacks create and release a state through void*, which keeps Direct3D types out
    // of the portable class. The root signature is captured as a bare pointer without a reference,
    // so the pipeline layout must live as long as new variants may be requested.
    variants_ = std::make_unique<D3D12DepthBiasVariants>(
        values,
        [api, rootSignature, kept](const D3D12GraphicsStateValues& variant) -> void* {
            ID3D12PipelineState* state = nullptr;
            const HRESULT result = createGraphicsState(api, rootSignature, kept, variant, &state);
            if (FAILED(result)) {
                reportFailure("CreateGraphicsPipelineState", uint32_t(result));
                return nullptr;
            }
            return state;
        },
        [](void* state) { static_cast<ID3D12PipelineState*>(state)->Release(); });
}

// Returns a borrowed pointer that the caller must not release. It is null only when the pipeline's
// own state is null and no variant takes its place. The method can be const although a request may
// build a state, because constness does not extend through the unique_ptr.
ID3D12PipelineState* D3D12GraphicsPipeline::pipelineStateFor(const std::optional<D3D12DepthBiasValues>& bias) const {
    // A pipeline without dynamic depth bias ignores a given bias and keeps the one in its own
    // state.
    if (variants_ == nullptr || !bias) {
        return d3d_;
    }
    auto* variant = static_cast<ID3D12PipelineState*>(variants_->stateFor(*bias));
    // A variant that could not be built has said so; the pipeline's own bias
    // is the nearest there is.
    return variant != nullptr ? variant : d3d_;
}

D3D12GraphicsPipeline::~D3D12GraphicsPipeline() {
    // Only the pipeline's own state is dropped here. The variants belong to variants_, which
    // received its own release callback and is destroyed after this body.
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
