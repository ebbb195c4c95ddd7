/*
 * Translates strata's pipeline layout and graphics pipeline descriptions into the numbers Direct3D
 * 12 expects, and manages pipeline variants that differ only in depth bias. Small helpers map
 * single enumerations and give values they don't know a fixed fallback, so the two large
 * translators have no failure result. A bias set while recording is first converted by
 * d3d12DepthBiasOf; D3D12DepthBiasVariants then looks it up among the states it has built, or
 * builds one from its stored copy of the pipeline values.
 */
#include "d3d12/portable/d3d12_pipeline_values.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// Index i of a table holds the value for enumerator i + 1.
template <typename D, typename Render, size_t N>
D lookup(const D (&table)[N], Render value, D other) {
    // Enumerator 0 has no table entry, so it gets the fallback just like values past the end.
    const uint32_t index = uint32_t(value);
    return index >= 1 && index <= N ? table[index - 1] : other;
}

D3D12RangeTypeValue rangeTypeOf(RenderDescriptorRangeType type) {
    switch (type) {
        case RenderDescriptorRangeType::CONSTANT_BUFFER:
            return D3D12RangeTypeValue::CBV;
        case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
        case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
        case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
        case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
            return D3D12RangeTypeValue::UAV;
        case RenderDescriptorRangeType::SAMPLER:
            return D3D12RangeTypeValue::SAMPLER;
        // Whatever is not a constant buffer, a read-write type or a sampler is bound as a
        // read-only view.
        default:
            return D3D12RangeTypeValue::SRV;
    }
}

D3D12VisibilityValue visibilityOf(RenderShaderVisibility visibility) {
    switch (visibility) {
        case RenderShaderVisibility::VERTEX:
            return D3D12VisibilityValue::VERTEX;
        case RenderShaderVisibility::GEOMETRY:
            return D3D12VisibilityValue::GEOMETRY;
        case RenderShaderVisibility::PIXEL:
            return D3D12VisibilityValue::PIXEL;
        default:
            return D3D12VisibilityValue::ALL;
    }
}

D3D12StaticBorderValue borderOf(RenderBorderColor color) {
    switch (color) {
        case RenderBorderColor::OPAQUE_BLACK:
            return D3D12StaticBorderValue::OPAQUE_BLACK;
        case RenderBorderColor::OPAQUE_WHITE:
            return D3D12StaticBorderValue::OPAQUE_WHITE;
        default:
            return D3D12StaticBorderValue::TRANSPARENT_BLACK;
    }
}

// D3D12_COMPARISON_FUNC and D3D12_STENCIL_OP number their members 1 to 8 in
// strata's order; anything else is NEVER and KEEP.
uint32_t comparisonOf(RenderComparisonFunction function) {
    const uint32_t value = uint32_t(function);
    return value >= 1 && value <= 8 ? value : 1;
}

uint32_t stencilOf(RenderStencilOp op) {
    const uint32_t value = uint32_t(op);
    return value >= 1 && value <= 8 ? value : 1;
}

D3D12BlendValue blendOf(RenderBlend blend) {
    using B = D3D12BlendValue;
    // A table is needed because D3D12_BLEND leaves out 12 and 13: SRC_ALPHA_SAT is 11 and
    // BLEND_FACTOR is 14, so the numbers stop running in step with strata's.
    static constexpr B kTable[] = {
        B::ZERO,
        B::ONE,
        B::SRC_COLOR,
        B::INV_SRC_COLOR,
        B::SRC_ALPHA,
        B::INV_SRC_ALPHA,
        B::DEST_ALPHA,
        B::INV_DEST_ALPHA,
        B::DEST_COLOR,
        B::INV_DEST_COLOR,
        B::SRC_ALPHA_SAT,
        B::BLEND_FACTOR,
        B::INV_BLEND_FACTOR,
        B::SRC1_COLOR,
        B::INV_SRC1_COLOR,
        B::SRC1_ALPHA,
        B::INV_SRC1_ALPHA,
    };
    return lookup(kTable, blend, B::ZERO);
}

D3D12BlendOpValue blendOpOf(RenderBlendOperation op) {
    // The five blend operations share their numbers 1 to 5 with D3D12_BLEND_OP, so a plain cast is
    // enough.
    const uint32_t value = uint32_t(op);
    return value >= 1 && value <= 5 ? D3D12BlendOpValue(value) : D3D12BlendOpValue::ADD;
}

