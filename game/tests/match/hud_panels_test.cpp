// The participant panels frame by frame over the participants' own meter
// words: the bar's colour along the meter, the flash on a rise or a fall,
// the pulse's periods, the full meter's glow and its blink, the badge's
// first showing and the status icon coming and going.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "front_end_fixture.h"
#include "game/engine/model_records.h"
#include "game/match/participant_records.h"
#include "hud_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using engine::ModelRecord;
using engine::RspVertex;
using front_end::test::on_call;
using xlate::test::regs;
using R = ParticipantRecord;

// Indexed by layout, not by participant: with two participants, participant 0 takes layout 1 and
// participant 1 takes layout 3, so the checks below expect 140 and 380 for the badges.
constexpr int16_t kBadgeXs[] = {20, 140, 260, 380};
constexpr int16_t kIconXs[] = {60, 180, 300, 420};
// Three different lengths, so the pattern of hidden and shown frames tells which entry was picked.
// A length n gives one hidden frame followed by n shown ones.
constexpr uint8_t kBlinks[] = {3, 4, 2};

// Drives the panel drawer directly through frame(), past the frame routine and its panels_on flag.
// A test sets a participant's words with meter(), runs frames, then reads the result back from the
// quads' vertices and the layers' draw records.
class Panels : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        brx::test::write_player_setup(ram,
                                      {PositionValues{1, 1}, PositionValues{0, 2}, PositionValues{}, PositionValues{}});
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kBadgeX.address + 2 * k, static_cast<uint16_t>(kBadgeXs[k]));
            ram.set_u16(rom::kIconX.address + 2 * k, static_cast<uint16_t>(kIconXs[k]));
        }
        for (uint32_t k = 0; k < 3; k++) {
            ram.set_u8(rom::kGlowBlinks.address + k, kBlinks[k]);
        }
        ram.set_f64(rom::kPulseShape.address, 0.5);
        ram.set_f64(rom::kPulseShape.address + 8, 0.5);
        ram.set_f32(rom::kGlowAnchorX.address, 0.5f);
        const double glow[] = {0.25, 1.0, 0.0, 2.0};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_f64(rom::kGlowScale.address + 8 * k, glow[k]);
        }
        // Stands in for the status icon query: it answers from icons[] by the participant in the
        // first argument, so a test changes an icon by writing the array. The answer is
        // sign-extended as a 32-bit result is in a 64-bit register, which keeps -1 negative.
        on_call(0x800DA380, [this](uint8_t*, xlate_context* ctx) {
            ctx->r2 = xlate::test::sx(static_cast<uint32_t>(icons[ctx->r4 & 3]));
        });
        // Comes after the player set-up is written, because the HUD set-up picks each badge
        // picture from it.
        xlate::test::call(xlate::get_function(0x800952EC), ram, regs(2));
    }
    // Replaces both flag words whole, so bits from an earlier call don't linger. A full_left of 0
    // or more marks the meter full with that many frames left; the default -1 clears the full bit
    // and the timer.
    void meter(uint32_t i, int16_t v, bool hit, int16_t full_left = -1) {
        xlate::write(ram, record(i), R::meter, v);
        xlate::write(ram, record(i), R::flags_a, hit ? xlate::bits(FlagsA::took_part_in_hit) : 0u);
        xlate::write(ram, record(i), R::flags_b, full_left >= 0 ? xlate::bits(FlagsB::meter_full) : 0u);
        xlate::write(ram, kMeterFullTimer.at(i), HalfEntry::value, full_left < 0 ? int16_t{0} : full_left);
    }
    void frame() { xlate::test::call(func_800960A0, ram, {}); }
    uint32_t bar_rgba(uint32_t i) const {
        return ram.u32(xlate::read(ram, kBarQuads.at(i), ModelRecord::vertices) + 12);
    }
    int32_t width(uint32_t quad) const {
        // Vertices are 16 bytes apart and 0 and 3 are opposite corners, so offset 48 less offset 0
        // gives the drawn width after truncation.
        const uint32_t v = xlate::read(ram, quad, ModelRecord::vertices);
        return xlate::read(ram, v + 48, RspVertex::x) - xlate::read(ram, v, RspVertex::x);
    }
    int32_t corner(uint32_t quad, const xlate::Field<int16_t, 0x0>&) const {
        return xlate::read(ram, xlate::read(ram, quad, ModelRecord::vertices), RspVertex::x);
    }
    int32_t top(uint32_t quad) const {
        return xlate::read(ram, xlate::read(ram, quad, ModelRecord::vertices), RspVertex::y);
    }
    uint8_t phase(uint32_t i) const { return xlate::read(ram, kPanels.at(i), HudPanel::pulse); }

    // One answer per participant; -1 means no icon.
    int32_t icons[4] = {-1, -1, -1, -1};
};

