// The rumble patterns through the controller reading's real rumble bytes, and
// the music request's fade over the audio library's recording fakes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_library_fakes.h"
#include "game/engine/audio_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sound_requests_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using xlate::test::sx;

// Four bytes of pattern state per port, so port 2 starts at +8 and the four ports fill 16 bytes. A
// leading zero byte means idle, and the signed byte at +3 is the countdown.
constexpr uint32_t kPatterns = 0x80057658;
constexpr uint32_t kRumbleRequests = 0x80047B14;
// One byte per port, as in the requests; the tests find 0xFF here after a stop has been requested.
constexpr uint32_t kRumbleCounters = 0x80047B1C;
using engine::kMusicLevel;
constexpr uint32_t kCurrentSong = 0x80032B74;
constexpr uint32_t kPendingSong = 0x80032B78;
constexpr uint32_t kFadeLevel = 0x8004B8B4;
constexpr uint32_t kFadeStep = 0x8004B8B8;
constexpr uint32_t kSongTable = 0x80300000;

// Calls one routine on a fresh context, so whatever has to last from one call to the next must be
// in ram. The routine has to return with the stack pointer it was given.
uint32_t run(xlate::test::Rdram& ram, xlate_func_t* fn, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0,
             uint32_t a3 = 0) {
    xlate_context ctx = xlate::test::make_context();
    const uint32_t v0 = xlate::test::call(fn, ram, ctx, xlate::test::regs(sx(a0), sx(a1), sx(a2), sx(a3))).v0_u32();
    EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
    return v0;
}

TEST(Rumble, PatternOfTwoPulsesDrivesTheRumbleRequestsAndEndsIdle) {
    xlate::test::Rdram ram;
    run(ram, func_8000E3BC);
    // Port 2, two pulses, lengths 3 and 5. A length of n shows as n + 1 calls: 4 on, 6 off, 4 on,
    // and the last 4 of the 18 calls are quiet.
    run(ram, func_8000E5A4, 2, 2, 3, 5);
    std::string motor;
    for (int call = 1; call <= 18; call++) {
        run(ram, func_8000E498, 0);
        motor += ram.u8(kRumbleRequests + 2) != 0 ? '1' : '0';
        EXPECT_EQ(ram.u8(kRumbleRequests), 0) << "another port moved";
    }
    EXPECT_EQ(motor, "111100000011110000");
    EXPECT_EQ(ram.u8(kPatterns + 8), 0) << "the pattern is idle";
    EXPECT_EQ(ram.u8(kRumbleCounters + 2), 0xFF) << "the last stop was requested";
}

TEST(Rumble, HoldFreezesAChangeOfHoldResetsAndZeroResumes) {
    xlate::test::Rdram ram;
    run(ram, func_8000E3BC);
    run(ram, func_8000E5A4, 1, 1, 2, 2);
    run(ram, func_8000E498, 0); // on, countdown 2
    const uint32_t before = ram.u32(kPatterns + 4);
    ram.set_u8(kRumbleCounters + 1, 0);
    run(ram, func_8000E498, 5);
    EXPECT_EQ(ram.u32(kPatterns + 4), before) << "a hold advanced the pattern";
    EXPECT_EQ(ram.u8(kRumbleCounters + 1), 0xFF) << "a new hold resets the motors";
    ram.set_u8(kRumbleCounters + 1, 0);
    run(ram, func_8000E498, 5);
    EXPECT_EQ(ram.u8(kRumbleCounters + 1), 0) << "the same hold again resets nothing";
    run(ram, func_8000E498, 7);
    EXPECT_EQ(ram.u8(kRumbleCounters + 1), 0xFF);
    // Three held calls went by while the countdown stood at 2. This zero call takes it to 1, so
    // the held ones counted for nothing.
    run(ram, func_8000E498, 0);
    EXPECT_EQ(static_cast<int8_t>(ram.u8(kPatterns + 4 + 3)), 1) << "the countdown resumes where it stood";
}

