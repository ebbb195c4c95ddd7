// Direct3D 12 root-signature and pipeline-state descriptions as plain records
// over the documented numbers, so they build and are tested on any host; the
// Windows build translates them into the real structures and checks every
// number against the real headers.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "d3d12/portable/d3d12_resource_values.h"
#include "d3d12/portable/dxgi_values.h"
#include "strata/render_pipelines.h"

namespace strata {

// D3D12_ROOT_PARAMETER_TYPE.
enum class D3D12RootParameterTypeValue : uint32_t {
    DESCRIPTOR_TABLE = 0,
    CONSTANTS_32BIT = 1,
    CBV = 2,
    SRV = 3,
    UAV = 4,
};

// D3D12_DESCRIPTOR_RANGE_TYPE.
enum class D3D12RangeTypeValue : uint32_t {
    SRV = 0,
    UAV = 1,
    CBV = 2,
    SAMPLER = 3,
};

// D3D12_SHADER_VISIBILITY.
enum class D3D12VisibilityValue : uint32_t {
    ALL = 0,
    VERTEX = 1,
    GEOMETRY = 4,
    PIXEL = 5,
};

// D3D12_STATIC_BORDER_COLOR.
enum class D3D12StaticBorderValue : uint32_t {
    TRANSPARENT_BLACK = 0,
    OPAQUE_BLACK = 1,
    OPAQUE_WHITE = 2,
};

// D3D12_ROOT_SIGNATURE_FLAGS.
inline constexpr uint32_t kD3D12RootFlagAllowInputLayout = 0x1;
inline constexpr uint32_t kD3D12RootFlagLocal = 0x80;
// NumDescriptors of an unbounded range.
inline constexpr uint32_t kD3D12UnboundedRange = 0xFFFFFFFF;

// The members of D3D12_DESCRIPTOR_RANGE, in its order.
struct D3D12RangeValues {
    D3D12RangeTypeValue rangeType = D3D12RangeTypeValue::SRV;
    uint32_t numDescriptors = 0;
    uint32_t baseShaderRegister = 0;
    uint32_t registerSpace = 0;
    uint32_t offsetInDescriptorsFromTableStart = 0;
};

// One root parameter. Constants and root descriptors use shaderRegister and
// registerSpace; a table covers rangeCount ranges of the view or sampler list
// from firstRange on.
struct D3D12RootParameterValues {
    D3D12RootParameterTypeValue type = D3D12RootParameterTypeValue::DESCRIPTOR_TABLE;
    uint32_t shaderRegister = 0;
    uint32_t registerSpace = 0;
    uint32_t num32BitValues = 0;
    bool samplerTable = false;
    uint32_t firstRange = 0;
    uint32_t rangeCount = 0;
    D3D12VisibilityValue visibility = D3D12VisibilityValue::ALL;
};

// The members of D3D12_STATIC_SAMPLER_DESC, in its order.
struct D3D12StaticSamplerValues {
    uint32_t filter = 0;
    uint32_t addressU = 1;
    uint32_t addressV = 1;
    uint32_t addressW = 1;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    uint32_t comparisonFunc = 1;
    D3D12StaticBorderValue borderColor = D3D12StaticBorderValue::TRANSPARENT_BLACK;
    float minLOD = 0.0f;
    float maxLOD = 0.0f;
    uint32_t shaderRegister = 0;
    uint32_t registerSpace = 0;
    D3D12VisibilityValue shaderVisibility = D3D12VisibilityValue::ALL;
};

// What a sampler object contributes to a static sampler.
struct D3D12StaticSamplerSource {
    D3D12SamplerValues sampler;
    RenderBorderColor borderColor = RenderBorderColor::TRANSPARENT_BLACK;
    RenderShaderVisibility shaderVisibility = RenderShaderVisibility::ALL;
};
// Reads a back end's sampler object.
using D3D12SamplerReader = D3D12StaticSamplerSource (*)(const RenderSampler* sampler);

struct D3D12RootSignatureValues {
    std::vector<D3D12RootParameterValues> parameters;
    std::vector<D3D12RangeValues> viewRanges;
    std::vector<D3D12RangeValues> samplerRanges;
    std::vector<D3D12StaticSamplerValues> staticSamplers;
    std::vector<uint32_t> setViewRootIndices;
    std::vector<uint32_t> setSamplerRootIndices;
    std::vector<std::pair<uint32_t, RenderRootDescriptorType>> rootDescriptorSlots;
    uint32_t flags = 0;
};

// Fills values from the layout description; every list is emptied first, so
// one record can be reused without giving its memory back.
void d3d12RootSignatureOf(const RenderPipelineLayoutDesc& desc, D3D12SamplerReader readSampler,
                          D3D12RootSignatureValues& values);

// D3D12_PRIMITIVE_TOPOLOGY_TYPE.
enum class D3D12TopologyTypeValue : uint32_t {
    UNDEFINED = 0,
    POINT = 1,
    LINE = 2,
    TRIANGLE = 3,
};

// D3D_PRIMITIVE_TOPOLOGY, bound before draws.
enum class D3D12TopologyValue : uint32_t {
    UNDEFINED = 0,
    POINTLIST = 1,
    LINELIST = 2,
    LINESTRIP = 3,
    TRIANGLELIST = 4,
    TRIANGLESTRIP = 5,
};

// D3D12_INDEX_BUFFER_STRIP_CUT_VALUE.
enum class D3D12StripCutValue : uint32_t {
    DISABLED = 0,
    CUT_0xFFFF = 1,
};

// D3D12_BLEND.
enum class D3D12BlendValue : uint32_t {
    ZERO = 1,
    ONE = 2,
    SRC_COLOR = 3,
    INV_SRC_COLOR = 4,
    SRC_ALPHA = 5,
    INV_SRC_ALPHA = 6,
    DEST_ALPHA = 7,
    INV_DEST_ALPHA = 8,
    DEST_COLOR = 9,
    INV_DEST_COLOR = 10,
    SRC_ALPHA_SAT = 11,
    BLEND_FACTOR = 14,
    INV_BLEND_FACTOR = 15,
    SRC1_COLOR = 16,
    INV_SRC1_COLOR = 17,
    SRC1_ALPHA = 18,
    INV_SRC1_ALPHA = 19,
};

// D3D12_BLEND_OP.
enum class D3D12BlendOpValue : uint32_t {
    ADD = 1,
    SUBTRACT = 2,
    REV_SUBTRACT = 3,
    MIN = 4,
    MAX = 5,
};

// D3D12_CULL_MODE.
enum class D3D12CullValue : uint32_t {
    NONE = 1,
    FRONT = 2,
    BACK = 3,
};

// D3D12_FILL_MODE_SOLID, D3D12_DEPTH_WRITE_MASK and D3D12_INPUT_CLASSIFICATION.
inline constexpr uint32_t kD3D12FillSolid = 3;
inline constexpr uint32_t kD3D12DepthWriteZero = 0;
inline constexpr uint32_t kD3D12DepthWriteAll = 1;
inline constexpr uint32_t kD3D12PerVertexData = 0;
inline constexpr uint32_t kD3D12PerInstanceData = 1;

// The members of D3D12_RENDER_TARGET_BLEND_DESC, in its order. Comparison
// functions (D3D12_COMPARISON_FUNC), stencil operations (D3D12_STENCIL_OP)
// and logic operations (D3D12_LOGIC_OP) are kept as their numbers.
struct D3D12BlendTargetValues {
    bool blendEnable = false;
    bool logicOpEnable = false;
    D3D12BlendValue srcBlend = D3D12BlendValue::ONE;
    D3D12BlendValue destBlend = D3D12BlendValue::ZERO;
    D3D12BlendOpValue blendOp = D3D12BlendOpValue::ADD;
    D3D12BlendValue srcBlendAlpha = D3D12BlendValue::ONE;
    D3D12BlendValue destBlendAlpha = D3D12BlendValue::ZERO;
    D3D12BlendOpValue blendOpAlpha = D3D12BlendOpValue::ADD;
    uint32_t logicOp = 0;
    uint8_t renderTargetWriteMask = 0;
};

// D3D12_DEPTH_STENCILOP_DESC.
struct D3D12StencilFaceValues {
    uint32_t stencilFailOp = 1;
    uint32_t stencilDepthFailOp = 1;
    uint32_t stencilPassOp = 1;
    uint32_t stencilFunc = 1;
};

// D3D12_INPUT_ELEMENT_DESC.
struct D3D12InputElementValues {
    const char* semanticName = nullptr;
    uint32_t semanticIndex = 0;
    DxgiFormat format = DxgiFormat::UNKNOWN;
    uint32_t inputSlot = 0;
    uint32_t alignedByteOffset = 0;
    uint32_t inputSlotClass = kD3D12PerVertexData;
    uint32_t instanceDataStepRate = 0;
};

// D3D12_GRAPHICS_PIPELINE_STATE_DESC without the root signature and shaders,
// plus the topology bound before draws.
struct D3D12GraphicsStateValues {
    D3D12TopologyValue topology = D3D12TopologyValue::UNDEFINED;
    // False for a cull mode Direct3D 12 does not know: no state is created.
    bool cullModeKnown = false;