// D3D12_LOGIC_OP numbers CLEAR to OR_INVERTED 0 to 15 in the same order as
// strata's 1 to 16.
uint32_t logicOpOf(RenderLogicOperation op) {
    const uint32_t value = uint32_t(op);
    return value >= 1 && value <= 16 ? value - 1 : 0;
}

} // namespace

// Root parameters are appended in a fixed order: push constants, then up to two tables per
// descriptor set, then root descriptors. A parameter's place in the list is its root index, so
// moving a step changes the indices recorded for binding. Tables refer to their ranges by position
// in viewRanges and samplerRanges, not by pointer, so those vectors may grow while sets are added.
void d3d12RootSignatureOf(const RenderPipelineLayoutDesc& desc, D3D12SamplerReader readSampler,
                          D3D12RootSignatureValues& values) {
    // The output may be reused between calls. Leftover entries would shift every root index and
    // range position recorded below.
    values.parameters.clear();
    values.viewRanges.clear();
    values.samplerRanges.clear();
    values.staticSamplers.clear();
    values.setViewRootIndices.clear();
    values.setSamplerRootIndices.clear();
    values.rootDescriptorSlots.clear();

    // Push constants come first, so range i is root parameter i. A range of 10 bytes takes (10 +
    // 3) / 4 = 3 root constants.
    for (uint32_t i = 0; i < desc.pushConstantRangesCount; i++) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        D3D12RootParameterValues parameter;
        parameter.type = D3D12RootParameterTypeValue::CONSTANTS_32BIT;
        parameter.shaderRegister = range.binding;
        parameter.registerSpace = range.set;
        // A partial word still takes a whole root constant.
        parameter.num32BitValues = (range.size + 3) / 4;
        values.parameters.push_back(parameter);
    }

    for (uint32_t s = 0; s < desc.descriptorSetDescsCount; s++) {
        const RenderDescriptorSetDesc& set = desc.descriptorSetDescs[s];
        // Where this set's ranges begin in the shared vectors. The tables built after the loop
        // cover everything from here to the end.
        const uint32_t firstView = uint32_t(values.viewRanges.size());
        const uint32_t firstSampler = uint32_t(values.samplerRanges.size());
        uint32_t viewOffset = 0;
        uint32_t samplerOffset = 0;
        for (uint32_t r = 0; r < set.descriptorRangesCount; r++) {
            const RenderDescriptorRange& range = set.descriptorRanges[r];
            if (range.immutableSampler != nullptr) {
                // Fixed into the signature: no table space, offsets unmoved.
                for (uint32_t i = 0; i < range.count; i++) {
                    const D3D12StaticSamplerSource source = readSampler(range.immutableSampler[i]);
                    D3D12StaticSamplerValues fixed;
                    fixed.filter = source.sampler.filter;
                    fixed.addressU = source.sampler.addressU;
                    fixed.addressV = source.sampler.addressV;
                    fixed.addressW = source.sampler.addressW;
                    fixed.mipLODBias = source.sampler.mipLODBias;
                    fixed.maxAnisotropy = source.sampler.maxAnisotropy;
                    fixed.comparisonFunc = source.sampler.comparisonFunc;
                    // Static samplers can only use one of three fixed border colours, so the
                    // colour is passed as an enumeration rather than as four floats.
                    fixed.borderColor = borderOf(source.borderColor);
                    fixed.minLOD = source.sampler.minLOD;
                    fixed.maxLOD = source.sampler.maxLOD;
                    fixed.shaderRegister = range.binding;
                    // Descriptor sets use their index as the register space, while push constants
                    // above take the space from the range itself.
                    fixed.registerSpace = s;
                    fixed.shaderVisibility = visibilityOf(source.shaderVisibility);
                    values.staticSamplers.push_back(fixed);
                }
                continue;
            }
            // Only the last range of a set can be unbounded, so no later range depends on the
            // offset that follows it.
            const bool boundless = set.lastRangeIsBoundless && r + 1 == set.descriptorRangesCount;
            D3D12RangeValues out;
            out.rangeType = rangeTypeOf(range.type);
            out.numDescriptors = boundless ? kD3D12UnboundedRange : range.count;
            out.baseShaderRegister = range.binding;
            out.registerSpace = s;
            // Direct3D 12 doesn't allow samplers in one table with other views, so each kind has
            // its own ranges and its own running offset. The offsets advance in range order, as
            // the positions in D3D12DescriptorSetLayout do, so a descriptor written at its
            // position is the one the shader reads.
            if (range.type == RenderDescriptorRangeType::SAMPLER) {
                out.offsetInDescriptorsFromTableStart = samplerOffset;
                samplerOffset += range.count;
                values.samplerRanges.push_back(out);
            } else {
                out.offsetInDescriptorsFromTableStart = viewOffset;
                viewOffset += range.count;
                values.viewRanges.push_back(out);
            }
        }
        const auto table = [&](bool samplers, uint32_t first, uint32_t end) {
            D3D12RootParameterValues parameter;
            parameter.type = D3D12RootParameterTypeValue::DESCRIPTOR_TABLE;
            parameter.samplerTable = samplers;
            parameter.firstRange = first;
            parameter.rangeCount = end - first;
            values.parameters.push_back(parameter);
        };
        // The index is recorded even when the set gets no such table, and then it is the index of
        // whatever parameter comes next. After one push constant range, a set with views and
        // samplers records 1 and 2; a following set with only samplers records 3 for both. Callers
        // must therefore know that a set has views or samplers before using its index.
        values.setViewRootIndices.push_back(uint32_t(values.parameters.size()));
        if (values.viewRanges.size() > firstView) {
            table(false, firstView, uint32_t(values.viewRanges.size()));
        }
        values.setSamplerRootIndices.push_back(uint32_t(values.parameters.size()));
        if (values.samplerRanges.size() > firstSampler) {
            table(true, firstSampler, uint32_t(values.samplerRanges.size()));
        }
    }

    for (uint32_t i = 0; i < desc.rootDescriptorDescsCount; i++) {
        const RenderRootDescriptorDesc& root = desc.rootDescriptorDescs[i];
        // Recorded before the parameter is appended, so the current size is the index it is about
        // to get.
        values.rootDescriptorSlots.push_back({uint32_t(values.parameters.size()), root.type});
        D3D12RootParameterValues parameter;
        parameter.type = root.type == RenderRootDescriptorType::CONSTANT_BUFFER   ? D3D12RootParameterTypeValue::CBV
                         : root.type == RenderRootDescriptorType::SHADER_RESOURCE ? D3D12RootParameterTypeValue::SRV
                                                                                  : D3D12RootParameterTypeValue::UAV;
        parameter.shaderRegister = root.shaderRegister;
        parameter.registerSpace = root.registerSpace;
        values.parameters.push_back(parameter);
    }
    values.flags =
        (desc.isLocal ? kD3D12RootFlagLocal : 0) | (desc.allowInputLayout ? kD3D12RootFlagAllowInputLayout : 0);
}

