// The voice calls over a synthesizer built the game's way: the choice and
// stealing of physical voices, the updates each call posts and when, and
// the cents-to-ratio step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_library_scene.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voices.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using audiolib::Synthesizer;
using brx::test::SynthScene;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kVoices = 0x80210000; // SynthVoices, 0x20 apart
constexpr uint32_t kConfigs = 0x80211000;
constexpr uint32_t kResult = 0x80212000;
// Being non-zero, it shows up in every queued delta: updates on a voice that was not stolen carry
// exactly 4096, and those on a stolen voice carry kStealOffset more.
constexpr int32_t kParameterTime = 4096;

// A host copy of one queued update, so tests can index the list instead of following links in
// RDRAM.
struct Update {
    int32_t delta;
    int16_t type;
    uint32_t data0;
    uint32_t data1;
};

// Two physical voices are the fewest that show which one gets stolen; a third allocation has to
// steal or fail.
struct Voices : SynthScene {
    Voices() : SynthScene({.voices = 2, .updates = 8}) {
        xlate::write(ram, synth(), Synthesizer::parameter_time, kParameterTime);
    }
    static uint32_t voice(uint32_t i) { return kVoices + 0x20 * i; }
    // The priority picks the record's address, so priority 5 lands at 0x80211050. Calls with the
    // same priority rewrite the same record with the same values. Priorities are expected to be
    // non-negative, since a negative one would fall below kConfigs.
    uint32_t config(int16_t priority) {
        const uint32_t c = kConfigs + 0x10 * static_cast<uint32_t>(priority);
        xlate::write(ram, c, VoiceConfig::priority, priority);
        xlate::write(ram, c, VoiceConfig::effect_bus, int16_t{0});
        xlate::write(ram, c, VoiceConfig::unity_pitch, uint8_t{1});
        return c;
    }
    // Success is a return value of exactly 1. The record at voice(i) then names its physical
    // voice, which physical(i) reads.
    bool allocate(uint32_t i, int16_t priority) {
        return call(func_80020D78, ram, ctx, regs(sx(synth()), sx(voice(i)), sx(config(priority)))).v0 == 1;
    }
    uint32_t physical(uint32_t i) const { return xlate::read(ram, voice(i), SynthVoice::physical); }
    // The updates queued on a physical voice's mixer, in order.
    std::vector<Update> queued(uint32_t pv) const {
        // The size limit ends the walk even if a broken link makes the list circular.
        std::vector<Update> out;
        for (uint32_t u = xlate::read(ram, PhysicalVoice::mixer.at(pv), EnvelopeMixer::first_update);
             u != 0 && out.size() < 64; u = xlate::read(ram, u, ParamUpdate::next)) {
            out.push_back({xlate::read(ram, u, ParamUpdate::delta), xlate::read(ram, u, ParamUpdate::type),
                           xlate::read(ram, u, ParamUpdate::data, 0), xlate::read(ram, u, ParamUpdate::data, 1)});
        }
        return out;
    }
    // Counts what is left in the pool, which shows whether a call took an update even when there
    // is no mixer queue to inspect.
    int free_updates() const {
        int n = 0;
        for (uint32_t u = xlate::read(ram, synth(), Synthesizer::free_updates); u != 0 && n < 64;
             u = xlate::read(ram, u, ParamUpdate::next)) {
            n++;
        }
        return n;
    }
};

constexpr int16_t kVolume = static_cast<int16_t>(ParamCode::volume);
constexpr int16_t kStop = static_cast<int16_t>(ParamCode::stop);
constexpr int16_t kPan = static_cast<int16_t>(ParamCode::pan);
constexpr int16_t kFree = static_cast<int16_t>(ParamCode::free_voice);

