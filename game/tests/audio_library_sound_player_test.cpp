// The game's sound-effect player through its API and handler, over a
// synthesizer built the game's way: allocation, the play's voice calls in
// order, pans, stops with and without a release, stops during the attack,
// pitch scaling and its floor, freeing, and the keep-alive on a drained
// queue.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "audio_library_scene.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/sound_player.h"
#include "game/audio_library/sound_player_records.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/engine/audio_records.h"
#include "game/engine/sound_requests_records.h"
#include "game/rom_data.h"
#include "testsupport/bank_builder.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using brx::test::SynthScene;
using xlate::test::BankBuilder;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kPlayer = 0x800450D8;
constexpr uint32_t kConfig = 0x80044F18;
constexpr uint32_t kBankFile = 0x80280000;
constexpr uint32_t kSamplesRom = 0x00100000;
constexpr double kLargestDelay = 5.0e7; // distinct from the queue's end mark
// The floor is planted as a double and its replacement as a float, whose nearest value lies just
// under 0.0001. Tests of a replaced pitch must therefore compare with the float constant.
constexpr double kPitchFloor = 0.0001;
constexpr float kPitchReplacement = 0.0001f;

// Times are in microseconds and volumes and pans run from 0 to 127. With these defaults at pitch
// 1, a play at 0 ends its attack at 10000, stops by itself at 210000 and ends its release at
// 240000.
struct SoundSpec {
    int32_t attack = 10000, decay = 200000, release = 30000;
    uint8_t attack_volume = 127, decay_volume = 100;
    uint8_t pan = 64, volume = 127;
};

// A synthesizer scene with a sound player on top. The base class has built the synthesizer before
// the constructor body runs, and the player is created last because it reads the bank's neighbours
// in memory: the planted ROM constants and the config. The bank's sounds share one wave and key
// map and differ in envelope, pan and volume.
struct Sounds : SynthScene {
    BankBuilder b;
    std::vector<int> sounds;

    explicit Sounds(const std::vector<SoundSpec>& specs, int32_t events = 128) {
        const int wave = b.wave(xlate::test::raw_wave(std::vector<int16_t>(64, 1000)));
        const int key_map = b.key_map({});
        for (const SoundSpec& s : specs) {
            const int env = b.envelope({.attack_time = s.attack,
                                        .decay_time = s.decay,
                                        .release_time = s.release,
                                        .attack_volume = s.attack_volume,
                                        .decay_volume = s.decay_volume});
            sounds.push_back(
                b.sound({.envelope = env, .key_map = key_map, .wave = wave, .pan = s.pan, .volume = s.volume}));
        }
        b.instrument({.sounds = sounds});
        b.bank({.instruments = {0}});
        ram.set_bytes(kBankFile, b.file());
        // The bank file must already be in RDRAM here, since the call receives only its address
        // and the ROM base of the samples.
        call(func_80014124, ram, ctx, regs(sx(kBankFile), kSamplesRom));
        ram.set_f64(rom::kSoundLargestDelay.address, kLargestDelay);
        ram.set_f64(rom::kSoundPitchFloor.address, kPitchFloor);
        ram.set_f32(rom::kSoundPitchReplacement.address, kPitchReplacement);
        // Twenty states is the limit the allocation test runs into, and it makes 20 the first
        // index past the array.
        xlate::write(ram, kConfig, engine::SoundConfig::sounds, 20u);
        xlate::write(ram, kConfig, engine::SoundConfig::events, static_cast<uint32_t>(events));
        xlate::write(ram, kConfig, engine::SoundConfig::heap, engine::kAudioHeap);
        call(func_80016664, ram, ctx, regs(sx(kPlayer), sx(kConfig)));
    }