// Fills every field from the description, and no state of an earlier pipeline survives in the
// output. Enumerations go through the helpers above and formats through dxgiFormatOf. Semantic
// names are only copied as pointers, so the description's strings must outlive the values unless
// the names are copied, as D3D12DepthBiasVariants does.
void d3d12GraphicsStateOf(const RenderGraphicsPipelineDesc& desc, D3D12GraphicsStateValues& values) {
    using T = D3D12TopologyValue;
    using TT = D3D12TopologyTypeValue;
    static constexpr T kTopologies[] = {T::POINTLIST,    T::LINELIST,      T::LINESTRIP,
                                        T::TRIANGLELIST, T::TRIANGLESTRIP, T::UNDEFINED};
    // Parallel to the table above. The sixth topology has no topology value of its own to set on a
    // list, but its pipelines still count as triangle pipelines.
    static constexpr TT kTopologyTypes[] = {TT::POINT, TT::LINE, TT::LINE, TT::TRIANGLE, TT::TRIANGLE, TT::TRIANGLE};
    // Reset every field but keep the element list's memory.
    std::vector<D3D12InputElementValues> elements = std::move(values.inputElements);
    elements.clear();
    values = D3D12GraphicsStateValues{};
    values.inputElements = std::move(elements);
    values.topology = lookup(kTopologies, desc.primitiveTopology, T::UNDEFINED);

    // Targets past the maximum are dropped, which keeps the loop below inside the fixed arrays.
    const uint32_t targetCount =
        desc.renderTargetCount < kRenderMaxRenderTargets ? desc.renderTargetCount : kRenderMaxRenderTargets;
    values.alphaToCoverageEnable = desc.alphaToCoverageEnabled;
    // Without it every target would blend with target 0's state.
    values.independentBlendEnable = targetCount > 1;
    for (uint32_t i = 0; i < targetCount; i++) {
        const RenderBlendDesc& blend = desc.renderTargetBlend[i];
        D3D12BlendTargetValues& out = values.renderTargets[i];
        out.blendEnable = blend.blendEnabled;
        out.logicOpEnable = desc.logicOpEnabled;
        out.srcBlend = blendOf(blend.srcBlend);
        out.destBlend = blendOf(blend.dstBlend);
        out.blendOp = blendOpOf(blend.blendOp);
        out.srcBlendAlpha = blendOf(blend.srcBlendAlpha);
        out.destBlendAlpha = blendOf(blend.dstBlendAlpha);
        out.blendOpAlpha = blendOpOf(blend.blendOpAlpha);
        out.logicOp = logicOpOf(desc.logicOp);
        out.renderTargetWriteMask = uint8_t(blend.renderTargetWriteMask);
        values.rtvFormats[i] = dxgiFormatOf(desc.renderTargetFormat[i]);
    }
    values.numRenderTargets = targetCount;

    const uint32_t cull = uint32_t(desc.cullMode);
    // An unknown cull mode falls back to no culling. The flag keeps that case apart from a
    // description that really asks for NONE.
    values.cullModeKnown = cull >= 1 && cull <= 3;
    values.cullMode = values.cullModeKnown ? D3D12CullValue(cull) : D3D12CullValue::NONE;
    values.frontCounterClockwise = desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE;
    values.depthBias = desc.depthBias;
    values.depthBiasClamp = desc.depthBiasClamp;
    values.slopeScaledDepthBias = desc.slopeScaledDepthBias;
    values.depthClipEnable = desc.depthClipEnabled;

    values.depthEnable = desc.depthEnabled;
    values.depthWriteMask = desc.depthWriteEnabled ? kD3D12DepthWriteAll : kD3D12DepthWriteZero;
    values.depthFunc = comparisonOf(desc.depthFunction);
    values.stencilEnable = desc.stencilEnabled;
    values.stencilReadMask = uint8_t(desc.stencilReadMask & 0xFF);
    values.stencilWriteMask = uint8_t(desc.stencilWriteMask & 0xFF);
    // Both faces are built by position, so the order here must match the members of
    // D3D12StencilFaceValues: fail, depth fail, pass, comparison.
    const auto face = [](const RenderStencilOpDesc& ops) {
        return D3D12StencilFaceValues{stencilOf(ops.failOp), stencilOf(ops.depthFailOp), stencilOf(ops.passOp),
                                      comparisonOf(ops.compareFunction)};
    };
    values.frontFace = face(desc.stencilFrontFace);
    values.backFace = face(desc.stencilBackFace);

    for (uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const RenderInputElement& element = desc.inputElements[i];
        D3D12InputElementValues out;
        out.semanticName = element.semanticName;
        out.semanticIndex = element.semanticIndex;
        out.format = dxgiFormatOf(element.format);
        out.inputSlot = element.slotIndex;
        out.alignedByteOffset = element.alignedByteOffset;
        // Direct3D 12 keeps the step rate on each element, whereas strata describes it on the
        // slot, so the slot is looked up by its index rather than by its place in the array. The
        // first match decides. An element with no matching slot keeps the defaults, as per-vertex
        // elements do.
        for (uint32_t s = 0; s < desc.inputSlotsCount; s++) {
            const RenderInputSlot& slot = desc.inputSlots[s];
            if (slot.index == element.slotIndex) {
                if (slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA) {
                    out.inputSlotClass = kD3D12PerInstanceData;
                    out.instanceDataStepRate = 1;
                }
                break;
            }
        }
        values.inputElements.push_back(out);
    }
    // Index 0xFFFF starts a new strip in the two strip topologies. The others have no strip to
    // cut.
    values.stripCutValue = (desc.primitiveTopology == RenderPrimitiveTopology::LINE_STRIP ||
                            desc.primitiveTopology == RenderPrimitiveTopology::TRIANGLE_STRIP)
                               ? D3D12StripCutValue::CUT_0xFFFF
                               : D3D12StripCutValue::DISABLED;
    values.topologyType = lookup(kTopologyTypes, desc.primitiveTopology, TT::UNDEFINED);
    values.dsvFormat = dxgiFormatOf(desc.depthTargetFormat);
    // A depth-stencil view needs the depth form of the typeless format.
    if (values.dsvFormat == DxgiFormat::R32G8X24_TYPELESS) {
        values.dsvFormat = DxgiFormat::D32_FLOAT_S8X24_UINT;
    }
    // Quality stays at level 0 whatever the sample count.
    values.sampleCount = desc.multisampling.sampleCount;
    values.sampleQuality = 0;
}