// Voices 0 and 1 take both physical voices, so voice 2 at the same priority must take one over. It
// gets the one voice 0 held, and voice 0's record is cleared so its later calls no longer reach
// it.
TEST(SynthVoices, AThirdEqualAllocationStealsTheLeastRecentlyAllocatedVoice) {
    Voices s;
    ASSERT_TRUE(s.allocate(0, 5));
    ASSERT_TRUE(s.allocate(1, 5));
    const uint32_t first = s.physical(0);
    ASSERT_TRUE(s.allocate(2, 5));

    EXPECT_EQ(s.physical(2), first);
    EXPECT_EQ(s.physical(0), 0u) << "the old owner loses it";
    EXPECT_NE(s.physical(1), 0u);
    EXPECT_EQ(xlate::read(s.ram, first, PhysicalVoice::steal_offset), kStealOffset);
    EXPECT_EQ(xlate::read(s.ram, first, PhysicalVoice::owner), Voices::voice(2));
    // Stealing queues a fade to volume 0 over kStealRamp and then a stop kStealOffset after it, so
    // the old sound ramps down before it is cut.
    const auto q = s.queued(first);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].delta, kParameterTime);
    EXPECT_EQ(q[0].type, kVolume);
    EXPECT_EQ(q[0].data0, 0u);
    EXPECT_EQ(q[0].data1, static_cast<uint32_t>(kStealRamp));
    EXPECT_EQ(q[1].delta, kParameterTime + kStealOffset);
    EXPECT_EQ(q[1].type, kStop);

    // The new owner's call is delayed by the same steal offset, which places it after the fade and
    // level with the stop.
    call(func_80021000, s.ram, s.ctx, regs(sx(s.synth()), sx(Voices::voice(2)), 200));
    ASSERT_EQ(s.queued(first).size(), 3u);
    EXPECT_EQ(s.queued(first)[2].delta, kParameterTime + kStealOffset) << "the thief's updates wait";
    EXPECT_EQ(s.queued(first)[2].data0, 200u);
}

TEST(SynthVoices, ALowerPriorityNeverTakesAHigherOwnersVoice) {
    Voices s;
    ASSERT_TRUE(s.allocate(0, 5));
    ASSERT_TRUE(s.allocate(1, 5));
    // The result word starts at 0, so a voice pointer written there by a failed search would show.
    s.ram.set_u32(kResult, 0);
    EXPECT_EQ(call(func_80020C90, s.ram, s.ctx, regs(sx(s.synth()), sx(kResult), 3)).v0, 0u);
    EXPECT_EQ(s.ram.u32(kResult), 0u);
    EXPECT_FALSE(s.allocate(2, 3));
    EXPECT_EQ(s.physical(2), 0u);
}

// The first steal takes a and the second must take b, because a still carries its steal offset.
// With both marked, even priority 9 against owners at 5 finds nothing.
TEST(SynthVoices, AVoiceBeingStolenIsNotStolenAgainBeforeACleanAllocation) {
    Voices s;
    ASSERT_TRUE(s.allocate(0, 5));
    ASSERT_TRUE(s.allocate(1, 5));
    const uint32_t a = s.physical(0);
    const uint32_t b = s.physical(1);
    ASSERT_TRUE(s.allocate(2, 5));
    EXPECT_EQ(s.physical(2), a);
    ASSERT_TRUE(s.allocate(3, 5));
    EXPECT_EQ(s.physical(3), b) << "a is still fading";
    EXPECT_FALSE(s.allocate(4, 9)) << "both are being stolen";

    // Freed through the mixer at +512, then handed out again clean.
    call(func_80020AB0, s.ram, s.ctx, regs(sx(s.synth()), sx(Voices::voice(2))));
    // The owner's link is cut at once, but the physical voice itself travels in the queued
    // update's data. Its delta includes the steal offset, 4096 + 512 = 4608, so the release comes
    // no earlier than the stop.
    EXPECT_EQ(s.physical(2), 0u);
    const auto q = s.queued(a);
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q.back().type, kFree);
    EXPECT_EQ(q.back().delta, kParameterTime + kStealOffset);
    EXPECT_EQ(q.back().data0, a);
}

