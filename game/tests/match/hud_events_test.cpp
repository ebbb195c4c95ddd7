// The HUD's hooks over scripted sequences of rule calls, each followed
// frame by frame through the stepper: the clock and the timed-banner script
// by option 0, the count notice, the ten and twenty countdowns, the end
// banner's kinds and the HUD's closing, the two-participant notice, and the
// opening, closing and panel flags on the frames they change.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/model_records.h"
#include "hud_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using front_end::test::on_call;
using front_end::test::TracedCall;
using xlate::test::regs;

constexpr uint32_t kSound = 0x8000D978;
constexpr uint32_t kEvent = 0x80098ACC;
constexpr uint32_t kScripts = 0x80600000;
// Centres for the first place, the second place and a digit standing alone, in that order. A
// 16-wide quad starts 8 to the left: 192, 222 and 207.
constexpr int16_t kCountdownPlaces[] = {200, 230, 215};
constexpr int16_t kEndSounds[] = {100, 101, 102, 103, 104, 105, 106};
// The -1 at entry 1 marks an entry without a sound, which the script passes over without starting
// a banner. The other values differ, so a recorded sound names its entry.
constexpr int16_t kTimedSounds[] = {110, -1, 112, 113, 114, 115, 116};

// Calls a hook as the rules would, steps frames, then checks the state records, the hidden layers
// and the traced sounds and events. The trace grows until it is reset, so a test either compares
// the whole sequence so far or resets it first.
class Hooks : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        brx::test::write_player_setup(ram,
                                      {PositionValues{1, 1}, PositionValues{2, 2}, PositionValues{}, PositionValues{}});
        for (uint32_t k = 0; k < 3; k++) {
            ram.set_u16(rom::kCountdownX.address + 2 * k, static_cast<uint16_t>(kCountdownPlaces[k]));
        }
        for (uint32_t k = 0; k < 7; k++) {
            ram.set_u16(rom::kEndBannerSounds.address + 2 * k, static_cast<uint16_t>(kEndSounds[k]));
            ram.set_u16(rom::kTimedBannerSounds.address + 2 * k, static_cast<uint16_t>(kTimedSounds[k]));
        }
        for (uint32_t k = 0; k < 5; k++) {
            ram.set_u16(rom::kClockX.address + 2 * k, static_cast<uint16_t>(100 + 20 * k));
        }
        // Option 0's script: entry 1 at 0:05 (no sound), 2 at 1:00, 3 at 61:30;
        // option 1's: entry 4 at 0:05.
        script(0, {1, 2, 3, 0xFF}, {0, 1, 61}, {5, 0, 30});
        script(1, {4, 0xFF}, {0}, {5});
        xlate::write(ram, kTimedScriptStep, int16_t{0});
        xlate::test::call(xlate::get_function(0x800952EC), ram, regs(2));
        front_end::test::record_only({kSound, 0x8002910C, 0x8002924C});
    }
    // Lays out one option's three lists and points the three tables at them. Options are 0x40
    // apart and lists 0x10 apart, so option 1's seconds sit at 0x80600060. A list longer than 16
    // bytes would run into the next one.
    void script(uint32_t option, std::vector<uint8_t> entries, std::vector<uint8_t> minutes,
                std::vector<uint8_t> seconds) {
        const uint32_t base = kScripts + 0x40 * option;
        const std::vector<uint8_t>* lists[] = {&entries, &minutes, &seconds};
        const rom::RomData* tables[] = {&rom::kScriptEntries, &rom::kScriptMinutes, &rom::kScriptSeconds};
        for (uint32_t l = 0; l < 3; l++) {
            ram.set_u32(tables[l]->address + 4 * option, base + 0x10 * l);
            for (uint32_t i = 0; i < lists[l]->size(); i++) {
                ram.set_u8(base + 0x10 * l + i, (*lists[l])[i]);
            }
        }
    }
    // Passes at most two arguments and fills the absent ones with 0. Any value beyond the second
    // would be dropped silently.
    void hook(uint32_t address, std::initializer_list<uint32_t> a = {}) {
        const std::vector<uint32_t> v(a);
        xlate::test::call(xlate::get_function(address), ram, regs(v.size() > 0 ? v[0] : 0, v.size() > 1 ? v[1] : 0));
    }
    // One unpaused frame of the stepper and the start banner.
    void frame() {
        xlate::test::call(xlate::get_function(0x800976E8), ram, {});
        xlate::test::call(func_80094CAC, ram, {});
    }
    std::vector<uint32_t> a0_of(uint32_t address) const {
        std::vector<uint32_t> out;
        for (const TracedCall& c : calls_of(address)) {
            out.push_back(c.a0);
        }
        return out;
    }
    // The order is closing, opening, panels on: {0, 1, 0} while the HUD opens and {0, 0, 1} once
    // play has its panels.
    std::vector<int16_t> flags() const {
        return {xlate::read(ram, kHudFlags.address, HudFlags::closing),
                xlate::read(ram, kHudFlags.address, HudFlags::opening),
                xlate::read(ram, kHudFlags.address, HudFlags::panels_on)};
    }
    // Five picture numbers: two for the minutes, the separator 10, and two for the seconds, so
    // 0:05 reads {0, 0, 10, 0, 5}.
    std::vector<uint8_t> clock_shown() const {
        std::vector<uint8_t> out;
        for (uint32_t k = 0; k < kClockCharacters; k++) {
            out.push_back(xlate::read(ram, kClockShown.address, ClockShown::image[k]));
        }
        return out;
    }
    int32_t first_x(uint32_t quad) const {
        return xlate::read(ram, xlate::read(ram, quad, engine::ModelRecord::vertices), engine::RspVertex::x);
    }
};

