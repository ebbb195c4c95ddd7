// The shader description's identity and text, the raster pipeline state,
// the sample-count record and the ubershader's builder threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "raster/raster_shader.h"
#include "raster/raster_shader_uber.h"
#include "raster_fakes.h"
#include "shaders/multisampling.h"
#include "shaders/shader_library.h"

namespace Glint::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace strata;

// The description is five 32-bit words, 5 x 4 = 20 bytes, hashed as raw memory. A new field, a
// changed order or padding would change the hashes, and the fixed value for twenty zero bytes pins
// the algorithm and the length.
TEST(ShaderDescription, HashIsXXH3OfTheTwentyBytes) {
    // head -c 20 /dev/zero | xxhsum -H3
    EXPECT_EQ(ShaderDescription{}.hash(), 0x16773ceb7fe497b1ull);
    // The opcode byte of ccL and the sample-count bits are part of it.
    const ShaderDescription base{0xFC000000u, 0, 0, 0, 0};
    // Differs from base in the top byte of ccL alone, so a hash that masked that byte out would
    // fail here.
    ShaderDescription opcode = base;
    opcode.ccL = 0xFB000000u;
    ShaderDescription samples = base;
    samples.flags = 1u << RenderFlag::kSampleCountLog2Shift;
    EXPECT_NE(base.hash(), opcode.hash());
    EXPECT_NE(base.hash(), samples.hash());
    // Converting from RenderParams must keep each field in its place, or the same state would get
    // two hashes.
    EXPECT_EQ(base.hash(), ShaderDescription::of(RenderParams{0xFC000000u, 0, 0, 0, 0}).hash());
}