// ---- Depth bias set while recording --------------------------------------------------

D3D12DepthBiasValues d3d12DepthBiasOf(float constantFactor, float clamp, float slopeFactor) {
    D3D12DepthBiasValues bias;
    // Direct3D 12 takes the constant bias as an integer, so the float is rounded first; in the
    // default rounding mode ties go to the even number, so 2.5 becomes 2.
    const double rounded = std::nearbyint(double(constantFactor));
    // NaN must be caught first: it fails both comparisons below and would reach the integer cast,
    // which is undefined for it.
    if (std::isnan(rounded)) {
        bias.depthBias = 0;
    } else if (rounded >= double(std::numeric_limits<int32_t>::max())) {
        // Casting a double outside the int32_t range is undefined, so large values and infinities
        // are clamped: 3e9 becomes 2147483647.
        bias.depthBias = std::numeric_limits<int32_t>::max();
    } else if (rounded <= double(std::numeric_limits<int32_t>::min())) {
        bias.depthBias = std::numeric_limits<int32_t>::min();
    } else {
        bias.depthBias = int32_t(rounded);
    }
    bias.depthBiasClamp = clamp;
    bias.slopeScaledDepthBias = slopeFactor;
    return bias;
}

// The floats are compared bit by bit, so a NaN matches itself. With ordinary equality it would
// never be found again, and each stateFor call with it would build and store another state. In
// return 0.0 and -0.0 count as different and get a variant each.
bool sameDepthBias(const D3D12DepthBiasValues& a, const D3D12DepthBiasValues& b) {
    return a.depthBias == b.depthBias && std::memcmp(&a.depthBiasClamp, &b.depthBiasClamp, sizeof(float)) == 0 &&
           std::memcmp(&a.slopeScaledDepthBias, &b.slopeScaledDepthBias, sizeof(float)) == 0;
}