TEST_F(Hooks, TheClockShowsMinutesAndSecondsStartsTheBannerAndRunsTheScriptByOption) {
    EXPECT_EQ(flags(), (std::vector<int16_t>{0, 1, 0}));
    // The hook takes the seconds first and the minutes second, so {5, 0} is 0:05 and the later
    // {30, 61} is 61:30.
    hook(0x800970FC, {5, 0});
    for (uint32_t k = 0; k < kClockCharacters; k++) {
        EXPECT_FALSE(hidden(ram, kClockNodes.at(k))) << k;
    }
    EXPECT_EQ(clock_shown(), (std::vector<uint8_t>{0, 0, 10, 0, 5}));
    EXPECT_EQ(xlate::read(ram, kStartBannerState), 0);
    // Entry 1 at 0:05 has no sound: the script moves on without a banner.
    EXPECT_EQ(xlate::read(ram, kTimedBanner.address, TimedBannerState::entry), -1);
    EXPECT_EQ(xlate::read(ram, kTimedScriptStep), 1);
    hook(0x800970FC, {0, 1});
    EXPECT_EQ(xlate::read(ram, kTimedBanner.address, TimedBannerState::entry), 2);
    EXPECT_EQ(xlate::read(ram, kTimedScriptStep), 2);
    // Past 60 minutes the clock shows 60:00 while the script compares 61:30.
    hook(0x800970FC, {30, 61});
    EXPECT_EQ(clock_shown(), (std::vector<uint8_t>{6, 0, 10, 0, 0}));
    EXPECT_EQ(xlate::read(ram, kTimedBanner.address, TimedBannerState::entry), 3);
    EXPECT_EQ(xlate::read(ram, kTimedScriptStep), 3);
    // The script's end (a negative entry) keeps its place.
    hook(0x800970FC, {31, 61});
    EXPECT_EQ(xlate::read(ram, kTimedScriptStep), 3);
    // Option 1 reads its own lists.
    xlate::write(ram, kTimedScriptStep, int16_t{0});
    xlate::write(ram, engine::kOptions.address, engine::OptionBytes::match[0], uint8_t{1});
    hook(0x800970FC, {5, 0});
    EXPECT_EQ(xlate::read(ram, kTimedBanner.address, TimedBannerState::entry), 4);
}