    uint32_t sound(int i) const { return kBankFile + b.sound_offset(sounds.at(static_cast<size_t>(i))); }
    // The index is not checked. -1 wraps in the unsigned product to the record just before the
    // array, which the test of calls without a selection uses on purpose.
    uint32_t state(int index) const {
        return xlate::read(ram, kPlayer, SoundPlayer::states) + SoundState::size * static_cast<uint32_t>(index);
    }
    // Returns the index of the state taken, or -1 when none is free. It leaves the selection
    // alone, so a caller must select the index before using the calls that act on the selected
    // state.
    int32_t allocate(int i) { return call(func_80016880, ram, ctx, regs(sx(kPlayer), sx(sound(i)))).v0_s32(); }
    void select(int32_t index) { call(func_800167A0, ram, ctx, regs(sx(kPlayer), sx(static_cast<uint32_t>(index)))); }
    // The value goes in the second argument register; calls that take none are given 0. Pitches
    // are passed as the bit pattern of a float.
    void api(xlate_func_t* f, uint32_t value = 0) { call(f, ram, ctx, regs(sx(kPlayer), sx(value))); }
    SoundStateWord word(int index) const { return xlate::read(ram, state(index), SoundState::state); }
    // One call runs the waiting event and those due at the same time, moves the clock to the next
    // event and returns the microseconds between the two. The API calls only post events, so their
    // effect shows after the next handler call.
    int32_t handler() { return call(func_8001611C, ram, ctx, regs(sx(kPlayer))).v0_s32(); }
    // The clock stands at the due time of the event the next handler call will run, not at that of
    // the last one run.
    int32_t now() const { return xlate::read(ram, kPlayer, SoundPlayer::time); }
    // Runs the handler until every event due at `until` or before has run.
    void run_through(int32_t until) {
        // The keep-alive posts itself again 16000 microseconds on, so the clock moves past the
        // limit even when no sound has events left.
        while (now() <= until) {
            handler();
        }
    }
    // A fresh playing sound 0 at index 0, its play run.
    int32_t start(int i = 0) {
        // The one handler call runs what is due at 0. It leaves the clock at 10000 with the
        // default attack, or at the keep-alive's 16000 when the attack is longer than that.
        const int32_t index = allocate(i);
        select(index);
        api(func_80016AD0);
        handler();
        return index;
    }
    // Pending events of the queue with absolute due times, and the event
    // the next handler call runs.
    std::vector<std::pair<int16_t, int32_t>> pending() const {
        // The next event has already been taken off the queue into the player, so it is listed
        // first, at the current time. The queued nodes hold only the delay behind their
        // predecessor, and the absolute times are running sums: after a default play the attack's
        // end is at 10000 and the keep-alive's node adds 6000 to give 16000. The cap of 256 ends
        // the walk even if the links form a ring.
        std::vector<std::pair<int16_t, int32_t>> out;
        const uint32_t e = SoundPlayer::next_event.at(kPlayer);
        out.emplace_back(xlate::read(ram, e, AudioEvent::type), now());
        int32_t due = now();
        uint32_t node = xlate::read(ram, EventQueue::pending.at(SoundPlayer::queue.at(kPlayer)), ListLink::next);
        for (; node != 0 && out.size() < 256; node = xlate::read(ram, node, ListLink::next)) {
            due += xlate::read(ram, node, EventNode::delta);
            out.emplace_back(xlate::read(ram, EventNode::event.at(node), AudioEvent::type), due);
        }
        return out;
    }
    // Comparing the result with a one-element vector checks both the due time and that the event
    // is pending just once; an empty result means none is pending.
    std::vector<int32_t> due_of(SoundEventType t) const {
        std::vector<int32_t> out;
        for (const auto& [type, due] : pending()) {
            if (type == static_cast<int16_t>(t)) {
                out.push_back(due);
            }
        }
        return out;
    }
    // The voice's queued parameter updates: (code, first data word).
    std::vector<std::pair<ParamCode, uint32_t>> updates(int index) const {
        // No test here runs an audio frame, so the updates stay queued on the mixer in the order
        // the handler made them. A state whose voice has no physical voice gives an empty list.
        std::vector<std::pair<ParamCode, uint32_t>> out;
        const uint32_t pv = xlate::read(ram, SoundState::voice.at(state(index)), SynthVoice::physical);
        if (pv == 0) {
            return out;
        }
        for (uint32_t u = xlate::read(ram, PhysicalVoice::mixer.at(pv), EnvelopeMixer::first_update);
             u != 0 && out.size() < 64; u = xlate::read(ram, u, ParamUpdate::next)) {
            out.emplace_back(static_cast<ParamCode>(xlate::read(ram, u, ParamUpdate::type)),
                             xlate::read(ram, u, ParamUpdate::data, 0));
        }
        return out;
    }
};