    bool alphaToCoverageEnable = false;
    bool independentBlendEnable = false;
    D3D12BlendTargetValues renderTargets[kRenderMaxRenderTargets];
    DxgiFormat rtvFormats[kRenderMaxRenderTargets] = {};
    uint32_t numRenderTargets = 0;
    uint32_t sampleMask = 0xFFFFFFFF;

    uint32_t fillMode = kD3D12FillSolid;
    D3D12CullValue cullMode = D3D12CullValue::NONE;
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool depthClipEnable = false;

    bool depthEnable = false;
    uint32_t depthWriteMask = kD3D12DepthWriteZero;
    uint32_t depthFunc = 1;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0;
    uint8_t stencilWriteMask = 0;
    D3D12StencilFaceValues frontFace;
    D3D12StencilFaceValues backFace;

    std::vector<D3D12InputElementValues> inputElements;
    D3D12StripCutValue stripCutValue = D3D12StripCutValue::DISABLED;
    D3D12TopologyTypeValue topologyType = D3D12TopologyTypeValue::UNDEFINED;
    DxgiFormat dsvFormat = DxgiFormat::UNKNOWN;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
};

// Fills values from the description (the input elements emptied first).
void d3d12GraphicsStateOf(const RenderGraphicsPipelineDesc& desc, D3D12GraphicsStateValues& values);

// ---- Depth bias set while recording --------------------------------------------------

// The three bias members of D3D12_RASTERIZER_DESC. Direct3D 12 has no dynamic
// depth bias, so a pipeline that takes its bias from the command list gets
// one pipeline state per bias it is drawn with.
struct D3D12DepthBiasValues {
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
};
// The constant factor is rounded to the nearest integer, saturating; NaN is 0.
D3D12DepthBiasValues d3d12DepthBiasOf(float constantFactor, float clamp, float slopeFactor);
// Same bits: a NaN clamp or slope matches itself.
bool sameDepthBias(const D3D12DepthBiasValues& a, const D3D12DepthBiasValues& b);

// The pipeline states of one pipeline with dynamic depth bias, one per bias
// value, each built on first use from the pipeline's own values with the bias
// replaced and kept until the pipeline goes. Several lists may ask at once.
class D3D12DepthBiasVariants {
public:
    // Builds the state of these values; null when it could not (the builder
    // says why).
    using Build = std::function<void*(const D3D12GraphicsStateValues&)>;
    using Release = std::function<void(void*)>;

    // Keeps a copy of the values, with their own copies of the semantic names.
    D3D12DepthBiasVariants(const D3D12GraphicsStateValues& values, Build build, Release release);
    ~D3D12DepthBiasVariants();
    D3D12DepthBiasVariants(const D3D12DepthBiasVariants&) = delete;
    D3D12DepthBiasVariants& operator=(const D3D12DepthBiasVariants&) = delete;

    // The state of this bias; a build that failed is not tried again.
    void* stateFor(const D3D12DepthBiasValues& bias);
    size_t size() const;

private:
    struct Variant {
        D3D12DepthBiasValues bias;
        void* state = nullptr;
    };

    D3D12GraphicsStateValues values_;
    std::deque<std::string> semanticNames_;
    Build build_;
    Release release_;
    mutable std::mutex mutex_;
    // Guarded by mutex_; a handful per pipeline, so searched in order.
    std::vector<Variant> variants_;
};

} // namespace strata
