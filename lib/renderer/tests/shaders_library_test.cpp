// The shader library's entries and descriptor-set definitions: what each
// setup builds on the test device, what a recording device is asked for in
// each shader format, and the definitions against the modules' own bindings.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>

#include "null_device.h"
#include "shaders/embedded_shaders.h"
#include "shaders_fixture.h"
#include "testsupport/files.h"

namespace Glint::test {
namespace {

// ---- A device that records what it is asked to create ----------------------

struct Live {
    // Objects made by a device and not yet destroyed, over all the kinds it counts.
    int count = 0;
};

// Adds itself to the tally when built and leaves it when destroyed. It keeps a reference, so the
// device holding the tally must outlive the object.
template <typename Base>
struct Counted : Base {
    explicit Counted(Live& live) : live(live) { live.count++; }
    ~Counted() override { live.count--; }
    Live& live;
};

// Shaders and pipelines need classes of their own because their interfaces have pure virtual
// methods; samplers and layouts can use Counted directly.
struct FakeShader : Counted<RenderShader> {
    using Counted::Counted;
    void setName(const std::string&) override {}
};

struct FakePipeline : Counted<RenderPipeline> {
    using Counted::Counted;
    void setName(const std::string&) override {}
    RenderPipelineProgram getProgram(const std::string&) const override { return {}; }
};

struct ShaderRequest {
    uint64_t size;
    std::string entryPoint;
    RenderShaderFormat format;
};

// Stands in for a real device by noting the parts of each request the tests look at and handing
// back a counted dummy. Creation never fails, so entries come out built even when the shader bytes
// are empty.
class RecordingDevice : public strata::test::NullDevice {
public:
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override {
        samplers.push_back(desc);
        return std::make_unique<Counted<RenderSampler>>(live);
    }
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc&) override {
        return std::make_unique<Counted<RenderPipelineLayout>>(live);
    }
    std::unique_ptr<RenderShader> createShader(const void*, uint64_t size, const char* entryPointName,
                                               RenderShaderFormat format) override {
        // Only the size is kept, not the bytes, and the entry point name is copied into a string,
        // so the record does not depend on the caller's memory.
        shaders.push_back({size, entryPointName, format});
        return std::make_unique<FakeShader>(live);
    }
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc&) override {
        return std::make_unique<FakePipeline>(live);
    }
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override {
        // Records the first colour format in creation order, which the colour target test compares
        // as a sequence.
        targets.push_back(desc.renderTargetFormat[0]);
        return std::make_unique<FakePipeline>(live);
    }

    Live live;
    std::vector<RenderSamplerDesc> samplers;
    std::vector<ShaderRequest> shaders;
    std::vector<RenderFormat> targets;
};