// Voice 0 is never allocated, so its record names no physical voice. Each call must return without
// taking an update, which the unchanged pool count proves.
TEST(SynthVoices, CallsOnAVoiceWithoutAPhysicalVoicePostNothing) {
    Voices s;
    const int before = s.free_updates();
    const uint32_t v = Voices::voice(0);
    call(func_80021130, s.ram, s.ctx, regs(sx(s.synth()), sx(v), 0x80300000));
    call(func_80020A30, s.ram, s.ctx, regs(sx(s.synth()), sx(v)));
    call(func_80020B60, s.ram, s.ctx, regs(sx(s.synth()), sx(v), 0x1000, 1000));
    call(func_80020C00, s.ram, s.ctx, regs(sx(s.synth()), sx(v), 0x3F800000));
    call(func_80021000, s.ram, s.ctx, regs(sx(s.synth()), sx(v), 64));
    call(func_80021090, s.ram, s.ctx, regs(sx(s.synth()), sx(v), 64));
    call(func_80020AB0, s.ram, s.ctx, regs(sx(s.synth()), sx(v)));
    xlate::test::CallArgs start = regs(sx(s.synth()), sx(v), 0x80300000, 0x3F800000);
    // The stack words are volume, pan, effect mix and ramp time in microseconds, following the
    // table and pitch passed in registers.
    start.stack = {0x7FFF, 64, 0, 1000};
    call(func_80020F10, s.ram, s.ctx, start);
    EXPECT_EQ(s.free_updates(), before);
}

TEST(SynthVoices, AnEmptyUpdatePoolDropsTheUpdate) {
    Voices s;
    ASSERT_TRUE(s.allocate(0, 5));
    // Cutting the list head makes the pool look empty. This comes after the allocation, so only
    // the call under test meets the shortage.
    xlate::write(s.ram, s.synth(), Synthesizer::free_updates, 0);
    call(func_80021000, s.ram, s.ctx, regs(sx(s.synth()), sx(Voices::voice(0)), 64));
    EXPECT_TRUE(s.queued(s.physical(0)).empty());
}

TEST(SynthVoices, EachCallPostsItsUpdateWithRampsInSamples) {
    Voices s;
    ASSERT_TRUE(s.allocate(0, 5));
    const uint32_t pv = s.physical(0);
    const uint32_t v = Voices::voice(0);
    xlate::test::CallArgs start = regs(sx(s.synth()), sx(v), 0x80300000, 0x3FC00000);
    // These values test narrowing: volume -2 must keep its sign, and pan 0x1FF must be cut to
    // 0xFF. One second works out at about 22072.07 samples, rounds to 22072 and drops to 1379 * 16
    // = 22064.
    start.stack = {static_cast<uint32_t>(-2), 0x1FF, 0x22, 1000000};
    call(func_80020F10, s.ram, s.ctx, start);
    call(func_80020B60, s.ram, s.ctx, regs(sx(s.synth()), sx(v), sx(0xFFFF9000), 0));
    // Pitches are passed as raw float bits: 0x3F000000 is 0.5, and the 0x3FC00000 given to the
    // start call is 1.5.
    call(func_80020C00, s.ram, s.ctx, regs(sx(s.synth()), sx(v), 0x3F000000));
    call(func_80021090, s.ram, s.ctx, regs(sx(s.synth()), sx(v), 0x1FF));

    // The start update is read field by field because StartUpdate lays out its payload differently
    // from the plain data words that queued() copies.
    uint32_t u = xlate::read(s.ram, PhysicalVoice::mixer.at(pv), EnvelopeMixer::first_update);
    ASSERT_NE(u, 0u);
    EXPECT_EQ(xlate::read(s.ram, u, ParamUpdate::type), static_cast<int16_t>(ParamCode::start_with_parameters));
    EXPECT_EQ(xlate::read(s.ram, u, StartUpdate::unity), 1);
    EXPECT_EQ(xlate::read(s.ram, u, StartUpdate::pitch), 0x3FC00000u);
    EXPECT_EQ(xlate::read(s.ram, u, StartUpdate::volume), -2);
    EXPECT_EQ(xlate::read(s.ram, u, StartUpdate::pan), 0xFF);
    EXPECT_EQ(xlate::read(s.ram, u, StartUpdate::mix), 0x22);
    // 22050 x 10^6 / 999000 rounded, then cut to a multiple of 16.
    EXPECT_EQ(xlate::read(s.ram, u, StartUpdate::ramp), 22064);
    EXPECT_EQ(xlate::read(s.ram, u, StartUpdate::table), 0x80300000u);
    const auto q = s.queued(pv);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[1].type, kVolume);
    EXPECT_EQ(q[1].data0, 0xFFFF9000u);
    EXPECT_EQ(q[1].data1, 0u) << "0 microseconds";
    EXPECT_EQ(q[2].type, static_cast<int16_t>(ParamCode::set_pitch));
    EXPECT_EQ(q[2].data0, 0x3F000000u);
    EXPECT_EQ(q[3].type, static_cast<int16_t>(ParamCode::effect_mix));
    EXPECT_EQ(q[3].data0, 0xFFu);
    // No voice was stolen here, so all four updates share the same time and their order in the
    // queue alone keeps the start first.
    for (const Update& e : q) {
        EXPECT_EQ(e.delta, kParameterTime);
    }
}