TEST(SoundPlayer, AllocationSetsTheDefaultsAndRunsOutAfterTwentyStates) {
    const std::vector<SoundSpec> specs{{.volume = 127}, {.volume = 64}, {.volume = 0}};
    Sounds s(specs);
    // The sample volume is scaled from 0..127 to 0..32767 and cut to a whole number: 64 * 32767 /
    // 127 is 16512.5 and gives 16512.
    const int32_t expected[] = {32767, 16512, 0};
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(s.allocate(i), i);
        const uint32_t st = s.state(i);
        EXPECT_EQ(xlate::read(s.ram, st, SoundState::volume), expected[i]) << "sample volume " << int{specs[i].volume};
        EXPECT_EQ(xlate::read(s.ram, st, SoundState::priority), 5);
        EXPECT_EQ(xlate::read(s.ram, st, SoundState::pan), 64);
        EXPECT_EQ(xlate::read(s.ram, st, SoundState::pitch), 1.0f);
        EXPECT_EQ(xlate::read(s.ram, st, SoundState::state), SoundStateWord::stopped);
    }
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SoundPlayer::selected), -1) << "allocation does not select";
    // Indices 3 to 19 use up the remaining states, so the next allocation gives -1. Once state 7
    // is freed it is the only one available, which makes the index of the last allocation certain.
    for (int i = 3; i < 20; i++) {
        ASSERT_EQ(s.allocate(0), i);
    }
    EXPECT_EQ(s.allocate(0), -1);
    s.api(func_80016830, 7);
    EXPECT_EQ(s.allocate(1), 7) << "a freed stopped state is handed out again";
}

TEST(SoundPlayer, APlayStartsTheVoiceThenPanVolumePitchAndMixAtOneSample) {
    Sounds s(std::vector<SoundSpec>{{.attack = 10000, .attack_volume = 100, .pan = 64}});
    const int32_t index = s.allocate(0);
    s.select(index);
    s.api(func_80016A10, 80); // pan
    s.api(func_80016950, 33); // effect mix
    s.api(func_80016AD0);     // play
    s.api(func_80016AD0);     // a second play while stopped is posted too; the handler ignores it
    EXPECT_EQ(s.handler(), 10000) << "the attack's end is next";
    EXPECT_EQ(s.word(index), SoundStateWord::playing);
    const auto u = s.updates(index);
    ASSERT_GE(u.size(), 5u);
    // The start of the voice queues updates of its own first, so only the last four are compared.
    // The pan of 80 comes through unchanged because the sample's pan is the centre, 64.
    const std::vector<ParamCode> tail{u[u.size() - 4].first, u[u.size() - 3].first, u[u.size() - 2].first,
                                      u[u.size() - 1].first};
    EXPECT_EQ(tail,
              (std::vector<ParamCode>{ParamCode::pan, ParamCode::volume, ParamCode::set_pitch, ParamCode::effect_mix}));
    EXPECT_EQ(u[u.size() - 4].second, 80u);
    EXPECT_EQ(u[u.size() - 1].second, 33u);
    // A second play that took effect would have posted a second attack end, and this list would
    // have two entries.
    EXPECT_EQ(s.due_of(SoundEventType::attack_end), (std::vector<int32_t>{10000}));
    EXPECT_EQ(s.updates(index).size(), u.size()) << "the second play did nothing";
}

TEST(SoundPlayer, PanIsTheSumAroundTheCentreClamped) {
    struct Case {
        uint8_t sample, state, expected;
    };
    // The result is sample + state - 64, held within 0..127: 100 + 100 gives 136 and is cut to
    // 127, 10 + 20 gives -34 and is raised to 0, and two centres stay at 64.
    for (const Case c : {Case{100, 100, 127}, Case{10, 20, 0}, Case{64, 64, 64}}) {
        Sounds s(std::vector<SoundSpec>{{.pan = c.sample}});
        s.select(s.allocate(0));
        s.api(func_80016A10, c.state);
        s.api(func_80016AD0);
        s.handler();
        // 0xFFFF is no possible pan, so the comparison fails if the play queued no pan update. If
        // there are several, the last one counts.
        uint32_t pan = 0xFFFF;
        for (const auto& [code, value] : s.updates(0)) {
            if (code == ParamCode::pan) {
                pan = value;
            }
        }
        EXPECT_EQ(pan, c.expected) << int{c.sample} << " + " << int{c.state};
    }
}