TEST(Rumble, ClearAndStopEndThePatternsAndAHoldMarksEveryPortForReinitialising) {
    constexpr uint32_t kReinit = 0x80047B18;
    constexpr uint32_t kEnable = 0x80057668;
    xlate::test::Rdram ram;
    const auto start_four = [&ram] {
        for (uint32_t port = 0; port < 4; port++) {
            run(ram, func_8000E5A4, port, 3, 2, 2);
        }
        run(ram, func_8000E498, 0);
        EXPECT_EQ(ram.u32(kRumbleRequests), 0x01010101u) << "every motor started";
    };
    // Set beforehand, so that the zero read after the clear is the routine's own work.
    ram.set_u32(kEnable, 0x01010101);
    run(ram, func_8000E3BC);
    EXPECT_EQ(ram.u32(kEnable), 0u) << "the enable bytes are cleared with the patterns";

    start_four();
    run(ram, func_8000E430);
    EXPECT_EQ(ram.bytes(kPatterns, 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(ram.u32(kRumbleRequests), 0u) << "every motor stopped";
    EXPECT_EQ(ram.u32(kRumbleCounters), 0xFFFFFFFFu);
    run(ram, func_8000E498, 0);
    EXPECT_EQ(ram.u32(kRumbleRequests), 0u) << "a pattern outlived the stop";

    start_four();
    // The earlier stop wrote 0xFF here; zeroing the bytes ties the value checked below to the
    // hold.
    ram.set_u32(kRumbleCounters, 0);
    run(ram, func_8000E498, 9);
    EXPECT_EQ(ram.u32(kReinit), 0x01010101u);
    EXPECT_EQ(ram.u32(kRumbleRequests), 0u);
    EXPECT_EQ(ram.u32(kRumbleCounters), 0xFFFFFFFFu);
}

// Gives the request routine a player that reacts: a stop makes the state answer 0 and a play makes
// it answer 1, so a fade can run through to the song change over repeated calls.
class MusicRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty song table: a song start finds no song.
        ram.set_u32(brx::engine::kSongTableWord, kSongTable);
        fakes.on_call(kMusicPlayerStop, [this](uint8_t*, xlate_context*) { fakes.set_result(kMusicPlayerState, 0); });
        fakes.on_call(kMusicPlayerPlay, [this](uint8_t*, xlate_context*) { fakes.set_result(kMusicPlayerState, 1); });
    }
    int plays() const { return static_cast<int>(fakes.calls_to(kMusicPlayerPlay).size()); }

    xlate::test::Rdram ram;
    AudioLibraryFakes fakes;
};

TEST_F(MusicRequest, FadeOf16StepsStopsAfter15CallsAndRestoresTheLevelOnThe16th) {
    xlate::write(ram, kMusicLevel, 127);
    ram.set_u16(kCurrentSong, 1);
    fakes.set_result(kMusicPlayerState, 1);
    for (int call = 1; call <= 15; call++) {
        // The request is repeated with the same arguments, and each call moves the fade by one
        // step. The step is (127 - 20) / 16 = 6.6875, so 15 calls leave 127 - 100.3125 = 26.6875,
        // which the whole-number level shows as 26.
        run(ram, func_8000E218, 3, 16);
        EXPECT_EQ(ram.s16(kCurrentSong), 1);
    }
    EXPECT_EQ(ram.f32(kFadeStep), 6.6875f);
    EXPECT_EQ(ram.f32(kFadeLevel), 26.6875f);
    EXPECT_EQ(fakes.calls_to(kMusicPlayerStop).size(), 1u);
    EXPECT_EQ(xlate::read(ram, kMusicLevel), 26);
    // The player now answers 0, and this call takes that as the end of the fade: it puts 127 back
    // and makes the pending song the current one.
    run(ram, func_8000E218, 3, 16);
    EXPECT_EQ(xlate::read(ram, kMusicLevel), 127);
    EXPECT_EQ(ram.s16(kCurrentSong), 3);
    EXPECT_EQ(ram.s16(kPendingSong), 3);
}

