// Direct3D 12 root signatures and graphics pipeline states as the Windows
// back end hands them to the device, built and checked as data on any host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d3d12/portable/d3d12_command_values.h"
#include "d3d12/portable/d3d12_pipeline_values.h"
#include "pipeline_test_inputs.h"

namespace strata::test {
namespace {

// A sampler the reader below understands: only its description matters.
class FakeSampler : public RenderSampler {
  public:
    explicit FakeSampler(const RenderSamplerDesc& desc) : desc(desc) {}
    // Held by value, so a fake stays usable after the description it was made from changes or
    // goes.
    RenderSamplerDesc desc;
};

// Passed to d3d12RootSignatureOf() as the way to read an immutable sampler. The cast is unchecked,
// so every immutable sampler in these tests has to be a FakeSampler.
D3D12StaticSamplerSource readFake(const RenderSampler* sampler) {
    const auto& desc = static_cast<const FakeSampler*>(sampler)->desc;
    return {d3d12SamplerOf(desc), desc.borderColor, desc.shaderVisibility};
}

// Stores the pointers without copying the arrays, so these must outlive the use of the result.
// Fields not named here keep their defaults.
RenderPipelineLayoutDesc layoutOf(const RenderPushConstantRange* push, uint32_t pushCount,
                                  const RenderDescriptorSetDesc* sets, uint32_t setCount) {
    RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = push;
    desc.pushConstantRangesCount = pushCount;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = setCount;
    return desc;
}

// Root constants are counted in 32-bit words, so a byte size is rounded up: 6 bytes need 2 words
// and even 1 byte needs a whole one.
TEST(D3D12PipelineValuesTest, PushConstantsBecomeRootConstantsInWholeWords) {
    struct Case {
        uint32_t bytes;
        uint32_t words;
    };
    for (const Case& c : {Case{4, 1}, Case{6, 2}, Case{72, 18}, Case{1, 1}}) {
        // Binding 3 in set 1 must come back as register 3 in space 1.
        const RenderPushConstantRange push = {3, 1, 0, c.bytes, RenderShaderStageFlags::VERTEX};
        D3D12RootSignatureValues values;
        d3d12RootSignatureOf(layoutOf(&push, 1, nullptr, 0), readFake, values);
        ASSERT_EQ(values.parameters.size(), 1u);
        const D3D12RootParameterValues& parameter = values.parameters[0];
        EXPECT_EQ(parameter.type, D3D12RootParameterTypeValue::CONSTANTS_32BIT);
        EXPECT_EQ(parameter.num32BitValues, c.words) << c.bytes << " bytes";
        EXPECT_EQ(parameter.shaderRegister, 3u);
        EXPECT_EQ(parameter.registerSpace, 1u);
        // The range names only the vertex stage, but the root parameter is visible to all stages.
        EXPECT_EQ(parameter.visibility, D3D12VisibilityValue::ALL);
    }
}

TEST(D3D12PipelineValuesTest, EmptyLayoutGivesAnEmptySignature) {
    RenderPipelineLayoutDesc desc;
    // Cleared by hand so that a flags value of exactly 0 can be expected below.
    desc.allowInputLayout = false;
    D3D12RootSignatureValues values;
    // Stale parameters from an imagined earlier use. The conversion has to clear the record rather
    // than append to it.
    values.parameters.resize(3);
    d3d12RootSignatureOf(desc, readFake, values);
    EXPECT_TRUE(values.parameters.empty()) << "a reused record is emptied";
    EXPECT_TRUE(values.staticSamplers.empty());
    EXPECT_EQ(values.flags, 0u);
    // Both flags are switched on for the same record, which must now hold their combination and
    // nothing else.
    desc.isLocal = true;
    desc.allowInputLayout = true;
    d3d12RootSignatureOf(desc, readFake, values);
    EXPECT_EQ(values.flags, kD3D12RootFlagLocal | kD3D12RootFlagAllowInputLayout);
}

TEST(D3D12PipelineValuesTest, RootParametersRunConstantsThenTablesPerSetThenRootDescriptors) {
    const RenderPushConstantRange push[] = {{0, 0, 0, 16, RenderShaderStageFlags::VERTEX},
                                            {1, 0, 0, 8, RenderShaderStageFlags::PIXEL}};
    const RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::TEXTURE, 1, 0, nullptr},
                                            {RenderDescriptorRangeType::SAMPLER, 2, 1, nullptr}};
    // Both sets use the same range array. Their tables must still be separate, each with its own
    // ranges and register space.
    const RenderDescriptorSetDesc sets[] = {{ranges, 2}, {ranges, 2}};
    const RenderRootDescriptorDesc roots[] = {{4, 2, RenderRootDescriptorType::UNORDERED_ACCESS},
                                              {5, 0, RenderRootDescriptorType::CONSTANT_BUFFER}};
    RenderPipelineLayoutDesc desc = layoutOf(push, 2, sets, 2);
    desc.rootDescriptorDescs = roots;
    desc.rootDescriptorDescsCount = 2;
    D3D12RootSignatureValues values;
    d3d12RootSignatureOf(desc, readFake, values);