TEST_F(Panels, TheBarGoesFromBlueThroughGreenToRedAndGrowsWithTheMeter) {
    struct Row {
        int16_t v;
        int16_t full_left;
        uint32_t rgba;
        int32_t width; // v / 2 plus the pulse (10 when full, 0 on the first frame)
    };
    // The row at 120 is held at 99, so it draws like the one before it. In the last row the meter
    // word is 0, but the full bit makes the panel use 100: 100 / 2 + 10 = 60.
    const Row rows[] = {{0, -1, 0x0000FFFF, 0},   {39, -1, 0x00FB28FF, 19},  {40, -1, 0x00FF00FF, 20},
                        {99, -1, 0xFC2000FF, 49}, {120, -1, 0xFC2000FF, 49}, {0, 500, 0xFF0000FF, 60}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.v);
        meter(0, r.v, false, r.full_left);
        // Each frame moves the pulse on; starting every row at phase 0 keeps the previous row's
        // pulse out of the width.
        xlate::write(ram, kPanels.at(0), HudPanel::pulse, uint8_t{0});
        frame();
        EXPECT_EQ(bar_rgba(0), r.rgba);
        EXPECT_EQ(width(kBarQuads.at(0)), r.width);
        EXPECT_EQ(xlate::read(ram, kPanels.at(0), HudPanel::meter), r.full_left >= 0 ? 100 : r.v > 99 ? 99 : r.v);
    }
}

TEST_F(Panels, AHitThatChangesTheMeterFlashesForSixFrames) {
    meter(0, 40, true);
    std::vector<uint32_t> rise;
    for (int32_t f = 0; f < 7; f++) {
        frame();
        rise.push_back(bar_rgba(0));
    }
    // The flash colour fades to the meter's in sixths. Red goes 255, then 255 * 5 / 6 = 212
    // (0xD4), down to 0 on the seventh frame, where the meter's own green for 40 is left.
    EXPECT_EQ(rise, (std::vector<uint32_t>{0xFFDFBFFF, 0xD4E49FFF, 0xAAE97FFF, 0x7FEF5FFF, 0x55F43FFF, 0x2AF91FFF,
                                           0x00FF00FF}));
    EXPECT_EQ(xlate::read(ram, kPanels.at(0), HudPanel::flags) & 0xC0, 0);
    // A fall: dark blue over the meter's colour.
    meter(0, 20, true);
    frame();
    EXPECT_EQ(bar_rgba(0), 0x40407FFFu);
    frame();
    frame();
    frame();
    // The fourth frame is half way through the fade: red has dropped from 0x40 to 0x20, as the
    // meter's colour at 20 has no red.
    EXPECT_EQ(bar_rgba(0), 0x207A99FFu);
    // A change without the hit bit draws the new value without a flash.
    for (int32_t f = 0; f < 3; f++) {
        frame();
    }
    meter(0, 40, false);
    frame();
    EXPECT_EQ(bar_rgba(0), 0x00FF00FFu);
    // A rise and a fall within one flash keep both bits; the rise's colour wins.
    meter(0, 60, true);
    frame();
    meter(0, 50, true);
    frame();
    EXPECT_EQ(xlate::read(ram, kPanels.at(0), HudPanel::flags) & 0xC0, 0xC0);
    EXPECT_EQ(xlate::read(ram, kPanels.at(0), HudPanel::flash), 5);
    // The count stands at 5 after the second change, so five frames bring it to 0, and both bits
    // go together.
    for (int32_t f = 0; f < 5; f++) {
        frame();
    }
    EXPECT_EQ(xlate::read(ram, kPanels.at(0), HudPanel::flags) & 0xC0, 0);
}

