// The bridge's plain parts: the settings translation, the API choice, the
// resolution scale, the multisampling level and the placeholder frame.
#include <gtest/gtest.h>

#include <functional>

#include "context/context_translation.h"
#include "glint/glint_context.h"
#include "rsp_rdp/rdp.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "workload/workload.h"

namespace xlateui::renderer::test {

using Config = kestrel::renderer::GraphicsConfig;
using User = Glint::UserConfiguration;

// Checks the functions that turn the front end's numbered options into the renderer's
// configuration, mostly with tables whose rows set an option and state the outcome. The option
// tables build fresh configurations for each row, so one row cannot influence the next. Two
// further tests feed plain numbers to the functions that derive the resolution scale and the
// multisampling level. The last one differs: it records a frame into a real state object over test
// memory and then inspects the registers and the drawn area left behind.
TEST(ContextTranslation, ResolutionOptionsSetModeMultiplierAndDownsampling) {
    struct Case {
        int32_t res;
        int32_t ds;
        User::Resolution resolution;
        double multiplier;
        int32_t downsample;
    };
    // The multiplier starts at 3 so that Auto visibly keeps it.
    const Case cases[] = {
        {0, 4, User::Resolution::Manual, 4.0, 4},
        {0, 0, User::Resolution::Manual, 1.0, 1},
        {0, 1, User::Resolution::Manual, 1.0, 1},
        {1, 2, User::Resolution::Manual, 4.0, 2},
        {1, 0, User::Resolution::Manual, 2.0, 1},
        {2, 4, User::Resolution::WindowIntegerScale, 3.0, 1},
        {7, 2, User::Resolution::WindowIntegerScale, 3.0, 1},
    };
    // In the rows with res 0 and 1 the multiplier is 1 or 2 times the downsampling, where a ds of
    // 0 counts as 1: res 1 with ds 2 gives 2 * 2 = 4 and a downsampling of 2. The rows with res 2
    // and 7 follow the window instead, and there even a ds of 4 ends as 1.
    for (const Case& c : cases) {
        Config config;
        config.res_option = c.res;
        config.ds_option = c.ds;
        User user;
        user.resolutionMultiplier = 3.0;
        translate_graphics_config(config, user);
        SCOPED_TRACE(testing::Message() << "res " << c.res << " ds " << c.ds);
        EXPECT_EQ(user.resolution, c.resolution);
        EXPECT_EQ(user.resolutionMultiplier, c.multiplier);
        EXPECT_EQ(user.downsampleMultiplier, c.downsample);
    }
}

TEST(ContextTranslation, EveryOtherOptionLandsInItsField) {
    struct Case {
        const char* name;
        // Changes one option of a default Config. The matching check looks only at the field this
        // option should reach, so a side effect on another field goes unnoticed by that row.
        std::function<void(Config&)> set;
        std::function<bool(const User&)> holds;
    };
    const Case cases[] = {
        {"hr clamp", [](Config& c) { c.hr_option = 1; },
         [](const User& u) {
             // The comparison is exact and needs the double nearest to 16/9; a value that had
             // passed through float would fail it.
             return u.extAspectRatio == User::AspectRatio::Manual && u.extAspectTarget == 16.0 / 9.0;
         }},
        {"hr expand", [](Config& c) { c.hr_option = 2; },
         [](const User& u) { return u.extAspectRatio == User::AspectRatio::Expand; }},
        {"hr other", [](Config& c) { c.hr_option = 9; },
         [](const User& u) { return u.extAspectRatio == User::AspectRatio::Original; }},
        {"ar", [](Config& c) { c.ar_option = 1; },
         [](const User& u) { return u.aspectRatio == User::AspectRatio::Expand; }},
        {"msaa", [](Config& c) { c.msaa_option = 2; },
         [](const User& u) { return u.antialiasing == User::Antialiasing::MSAA4X; }},
        {"rr", [](Config& c) { c.rr_option = 2; },
         [](const User& u) { return u.refreshRate == User::RefreshRate::Manual; }},
        {"rr value", [](Config& c) { c.rr_manual_value = 144; },
         [](const User& u) { return u.refreshRateTarget == 144; }},
        {"hpfb auto", [](Config& c) { c.hpfb_option = 0; },
         [](const User& u) { return u.internalColorFormat == User::InternalColorFormat::Automatic; }},
        {"hpfb on", [](Config& c) { c.hpfb_option = 1; },
         [](const User& u) { return u.internalColorFormat == User::InternalColorFormat::High; }},
        {"hpfb off", [](Config& c) { c.hpfb_option = 2; },
         [](const User& u) { return u.internalColorFormat == User::InternalColorFormat::Standard; }},
        {"triple buffering", [](Config&) {}, [](const User& u) { return u.displayBuffering == 1; }},
        // Neither is the translation's: the constructor alone sets them.
        {"api and developer mode untouched",
         [](Config& c) {
             c.api_option = 2;
             c.developer_mode = true;
         },
         [](const User& u) { return u.graphicsAPI == User::GraphicsAPI::Metal && !u.developerMode; }},
    };
    for (const Case& c : cases) {
        Config config;
        c.set(config);
        User user;
        // Set by hand so that the last row can see it survive: its api_option of 2 means Vulkan to
        // graphics_api_of, so a translation that touched the API would overwrite Metal.
        user.graphicsAPI = User::GraphicsAPI::Metal;
        translate_graphics_config(config, user);
        EXPECT_TRUE(c.holds(user)) << c.name;
    }
}

TEST(ContextTranslation, ApiOptionsAndResolutionChanges) {
    // The values on both sides of the known range, 4 and -1, fall back to Automatic, so an unknown
    // stored option still yields an API.
    const std::pair<int32_t, User::GraphicsAPI> apis[] = {
        {0, User::GraphicsAPI::Automatic}, {1, User::GraphicsAPI::D3D12},     {2, User::GraphicsAPI::Vulkan},
        {3, User::GraphicsAPI::Metal},     {4, User::GraphicsAPI::Automatic}, {-1, User::GraphicsAPI::Automatic}};
    for (const auto& [option, api] : apis) {
        EXPECT_EQ(graphics_api_of(option), api) << option;
    }

    struct Change {
        const char* name;
        std::function<void(Config&)> set;
        // Multisampling and the ar option count as resolution changes too, while hr does not,
        // although it also sets an aspect ratio.
        bool resolution;
    };
    const Change changes[] = {
        {"res", [](Config& c) { c.res_option = 1; }, true},
        {"ar", [](Config& c) { c.ar_option = 1; }, true},
        {"ds", [](Config& c) { c.ds_option = 2; }, true},
        {"msaa", [](Config& c) { c.msaa_option = 1; }, true},
        {"rr value", [](Config& c) { c.rr_manual_value = 75; }, false},
        {"window mode", [](Config& c) { c.wm_option = 1; }, false},
        {"hr", [](Config& c) { c.hr_option = 2; }, false},
    };
    for (const Change& c : changes) {
        Config changed;
        c.set(changed);
        // A row means something only while its value differs from the field's default. If a
        // default moved to the row's value, a true row would fail and a false row would pass
        // without testing anything.
        EXPECT_EQ(resolution_changed(Config{}, changed), c.resolution) << c.name;
    }
}

TEST(ContextTranslation, ResolutionScaleFollowsTheMode) {
    User window;
    window.resolution = User::Resolution::WindowIntegerScale;
    // The scale is the height divided by 240, rounded up and never below 1: 241 gives 2, 1080 /
    // 240 = 4.5 gives 5, and a window of height 0 still gets 1.
    const std::pair<uint32_t, float> heights[] = {{0, 1.0f}, {240, 1.0f}, {241, 2.0f}, {960, 4.0f}, {1080, 5.0f}};
    for (const auto& [height, scale] : heights) {
        EXPECT_EQ(resolution_scale_of(window, height), scale) << height;
    }
    User manual;
    manual.resolution = User::Resolution::Manual;
    manual.resolutionMultiplier = 3.0;
    // The same height would give 5 in window mode, so 3 shows that manual mode ignores the window.
    EXPECT_EQ(resolution_scale_of(manual, 1080), 3.0f);
    User original;
    original.resolution = User::Resolution::Original;
    EXPECT_EQ(resolution_scale_of(original, 1080), 1.0f);
}

TEST(ContextTranslation, MultisamplingLevelNeedsSampleLocationsAndEachCountBelow) {
    struct Case {
        bool locations;
        // A bit mask in which the sample counts are themselves the bits, so 1 | 4 | 8 is a device
        // without 2 samples.
        strata::RenderSampleCounts counts;
        // Counts the doublings that are supported without a gap: 1 for 2 samples, 2 for 4, 3 for
        // 8. With 1 | 2 | 8 the missing 4 stops the count at 1, so the 8 does not help. Without
        // sample locations the level is 0 whatever the mask holds.
        uint32_t level;
    };
    const Case cases[] = {
        {true, 1, 0},         {true, 1 | 2, 1},     {true, 1 | 2 | 4, 2},      {true, 1 | 2 | 4 | 8, 3},
        {true, 1 | 4 | 8, 0}, {true, 1 | 2 | 8, 1}, {false, 1 | 2 | 4 | 8, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(msaa_support_level_of(c.locations, c.counts), c.level) << c.locations << " " << c.counts;
    }
}

// The placeholder frame covers the whole 320 x 240 image and not a pixel
// more: fill mode includes the lower-right pixel of its rectangle.
TEST(ContextBlankFrame, FillsExactlyThe320By240ImageInFillMode) {
    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    // The state takes the addresses of the memory and of the interrupt word, so it is declared
    // after both and destroyed before them.
    Glint::State state(rdram.base(), &miInterrupt, nullptr);
    record_blank_frame(state, 0x80700000);

    // The address passed in is a virtual one of the N64; the colour image keeps the physical
    // address, without the leading 8.
    EXPECT_EQ(state.rdp->colorImage.address, 0x700000u);
    EXPECT_EQ(state.rdp->colorImage.fmt, 0);
    EXPECT_EQ(state.rdp->colorImage.siz, 2);
    EXPECT_EQ(state.rdp->colorImage.width, 320);
    EXPECT_EQ(state.rdp->otherModeH, 0x382C30u);
    EXPECT_EQ(state.rdp->otherModeL, 0u);
    // The width above is only what the image declares. This pair's rectangle tells how much of it
    // the recorded draw covers.
    const Glint::FramebufferPair& pair = state.recordingWorkload().currentFramebufferPair();
    EXPECT_EQ(pair.drawColorRect.width(false, true), 320);
    EXPECT_EQ(pair.drawColorRect.height(false, true), 240);
}

} // namespace xlateui::renderer::test