    using P = D3D12RootParameterTypeValue;
    // Two push ranges, two tables for each of two sets and two root descriptors: 2 + 4 + 2.
    ASSERT_EQ(values.parameters.size(), 8u);
    const P types[] = {P::CONSTANTS_32BIT,
                       P::CONSTANTS_32BIT,
                       P::DESCRIPTOR_TABLE,
                       P::DESCRIPTOR_TABLE,
                       P::DESCRIPTOR_TABLE,
                       P::DESCRIPTOR_TABLE,
                       P::UAV,
                       P::CBV};
    // Within a set the view table comes before the sampler table, so the sampler tables are
    // parameters 3 and 5.
    const bool samplerTables[] = {false, false, false, true, false, true, false, false};
    for (size_t i = 0; i < 8; i++) {
        EXPECT_EQ(values.parameters[i].type, types[i]) << "parameter " << i;
        EXPECT_EQ(values.parameters[i].samplerTable, samplerTables[i]) << "parameter " << i;
    }
    EXPECT_EQ(values.setViewRootIndices, (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(values.setSamplerRootIndices, (std::vector<uint32_t>{3, 5}));
    ASSERT_EQ(values.rootDescriptorSlots.size(), 2u);
    // Each slot pairs the root index with the descriptor's type. The first root descriptor follows
    // two constants and four tables, hence 6.
    EXPECT_EQ(values.rootDescriptorSlots[0], std::make_pair(6u, RenderRootDescriptorType::UNORDERED_ACCESS));
    EXPECT_EQ(values.rootDescriptorSlots[1], std::make_pair(7u, RenderRootDescriptorType::CONSTANT_BUFFER));
    EXPECT_EQ(values.parameters[6].shaderRegister, 4u);
    EXPECT_EQ(values.parameters[6].registerSpace, 2u);

    // Set 1's tables cover their own ranges, in register space 1.
    const D3D12RootParameterValues& set1Samplers = values.parameters[5];
    ASSERT_EQ(set1Samplers.rangeCount, 1u);
    // firstRange counts within samplerRanges for a sampler table and within viewRanges for a view
    // table, so the list has to be chosen by the table's kind.
    const D3D12RangeValues& sampler = values.samplerRanges[set1Samplers.firstRange];
    EXPECT_EQ(sampler.rangeType, D3D12RangeTypeValue::SAMPLER);
    EXPECT_EQ(sampler.numDescriptors, 2u);
    EXPECT_EQ(sampler.baseShaderRegister, 1u);
    // The register space is the set's index, while the register is the range's binding.
    EXPECT_EQ(sampler.registerSpace, 1u);
    // The sampler range follows a texture in its set, but offsets are counted within the table,
    // and it is first in its own.
    EXPECT_EQ(sampler.offsetInDescriptorsFromTableStart, 0u);
}

TEST(D3D12PipelineValuesTest, RangesTakeTypeOffsetAndAnUnboundedLastCount) {
    // With 3, 2 and 64 descriptors, the ranges begin at offsets 0, 3 and 3 + 2 = 5 of the view
    // table.
    const RenderDescriptorRange first[] = {{RenderDescriptorRangeType::CONSTANT_BUFFER, 3, 0, nullptr},
                                           {RenderDescriptorRangeType::READ_WRITE_TEXTURE, 2, 3, nullptr},
                                           {RenderDescriptorRangeType::TEXTURE, 64, 5, nullptr}};
    const RenderDescriptorRange second[] = {{RenderDescriptorRangeType::STRUCTURED_BUFFER, 4, 0, nullptr},
                                            {RenderDescriptorRangeType::SAMPLER, 1, 1, nullptr}};
    // Not const, because the second set is made boundless further down.
    RenderDescriptorSetDesc sets[] = {{first, 3, true, 16}, {second, 2, false, 0}};
    D3D12RootSignatureValues values;
    d3d12RootSignatureOf(layoutOf(nullptr, 0, sets, 2), readFake, values);

    struct Expected {
        D3D12RangeTypeValue type;
        uint32_t count;
        uint32_t offset;
        uint32_t space;
    };
    // The boundless texture range is unbounded in the signature: neither its declared 64 nor the
    // set's size of 16 appears. The structured buffer starts again at offset 0, since set 1 has
    // its own table.
    const Expected expected[] = {{D3D12RangeTypeValue::CBV, 3, 0, 0},
                                 {D3D12RangeTypeValue::UAV, 2, 3, 0},
                                 {D3D12RangeTypeValue::SRV, kD3D12UnboundedRange, 5, 0},
                                 {D3D12RangeTypeValue::SRV, 4, 0, 1}};
    ASSERT_EQ(values.viewRanges.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(values.viewRanges[i].rangeType, expected[i].type) << "range " << i;
        EXPECT_EQ(values.viewRanges[i].numDescriptors, expected[i].count) << "range " << i;
        EXPECT_EQ(values.viewRanges[i].offsetInDescriptorsFromTableStart, expected[i].offset) << "range " << i;
        EXPECT_EQ(values.viewRanges[i].registerSpace, expected[i].space) << "range " << i;
    }
    EXPECT_EQ(values.parameters[0].rangeCount, 3u);
    // All view tables share one range list. Set 0 fills entries 0 to 2, so the table of set 1
    // starts at 3.
    EXPECT_EQ(values.parameters[1].firstRange, 3u);
    EXPECT_EQ(values.parameters[1].rangeCount, 1u);

    // Boundless applies to the last range only: here that is the sampler.
    sets[1].lastRangeIsBoundless = true;
    d3d12RootSignatureOf(layoutOf(nullptr, 0, sets, 2), readFake, values);
    // The structured buffer is the last view range of its set but not the last range, so it keeps
    // its count of 4.
    EXPECT_EQ(values.viewRanges[3].numDescriptors, 4u);
    EXPECT_EQ(values.samplerRanges[0].numDescriptors, kD3D12UnboundedRange);
}

TEST(D3D12PipelineValuesTest, ImmutableSamplersBecomeStaticSamplersOutsideTheTables) {
    RenderSamplerDesc linearDesc;
    linearDesc.minFilter = RenderFilter::LINEAR;
    linearDesc.magFilter = RenderFilter::LINEAR;
    linearDesc.mipmapMode = RenderMipmapMode::NEAREST;
    linearDesc.addressU = RenderTextureAddressMode::CLAMP;
    linearDesc.maxLOD = 12.0f;
    linearDesc.borderColor = RenderBorderColor::OPAQUE_WHITE;
    linearDesc.shaderVisibility = RenderShaderVisibility::PIXEL;
    RenderSamplerDesc pointDesc;
    // No border color is a valid input; it has to come out as transparent black, which is checked
    // on the second static sampler.
    pointDesc.borderColor = RenderBorderColor::NONE;
    pointDesc.shaderVisibility = RenderShaderVisibility::GEOMETRY;
    const FakeSampler linear(linearDesc);
    const FakeSampler point(pointDesc);
    const RenderSampler* const pair[] = {&linear, &point};
    const RenderSampler* const single[] = {&linear};

    // Two samplers under one binding, which gives two static samplers with the same register.
    const RenderDescriptorRange onlySampler[] = {{RenderDescriptorRangeType::SAMPLER, 2, 4, pair}};
    const RenderDescriptorRange mixed[] = {{RenderDescriptorRangeType::SAMPLER, 1, 0, single},
                                           {RenderDescriptorRangeType::TEXTURE, 1, 1, nullptr},
                                           {RenderDescriptorRangeType::TEXTURE, 1, 2, nullptr}};
    // No immutable array is given, so this sampler is an ordinary one and needs a table.
    const RenderDescriptorRange samplersOnly[] = {{RenderDescriptorRangeType::SAMPLER, 1, 0, nullptr}};
    const RenderDescriptorSetDesc sets[] = {{onlySampler, 1}, {mixed, 3}, {samplersOnly, 1}};
    D3D12RootSignatureValues values;
    d3d12RootSignatureOf(layoutOf(nullptr, 0, sets, 3), readFake, values);

    // Two from set 0 and one from set 1. The sampler of set 2 is not among them.
    ASSERT_EQ(values.staticSamplers.size(), 3u);
    const D3D12StaticSamplerValues& first = values.staticSamplers[0];
    // Nearest mip filtering adds no bit of its own, so only the two linear bits remain.
    EXPECT_EQ(first.filter, kD3D12FilterMinLinear | kD3D12FilterMagLinear);
    EXPECT_EQ(first.addressU, 3u) << "clamp";
    // Only addressU was set above, so addressV shows the default, wrap.
    EXPECT_EQ(first.addressV, kD3D12AddressWrap);
    EXPECT_EQ(first.maxLOD, 12.0f);
    EXPECT_EQ(first.borderColor, D3D12StaticBorderValue::OPAQUE_WHITE);
    EXPECT_EQ(first.shaderVisibility, D3D12VisibilityValue::PIXEL);
    EXPECT_EQ(first.shaderRegister, 4u);
    EXPECT_EQ(first.registerSpace, 0u);
    const D3D12StaticSamplerValues& second = values.staticSamplers[1];
    EXPECT_EQ(second.shaderRegister, 4u) << "every sampler of a range takes its binding";
    EXPECT_EQ(second.borderColor, D3D12StaticBorderValue::TRANSPARENT_BLACK);
    EXPECT_EQ(second.shaderVisibility, D3D12VisibilityValue::GEOMETRY);
    EXPECT_EQ(values.staticSamplers[2].registerSpace, 1u);

    // Set 0 has no table at all; set 1 has only a view table whose ranges
    // start at 0; set 2 has only samplers, so both its indices agree.
    ASSERT_EQ(values.parameters.size(), 2u);
    // Each entry is the number of root parameters ahead of the place for that table, even where
    // the set has no such table. Set 0 has none and records 0 and 0; set 1 puts its view table at
    // 0 and records 1 for samplers; set 2 records 1 for both, and its only table is the sampler
    // one. The index alone therefore doesn't show whether a table exists.
    EXPECT_EQ(values.setViewRootIndices, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(values.setSamplerRootIndices, (std::vector<uint32_t>{0, 1, 1}));
    ASSERT_EQ(values.viewRanges.size(), 2u);
    // The immutable sampler ahead of the textures takes no room in the view table, so they sit at
    // offsets 0 and 1.
    EXPECT_EQ(values.viewRanges[0].offsetInDescriptorsFromTableStart, 0u);
    EXPECT_EQ(values.viewRanges[1].offsetInDescriptorsFromTableStart, 1u);
    EXPECT_TRUE(values.parameters[1].samplerTable);
}

TEST(D3D12PipelineValuesTest, TopologiesGiveTypeBoundTopologyAndStripCut) {
    using T = D3D12TopologyValue;
    using TT = D3D12TopologyTypeValue;
    // A Direct3D 12 pipeline state holds only the broad type; the exact list or strip form is set
    // on the command list. The record therefore carries both, along with the index value that cuts
    // a strip.
    struct Case {
        RenderPrimitiveTopology topology;
        TT type;
        T bound;
        D3D12StripCutValue cut;
    };
    for (const Case& c : {
             // Only the two strips expect a cut value. The fan keeps the triangle type but has no
             // topology to bind, and the value 99, which names no topology, must give undefined
             // for both rather than some default.
             Case{RenderPrimitiveTopology::POINT_LIST, TT::POINT, T::POINTLIST, D3D12StripCutValue::DISABLED},
             Case{RenderPrimitiveTopology::LINE_LIST, TT::LINE, T::LINELIST, D3D12StripCutValue::DISABLED},
             Case{RenderPrimitiveTopology::LINE_STRIP, TT::LINE, T::LINESTRIP, D3D12StripCutValue::CUT_0xFFFF},
             Case{RenderPrimitiveTopology::TRIANGLE_LIST, TT::TRIANGLE, T::TRIANGLELIST, D3D12StripCutValue::DISABLED},
             Case{RenderPrimitiveTopology::TRIANGLE_STRIP, TT::TRIANGLE, T::TRIANGLESTRIP,
                  D3D12StripCutValue::CUT_0xFFFF},
             Case{RenderPrimitiveTopology::TRIANGLE_FAN, TT::TRIANGLE, T::UNDEFINED, D3D12StripCutValue::DISABLED},
             Case{RenderPrimitiveTopology(99), TT::UNDEFINED, T::UNDEFINED, D3D12StripCutValue::DISABLED},
         }) {
        // Description and record are fresh for each case, so no result can be left over from the
        // case before.
        RenderGraphicsPipelineDesc desc = baseDesc();
        desc.primitiveTopology = c.topology;
        D3D12GraphicsStateValues values;
        d3d12GraphicsStateOf(desc, values);
        EXPECT_EQ(values.topologyType, c.type) << uint32_t(c.topology);
        EXPECT_EQ(values.topology, c.bound) << uint32_t(c.topology);
        EXPECT_EQ(values.stripCutValue, c.cut) << uint32_t(c.topology);
    }
}

TEST(D3D12PipelineValuesTest, EachTargetBlendsIndependentlyWhenThereAreSeveral) {
    RenderGraphicsPipelineDesc desc = twoBlendedTargetsDesc();
    // Only the count is lowered; the second target's settings stay in the description and must not
    // turn independent blending on.
    desc.renderTargetCount = 1;
    desc.logicOpEnabled = true;
    desc.logicOp = RenderLogicOperation::NOOP;
    D3D12GraphicsStateValues values;
    d3d12GraphicsStateOf(desc, values);
    EXPECT_FALSE(values.independentBlendEnable) << "one target";
    EXPECT_EQ(values.numRenderTargets, 1u);

    // With independent blending off, Direct3D 12 applies the settings of target 0 to all targets,
    // so two targets with different settings need it on.
    desc.renderTargetCount = 2;
    d3d12GraphicsStateOf(desc, values);
    EXPECT_TRUE(values.independentBlendEnable) << "target 1 would otherwise blend like target 0";
    ASSERT_EQ(values.numRenderTargets, 2u);
    const D3D12BlendTargetValues& first = values.renderTargets[0];
    EXPECT_TRUE(first.blendEnable);
    EXPECT_EQ(first.srcBlend, D3D12BlendValue::SRC_ALPHA);
    EXPECT_EQ(first.destBlend, D3D12BlendValue::INV_SRC_ALPHA);
    EXPECT_EQ(first.srcBlendAlpha, D3D12BlendValue::ONE);
    EXPECT_EQ(first.renderTargetWriteMask, 0xFu);
    EXPECT_TRUE(first.logicOpEnable);
    EXPECT_EQ(first.logicOp, 4u) << "D3D12_LOGIC_OP_NOOP";
    const D3D12BlendTargetValues& second = values.renderTargets[1];
    // Blending is off for this target, yet its factors and operations are still translated, as the
    // lines below check.
    EXPECT_FALSE(second.blendEnable);
    EXPECT_EQ(second.srcBlend, D3D12BlendValue::BLEND_FACTOR);
    EXPECT_EQ(second.destBlend, D3D12BlendValue::INV_SRC1_ALPHA);
    EXPECT_EQ(second.blendOp, D3D12BlendOpValue::REV_SUBTRACT);
    EXPECT_EQ(second.srcBlendAlpha, D3D12BlendValue::ZERO) << "unknown factors become ZERO";
    EXPECT_EQ(second.blendOpAlpha, D3D12BlendOpValue::MAX);
    // 0x9 is 8 + 1, the alpha and red bits, so a partial mask must pass through without being
    // widened to 0xF.
    EXPECT_EQ(second.renderTargetWriteMask, 0x9u);
    EXPECT_EQ(values.rtvFormats[0], DxgiFormat::B8G8R8A8_UNORM);
    EXPECT_EQ(values.rtvFormats[1], DxgiFormat::R16G16B16A16_FLOAT);
    // All bits set, so no sample is masked out.
    EXPECT_EQ(values.sampleMask, 0xFFFFFFFFu);

    // A depth-only pipeline has no color target. The reused record must drop the count and the
    // flag from the call before.
    desc.renderTargetCount = 0;
    d3d12GraphicsStateOf(desc, values);
    EXPECT_FALSE(values.independentBlendEnable);
    EXPECT_EQ(values.numRenderTargets, 0u);
}

TEST(D3D12PipelineValuesTest, DepthStencilAndRasterFieldsArriveAsDirect3DWantsThem) {
    RenderGraphicsPipelineDesc desc = baseDesc();
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.depthFunction = RenderComparisonFunction::GREATER_EQUAL;
    desc.stencilEnabled = true;
    // Nine bits, one more than a stencil mask holds; 0x1FF must come out as 0xFF.
    desc.stencilReadMask = 0x1FF;
    desc.stencilReference = 7;
    // In order: the operation on pass, on stencil fail, on depth fail, and the comparison. Three
    // different operations are used so that a swap of any two would show.
    desc.stencilFrontFace = {RenderStencilOp::REPLACE, RenderStencilOp::INCREMENT, RenderStencilOp::DECREMENT_SATURATE,
                             RenderComparisonFunction::EQUAL};
    desc.cullMode = RenderCullMode::BACK;
    desc.frontFace = RenderFrontFace::COUNTER_CLOCKWISE;
    desc.depthBias = -3;
    desc.depthBiasClamp = 0.25f;
    desc.slopeScaledDepthBias = 1.5f;
    desc.multisampling.sampleCount = 4;
    D3D12GraphicsStateValues values;
    d3d12GraphicsStateOf(desc, values);
    EXPECT_TRUE(values.cullModeKnown);
    EXPECT_EQ(values.fillMode, kD3D12FillSolid);
    EXPECT_EQ(values.cullMode, D3D12CullValue::BACK);
    EXPECT_TRUE(values.frontCounterClockwise);
    // Depth clipping is not set in this test, so this is what the base description gives; the
    // second conversion turns it on.
    EXPECT_FALSE(values.depthClipEnable);
    EXPECT_EQ(values.depthBias, -3);
    EXPECT_EQ(values.depthBiasClamp, 0.25f);
    EXPECT_EQ(values.slopeScaledDepthBias, 1.5f);
    EXPECT_TRUE(values.depthEnable);
    EXPECT_EQ(values.depthWriteMask, kD3D12DepthWriteAll);
    // The expected value is the Render enum's own number, so this holds only while it equals the
    // Direct3D one. The stencil checks below rely on the same match.
    EXPECT_EQ(values.depthFunc, uint32_t(RenderComparisonFunction::GREATER_EQUAL));
    EXPECT_TRUE(values.stencilEnable);
    EXPECT_EQ(values.stencilReadMask, 0xFFu);
    EXPECT_EQ(values.stencilWriteMask, 0xFFu) << "the default all-ones mask keeps its low 8 bits";
    EXPECT_EQ(values.frontFace.stencilPassOp, uint32_t(RenderStencilOp::REPLACE));
    EXPECT_EQ(values.frontFace.stencilFailOp, uint32_t(RenderStencilOp::INCREMENT));
    EXPECT_EQ(values.frontFace.stencilDepthFailOp, uint32_t(RenderStencilOp::DECREMENT_SATURATE));
    EXPECT_EQ(values.frontFace.stencilFunc, uint32_t(RenderComparisonFunction::EQUAL));
    // The back face was left alone and must keep its defaults, not take over the front face's
    // operations.
    EXPECT_EQ(values.backFace.stencilPassOp, uint32_t(RenderStencilOp::KEEP));
    EXPECT_EQ(values.backFace.stencilFunc, uint32_t(RenderComparisonFunction::ALWAYS));
    EXPECT_EQ(values.sampleCount, 4u);
    EXPECT_EQ(values.sampleQuality, 0u);

    // Only the fields changed here should differ after the second conversion into the same record.
    desc.depthWriteEnabled = false;
    desc.depthClipEnabled = true;
    desc.cullMode = RenderCullMode::FRONT;
    // 0 is not a known comparison. It must become a valid value that lets nothing pass.
    desc.depthFunction = RenderComparisonFunction(0);
    d3d12GraphicsStateOf(desc, values);
    EXPECT_EQ(values.depthWriteMask, kD3D12DepthWriteZero);
    EXPECT_TRUE(values.depthClipEnable);
    EXPECT_EQ(values.cullMode, D3D12CullValue::FRONT);
    EXPECT_EQ(values.depthFunc, uint32_t(RenderComparisonFunction::NEVER)) << "unknown functions become NEVER";

    // Unlike an unknown comparison, an unknown cull mode gets no substitute. The flag tells the
    // caller that no state can be built from the record.
    desc.cullMode = RenderCullMode(0);
    d3d12GraphicsStateOf(desc, values);
    EXPECT_FALSE(values.cullModeKnown) << "no pipeline state for an unknown cull mode";
}

TEST(D3D12PipelineValuesTest, DepthFormatsBecomeDepthStencilViewFormats) {
    struct Case {
        RenderFormat format;
        DxgiFormat dsv;
    };
    // No depth target must give UNKNOWN, which Direct3D 12 reads as having none. The combined
    // format changes its name, since DXGI counts the 24 unused bits in it.
    for (const Case& c :
         {Case{RenderFormat::NONE, DxgiFormat::UNKNOWN}, Case{RenderFormat::D32_FLOAT, DxgiFormat::D32_FLOAT},
          Case{RenderFormat::D32_FLOAT_S8_UINT, DxgiFormat::D32_FLOAT_S8X24_UINT}}) {
        RenderGraphicsPipelineDesc desc = baseDesc();
        desc.depthTargetFormat = c.format;
        D3D12GraphicsStateValues values;
        d3d12GraphicsStateOf(desc, values);
        EXPECT_EQ(values.dsvFormat, c.dsv) << uint32_t(c.format);
    }
}

TEST(D3D12PipelineValuesTest, InputElementsTakeTheirSlotsClassification) {
    // The second slot has index 3 but array position 1, so a lookup by position instead of index
    // would miss it.
    const RenderInputSlot slots[] = {{0, 28, RenderInputSlotClassification::PER_VERTEX_DATA},
                                     {3, 16, RenderInputSlotClassification::PER_INSTANCE_DATA}};
    // The last two numbers are the input slot and the byte offset. The third element reads from
    // slot 7, which is not declared above.
    const RenderInputElement elements[] = {{"POSITION", 0, 0, RenderFormat::R32G32B32_FLOAT, 0, 0},
                                           {"COLOR", 0, 1, RenderFormat::R32G32B32A32_FLOAT, 3, 12},
                                           {"TEXCOORD", 2, 5, RenderFormat::R32G32_FLOAT, 7, 4}};
    RenderGraphicsPipelineDesc desc = baseDesc();
    desc.inputSlots = slots;
    desc.inputSlotsCount = 2;
    desc.inputElements = elements;
    desc.inputElementsCount = 3;
    D3D12GraphicsStateValues values;
    d3d12GraphicsStateOf(desc, values);
    // Converted twice on purpose: appending to the record would leave 6 elements instead of 3.
    d3d12GraphicsStateOf(desc, values);
    ASSERT_EQ(values.inputElements.size(), 3u) << "a reused record does not keep old elements";
    EXPECT_STREQ(values.inputElements[0].semanticName, "POSITION");
    EXPECT_EQ(values.inputElements[0].inputSlotClass, kD3D12PerVertexData);
    // Direct3D 12 requires a step rate of 0 for per-vertex data. The per-instance element below
    // gets 1, so it advances once for each instance.
    EXPECT_EQ(values.inputElements[0].instanceDataStepRate, 0u);
    const D3D12InputElementValues& color = values.inputElements[1];
    EXPECT_EQ(color.format, DxgiFormat::R32G32B32A32_FLOAT);
    EXPECT_EQ(color.inputSlot, 3u);
    EXPECT_EQ(color.alignedByteOffset, 12u);
    EXPECT_EQ(color.inputSlotClass, kD3D12PerInstanceData);
    EXPECT_EQ(color.instanceDataStepRate, 1u);
    const D3D12InputElementValues& texcoord = values.inputElements[2];
    EXPECT_EQ(texcoord.semanticIndex, 2u);
    EXPECT_EQ(texcoord.inputSlot, 7u);
    EXPECT_EQ(texcoord.inputSlotClass, kD3D12PerVertexData) << "a slot nobody declares reads per vertex";
}

TEST(D3D12DepthBiasTest, ConstantFactorsRoundToTheIntegerBias) {
    // Values round to the nearest integer, away from zero for -3.6. Those beyond the int32_t range
    // stop at its limits and NaN gives 0, since converting either directly would be undefined in
    // C++.
    const struct {
        float constant;
        int32_t bias;
    } cases[] = {
        {2.4f, 2}, {2.6f, 3}, {-3.6f, -4}, {0.0f, 0}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}, {NAN, 0},
    };
    for (const auto& c : cases) {
        const D3D12DepthBiasValues bias = d3d12DepthBiasOf(c.constant, 0.25f, -1.5f);
        EXPECT_EQ(bias.depthBias, c.bias) << c.constant;
        EXPECT_EQ(bias.depthBiasClamp, 0.25f);
        EXPECT_EQ(bias.slopeScaledDepthBias, -1.5f);
    }
    // NaN never equals itself under ==. The comparison must still call these two the same, or a
    // bias holding NaN would never match one recorded earlier.
    EXPECT_TRUE(sameDepthBias(d3d12DepthBiasOf(1, NAN, 2), d3d12DepthBiasOf(1, NAN, 2)));
    // The opposite case: 0.0f == -0.0f is true, yet the two clamps count as different biases.
    EXPECT_FALSE(sameDepthBias(d3d12DepthBiasOf(1, 0.0f, 2), d3d12DepthBiasOf(1, -0.0f, 2)));
}

// Pipeline states built as the variants of one pipeline: the builder here
// keeps the descriptions it was handed.
TEST(D3D12DepthBiasTest, EachBiasGetsOneStateBuiltFromThePipelinesOwnValues) {
    RenderGraphicsPipelineDesc desc = baseDesc();
    desc.dynamicDepthBiasEnabled = true;
    desc.depthEnabled = true;
    desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    // Differs from every bias requested below, so a variant that kept the pipeline's own value
    // would be noticed.
    desc.depthBias = 7;
    const RenderInputSlot slot = {0, 12, RenderInputSlotClassification::PER_VERTEX_DATA};
    // Kept on the heap so that the text can be destroyed while the variants are still in use.
    auto name = std::make_unique<std::string>("POSITION");
    const RenderInputElement element = {name->c_str(), 0, 0, RenderFormat::R32G32B32_FLOAT, 0, 0};
    desc.inputSlots = &slot;
    desc.inputSlotsCount = 1;
    desc.inputElements = &element;
    desc.inputElementsCount = 1;
    D3D12GraphicsStateValues values;
    d3d12GraphicsStateOf(desc, values);

    std::vector<D3D12GraphicsStateValues> built;
    // The names are copied during the build call, while the pointer in the variant is sure to be
    // valid. The records in built keep only that pointer, so later checks use this list for the
    // text.
    std::vector<std::string> builtNames;
    std::vector<void*> released;
    // Only the addresses matter: they serve as distinct state handles that can be compared without
    // a device.
    int states[3] = {};
    // The third build, index 2, returns null to stand for a failed pipeline creation.
    const int failAt = 2;
    {
        // The inner scope ends the life of variants before the final check, as its destructor does
        // the releasing. Both callbacks capture by reference, so the lists they fill are declared
        // outside.
        D3D12DepthBiasVariants variants(
            values,
            [&](const D3D12GraphicsStateValues& variant) -> void* {
                built.push_back(variant);
                builtNames.emplace_back(variant.inputElements.at(0).semanticName);
                const size_t index = built.size() - 1;
                return int(index) == failAt ? nullptr : &states[index];
            },
            [&](void* state) { released.push_back(state); });
        // The description's names may go once the pipeline is made.
        name->assign("overwritten");
        name.reset();

        const D3D12DepthBiasValues first = d3d12DepthBiasOf(2.0f, 0.5f, 1.25f);
        const D3D12DepthBiasValues second = d3d12DepthBiasOf(-1.0f, 0.0f, 0.0f);
        EXPECT_EQ(variants.stateFor(first), &states[0]);
        EXPECT_EQ(variants.stateFor(second), &states[1]);
        // 2.2 rounds to 2, and clamp and slope equal those of the first bias, so the existing
        // state is returned without a build.
        EXPECT_EQ(variants.stateFor(d3d12DepthBiasOf(2.2f, 0.5f, 1.25f)), &states[0]) << "rounds to the first";
        // A failed build is not tried again on every draw.
        const D3D12DepthBiasValues third = d3d12DepthBiasOf(5.0f, 0.0f, 0.0f);
        EXPECT_EQ(variants.stateFor(third), nullptr);
        EXPECT_EQ(variants.stateFor(third), nullptr);
        // The failed bias keeps an entry, which is how the second request for it gets null without
        // calling the builder. Five requests led to three builds.
        EXPECT_EQ(variants.size(), 3u);
        ASSERT_EQ(built.size(), 3u);

        EXPECT_EQ(built[0].depthBias, 2);
        EXPECT_EQ(built[0].depthBiasClamp, 0.5f);
        EXPECT_EQ(built[0].slopeScaledDepthBias, 1.25f);
        EXPECT_EQ(built[1].depthBias, -1);
        // Everything else is the pipeline's own.
        for (const D3D12GraphicsStateValues& variant : built) {
            EXPECT_EQ(variant.depthEnable, values.depthEnable);
            EXPECT_EQ(variant.dsvFormat, DxgiFormat::D32_FLOAT);
            // The render-target format was set by the base description, so it shows that fields
            // the bias has nothing to do with are carried over.
            EXPECT_EQ(variant.rtvFormats[0], values.rtvFormats[0]);
            EXPECT_EQ(variant.topologyType, values.topologyType);
            EXPECT_EQ(variant.inputElements.size(), 1u);
        }
        // The second and third builds, like the first, ran after the original name was gone, so
        // the variants must hold their own copy of the text.
        EXPECT_EQ(builtNames, (std::vector<std::string>{"POSITION", "POSITION", "POSITION"}));
        // States are kept as long as the variants exist; a new bias does not push out an older
        // one.
        EXPECT_TRUE(released.empty());
    }
    // Each state is released once, in the order they were built, and the null from the failed
    // build is never passed to the release callback.
    EXPECT_EQ(released, (std::vector<void*>{&states[0], &states[1]})) << "the failed one has nothing to release";
}

TEST(D3D12DepthBiasTest, TheRecordedBiasLastsUntilTheListEnds) {
    D3D12RecordingState state;
    EXPECT_FALSE(state.depthBias());
    state.setDepthBias(d3d12DepthBiasOf(3, 0, 0));
    // Changing the framebuffer in the middle of a list must not drop the bias that was set before
    // it.
    state.framebufferChanged();
    ASSERT_TRUE(state.depthBias());
    EXPECT_EQ(state.depthBias()->depthBias, 3);
    // A bias belongs to one recording. After the end the state is empty again, as it was at the
    // start, so the next list does not inherit it.
    state.ended();
    EXPECT_FALSE(state.depthBias());
}

} // namespace
} // namespace strata::test