TEST_F(Panels, ThePulsePeriodShortensAsTheMeterFills) {
    struct Row {
        int16_t v, full_left;
        uint32_t period;
    };
    // The rows that aren't full fit 53 less half the meter, cut to a whole number: 53 - 0 = 53, 53
    // - 25 = 28, 53 - 49.5 = 3. A full meter has its own period of 5.
    const Row rows[] = {{99, -1, 3}, {0, -1, 53}, {50, -1, 28}, {0, 500, 5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.period);
        meter(0, r.v, false, r.full_left);
        frame();
        // The frame before this lets the panel take up the new meter; the phase then starts from a
        // known 0.
        xlate::write(ram, kPanels.at(0), HudPanel::pulse, uint8_t{0});
        std::vector<uint8_t> phases;
        for (uint32_t f = 0; f < r.period + 2; f++) {
            frame();
            phases.push_back(phase(0));
        }
        // The phase reaches the period itself before it wraps, so a cycle lasts one frame more
        // than the period. For 3 the phases read 1, 2, 3, 0, 1.
        EXPECT_EQ(phases[r.period - 1], r.period);
        EXPECT_EQ(phases[r.period], 0);
        EXPECT_EQ(phases[r.period + 1], 1);
    }
    // Half way up the ramp (K1 = 0.5) the bar is 10 wider: at 99, phase 1 of 3.
    meter(0, 99, false);
    xlate::write(ram, kPanels.at(0), HudPanel::pulse, uint8_t{1});
    frame();
    // A third of the period is two thirds of the way to the peak at 0.5, so 6.67 of the 10 pixels,
    // cut to 6. The meter's 49.5 is cut separately to 49.
    EXPECT_EQ(width(kBarQuads.at(0)), 49 + 6);
}

TEST_F(Panels, AFullMeterGlowsAndBlinksInItsLastSecondsOnly) {
    // 150 is the last timer value with a steady glow; 149 below is the first that blinks.
    meter(0, 0, false, 150);
    for (int32_t f = 0; f < 10; f++) {
        frame();
        ASSERT_FALSE(hidden(ram, kGlowLayers.at(0))) << f;
    }
    // Glow at (x + 42, y + 7) of layout 1, scale (0.25 s + 1, 2) with s the pulse.
    EXPECT_EQ(top(kGlowQuads.at(0)), kLayoutY[1] + 7 - 16);
    meter(0, 0, false, 149);
    // Restarts the blink so that the pattern begins on its hidden frame.
    xlate::write(ram, kPanels.at(0), HudPanel::blink, uint8_t{0});
    std::vector<bool> shown;
    for (int32_t f = 0; f < 10; f++) {
        frame();
        shown.push_back(!hidden(ram, kGlowLayers.at(0)));
    }
    // 149 frames left: blink length 2 (the third), hidden one frame in three.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false, true, true, false, true, true, false}));
    meter(0, 0, false, 30);
    xlate::write(ram, kPanels.at(0), HudPanel::blink, uint8_t{0});
    shown.clear();
    for (int32_t f = 0; f < 5; f++) {
        frame();
        shown.push_back(!hidden(ram, kGlowLayers.at(0)));
    }
    // Three shown frames between hidden ones: length 3, the first entry.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, true, false}));
    meter(0, 50, false);
    frame();
    EXPECT_TRUE(hidden(ram, kGlowLayers.at(0)));
}