// Supplies just the shader format, which decides the bytes the library picks. It creates no
// device, since the tests pass theirs to the library directly.
class FormatInterface : public RenderInterface {
public:
    explicit FormatInterface(RenderShaderFormat format) { capabilities_.shaderFormat = format; }
    std::unique_ptr<RenderDevice> createDevice(std::string_view) override { return nullptr; }
    const std::vector<std::string>& getDeviceNames() const override { return names_; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

private:
    RenderInterfaceCapabilities capabilities_;
    std::vector<std::string> names_;
};

// Collects the positions in kPipelineEntries whose entry has both a pipeline and a layout.
// Positions do not depend on the library, so the results for two libraries can be compared
// directly.
std::set<int> builtEntries(const ShaderLibrary& library) {
    std::set<int> built;
    for (int i = 0; i < int(std::size(kPipelineEntries)); i++) {
        const PipelineEntry& entry = library.*kPipelineEntries[i];
        if (entry.pipeline != nullptr && entry.pipelineLayout != nullptr) {
            built.insert(i);
        }
    }
    return built;
}

// Turns a member pointer into its position in kPipelineEntries, or -1 if the table lacks it. No
// loop index equals -1, so a missing entry would simply match nothing.
int entryIndex(PipelineEntryMember member) {
    for (int i = 0; i < int(std::size(kPipelineEntries)); i++) {
        if (kPipelineEntries[i] == member) {
            return i;
        }
    }
    return -1;
}

Multisampling samples(uint32_t count) {
    Multisampling multisampling;
    multisampling.sampleCount = count;
    return multisampling;
}

// Passes that setupMultisamplingShaders builds only when there is more than one sample.
const std::set<int> kMultisampleOnly = {entryIndex(&ShaderLibrary::renderTargetCopyDepthToColorMS),
                                        entryIndex(&ShaderLibrary::renderTargetCopyColorToDepthMS),
                                        entryIndex(&ShaderLibrary::textureCopyFromMS)};

// ---- On the test device -------------------------------------------------------

using ShaderLibraryTest = strata::test::VulkanTest;

TEST_F(ShaderLibraryTest, OneSampleBuildsEverythingButTheMultisampleOnlyPasses) {
    ShaderLibrary library(false, false);
    library.setupCommonShaders(*interface_, *device_);
    library.setupMultisamplingShaders(*interface_, *device_, samples(1));
    for (int i = 0; i < int(std::size(kPipelineEntries)); i++) {
        // Checks both directions: the three multisample-only entries must be absent and the rest
        // present.
        EXPECT_EQ(builtEntries(library).count(i), kMultisampleOnly.count(i) ? 0u : 1u) << "entry " << i;
    }
    for (const SamplerSet* set : {&library.linearSamplers, &library.nearestSamplers}) {
        for (SamplerMember member : kSamplerMembers) {
            EXPECT_NE(set->*member, nullptr);
        }
    }
}

TEST_F(ShaderLibraryTest, FourSamplesBuildEveryEntry) {
    ShaderLibrary library(true, false);
    library.setupCommonShaders(*interface_, *device_);
    library.setupMultisamplingShaders(*interface_, *device_, samples(4));
    // The set holds each index once, so equal sizes mean that no entry is missing.
    EXPECT_EQ(builtEntries(library).size(), std::size(kPipelineEntries));
}

// ---- On a recording device ----------------------------------------------------

TEST(ShaderLibraryRecordingTest, BothFormatsBuildTheSameEntriesWithTheirOwnBytes) {
    std::set<int> entries[2];
    const RenderShaderFormat formats[2] = {RenderShaderFormat::DXIL, RenderShaderFormat::SPIRV};
    for (int f = 0; f < 2; f++) {
        // Declared before the library so that it is destroyed after it; the library's objects
        // reduce the device's tally as they go.
        RecordingDevice device;
        FormatInterface renderInterface(formats[f]);
        ShaderLibrary library(false, false);
        library.setupCommonShaders(renderInterface, device);
        library.setupMultisamplingShaders(renderInterface, device, samples(8));
        entries[f] = builtEntries(library);
        // Without this the loop below would pass on an empty list.
        ASSERT_FALSE(device.shaders.empty());
        for (const ShaderRequest& request : device.shaders) {
            EXPECT_EQ(request.format, formats[f]);
            // No DXIL compiler in this build: those bytes are empty.
            EXPECT_EQ(request.size != 0, formats[f] == RenderShaderFormat::SPIRV) << request.entryPoint;
            EXPECT_TRUE(request.entryPoint == "VSMain" || request.entryPoint == "PSMain" ||
                        request.entryPoint == "CSMain");
        }
    }
    // Empty DXIL bytes do not stop an entry from being built here, so both formats must yield the
    // full table.
    EXPECT_EQ(entries[0], entries[1]);
    EXPECT_EQ(entries[0].size(), std::size(kPipelineEntries));
}

TEST(ShaderLibraryRecordingTest, AnUnknownFormatGivesEveryShaderNoBytes) {
    RecordingDevice device;
    // NONE is neither of the two formats with embedded bytes, so a request must carry size 0 and
    // not fall back to one of them.
    FormatInterface renderInterface(RenderShaderFormat::NONE);
    ShaderLibrary library(false, false);
    library.setupCommonShaders(renderInterface, device);
    for (const ShaderRequest& request : device.shaders) {
        EXPECT_EQ(request.size, 0u);
    }
}

TEST(ShaderLibraryRecordingTest, ColorTargetsFollowHDRButPresentAndComposeKeepTheirs) {
    for (bool hdr : {false, true}) {
        RecordingDevice device;
        FormatInterface renderInterface(RenderShaderFormat::SPIRV);
        ShaderLibrary library(hdr, false);
        library.setupCommonShaders(renderInterface, device);
        // Two samples are enough to bring in the multisample-only passes, so their targets are
        // part of the list too.
        library.setupMultisamplingShaders(renderInterface, device, samples(2));
        const RenderFormat color = hdr ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
        constexpr RenderFormat F32 = RenderFormat::R32G32B32A32_FLOAT, BGRA = RenderFormat::B8G8R8A8_UNORM;
        // compose, textureCopy, the three VI passes; then the sample-count passes in creation order.
        const std::vector<RenderFormat> expected = {F32,   color, BGRA,  BGRA,  BGRA,  color, color,
                                                    color, color, color, color, color, color, color};
        EXPECT_EQ(device.targets, expected) << "HDR " << hdr;
    }
}

TEST(ShaderLibraryRecordingTest, SamplersShareTheirSettingsAndDifferInFilterAndAddress) {
    RecordingDevice device;
    FormatInterface renderInterface(RenderShaderFormat::SPIRV);
    ShaderLibrary library(false, false);
    library.setupCommonShaders(renderInterface, device);
    // Ten address combinations for each of two filters. Stopping here on a wrong count also keeps
    // the indexing below in range.
    ASSERT_EQ(device.samplers.size(), 20u);
    for (size_t i = 0; i < 20; i++) {
        const RenderSamplerDesc& desc = device.samplers[i];
        // The nearest set is created first, at 0 to 9, and the linear set follows at 10 to 19.
        const bool linear = i >= 10;
        EXPECT_EQ(desc.minFilter, linear ? RenderFilter::LINEAR : RenderFilter::NEAREST);
        EXPECT_EQ(desc.magFilter, desc.minFilter);
        EXPECT_EQ(desc.anisotropyEnabled, linear);
        // Blending between mip levels stays linear in the nearest set too; only the minifying and
        // magnifying filters differ.
        EXPECT_EQ(desc.mipmapMode, RenderMipmapMode::LINEAR);
        EXPECT_EQ(desc.addressW, RenderTextureAddressMode::CLAMP);
        EXPECT_FLOAT_EQ(desc.mipLODBias, -0.25f);
        // The limit is the same in both sets, but it takes effect only where anisotropy is
        // enabled, in the linear one.
        EXPECT_EQ(desc.maxAnisotropy, 16u);
        EXPECT_FALSE(desc.comparisonEnabled);
        EXPECT_EQ(desc.borderColor, RenderBorderColor::OPAQUE_BLACK);
        EXPECT_EQ(desc.maxLOD, std::numeric_limits<float>::max());
    }
    // mirrorClamp and borderBorder of the nearest set.
    EXPECT_EQ(device.samplers[5].addressU, RenderTextureAddressMode::MIRROR);
    EXPECT_EQ(device.samplers[5].addressV, RenderTextureAddressMode::CLAMP);
    EXPECT_EQ(device.samplers[9].addressU, RenderTextureAddressMode::BORDER);
    EXPECT_EQ(device.samplers[9].addressV, RenderTextureAddressMode::BORDER);
}

// Follows the number of live objects through repeated setups: a rebuild that kept an old object
// beside its replacement would raise the tally.
TEST(ShaderLibraryRecordingTest, RebuildsReleaseWhatTheyReplaceAndTheLibraryReleasesEverything) {
    RecordingDevice device;
    FormatInterface renderInterface(RenderShaderFormat::SPIRV);
    {
        // The inner scope ends the library's life before the last check while the device, which
        // holds the tally, lives on.
        ShaderLibrary library(false, false);
        library.setupCommonShaders(renderInterface, device);
        library.setupMultisamplingShaders(renderInterface, device, samples(4));
        // Taken once both setups have run, so it covers the samplers, layouts and pipelines of a
        // complete library.
        const int live = device.live.count;
        library.setupMultisamplingShaders(renderInterface, device, samples(4));
        library.setupCommonShaders(renderInterface, device);
        EXPECT_EQ(device.live.count, live);
        // One sample keeps the multisample-only entries built at four.
        library.setupMultisamplingShaders(renderInterface, device, samples(1));
        EXPECT_EQ(device.live.count, live);
        // A fresh library set up with one sample would lack three entries; this one still has them
        // from the earlier setup.
        EXPECT_EQ(builtEntries(library).size(), std::size(kPipelineEntries));
    }
    // Zero means that nothing is left over, neither from the first setup nor from the rebuilds.
    EXPECT_EQ(device.live.count, 0);
}

} // namespace
} // namespace Glint::test