TEST_F(Hooks, TheTimedBannerSoundsTwiceAndEndsAfter123Frames) {
    // The first call gets the script past its silent entry, so the second can match 1:00 and start
    // entry 2. Resetting the trace afterwards leaves only sounds made by the frames.
    hook(0x800970FC, {5, 0});
    hook(0x800970FC, {0, 1});
    front_end::test::reset_trace();
    front_end::test::record_only({kSound});
    int32_t frames = 0;
    // The limit of 200 stops the loop if the banner never ends. Its drawer sees counts 0 to 123
    // and finishes on the last, which makes 124 calls, and the layer must stay visible for the
    // first 123 of them.
    while (xlate::read(ram, kTimedBanner.address, TimedBannerState::entry) >= 0 && frames < 200) {
        frame();
        EXPECT_FALSE(hidden(ram, kTimedBannerLayer.address) && frames < 123) << frames;
        frames++;
    }
    EXPECT_EQ(frames, 124);
    EXPECT_TRUE(hidden(ram, kTimedBannerLayer.address));
    EXPECT_TRUE(hidden(ram, kTimedBannerOverlayLayer.address));
    // The start banner's two sounds on its first frame, the entry's at 6 and 78.
    EXPECT_EQ(a0_of(kSound), (std::vector<uint32_t>{0, 69, 112, 112}));
}

TEST_F(Hooks, TheStartBannerEndsTheOpeningAndTurnsThePanelsOnAfter45Frames) {
    // 0:00 is none of option 0's script times, so the start banner runs alone.
    hook(0x800970FC, {0, 0});
    int32_t f = 0;
    for (; f < 45; f++) {
        frame();
        ASSERT_EQ(flags(), (std::vector<int16_t>{0, 1, 0})) << f;
    }
    // The 46th frame is the one that changes both flags together: opening falls as the panels come
    // on.
    frame();
    EXPECT_EQ(flags(), (std::vector<int16_t>{0, 0, 1}));
}

TEST_F(Hooks, ACountNoticeRunsItsZoomOnceAndRestartsOnlyOnceHidden) {
    hook(0x80097530, {1});
    EXPECT_EQ(a0_of(kSound), std::vector<uint32_t>{73});
    EXPECT_EQ(a0_of(kEvent), std::vector<uint32_t>{1});
    EXPECT_FALSE(hidden(ram, kCountNoticeLayer.address));
    EXPECT_FALSE(hidden(ram, kCountNoticeOverlayLayer.address));
    // The hook places the quad at its natural width of 16 before any frame is drawn. The zoom to
    // 48 comes only with the first step.
    EXPECT_EQ(first_x(kCountNoticeQuads.at(0)), 240 - 8);
    int32_t f = 0;
    for (; f < 40 && !hidden(ram, kCountNoticeLayer.address); f++) {
        if (f == 5) {
            hook(0x80097530, {1}); // visible: no restart
            // Still 5 means the repeated call left the animation where it was. A restart would
            // have put the counter back to 0.
            EXPECT_EQ(xlate::read(ram, kCountNotice.address, CountNoticeState::counter), 5);
        }
        frame();
    }
    // The short zoom finishes at count 27, and counting from 0 makes that the 28th frame. The
    // repeat at frame 5 would have stretched this had it restarted the notice.
    EXPECT_EQ(f, 28);
    EXPECT_EQ(a0_of(kSound), (std::vector<uint32_t>{73}));
    // 0 and 4 show nothing but still signal the event.
    hook(0x80097530, {0});
    hook(0x80097530, {4});
    // Four events for four calls: the first notice, the repeat at frame 5 that was otherwise
    // ignored, then 0 and 4. The event is signalled whether or not a notice starts.
    EXPECT_EQ(a0_of(kEvent), (std::vector<uint32_t>{1, 1, 1, 1}));
    EXPECT_TRUE(hidden(ram, kCountNoticeLayer.address));
    // Hidden, the same count starts it again.
    hook(0x80097530, {1});
    EXPECT_EQ(a0_of(kSound), (std::vector<uint32_t>{73, 73}));
    EXPECT_FALSE(hidden(ram, kCountNoticeLayer.address));
    // Cut short below 3, kept at 3.
    hook(0x800974C8);
    EXPECT_TRUE(hidden(ram, kCountNoticeLayer.address));
    hook(0x80097530, {3});
    hook(0x800974C8);
    EXPECT_FALSE(hidden(ram, kCountNoticeLayer.address));
}