// The one-cent ratios are replaced with values whose small powers are exact in a float, so the
// results can be compared for equality. The sign of the cents picks the ratio: 3 gives 1.25 cubed,
// 1.953125, and -6 gives 0.5 to the sixth, 0.015625.
TEST(SynthVoices, CentsToRatioSquaresTheGamesOneCentRatios) {
    Voices s;
    s.ram.set_f32(rom::kCentRatioUp.address, 1.25f);
    s.ram.set_f32(rom::kCentRatioDown.address, 0.5f);
    const struct {
        int32_t cents;
        float ratio;
    } cases[] = {{0, 1.0f}, {1, 1.25f}, {3, 1.25f * 1.25f * 1.25f}, {-1, 0.5f}, {-6, 0.015625f}};
    for (const auto& c : cases) {
        EXPECT_EQ(call(func_80020EC0, s.ram, s.ctx, regs(sx(static_cast<uint32_t>(c.cents)))).f0, c.ratio) << c.cents;
    }
}

TEST(SynthVoices, TheAudioInterfaceIsNeverBusy) {
    Voices s;
    // Puts a non-zero value in the return register first, so a function that never set its result
    // would fail the test.
    s.ctx.r2 = 7;
    EXPECT_EQ(call(func_800211C0, s.ram, s.ctx, {}).v0, 0u);
}

// The older client is added first, so the new one must become the list head and link to it. Its
// sample time must start at the synthesizer's count of 1234 rather than 0.
TEST(SynthVoices, ANewClientGoesFirstFromTheCurrentSample) {
    Voices s;
    xlate::write(s.ram, s.synth(), Synthesizer::sample_count, 1234);
    const uint32_t old = s.add_client(0, 0, [](uint32_t) { return 0; });
    const uint32_t client = 0x80213000;
    call(func_800209E0, s.ram, s.ctx, regs(sx(s.synth()), sx(client)));
    EXPECT_EQ(xlate::read(s.ram, s.synth(), Synthesizer::clients), client);
    EXPECT_EQ(xlate::read(s.ram, client, SynthClient::next), old);
    EXPECT_EQ(xlate::read(s.ram, client, SynthClient::sample_time), 1234);
    // This call must empty the client list, with both clients still linked when it runs.
    call(func_8001ED50, s.ram, s.ctx, regs(sx(s.synth())));
    EXPECT_EQ(xlate::read(s.ram, s.synth(), Synthesizer::clients), 0u);
}

} // namespace

} // namespace brx::audiolib::test
