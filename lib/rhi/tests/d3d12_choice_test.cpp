// Direct3D 12 adapter choice and capabilities over made-up adapter tables,
// run natively: the decisions do not need the API.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "d3d12/portable/d3d12_choice.h"
#include "d3d12/portable/dxgi_values.h"

namespace strata::test {
namespace {

constexpr uint64_t MiB = 1024 * 1024;

// An adapter that passes each check: the device was created and the shader model is known. The
// test cases then spoil one property at a time, so a rejection can be traced to that property.
D3D12AdapterProbe adapter(const char* name, uint64_t memory) {
    D3D12AdapterProbe probe;
    probe.name = name;
    probe.dedicatedVideoMemory = memory;
    probe.deviceCreated = true;
    probe.shaderModel = kShaderModel60;
    return probe;
}

// Takes the probe by value and returns the changed copy, so a case can be written as one
// expression inside the table. The plain function pointer accepts lambdas as long as they capture
// nothing.
D3D12AdapterProbe with(D3D12AdapterProbe probe, void (*change)(D3D12AdapterProbe&)) {
    change(probe);
    return probe;
}

// The expected value is an index into the case's adapter list, and nullopt means that none can be
// used. Where an adapter is to be skipped, it has more memory than its rival or carries the
// preferred name, so it would win if the check were missing.
TEST(D3D12AdapterChoice, MostVideoMemoryWinsUnlessANameIsPreferred) {
    const struct {
        const char* what;
        std::vector<D3D12AdapterProbe> adapters;
        std::string preferred;
        std::optional<size_t> chosen;
    } cases[] = {
        {"more memory wins", {adapter("small", 256 * MiB), adapter("big", 8192 * MiB)}, "", 1},
        {"equal memory keeps the first", {adapter("a", 4096 * MiB), adapter("b", 4096 * MiB)}, "", 0},
        {"the preferred name beats memory", {adapter("big", 8192 * MiB), adapter("small", 256 * MiB)}, "small", 1},
        {"the first of two equal names ends the scan",
         {adapter("same", 256 * MiB), adapter("same", 8192 * MiB)},
         "same",
         0},
        {"software adapters are never taken",
         {with(adapter("warp", 0), [](D3D12AdapterProbe& p) { p.flags = kDxgiAdapterFlagSoftware; })},
         "warp",
         std::nullopt},
        {"remote adapters are never taken",
         {with(adapter("remote", 8192 * MiB), [](D3D12AdapterProbe& p) { p.flags = kDxgiAdapterFlagRemote; }),
          adapter("local", 64 * MiB)},
         "",
         1},
        {"an adapter without a device is skipped",
         {with(adapter("old", 8192 * MiB), [](D3D12AdapterProbe& p) { p.deviceCreated = false; }),
          adapter("new", 64 * MiB)},
         "",
         1},
        {"a failed shader-model query skips the adapter",
         {with(adapter("odd", 8192 * MiB), [](D3D12AdapterProbe& p) { p.shaderModelResult = int32_t(0x80004005u); }),
          adapter("fine", 64 * MiB)},
         "",
         1},
        {"an unknown shader model keeps the adapter",
         {with(adapter("new", 8192 * MiB), [](D3D12AdapterProbe& p) { p.shaderModelResult = kHresultInvalidArg; }),
          adapter("fine", 64 * MiB)},
         "",
         0},
        {"no adapters", {}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseD3D12Adapter(c.adapters, c.preferred), c.chosen) << c.what;
    }
    // Other flag bits do not count against an adapter: 0x4 is neither the remote nor the software
    // flag, so it passes.
    EXPECT_FALSE(isUsableD3D12Adapter(kDxgiAdapterFlagRemote | kDxgiAdapterFlagSoftware));
    EXPECT_TRUE(isUsableD3D12Adapter(0x4));
}

TEST(D3D12Capabilities, FeatureAnswersBecomeCapabilities) {
    // One probe is changed step by step through the whole test, and the capabilities are computed
    // afresh after each step. Later expectations rest on the values set earlier, so the steps
    // cannot be reordered.
    D3D12AdapterProbe probe = adapter("gpu", 512 * MiB);
    RenderDeviceCapabilities caps = d3d12CapabilitiesOf(probe);
    EXPECT_FALSE(caps.raytracing);
    EXPECT_FALSE(caps.sampleLocations);
    EXPECT_FALSE(caps.regionResolve);
    EXPECT_FALSE(caps.uma);
    EXPECT_FALSE(caps.preferHDR) << "exactly 512 MiB is not more than 512 MiB";
    // These are already true for a probe that has just a name, memory, a device and a shader model
    // set.
    EXPECT_TRUE(caps.geometryShader);
    EXPECT_TRUE(caps.descriptorIndexing);
    EXPECT_TRUE(caps.presentWait);
    EXPECT_FALSE(caps.displayTiming);
    EXPECT_EQ(caps.maxTextureSize, 16384u);

    // One byte above the limit is enough to turn preferHDR on.
    probe.dedicatedVideoMemory = 512 * MiB + 1;
    probe.options2Succeeded = true;
    probe.options5Succeeded = true;
    // This tier brings raytracing but not state updates, which need a higher one. The options 2
    // answer likewise brings regionResolve at once, while sample locations also need a tier above
    // 0.
    probe.raytracingTier = kRaytracingTier10;
    probe.architectureSucceeded = true;
    probe.uma = true;
    caps = d3d12CapabilitiesOf(probe);
    EXPECT_TRUE(caps.preferHDR);
    EXPECT_TRUE(caps.raytracing);
    EXPECT_FALSE(caps.raytracingStateUpdate);
    EXPECT_TRUE(caps.regionResolve);
    EXPECT_FALSE(caps.sampleLocations) << "options 2 answered, but with tier 0";
    EXPECT_TRUE(caps.uma);
    EXPECT_TRUE(caps.gpuUploadHeap);

    probe.raytracingTier = kRaytracingTier10 + 1;
    probe.programmableSamplePositionsTier = 1;
    caps = d3d12CapabilitiesOf(probe);
    EXPECT_TRUE(caps.raytracingStateUpdate);
    EXPECT_TRUE(caps.sampleLocations);
    EXPECT_TRUE(caps.programmableSamplePositions);

    // The tier and the uma flag keep their earlier values. The capabilities must still go away,
    // because a value counts only when the query that delivers it has succeeded.
    probe.options5Succeeded = false;
    probe.architectureSucceeded = false;
    caps = d3d12CapabilitiesOf(probe);
    EXPECT_FALSE(caps.raytracing);
    EXPECT_FALSE(caps.raytracingStateUpdate);
    EXPECT_FALSE(caps.uma);
}

TEST(D3D12Capabilities, DescriptionComesFromTheAdapter) {
    D3D12AdapterProbe probe = adapter("Some GPU", 2048 * MiB);
    probe.vendorId = 0x10DE;
    EXPECT_EQ(d3d12DescriptionOf(probe).driverVersion, 0u) << "a failed version query leaves 0";
    probe.driverVersion = 0x001F00000000ABCDull;
    const RenderDeviceDescription description = d3d12DescriptionOf(probe);
    EXPECT_EQ(description.name, "Some GPU");
    EXPECT_EQ(description.type, RenderDeviceType::OTHER);
    EXPECT_EQ(description.vendorId, 0x10DEu);
    EXPECT_EQ(description.driverVersion, 0x001F00000000ABCDull);
    EXPECT_EQ(description.dedicatedVideoMemory, 2048 * MiB);
}

TEST(D3D12SampleCounts, CountsWithoutQualityLevelsAreAbsent) {
    // Both kinds of "no" appear: 0 quality levels and a failed query, given as nullopt. What
    // remains is 1, 4 and 16, and each count is its own bit in the mask.
    const std::map<uint32_t, std::optional<uint32_t>> answers = {
        {1, 1}, {2, 0}, {4, 3}, {8, std::nullopt}, {16, 1}, {32, 0}, {64, std::nullopt}};
    std::vector<uint32_t> asked;
    // The callback logs each count it is asked for, which shows that the missing 2 does not end
    // the search and that the counts go upwards, once each.
    const RenderSampleCounts counts = d3d12SampleCountsFrom([&](uint32_t count) {
        asked.push_back(count);
        return answers.at(count);
    });
    EXPECT_EQ(counts, 0x1u | 0x4u | 0x10u);
    EXPECT_THAT(asked, ::testing::ElementsAre(1, 2, 4, 8, 16, 32, 64));
}

TEST(D3D12AdapterNames, Utf16DescriptionsBecomeUtf8) {
    EXPECT_EQ(utf8FromUtf16(u"Radeon RX"), "Radeon RX");
    // The expected literal is split because a hex escape takes as many hex digits as follow: the
    // "f" of "fik" would otherwise be read as part of \xA4. The "b" further down is split off for
    // the same reason.
    EXPECT_EQ(utf8FromUtf16(u"Gr\u00e4fik \u30b0"), "Gr\xC3\xA4"
                                                    "fik \xE3\x82\xB0");
    // This character takes two UTF-16 units, a surrogate pair, which must be joined into one code
    // point before it becomes four UTF-8 bytes.
    EXPECT_EQ(utf8FromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // The array is spelled out because a string literal may not name a surrogate. The unpaired
    // unit becomes U+FFFD, the bytes EF BF BD, and the "b" after it must survive instead of being
    // swallowed as the second half of a pair.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    EXPECT_EQ(utf8FromUtf16(lone), "a\xEF\xBF\xBD"
                                   "b");
    EXPECT_EQ(utf8FromUtf16(u""), "");
}

} // namespace
} // namespace strata::test