TEST_F(Hooks, TheTenCountHidesTheTensAtNineAndIsClearedBelowTen) {
    hook(0x80097CB0, {10});
    EXPECT_EQ(a0_of(kSound), std::vector<uint32_t>{58});
    EXPECT_EQ(a0_of(kEvent), std::vector<uint32_t>{6});
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::digit[0]), 1);
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::digit[1]), 0);
    // Quads 0 to 9 are the digits of the first place and 10 to 19 those of the second, so 10 uses
    // quads 1 and 10, and a lone 9 uses quad 19.
    EXPECT_EQ(first_x(kCountdownQuads.at(1)), 200 - 8);
    EXPECT_EQ(first_x(kCountdownQuads.at(10)), 230 - 8);
    for (const uint32_t layer : {kCountdownLayers.at(0), kCountdownLayers.at(1), kCountdownOverlayLayers.at(0),
                                 kCountdownOverlayLayers.at(1)}) {
        EXPECT_FALSE(hidden(ram, layer));
    }
    for (int32_t f = 0; f < 10; f++) {
        frame();
    }
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::counter), 10);
    hook(0x80097CB0, {9});
    EXPECT_EQ(a0_of(kSound), (std::vector<uint32_t>{58, 57}));
    EXPECT_TRUE(hidden(ram, kCountdownLayers.at(0)));
    EXPECT_TRUE(hidden(ram, kCountdownOverlayLayers.at(0)));
    EXPECT_FALSE(hidden(ram, kCountdownLayers.at(1)));
    // Position 2 is the place for a single digit. The 9 stays in the second layer but moves from x
    // 230 to 215.
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::position[1]), 2);
    EXPECT_EQ(first_x(kCountdownQuads.at(19)), 215 - 8);
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::counter), 0);
    // The same count again: no sound, the counter restarts.
    frame();
    hook(0x80097CB0, {9});
    EXPECT_EQ(a0_of(kSound).size(), 2u);
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::counter), 0);
    // Nine holds 88 frames after its 30: hidden on the 119th.
    int32_t f = 0;
    for (; f < 200 && !hidden(ram, kCountdownLayers.at(1)); f++) {
        frame();
    }
    // The drawer finishes at count 30 + 88 = 118, and counting from 0 makes that the 119th frame.
    EXPECT_EQ(f, 119);
    hook(0x80097CB0, {5});
    hook(0x80097BF4);
    EXPECT_TRUE(hidden(ram, kCountdownLayers.at(1)));
    // -1 marks the place as empty, so clearing resets the digit as well as hiding its layers.
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::digit[1]), -1);
}

TEST_F(Hooks, TheTwentyCountIsClearedOnlyBelowTwenty) {
    xlate::write(ram, engine::kOptions.address, engine::OptionBytes::match[6], uint8_t{1});
    hook(0x80097CB0, {20});
    hook(0x80097BF4);
    EXPECT_FALSE(hidden(ram, kCountdownLayers.at(1)));
    // 19 still has two digits, so both places were showing and both must be hidden by the clearing
    // hook, as 19 is below this mode's limit of 20.
    hook(0x80097CB0, {19});
    hook(0x80097BF4);
    EXPECT_TRUE(hidden(ram, kCountdownLayers.at(1)));
    EXPECT_TRUE(hidden(ram, kCountdownLayers.at(0)));
    // The ten count's limit is 10.
    xlate::write(ram, engine::kOptions.address, engine::OptionBytes::match[6], uint8_t{0});
    // 12 would have been cleared in the twenty count. Here it stays, because the limit falls to 10
    // when the option byte is 0.
    hook(0x80097CB0, {12});
    hook(0x80097BF4);
    EXPECT_FALSE(hidden(ram, kCountdownLayers.at(1)));
}