TEST(SoundPlayer, StopWithoutReleaseEndsAtOnceAndDropsThePendingEvents) {
    struct Case {
        int32_t release;
        float pitch; // 1 microsecond at pitch 2 divides to 0
    };
    for (const Case c : {Case{0, 1.0f}, Case{1, 2.0f}}) {
        Sounds s(std::vector<SoundSpec>{{.release = c.release}});
        const int32_t index = s.allocate(0);
        s.select(index);
        s.api(func_800169B0, std::bit_cast<uint32_t>(c.pitch));
        s.api(func_80016AD0);
        s.handler();
        ASSERT_EQ(s.word(index), SoundStateWord::playing);
        // The clock already stands at the attack's end, 10000 or 5000 at pitch 2. The next handler
        // call therefore runs that event first and then this stop, posted behind it at the same
        // time.
        s.api(func_800167E0);
        s.handler();
        EXPECT_EQ(s.word(index), SoundStateWord::stopped) << "release " << c.release;
        EXPECT_TRUE(s.due_of(SoundEventType::attack_end).empty());
        EXPECT_TRUE(s.due_of(SoundEventType::release_end).empty());
        EXPECT_EQ(xlate::read(s.ram, SoundState::voice.at(s.state(index)), SynthVoice::physical), 0u)
            << "the voice was freed";
    }
}

TEST(SoundPlayer, StopDuringTheAttackEndsAtTheRelease) {
    struct Case {
        int32_t release;
        bool release_first;
    };
    // The stop comes at 16000, inside the 40000 attack. A release of 30000 ends at 46000, after
    // the attack's end has run; one of 4000 ends at 20000, while the attack's end is still queued
    // and has to be removed.
    for (const Case c : {Case{30000, false}, Case{4000, true}}) {
        Sounds s(std::vector<SoundSpec>{{.attack = 40000, .decay = 200000, .release = c.release}});
        // Played at 0 (its attack ends at 40000), stopped behind the
        // keep-alive at 16000.
        const int32_t index = s.start();
        ASSERT_EQ(s.now(), 16000);
        s.api(func_800167E0);
        s.handler();
        EXPECT_EQ(s.word(index), SoundStateWord::stopping);
        const int32_t release_at = 16000 + c.release;
        EXPECT_EQ(s.due_of(SoundEventType::release_end), (std::vector<int32_t>{release_at}));
        if (c.release_first) {
            s.run_through(release_at);
            EXPECT_EQ(s.word(index), SoundStateWord::stopped);
            EXPECT_TRUE(s.due_of(SoundEventType::attack_end).empty()) << "the release removed the attack's end";
        } else {
            // The attack's end posts the decay's stop at 40000 + 200000 = 240000 even though the
            // sound is already stopping. That stop is what the release must clear away at 46000.
            s.run_through(40000);
            EXPECT_EQ(s.word(index), SoundStateWord::stopping) << "the attack's end ran, its stop is ignored";
            EXPECT_EQ(s.due_of(SoundEventType::stop), (std::vector<int32_t>{240000}));
            s.run_through(release_at);
            EXPECT_EQ(s.word(index), SoundStateWord::stopped);
            EXPECT_TRUE(s.due_of(SoundEventType::stop).empty()) << "the release removed the decay's stop";
        }
        // An event left behind would later act on whatever sound had been given the same state, so
        // nothing but the keep-alive may remain.
        for (const auto& [type, due] : s.pending()) {
            EXPECT_EQ(type, static_cast<int16_t>(SoundEventType::keep_alive)) << "due " << due;
        }
    }
}

TEST(SoundPlayer, PitchScalesEveryDelayAndHasAFloor) {
    Sounds s(std::vector<SoundSpec>{{.attack = 10000, .decay = 40000, .release = 30000}});
    const int32_t index = s.allocate(0);
    s.select(index);
    s.api(func_800169B0, std::bit_cast<uint32_t>(2.0f));
    s.api(func_80016AD0);
    s.handler();
    // Delays are divided by the pitch: at 2 the attack takes 5000, the decay 20000 and the release
    // 15000, which puts the three events at 5000, 25000 and 40000.
    EXPECT_EQ(s.due_of(SoundEventType::attack_end), (std::vector<int32_t>{5000}));
    s.run_through(5000);
    EXPECT_EQ(s.due_of(SoundEventType::stop), (std::vector<int32_t>{25000})) << "the decay halved";
    s.run_through(25000);
    EXPECT_EQ(s.due_of(SoundEventType::release_end), (std::vector<int32_t>{40000})) << "the release halved";

    // This pitch is below the floor and is replaced. The release end, already posted for 40000,
    // keeps its time, as a pitch change affects only delays worked out after it.
    s.api(func_800169B0, std::bit_cast<uint32_t>(0.00001f));
    s.handler();
    EXPECT_EQ(xlate::read(s.ram, s.state(index), SoundState::pitch), kPitchReplacement);
    // At the floor every delay passes the largest one.
    s.run_through(40000);
    s.select(index);
    s.api(func_80016AD0);
    s.handler();
    const auto events = s.pending();
    // The attack is now 10000 / 0.0001 = 100,000,000 microseconds, twice kLargestDelay. The check
    // on the size keeps the look at the last two events in range.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().first, static_cast<int16_t>(SoundEventType::attack_end))
        << "a delay past the largest is 0x7FFFFFFF, posted at the queue's end";
    // An event posted at the queue's end gets no delay of its own, so its summed due time equals
    // that of the event before it.
    EXPECT_EQ(events.back().second, events[events.size() - 2].second);
}