// The description lists ccL, ccH, omL, omH and flags, but the text writes the two om words first:
// {1, 2, 3, 4, 5} starts with rp.omL = 3U. The four mode words carry a U suffix and flags does
// not. The last case shows that a full word is printed as unsigned decimal, 4294967295, and not as
// -1.
TEST(ShaderDescription, RenderParamsTextPutsModesFirst) {
    const struct {
        ShaderDescription description;
        const char* text;
    } cases[] = {
        {{1, 2, 3, 4, 5}, "RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 5;"},
        {{}, "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 0;"},
        {{0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu},
         "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 4294967295U;rp.ccH = 0U;rp.flags = 4294967295;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RasterShader::writeRenderParams(c.description), c.text);
    }
}

TEST(Multisampling, AlwaysOneSampleAndSaysSoOnce) {
    ::testing::internal::CaptureStderr();
    // Built before the request for 8, so if a line is printed at all it names 4.
    const Multisampling four(4, true);
    const Multisampling eight(8, true);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(four.sampleCount, 1u);
    EXPECT_FALSE(four.sampleLocationsEnabled);
    EXPECT_EQ(eight.sampleCount, 1u);
    // Printed by the first request of the process, which may be another test's.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1);
    // Empty when an earlier test in the same process has already used up the one message.
    if (!said.empty()) {
        EXPECT_EQ(said, "[brx][msaa] requested sampleCount=4 (forcing 1; see resolve workaround)\n");
    }
}

TEST(RasterPipelineDescription, SwitchesBecomeDepthCullAndBlendState) {
    // Left at its defaults, so these checks also pin what a description means when no switch is
    // set.
    RasterPipelineDesc plain;
    RenderGraphicsPipelineDesc d = RasterShader::pipelineDescription(plain);
    EXPECT_EQ(d.depthFunction, RenderComparisonFunction::ALWAYS);
    EXPECT_FALSE(d.depthEnabled);
    EXPECT_TRUE(d.depthClipEnabled);
    EXPECT_EQ(d.cullMode, RenderCullMode::NONE);
    EXPECT_EQ(d.frontFace, RenderFrontFace::CLOCKWISE);
    EXPECT_EQ(d.depthTargetFormat, RenderFormat::D32_FLOAT);
    EXPECT_EQ(d.renderTargetFormat[0], RenderFormat::R8G8B8A8_UNORM);
    EXPECT_FALSE(d.renderTargetBlend[0].blendEnabled);
    EXPECT_EQ(d.inputSlotsCount, 3u);
    EXPECT_EQ(d.inputSlots[1].stride, 8u);
    EXPECT_STREQ(d.inputElements[2].semanticName, "COLOR");
    EXPECT_EQ(d.inputElements[2].location, 2u);

    RasterPipelineDesc all;
    // Turns on six switches in one go; each of them is checked below against the default state
    // above.
    all.alphaBlend = all.cullFront = all.noDepthClip = all.depthTest = all.depthWrite = all.coverageAdd = true;
    all.hdrTarget = true;
    d = RasterShader::pipelineDescription(all);
    EXPECT_EQ(d.depthFunction, RenderComparisonFunction::LESS);
    EXPECT_TRUE(d.depthEnabled && d.depthWriteEnabled);
    EXPECT_FALSE(d.depthClipEnabled);
    EXPECT_EQ(d.cullMode, RenderCullMode::FRONT);
    EXPECT_EQ(d.renderTargetFormat[0], RenderFormat::R16G16B16A16_UNORM);
    // Refers into d, so these checks must come before d is assigned again below.
    const RenderBlendDesc& b = d.renderTargetBlend[0];
    EXPECT_TRUE(b.blendEnabled);
    // Dual-source blending: the factor is the alpha of the pixel shader's second output, not of
    // the colour that is written.
    EXPECT_EQ(b.srcBlend, RenderBlend::SRC1_ALPHA);
    EXPECT_EQ(b.dstBlend, RenderBlend::INV_SRC1_ALPHA);
    EXPECT_EQ(b.srcBlendAlpha, RenderBlend::ONE);
    // coverageAdd makes both alpha factors ONE, so the new alpha is added to the stored one;
    // without the switch the destination factor is ZERO and the new alpha replaces it.
    EXPECT_EQ(b.dstBlendAlpha, RenderBlend::ONE);

    // Writes alone still enable depth, with ALWAYS.
    RasterPipelineDesc writeOnly;
    // Graphics APIs skip depth writes while the depth test is off. A pipeline that just writes
    // therefore has to enable the test and let each fragment pass with ALWAYS.
    writeOnly.depthWrite = true;
    d = RasterShader::pipelineDescription(writeOnly);
    EXPECT_TRUE(d.depthEnabled);
    EXPECT_EQ(d.depthFunction, RenderComparisonFunction::ALWAYS);
}

TEST(RasterShader, PipelineSwitchesFromTheDescription) {
    using namespace OtherMode;
    // The cycle type is a field of omH, so these values go in the omH column of the cases, while
    // the blender selectors go in omL.
    constexpr uint32_t kTwo = kCycleTwo << kCycleTypeShift, kCopy = kCycleCopy << kCycleTypeShift;
    constexpr uint32_t kFill = kCycleFill << kCycleTypeShift;
    // Blender selectors: P, A, M, B of the first cycle at 30, 26, 22, 18, of
    // the second two bits lower.
    constexpr uint32_t pMemory = 1u << 30, aZero = 3u << 26, mMemory = 1u << 22, bZero = 3u << 18;
    // Each selector of the first cycle moved right by two: 30 becomes 28, 26 becomes 24, 22
    // becomes 20 and 18 becomes 16.
    constexpr uint32_t pMemory2 = 1u << 28, aZero2 = 3u << 24, mMemory2 = 1u << 20, bZero2 = 3u << 18 >> 2;
    constexpr uint32_t depth = kDepthCompare | kDepthUpdate;
    constexpr uint32_t culling = RenderFlag::kCulling;
    // Each case gives the input words and then the five expected switches. Without kForceBlend,
    // memory in P is enough for blending even when A is zero. With it, memory counts only if its
    // factor isn't zero: P with A zero or M with B zero gives no blending, M with another B does.
    // In two-cycle mode the second cycle's selectors take that role. A decal keeps its depth write
    // but loses the test. Copy mode ignores the culling flag but keeps coverage, and fill mode
    // does the reverse.
    const struct {
        const char* name;
        uint32_t omL, omH, flags;
        bool alphaBlend, cullFront, depthTest, depthWrite, coverageAdd;
    } cases[] = {
        {"one cycle, P memory with A zero", pMemory | aZero, 0, 0, true, false, false, false, false},
        {"one cycle, M memory only without force", mMemory, 0, 0, false, false, false, false, false},
        {"one cycle forced, M memory, B zero", kForceBlend | mMemory | bZero, 0, 0, false, false, false, false, false},
        {"one cycle forced, M memory", kForceBlend | mMemory, 0, 0, true, false, false, false, false},
        {"one cycle forced, P memory, A zero", kForceBlend | pMemory | aZero, 0, 0, false, false, false, false, false},
        {"two cycle, second P memory", pMemory2, kTwo, 0, true, false, false, false, false},
        {"two cycle, second M only, first M", mMemory2 | mMemory, kTwo, 0, true, false, false, false, false},
        {"two cycle forced, second P memory, A zero", kForceBlend | pMemory2 | aZero2, kTwo, 0, false, false, false,
         false, false},
        {"two cycle forced, second M memory", kForceBlend | mMemory2, kTwo, 0, true, false, false, false, false},
        {"two cycle forced, second M, B zero", kForceBlend | mMemory2 | bZero2 | aZero | bZero, kTwo, 0, false, false,
         false, false, false},
        {"depth, culling and coverage", depth | kCoverageWrap, 0, culling, false, true, true, true, true},
        {"decal keeps writes, drops the test", kDepthModeDecal | depth, 0, 0, false, false, false, true, false},
        {"copy: only coverage follows", pMemory | depth | kCoverageWrap, kCopy, culling, false, false, false, false,
         true},
        {"fill: no depth, blend or coverage", pMemory | depth | kCoverageWrap, kFill, culling, false, true, false,
         false, false},
    };
    for (const auto& c : cases) {
        // ccL and ccH stay zero: the switches under test come from the two om words and the flags.
        const RasterPipelineDesc d = RasterShader::pipelineSwitches({0, 0, c.omL, c.omH, c.flags});
        EXPECT_EQ(d.alphaBlend, c.alphaBlend) << c.name;
        EXPECT_EQ(d.cullFront, c.cullFront) << c.name;
        EXPECT_EQ(d.depthTest, c.depthTest) << c.name;
        EXPECT_EQ(d.depthWrite, c.depthWrite) << c.name;
        EXPECT_EQ(d.coverageAdd, c.coverageAdd) << c.name;
        EXPECT_FALSE(d.noDepthClip || d.hdrTarget) << c.name;
        // The device is not part of a description, so the caller has to fill it in before making a
        // pipeline.
        EXPECT_EQ(d.device, nullptr) << c.name;
    }
    // These two flags hold in copy mode as well, where blending, culling and depth are dropped.
    const RasterPipelineDesc flagged =
        RasterShader::pipelineSwitches({0, 0, 0, kCopy, RenderFlag::kNoDepthClip | RenderFlag::kUsesHDR});
    EXPECT_TRUE(flagged.noDepthClip && flagged.hdrTarget);
}

TEST(RasterShaderUber, PipelineIndexAndJobLists) {
    // The three switches are bits 0, 1 and 2 of the index: (true, false, true) is 1 + 4 = 5 and
    // (false, true, false) is 2.
    EXPECT_EQ(RasterShaderUber::pipelineIndex(true, false, true), 5u);
    EXPECT_EQ(RasterShaderUber::pipelineIndex(false, true, false), 2u);
    EXPECT_THAT(RasterShaderUber::jobIndices(1), ElementsAre(ElementsAre(0, 1, 2, 3, 4, 5, 6, 7)));
    // There are eight pipelines to build, so fourteen threads are cut down to eight lists of one
    // index; a longer result would hold empty jobs.
    const auto eight = RasterShaderUber::jobIndices(14);
    ASSERT_EQ(eight.size(), 8u);
    for (uint32_t k = 0; k < 8; k++) {
        EXPECT_THAT(eight[k], ElementsAre(k));
    }
    // Pipelines are dealt out in turn: list k gets k, k + 3 and k + 6 while these stay below 8, so
    // the last list is one shorter.
    EXPECT_THAT(RasterShaderUber::jobIndices(3),
                ElementsAre(ElementsAre(0, 3, 6), ElementsAre(1, 4, 7), ElementsAre(2, 5)));
}

// Destroying a std::thread that is still joinable ends the process, so startThreads must join what
// it has started before it lets the exception out.
TEST(RasterShaderUber, AFailedThreadStartJoinsTheStartedOnes) {
    std::vector<std::thread> threads;
    std::atomic<int> ran{0};
    EXPECT_THROW(RasterShaderUber::startThreads(threads, 4,
                                                [&](uint32_t k) {
                                                    if (k == 2) {
                                                        // The same exception the std::thread constructor
                                                        // throws when the system can't start another thread.
                                                        throw std::system_error(std::make_error_code(
                                                            std::errc::resource_unavailable_try_again));
                                                    }
                                                    return std::thread([&] { ran++; });
                                                }),
                 std::system_error);
    EXPECT_TRUE(threads.empty());
    // Starts 0 and 1 succeeded, 2 threw and 3 was not tried. The count is exact without further
    // waiting because both threads were joined before the exception came through.
    EXPECT_EQ(ran, 2);
}

// googletest makes a new fixture object for each test, so the device's call counters and recorded
// pipelines start out empty. The library is passed on without setupCommonShaders.
class RasterShaderUberFake : public ::testing::Test {
protected:
    FakeDevice device;
    ShaderLibrary library{false, false};
};

TEST_F(RasterShaderUberFake, OtherShaderFormatsLeaveItEmpty) {
    RasterShaderUber uber(&device, RenderShaderFormat(3), Multisampling{}, library, 4);
    // Must return even though there is nothing to build for this format.
    uber.joinThreads();
    EXPECT_EQ(uber.pipelineLayout, nullptr);
    EXPECT_EQ(uber.vertexShader, nullptr);
    EXPECT_EQ(uber.postBlendAdd, nullptr);
    for (uint32_t i = 0; i < RasterShaderUber::kPipelineCount; i++) {
        // The low three bits of i become the three switches, so all eight combinations are asked
        // for.
        EXPECT_EQ(uber.getPipeline(i & 1, (i >> 1) & 1, (i >> 2) & 1), nullptr) << i;
    }
    EXPECT_EQ(device.graphicsPipelineCalls, 0u);
}

TEST_F(RasterShaderUberFake, BuildsEightPipelinesWithTheirSwitches) {
    // The counts cover one thread doing everything, an uneven split, one pipeline per thread and
    // more threads than pipelines.
    for (uint32_t threads : {1u, 3u, 8u, 14u}) {
        RasterShaderUber uber(&device, RenderShaderFormat::SPIRV, Multisampling{}, library, threads);
        uber.joinThreads();
        // A second join must do nothing, since joining a std::thread twice is an error.
        uber.joinThreads();
        // The shader is needed only while pipelines are being made, so it is gone once the
        // builders have been joined.
        EXPECT_EQ(uber.vertexShader, nullptr);
        for (uint32_t i = 0; i < RasterShaderUber::kPipelineCount; i++) {
            // The fake keeps the description it was made from. The cast gives null for an empty
            // slot as well as for another type, so the assertion has to come before the
            // description is read.
            const auto* pipeline = dynamic_cast<const FakePipeline*>(uber.pipelines[i].get());
            ASSERT_NE(pipeline, nullptr) << threads << " threads, pipeline " << i;
            const RenderGraphicsPipelineDesc& d = pipeline->graphics;
            // Bit 0 of the index is the depth test, bit 1 the depth write and bit 2 the coverage
            // add, the same order as in pipelineIndex.
            EXPECT_EQ(d.depthFunction == RenderComparisonFunction::LESS, (i & 1) != 0);
            EXPECT_EQ(d.depthWriteEnabled, (i & 2) != 0);
            EXPECT_EQ(d.renderTargetBlend[0].dstBlendAlpha == RenderBlend::ONE, (i & 4) != 0);
            EXPECT_EQ(d.renderTargetBlend[0].srcBlend, RenderBlend::SRC1_ALPHA);
            EXPECT_FALSE(d.depthClipEnabled);
            EXPECT_EQ(d.pipelineLayout, uber.pipelineLayout.get());
        }
        // Pipeline 0 is the first raster pipeline made (the post passes blend ONE).
        const auto first = std::find_if(device.graphicsOrder.begin(), device.graphicsOrder.end(), [](const auto& d) {
            // The post passes are recorded in the same list and may come before pipeline 0, so
            // they are skipped by their source factor.
            return d.renderTargetBlend[0].srcBlend == RenderBlend::SRC1_ALPHA;
        });
        ASSERT_NE(first, device.graphicsOrder.end());
        // With all three bits clear, index 0 is the one raster pipeline that has depth off and a
        // destination alpha factor of ZERO.
        EXPECT_FALSE(first->depthEnabled);
        EXPECT_EQ(first->renderTargetBlend[0].dstBlendAlpha, RenderBlend::ZERO);
        // The device is shared by all rounds of the loop; without this the next round would find
        // this round's pipeline 0 and pass without checking its own.
        device.graphicsOrder.clear();
        const auto* subtract = dynamic_cast<const FakePipeline*>(uber.postBlendSubtract.get());
        ASSERT_NE(subtract, nullptr);
        // Reversed subtraction takes the source from the destination. For alpha the factors are
        // ONE for the stored value and ZERO for the new one, so a stored alpha of 0.75 stays 0.75.
        EXPECT_EQ(subtract->graphics.renderTargetBlend[0].blendOp, RenderBlendOperation::REV_SUBTRACT);
        EXPECT_EQ(subtract->graphics.renderTargetBlend[0].dstBlendAlpha, RenderBlend::ONE);
        EXPECT_EQ(subtract->graphics.renderTargetBlend[0].srcBlendAlpha, RenderBlend::ZERO);
        EXPECT_FALSE(subtract->graphics.depthEnabled);
    }
}

TEST_F(RasterShaderUberFake, ARefusedFirstPipelineStillReleasesTheOtherBuilders) {
    // Pipeline creation now gives null, the first one included. The other builders wait for that
    // first attempt to end, so if they were released only on success, joinThreads below would
    // hang.
    device.nullPipelines = true;
    RasterShaderUber uber(&device, RenderShaderFormat::SPIRV, Multisampling{}, library, 8);
    uber.joinThreads();
    EXPECT_EQ(uber.getPipeline(false, false, false), nullptr);
    EXPECT_EQ(uber.getPipeline(true, true, true), nullptr);
    // Eight raster pipelines and three post passes were attempted.
    EXPECT_EQ(device.graphicsPipelineCalls, 11u);
}

} // namespace
} // namespace Glint::test