TEST_F(Hooks, AnEndCommandChoosesItsKindByTheFirstBitAndPlaysItsBanner) {
    struct Row {
        uint32_t command;
        int16_t kind, delay;
        std::vector<uint32_t> events;
    };
    // Where two bits are set the table's earlier kind wins: 0x2000 with 0x1000 gives kind 0. The
    // last command matches no kind and signals nothing, yet still sets the delay to 30, which
    // shows because the row before left it at 0.
    const Row rows[] = {
        {0x2000 | 0x1000, 0, 30, {3}}, {0x1000, 1, 30, {5}},   {0x10000 | 0x20000, 2, 30, {7}},
        {0x8000, 3, 30, {11}},         {0x4000, 4, 30, {11}},  {0x40000, 5, 30, {7}},
        {0x800, 6, 0, {11}},           {0x100400, -1, 30, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.command);
        // Without this the kind chosen by the previous row would count as a running banner, and
        // the hook would ignore the command.
        xlate::write(ram, kEndBanner.address, EndBannerState::kind, int16_t{-1});
        front_end::test::reset_trace();
        front_end::test::record_only({kSound});
        hook(0x80098194, {r.command});
        EXPECT_EQ(xlate::read(ram, kEndBanner.address, EndBannerState::kind), r.kind);
        EXPECT_EQ(xlate::read(ram, kEndBanner.address, EndBannerState::delay), r.delay);
        EXPECT_EQ(a0_of(kEvent), r.events);
    }
    // One running ignores a new command.
    xlate::write(ram, kEndBanner.address, EndBannerState::kind, int16_t{2});
    xlate::write(ram, kEndBanner.address, EndBannerState::delay, int16_t{5});
    hook(0x80098194, {0x800});
    EXPECT_EQ(xlate::read(ram, kEndBanner.address, EndBannerState::kind), 2);
    EXPECT_EQ(xlate::read(ram, kEndBanner.address, EndBannerState::delay), 5);
}

TEST_F(Hooks, TheEndBannersWaitTheirDelaySoundOnTheirFrameAndHideWhenDone) {
    struct Row {
        uint32_t command;
        int32_t delay, sound_at, frames;
        uint32_t sound;
    };
    // Zoom-in kinds sound at 6 and end at 57, the sliding ones at 13 and 57.
    const Row rows[] = {{0x2000, 30, 6, 58, 100}, {0x4000, 30, 13, 58, 104}, {0x800, 0, 13, 58, 106}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sound);
        xlate::write(ram, kEndBanner.address, EndBannerState::kind, int16_t{-1});
        hook(0x80098194, {r.command});
        front_end::test::reset_trace();
        front_end::test::record_only({kSound});
        int32_t f = 0;
        // The banner must stay hidden for the whole delay. With a delay of 0 the loop is skipped
        // and the banner starts on the first frame.
        for (; f < r.delay; f++) {
            frame();
            ASSERT_TRUE(hidden(ram, kEndBannerLayer.address)) << f;
        }
        int32_t shown = 0;
        for (; f < 400 && xlate::read(ram, kEndBanner.address, EndBannerState::kind) >= 0; f++) {
            frame();
            // Catches the first frame with the sound, counted from 1, so a sound at count 6 gives
            // 7. The test for 0 keeps later frames from overwriting it.
            if (a0_of(kSound).size() == 1 && shown == 0) {
                shown = f - r.delay + 1;
            }
        }
        EXPECT_EQ(f - r.delay, r.frames);
        EXPECT_EQ(shown, r.sound_at + 1);
        EXPECT_EQ(a0_of(kSound), std::vector<uint32_t>{r.sound});
        EXPECT_TRUE(hidden(ram, kEndBannerLayer.address));
        EXPECT_TRUE(hidden(ram, kEndBannerOverlayLayer.address));
    }
}