D3D12DepthBiasVariants::D3D12DepthBiasVariants(const D3D12GraphicsStateValues& values, Build build, Release release)
    : values_(values), build_(std::move(build)), release_(std::move(release)) {
    // The description's names need not outlive the pipeline's creation.
    for (D3D12InputElementValues& element : values_.inputElements) {
        // Each pointer is redirected to a string owned by this object. Short strings may keep
        // their characters inside the string object, so semanticNames_ must not move its elements
        // as it grows.
        if (element.semanticName != nullptr) {
            element.semanticName = semanticNames_.emplace_back(element.semanticName).c_str();
        }
    }
}

// Releases every state that was built, so pointers returned by stateFor end here. The mutex is not
// taken: no other thread may still be using the object.
D3D12DepthBiasVariants::~D3D12DepthBiasVariants() {
    for (const Variant& variant : variants_) {
        if (variant.state != nullptr) {
            release_(variant.state);
        }
    }
}

// Returns the state for this bias, building it on first use. The search is linear over the biases
// seen so far. The mutex stays held during the build, so two threads asking for the same new bias
// get one state, and other callers wait until the build is done. The returned state stays owned by
// this object.
void* D3D12DepthBiasVariants::stateFor(const D3D12DepthBiasValues& bias) {
    std::lock_guard lock(mutex_);
    for (const Variant& variant : variants_) {
        if (sameDepthBias(variant.bias, bias)) {
            return variant.state;
        }
    }
    // The bias goes into a copy, so values_ remains the template for later variants.
    D3D12GraphicsStateValues values = values_;
    values.depthBias = bias.depthBias;
    values.depthBiasClamp = bias.depthBiasClamp;
    values.slopeScaledDepthBias = bias.slopeScaledDepthBias;
    void* state = build_(values);
    // A null result is stored as well, so a bias whose build failed returns null from then on
    // without another attempt.
    variants_.push_back({bias, state});
    return state;
}

size_t D3D12DepthBiasVariants::size() const {
    std::lock_guard lock(mutex_);
    // Counts stored variants, including those whose state is null.
    return variants_.size();
}

} // namespace strata