TEST_F(Panels, TheFirstFrameShowsBadgeBackgroundAndBarAndTheIconComesAndGoes) {
    frame();
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_FALSE(hidden(ram, kBadgeLayers.at(i))) << i;
        EXPECT_FALSE(hidden(ram, kBackgroundLayers.at(i))) << i;
        EXPECT_FALSE(hidden(ram, kBarLayers.at(i))) << i;
        EXPECT_TRUE(hidden(ram, kIconLayers.at(i))) << i;
    }
    EXPECT_EQ(corner(kBadgeQuads.at(0), RspVertex::x), kBadgeXs[1]);
    EXPECT_EQ(top(kBadgeQuads.at(0)), kLayoutY[1] - 3);
    EXPECT_EQ(width(kBadgeQuads.at(0)), 12);
    // A quad without a picture is 1 x 1; scaled down like the other badge, from 16 to 12, its far
    // edge truncates back onto the near one.
    EXPECT_EQ(width(kBadgeQuads.at(1)), 0); // participant 1's badge has no picture
    EXPECT_EQ(corner(kBadgeQuads.at(1), RspVertex::x), kBadgeXs[3]);
    icons[1] = 3;
    frame();
    EXPECT_FALSE(hidden(ram, kIconLayers.at(1)));
    EXPECT_EQ(xlate::read(ram, kIconsShown.address, IconsShown::icon[1]), 3);
    EXPECT_EQ(corner(kIconQuads.at(1), RspVertex::x), kIconXs[3]);
    EXPECT_EQ(top(kIconQuads.at(1)), kLayoutY[3] + 6 - 16);
    const uint32_t icon_palette = xlate::read(ram, kIconPairs.at(3), engine::ImagePair::palette);
    // The icon quad's list points at the shared pair's palette. The word at 20 holds a physical
    // address, hence the 0x80000000 taken off.
    EXPECT_EQ(ram.u32(xlate::read(ram, kIconQuads.at(1), ModelRecord::display_list) + 20), icon_palette - 0x80000000);
    icons[1] = -1;
    frame();
    EXPECT_TRUE(hidden(ram, kIconLayers.at(1)));
    icons[1] = 5;
    frame();
    EXPECT_FALSE(hidden(ram, kIconLayers.at(1)));
    EXPECT_EQ(xlate::read(ram, kIconsShown.address, IconsShown::icon[1]), 5);
    // Hidden by the pause option, they come back through the next frame.
    xlate::test::call(func_80097040, ram, {});
    EXPECT_TRUE(hidden(ram, kBadgeLayers.at(0)));
    EXPECT_TRUE(hidden(ram, kIconLayers.at(1)));
    frame();
    EXPECT_FALSE(hidden(ram, kBadgeLayers.at(0)));
    EXPECT_FALSE(hidden(ram, kBarLayers.at(1)));
}

TEST_F(Panels, ACountOfZeroShowsNoPanel) {
    // The fixture has already set the HUD up for two; that is released before setting it up again
    // for none.
    xlate::test::call(xlate::get_function(0x80095B80), ram, {});
    xlate::test::call(xlate::get_function(0x800952EC), ram, regs(0));
    // The set-up leaves panels_on at 0, which hides the panels by itself. Turning it on makes the
    // count of zero the reason they stay hidden.
    xlate::write(ram, kHudFlags.address, HudFlags::panels_on, int16_t{1});
    xlate::test::call(xlate::get_function(0x80095AF4), ram, regs(0));
    for (uint32_t i = 0; i < kHudParticipants; i++) {
        for (const uint32_t n :
             {kBadgeLayers.at(i), kBackgroundLayers.at(i), kBarLayers.at(i), kGlowLayers.at(i), kIconLayers.at(i)}) {
            EXPECT_TRUE(hidden(ram, n)) << i;
        }
    }
}

} // namespace
} // namespace brx::match::test