TEST(SoundPlayer, APlayingStateIsFreedOnlyAfterItsRelease) {
    Sounds s(std::vector<SoundSpec>{{.release = 30000}});
    const int32_t index = s.start();
    s.api(func_80016830, static_cast<uint32_t>(index));
    // A state that is in use has a nonzero sound pointer. The free must leave it while the sound
    // is playing or stopping, and clears it only once the state reads stopped.
    EXPECT_NE(xlate::read(s.ram, s.state(index), SoundState::sound), 0u);
    s.api(func_800167E0);
    s.handler();
    s.api(func_80016830, static_cast<uint32_t>(index));
    EXPECT_NE(xlate::read(s.ram, s.state(index), SoundState::sound), 0u) << "stopping";
    s.run_through(s.due_of(SoundEventType::release_end).at(0));
    ASSERT_EQ(s.word(index), SoundStateWord::stopped);
    s.api(func_80016830, static_cast<uint32_t>(index));
    EXPECT_EQ(xlate::read(s.ram, s.state(index), SoundState::sound), 0u);
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SoundPlayer::selected), -1);
}

// A free leaves the selection at -1; the game's calls would then post
// events for, and read, the 48 bytes before the state array.
TEST(SoundPlayer, CallsWithoutASelectionPostNothingAndTheStateReadsStopped) {
    struct Case {
        const char* name;
        xlate_func_t* call;
        uint32_t value;
    };
    const Case cases[] = {
        {"play", func_80016AD0, 0},   {"stop", func_800167E0, 0},           {"pan", func_80016A10, 80},
        {"volume", func_80016A70, 9}, {"pitch", func_800169B0, 0x40000000}, {"effect mix", func_80016950, 33},
    };
    Sounds s(std::vector<SoundSpec>{{}});
    const int32_t index = s.allocate(0);
    s.select(index);
    s.api(func_80016830, static_cast<uint32_t>(index));
    ASSERT_EQ(xlate::read(s.ram, kPlayer, SoundPlayer::selected), -1);
    // -1 and 20 are the nearest indices outside the 20 states, one on each side.
    for (const int32_t selection : {-1, 20}) {
        s.select(selection);
        // The state word the game's query would read for this selection.
        const uint32_t phantom = s.state(selection);
        // The word belongs to other data, so it is saved and put back. Marking it playing in
        // between makes a query that reads it return something other than 0.
        const auto held = xlate::read(s.ram, phantom, SoundState::state);
        xlate::write(s.ram, phantom, SoundState::state, SoundStateWord::playing);
        EXPECT_EQ(call(func_800167C0, s.ram, s.ctx, regs(sx(kPlayer))).v0_u32(), 0u) << selection;
        xlate::write(s.ram, phantom, SoundState::state, held);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The handler is not run in this loop, so a call that posted anything would show at
            // once as a longer list.
            const auto before = s.pending();
            s.api(c.call, c.value);
            EXPECT_EQ(s.pending(), before) << "selection " << selection;
        }
    }
}

TEST(SoundPlayer, ADrainedQueueStillReturnsAfterTheKeepAlivePeriod) {
    Sounds s(std::vector<SoundSpec>{{}});
    // Drain: the queue's nodes all taken away, the keep-alive included.
    call(func_8002074C, s.ram, s.ctx, regs(sx(SoundPlayer::queue.at(kPlayer))));
    // The player holds its next event outside the queue, so emptying the queue is not enough: the
    // held event has to be replaced as well.
    xlate::write(s.ram, SoundPlayer::next_event.at(kPlayer), AudioEvent::type, int16_t{kNoEvent});
    EXPECT_EQ(s.handler(), 16000);
    // The clock is at 16000 after the first call, and the keep-alive is posted one period later.
    // The second call then shows the usual rhythm restored.
    EXPECT_EQ(s.due_of(SoundEventType::keep_alive), (std::vector<int32_t>{32000}));
    EXPECT_EQ(s.handler(), 16000);
    EXPECT_EQ(s.now(), 32000);
}

} // namespace

} // namespace brx::audiolib::test