TEST_F(MusicRequest, EdgeCasesOfTheRequest) {
    struct Case {
        const char* what;
        int16_t song, steps;
        int8_t level;
        int16_t current;
        float step; // after the first call, 0 when none is prepared
        int16_t current_after;
    };
    // The step is (level - 20) / steps, with steps below 2 raised to 2: (100 - 20) / 2 = 40. Where
    // that gives zero or less, as with levels 20 and -100, the step is 1.
    const Case cases[] = {
        {"the current song does nothing", 4, 16, 100, 4, 0.0f, 4},
        {"steps 0 act as 2", 5, 0, 100, 1, 40.0f, 1},
        {"steps 1 act as 2", 5, 1, 100, 1, 40.0f, 1},
        {"a level of 20 gives step 1", 5, 16, 20, 1, 1.0f, 1},
        {"a negative level gives step 1", 5, 16, -100, 1, 1.0f, 1},
        {"song 20 is ignored", 20, 16, 100, 1, 0.0f, 1},
        {"song 32767 is ignored", 32767, 16, 100, 1, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xlate::write(ram, kMusicLevel, static_cast<int8_t>(c.level));
        ram.set_u16(kCurrentSong, static_cast<uint16_t>(c.current));
        ram.set_u16(kPendingSong, 0);
        ram.set_f32(kFadeStep, 0.0f);
        fakes.set_result(kMusicPlayerState, 1);
        run(ram, func_8000E218, static_cast<uint32_t>(c.song), static_cast<uint32_t>(c.steps));
        EXPECT_EQ(ram.f32(kFadeStep), c.step);
        EXPECT_EQ(ram.s16(kCurrentSong), c.current_after);
    }
    // (0, 16) fades the song out and leaves none.
    xlate::write(ram, kMusicLevel, 60);
    ram.set_u16(kCurrentSong, 2);
    ram.set_u16(kPendingSong, 2);
    fakes.set_result(kMusicPlayerState, 1);
    // At (60 - 20) / 16 = 2.5 a call the fade is over well within 40 calls; the bound keeps a fade
    // that stalls from looping forever.
    for (int call = 0; call < 40 && ram.s16(kCurrentSong) != 0; call++) {
        run(ram, func_8000E218, 0, 16);
    }
    EXPECT_EQ(ram.s16(kCurrentSong), 0);
    EXPECT_EQ(plays(), 0) << "no song was started";
    EXPECT_EQ(xlate::read(ram, kMusicLevel), 60);
}

TEST_F(MusicRequest, AThirdSongDuringAFadePreparesAgainFromThePartlyFadedLevel) {
    xlate::write(ram, kMusicLevel, 100);
    ram.set_u16(kCurrentSong, 1);
    fakes.set_result(kMusicPlayerState, 1);
    for (int call = 0; call < 5; call++) {
        run(ram, func_8000E218, 3, 8); // step 10
    }
    EXPECT_EQ(ram.f32(kFadeLevel), 50.0f);
    run(ram, func_8000E218, 4, 3);
    EXPECT_EQ(ram.s16(kPendingSong), 4);
    EXPECT_EQ(ram.f32(kFadeStep), 10.0f) << "(50 - 20) / 3";
    EXPECT_EQ(ram.f32(kFadeLevel), 40.0f) << "prepared from 50, then one step";
    while (fakes.calls_to(kMusicPlayerStop).empty()) {
        run(ram, func_8000E218, 4, 3);
    }
    // The stop has made the player answer 0, so this call changes the song. It restores 50 and not
    // 100, because the second preparation replaced the level to go back to.
    run(ram, func_8000E218, 4, 3);
    EXPECT_EQ(ram.s16(kCurrentSong), 4);
    EXPECT_EQ(xlate::read(ram, kMusicLevel), 50) << "the level restored is the partly faded one";
}

TEST_F(MusicRequest, ARequestWhileNoSongSoundsPreparesAndStartsAtOnce) {
    xlate::write(ram, kMusicLevel, 70);
    fakes.set_result(kMusicPlayerState, 0);
    // With the player answering 0 there is nothing to fade, so one call does both halves: it
    // prepares song 6 and makes it current.
    run(ram, func_8000E218, 6, 16);
    EXPECT_EQ(ram.s16(kPendingSong), 6);
    EXPECT_EQ(ram.s16(kCurrentSong), 6);
    EXPECT_EQ(ram.f32(kFadeLevel), 70.0f) << "nothing faded";
    EXPECT_EQ(xlate::read(ram, kMusicLevel), 70);
}

TEST_F(MusicRequest, ARequestBeforeTheMusicSetUpFindsNoSongAndStartsNothing) {
    // With a zero table word no song can be looked up, yet the request still finishes: song 4 is
    // recorded as current and the level stays 90.
    ram.set_u32(brx::engine::kSongTableWord, 0);
    xlate::write(ram, kMusicLevel, 90);
    fakes.set_result(kMusicPlayerState, 0);
    run(ram, func_8000E218, 4, 16);
    EXPECT_EQ(ram.s16(kCurrentSong), 4);
    EXPECT_EQ(plays(), 0);
    EXPECT_EQ(xlate::read(ram, kMusicLevel), 90);
}

} // namespace

} // namespace brx::test