TEST_F(Hooks, TheEndOfTheRulesClosesTheHudAndHidesTheClock) {
    hook(0x800970FC, {1, 0});
    // The command bit alone does not close the HUD. It does leave an end banner running, so the
    // closing checked further down also has to work while new end commands are being ignored.
    hook(0x80098194, {0x2000});
    EXPECT_EQ(flags(), (std::vector<int16_t>{0, 1, 0}));
    xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, uint32_t{0x102000});
    // The command is 0 here, so the closing comes from the rule flags in the match record and not
    // from the argument.
    hook(0x80098194, {0});
    EXPECT_EQ(flags(), (std::vector<int16_t>{1, 1, 0}));
    for (uint32_t k = 0; k < kClockCharacters; k++) {
        EXPECT_TRUE(hidden(ram, kClockNodes.at(k))) << k;
    }
    // Closed, the clock, notice and countdown hooks do nothing.
    front_end::test::reset_trace();
    hook(0x800970FC, {2, 0});
    hook(0x80097530, {2});
    hook(0x80097CB0, {5});
    EXPECT_TRUE(front_end::test::trace().empty());
    // Still 0:01 from the first call. The call for 0:02 after closing changed neither the pictures
    // nor their visibility.
    EXPECT_EQ(clock_shown(), (std::vector<uint8_t>{0, 0, 10, 0, 1}));
    EXPECT_TRUE(hidden(ram, kClockNodes.at(0)));
    EXPECT_TRUE(hidden(ram, kCountNoticeLayer.address));
    EXPECT_TRUE(hidden(ram, kCountdownLayers.at(1)));
}

TEST_F(Hooks, TheTwoParticipantNoticeTakesKindsZeroAndOneAndShows63Frames) {
    // Kind 2 is refused without a trace: the event and sound lists checked after the next hook
    // hold only that hook's own entries.
    hook(0x80098360, {2});
    EXPECT_TRUE(hidden(ram, kPairNoticeLayer.address));
    hook(0x80098B04);
    EXPECT_EQ(a0_of(kEvent), std::vector<uint32_t>{2});
    EXPECT_EQ(a0_of(kSound), std::vector<uint32_t>{0x4C});
    EXPECT_EQ(xlate::read(ram, kPairNotice.address, PairNoticeState::kind), 1);
    EXPECT_FALSE(hidden(ram, kPairNoticeLayer.address));
    EXPECT_EQ(first_x(kPairNoticeQuads.at(1)), 240 - 8);
    // The loop below goes through 0x80095AF4 and not through frame(). This handler runs the
    // stepper itself when it is called from there, so the notice still advances.
    on_call(0x800976E8, [](uint8_t* rdram, xlate_context* ctx) { xlate::get_function(0x800976E8)(rdram, ctx); });
    int32_t f = 0;
    for (; f < 100 && !hidden(ram, kPairNoticeLayer.address); f++) {
        if (f == 10) {
            // Switches the kind of a notice already on screen. The counter stays at 10, so the new
            // kind takes over the time that is left, and the total remains 64 calls: counts 0 to
            // 62 shown and 63 hiding it.
            hook(0x80098AD4);
            EXPECT_EQ(xlate::read(ram, kPairNotice.address, PairNoticeState::kind), 0);
            EXPECT_EQ(xlate::read(ram, kPairNotice.address, PairNoticeState::counter), 10);
        }
        xlate::test::call(xlate::get_function(0x80095AF4), ram, regs(0));
    }
    EXPECT_EQ(f, 64);
    EXPECT_EQ(a0_of(kEvent), (std::vector<uint32_t>{2, 8}));
    EXPECT_EQ(a0_of(kSound), (std::vector<uint32_t>{0x4C, 0x46}));
}

} // namespace
} // namespace brx::match::test
