// The decisions set-up and the window make without a device: the device
// workarounds at each threshold, the replacement budget, the thread counts,
// the refresh-rate rounding and the centred window's origin.
#include <gtest/gtest.h>

#include "application/application.h"

namespace Glint::test {
namespace {

using API = UserConfiguration::GraphicsAPI;
using HR = UserConfiguration::HardwareResolve;
using ICF = UserConfiguration::InternalColorFormat;

// Packs four 16-bit parts with the first on top, so comparing two results as integers compares the
// versions part by part. For example 30.0.14.7514 has 14 * 65536 + 7514 = 925018 in its low 32
// bits, and 7515 gives exactly one more. Each part must stay below 65536 or it spills into its
// neighbour.
constexpr uint64_t version(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return a << 48 | b << 32 | c << 16 | d;
}

// One row: the device as the driver describes it, the user's settings, and the two expected
// answers. configured is what the user asked for and chosen is what that resolved to; they differ
// in the Automatic rows, where chosen is D3D12.
struct WorkaroundCase {
    const char* what;
    uint32_t vendor;
    uint64_t driver;
    const char* name;
    bool preferHDR;
    API configured;
    HR hardwareResolve;
    API chosen;
    bool fallBack;
    bool resolve;
};

// Thresholds are tested with rows one build apart. Intel falls back at 31.0.101.2115 but not at
// 2116, and AMD at 24.20.11016.4 but not at 5. The old Intel driver with Vulkan chosen shows that
// there is nothing to fall back from.
TEST(ApplicationWorkarounds, EveryThresholdOnBothSides) {
    // Several rows keep the c_str() of this string, so it must outlive the table.
    const std::string rx = "AMD Radeon RX 7900 XTX";
    // NVIDIA's 30.0.14.7514 falls back only when the API was Automatic; an explicit D3D12 is
    // respected. Hardware resolve is separate: under Automatic it is on at 32.0.15.6589 and off at
    // 6590, Enabled keeps it on at 6590, and Disabled turns it off even at 6589. The HDR fallback
    // needs an RX 7000 name, with or without (TM), a preference for HDR and an Automatic API, and
    // dropping one of these gives no fallback.
    const WorkaroundCase cases[] = {
        {"intel just below", 0x8086, version(31, 0, 101, 2115), "Intel", false, API::D3D12, HR::Automatic, API::D3D12,
         true, true},
        {"intel at minimum", 0x8086, version(31, 0, 101, 2116), "Intel", false, API::D3D12, HR::Automatic, API::D3D12,
         false, true},
        {"intel old on vulkan", 0x8086, version(31, 0, 101, 2115), "Intel", false, API::Vulkan, HR::Automatic,
         API::Vulkan, false, true},
        {"nvidia old, automatic", 0x10DE, version(30, 0, 14, 7514), "NVIDIA", false, API::Automatic, HR::Automatic,
         API::D3D12, true, true},
        {"nvidia old, explicit", 0x10DE, version(30, 0, 14, 7514), "NVIDIA", false, API::D3D12, HR::Automatic,
         API::D3D12, false, true},
        {"nvidia newer, automatic", 0x10DE, version(30, 0, 14, 7515), "NVIDIA", false, API::Automatic, HR::Automatic,
         API::D3D12, false, true},
        {"nvidia resolve still good", 0x10DE, version(32, 0, 15, 6589), "NVIDIA", false, API::D3D12, HR::Automatic,
         API::D3D12, false, true},
        {"nvidia resolve broken", 0x10DE, version(32, 0, 15, 6590), "NVIDIA", false, API::D3D12, HR::Automatic,
         API::D3D12, false, false},
        {"nvidia resolve forced on", 0x10DE, version(32, 0, 15, 6590), "NVIDIA", false, API::D3D12, HR::Enabled,
         API::D3D12, false, true},
        {"resolve disabled", 0x10DE, version(32, 0, 15, 6589), "NVIDIA", false, API::D3D12, HR::Disabled, API::D3D12,
         false, false},
        {"amd below minimum", 0x1002, version(24, 20, 11016, 4), "AMD", false, API::D3D12, HR::Automatic, API::D3D12,
         true, true},
        {"amd at minimum", 0x1002, version(24, 20, 11016, 5), "AMD", false, API::D3D12, HR::Automatic, API::D3D12,
         false, true},
        {"amd rx 7000 preferring hdr", 0x1002, version(24, 20, 11016, 5), rx.c_str(), true, API::Automatic,
         HR::Automatic, API::D3D12, true, true},
        {"amd rx 7000 without hdr", 0x1002, version(24, 20, 11016, 5), rx.c_str(), false, API::Automatic, HR::Automatic,
         API::D3D12, false, true},
        {"amd rx 7000 (tm) preferring hdr", 0x1002, version(25, 0, 0, 0), "AMD Radeon(TM) RX 7600", true,
         API::Automatic, HR::Automatic, API::D3D12, true, true},
        {"amd rx 7000 explicit d3d12", 0x1002, version(25, 0, 0, 0), rx.c_str(), true, API::D3D12, HR::Automatic,
         API::D3D12, false, true},
        {"amd rx 6000 preferring hdr", 0x1002, version(25, 0, 0, 0), "AMD Radeon RX 6800", true, API::Automatic,
         HR::Automatic, API::D3D12, false, true},
    };
    for (const WorkaroundCase& c : cases) {
        strata::RenderDeviceDescription description;
        description.vendorId = c.vendor;
        description.driverVersion = c.driver;
        description.name = c.name;
        UserConfiguration configured;
        configured.graphicsAPI = c.configured;
        configured.hardwareResolve = c.hardwareResolve;
        const DeviceWorkarounds result = deviceWorkarounds(description, c.preferHDR, configured, c.chosen);
        // Both answers are checked in every row, so a row about the fallback also guards the
        // resolve setting and the other way round.
        EXPECT_EQ(result.fallBackToVulkan, c.fallBack) << c.what;
        EXPECT_EQ(result.hardwareResolve, c.resolve) << c.what;
    }
}

TEST(ApplicationWorkarounds, TheHdrRowNeedsAnAutomaticColorFormat) {
    strata::RenderDeviceDescription description;
    description.vendorId = 0x1002;
    description.driverVersion = version(25, 0, 0, 0);
    description.name = "AMD Radeon RX 7900 XT";
    UserConfiguration configured;
    // An RX 7000 card with HDR preferred falls back in the table above, where the colour format is
    // left at its default. Here a fixed format is set, and the same driver version must no longer
    // fall back.
    configured.internalColorFormat = ICF::High;
    EXPECT_FALSE(deviceWorkarounds(description, true, configured, API::D3D12).fallBackToVulkan);
}

TEST(ApplicationBudgets, ReplacementBudgetAndThreadCounts) {
    constexpr uint64_t MiB = 1024 * 1024;
    // Both nonzero sizes come out at two thirds: 768 gives 512 and 3072 gives 2048. A device that
    // reports no dedicated memory still gets 512 MiB instead of nothing.
    EXPECT_EQ(replacementMemoryBudget(768 * MiB), 512 * MiB);
    EXPECT_EQ(replacementMemoryBudget(3 * 1024 * MiB), 2 * 1024 * MiB);
    EXPECT_EQ(replacementMemoryBudget(0), 512 * MiB);
    struct {
        // With 16 threads the results are a half, two fewer and a quarter: 8, 14 and 4. Small
        // machines get at least one of each. The row for 1 matters most, since 1 - 2 in unsigned
        // arithmetic would wrap to a huge count.
        uint32_t threads, compile, uber, texture;
    } const cases[] = {{1, 1, 1, 1}, {2, 1, 1, 1}, {3, 1, 1, 1}, {16, 8, 14, 4}};
    for (const auto& c : cases) {
        const ApplicationThreadCounts counts = applicationThreadCounts(c.threads);
        EXPECT_EQ(counts.shaderCompile, c.compile) << c.threads;
        EXPECT_EQ(counts.uberBuild, c.uber) << c.threads;
        EXPECT_EQ(counts.texture, c.texture) << c.threads;
    }
}

TEST(ApplicationWindowRules, RefreshRateRoundingAndCentring) {
    // Rates one short of 30, 60, 120 and 240 are raised by one. The others pass unchanged: 143 is
    // not taken to 144, and 0 stays 0 instead of becoming 1.
    const std::pair<uint32_t, uint32_t> rates[] = {{59, 60}, {119, 120}, {239, 240}, {29, 30},
                                                   {60, 60}, {75, 75},   {143, 143}, {0, 0}};
    for (const auto& [reported, expected] : rates) {
        EXPECT_EQ(adjustedRefreshRate(reported), expected) << reported;
    }
    // The client area is 1280 x 720, so the origin is (1920 - 1280) / 2 = 320 and (1080 - 720) / 2
    // = 180.
    EXPECT_EQ(centredClientOrigin(1920, 1080).x, 320);
    EXPECT_EQ(centredClientOrigin(1920, 1080).y, 180);
    // A screen one pixel too small in either direction gives 0, not a negative origin or a wrapped
    // unsigned one.
    EXPECT_EQ(centredClientOrigin(1279, 720).x, 0);
    EXPECT_EQ(centredClientOrigin(1279, 719).y, 0);
}

} // namespace
} // namespace Glint::test
