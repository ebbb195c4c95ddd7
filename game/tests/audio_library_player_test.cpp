// The game's music player through its handler: event traces of creation,
// play, tempo changes, stops, the end of a song and volume, the keep-alive
// on a drained queue, the MIDI messages one by one, and the tremolo and
// vibrato paths driven by test oscillators.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "audio_library_music_scene.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/synthesizer.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voices.h"
#include "game/engine/addresses.h"
#include "game/engine/audio_records.h"
#include "game/engine/sound_requests.h"
#include "game/rom_data.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "testsupport/call.h"
#include "testsupport/compact_song.h"
#include "xlate/calling.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/record.h"
#include "xlate/rom_image.h"

namespace brx::audiolib::test {

namespace {

using audiolib::Synthesizer;
using brx::test::MusicScene;
using brx::test::MusicSceneConfig;
using brx::test::PendingEvent;
using xlate::test::BankBuilder;
using xlate::test::call;
using xlate::test::CompactSongWriter;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kPlayer = MusicScene::kPlayer;
// Scratch RDRAM for the one message that midi() builds; each call overwrites it.
constexpr uint32_t kMessage = 0x80261000;
constexpr int32_t kAttack = 2000;
// Shorter than the 50 ms of a stop, which the stop test needs: a note already in release must end
// before the stop's own release would.
constexpr int32_t kRelease = 30000;

int16_t type(SequenceEventType t) {
    return static_cast<int16_t>(t);
}

// The piano splits at key 60: keys 0 to 59 use the low sound with base 48, keys 60 to 127 the high
// one with base 60 and detune -7. The second instrument has only the high sound, and its own
// volume, pan and priority. The distinct numbers let tests tell which record a value came from.
struct Banks {
    BankBuilder b;
    int bank = 0, piano = 0, other = 0, low = 0;
    Banks() {
        const int env = b.envelope({.attack_time = kAttack,
                                    .decay_time = 100000,
                                    .release_time = kRelease,
                                    .attack_volume = 127,
                                    .decay_volume = 100});
        const int wave = b.wave(xlate::test::raw_wave(std::vector<int16_t>(64, 1000)));
        low = b.sound(
            {.envelope = env, .key_map = b.key_map({.key_min = 0, .key_max = 59, .key_base = 48}), .wave = wave});
        const int high = b.sound({.envelope = env,
                                  .key_map = b.key_map({.key_min = 60, .key_max = 127, .key_base = 60, .detune = -7}),
                                  .wave = wave,
                                  .pan = 80,
                                  .volume = 100});
        piano = b.instrument({.sounds = {low, high}});
        other = b.instrument({.volume = 90, .pan = 20, .priority = 8, .sounds = {high}});
        bank = b.bank({.instruments = {piano, other}});
    }
};

struct Player : MusicScene {
    explicit Player(const Banks& banks, const MusicSceneConfig& config = {}) : MusicScene(&banks.b, config) {}

    void set_bank(const Banks& banks) { call(func_800154A0, ram, ctx, regs(sx(kPlayer), sx(bank(banks.bank)))); }
    // The calls only set things up; tests run the handler once before they look at the state or
    // the tick length.
    void play_song(const CompactSongWriter& w) {
        load_song(w.bytes());
        call(func_80015FA0, ram, ctx, regs(sx(kPlayer), sx(kSequence)));
        call(func_80015FE0, ram, ctx, regs(sx(kPlayer)));
    }
    PlayerState state() const { return xlate::read(ram, kPlayer, SequencePlayer::state); }
    int32_t now() const { return xlate::read(ram, kPlayer, SequencePlayer::time); }
    int32_t tick_length() const { return xlate::read(ram, kPlayer, SequencePlayer::tick_length); }

    // A MIDI message straight to the handler's static routine.
    void midi(uint8_t status, uint8_t data1, uint8_t data2 = 0, int32_t duration = 0) {
        xlate::write(ram, kMessage, SequenceEvent::status, status);
        xlate::write(ram, kMessage, SequenceEvent::data1, data1);
        xlate::write(ram, kMessage, SequenceEvent::data2, data2);
        xlate::write(ram, kMessage, SequenceEvent::duration, duration);
        // The routine takes the player in r18 and the message in r8 rather than in the argument
        // registers, so both are set on the context and the argument list is empty.
        ctx.r18 = sx(kPlayer);
        ctx.r8 = sx(kMessage);
        call(func_800144EC, ram, ctx, regs());
    }
    // The physical voice's queued updates of one parameter code.
    std::vector<std::pair<uint32_t, uint32_t>> updates(uint32_t vs, ParamCode code) const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        const uint32_t pv = xlate::read(ram, VoiceState::voice.at(vs), SynthVoice::physical);
        // A voice state without a physical voice has no mixer and so no updates; the empty result
        // lets callers fail on a count instead of reading address 0.
        if (pv == 0) {
            return out;
        }
        // Updates come back in queue order, so back() is the latest. The pair is the first two
        // data words: for volume updates the value and the ramp length in samples.
        for (uint32_t u = xlate::read(ram, PhysicalVoice::mixer.at(pv), EnvelopeMixer::first_update);
             u != 0 && out.size() < 64; u = xlate::read(ram, u, ParamUpdate::next)) {
            if (xlate::read(ram, u, ParamUpdate::type) == static_cast<int16_t>(code)) {
                out.emplace_back(xlate::read(ram, u, ParamUpdate::data, 0), xlate::read(ram, u, ParamUpdate::data, 1));
            }
        }
        return out;
    }
    // Uses the library's own conversion, so the tests can compare floats for exact equality.
    float cents_ratio(int32_t cents) {
        return call(func_80020EC0, ram, ctx, regs(sx(static_cast<uint32_t>(cents)))).f0;
    }
    // Also the library's own conversion, so that expected ramps carry the same rounding as the
    // ones queued.
    uint32_t ramp_samples(int32_t microseconds) {
        return call(func_80016C08, ram, ctx, regs(sx(synth()), sx(static_cast<uint32_t>(microseconds)))).v0_u32();
    }
};

TEST(SequencePlayer, AFreshPlayerKeepsItselfAliveEvery16Milliseconds) {
    Banks banks;
    Player s(banks);
    EXPECT_EQ(s.free_states(), 24);
    EXPECT_EQ(s.free_nodes(), 128);
    // The preset tick length, in force until a sequence brings a tempo; note durations in the MIDI
    // tests are multiplied by it.
    EXPECT_EQ(s.tick_length(), 488);
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SequencePlayer::volume), 0x7FFF);
    EXPECT_EQ(xlate::read(s.ram, s.synth(), Synthesizer::clients), kPlayer) << "a client of the synthesizer";
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SynthClient::handler), 0x80014D1Cu);
    EXPECT_EQ(xlate::read(s.ram, s.channel(15), ChannelState::volume), 127);

    EXPECT_EQ(s.handler(), 16000);
    // After the call the queue itself is empty: the new keep-alive has already been taken out into
    // the player's next event. This is why upcoming() is used here and not pending().
    const auto next = s.upcoming();
    ASSERT_EQ(next.size(), 1u) << "the next keep-alive, taken to run at the next call";
    EXPECT_EQ(next[0].type, type(SequenceEventType::keep_alive));
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SequencePlayer::next_delta), 16000);
    EXPECT_EQ(s.handler(), 16000);
    EXPECT_EQ(s.now(), 32000);
    EXPECT_EQ(call(func_80016010, s.ram, s.ctx, regs(sx(kPlayer))).v0_u32(), 0u);
}

// Playing and having a sequence are separate: the state still changes, but with no song to read
// there is no reference event to post.
TEST(SequencePlayer, PlayWithoutASequencePostsNoReference) {
    Banks banks;
    Player s(banks);
    call(func_80015FE0, s.ram, s.ctx, regs(sx(kPlayer)));
    EXPECT_EQ(s.handler(), 16000);
    EXPECT_EQ(s.state(), PlayerState::playing);
    EXPECT_TRUE(s.pending_of(type(SequenceEventType::reference)).empty());
}

TEST(SequencePlayer, SetSequenceThenPlayPostsTheFirstReferenceAtTheDefaultTempo) {
    Banks banks;
    Player s(banks);
    CompactSongWriter w(96);
    w.track(0).note(10, 0, 60, 100, 0).end(0);
    s.play_song(w);
    EXPECT_EQ(s.handler(), 16000);
    EXPECT_EQ(s.tick_length(), 5208) << "500000 microseconds per quarter over 96 ticks";
    const auto refs = s.pending_of(type(SequenceEventType::reference));
    ASSERT_EQ(refs.size(), 1u);
    // A due time counts from now, so adding now() gives a time since creation: 10 x 5208 = 52080
    // us, however far the first handler call has already moved the clock.
    EXPECT_EQ(s.now() + refs[0].due, 10 * 5208);
}

TEST(SequencePlayer, ATempoChangeRetimesPendingNoteOffsOnly) {
    Banks banks;
    Player s(banks);
    s.set_bank(banks);
    CompactSongWriter w(96);
    // Three note-offs due together, one later; the tempo halves at tick 48.
    w.track(0).note(0, 0, 60, 100, 96).note(0, 0, 62, 100, 96).note(0, 0, 64, 100, 96).note(0, 0, 66, 100, 192).end(0);
    w.track(1).tempo(48, 250000).end(352);
    s.play_song(w);
    s.handler();
    int32_t keep_alive_at = 0;
    // The time limit ends the loop if the tempo event never arrives, and the next assertion then
    // reports it. The keep-alive's time is noted before each step, so the last value kept predates
    // the tempo change.
    while (s.tick_length() == 5208 && s.now() < 1000000) {
        keep_alive_at = s.now() + s.pending_of(type(SequenceEventType::keep_alive)).at(0).due;
        s.handler();
    }
    ASSERT_EQ(s.tick_length(), 2604);
    const int32_t tempo_at = 48 * 5208;
    // Turns due times into absolute ones, so values from before and after the change compare
    // directly. Bits 16 to 23 of the second payload word hold the key, which tells equal due times
    // apart.
    auto absolute = [&](SequenceEventType t) {
        std::vector<std::pair<int32_t, uint32_t>> out;
        for (const PendingEvent& e : s.pending_of(type(t))) {
            out.emplace_back(s.now() + e.due, (e.payload[1] >> 16) & 0xFF);
        }
        return out;
    };
    // 48 and 144 ticks were left at the old length; the collection's order
    // for the equal ones: first found, then last found back to the second.
    using Due = std::pair<int32_t, uint32_t>;
    // Tempo changes at 48 x 5208 = 249984 us. The first three had 48 ticks left, so they move from
    // 499968 to 249984 + 48 x 2604 = 374976 us; the last, with 144 left, moves from 999936 to
    // 624960.
    EXPECT_EQ(absolute(SequenceEventType::note_off), (std::vector<Due>{{tempo_at + 48 * 2604, 60},
                                                                       {tempo_at + 48 * 2604, 64},
                                                                       {tempo_at + 48 * 2604, 62},
                                                                       {tempo_at + 144 * 2604, 66}}));
    // The next reference is the end of track 1, 352 ticks after the change, so it is counted
    // wholly in the new tick length.
    EXPECT_EQ(absolute(SequenceEventType::reference).at(0).first, tempo_at + 352 * 2604);
    EXPECT_EQ(absolute(SequenceEventType::keep_alive).at(0).first, keep_alive_at) << "other events keep their times";
}

TEST(SequencePlayer, AStopReleasesOverFiftyMillisecondsAndTheStopNowFreesTheRest) {
    Banks banks;
    Player s(banks);
    s.set_bank(banks);
    CompactSongWriter w(96);
    // Three different things for the stop to deal with: a held note with a pending note-off, a
    // note of duration 0 that has none, and an event 1000 ticks away that keeps a reference
    // queued.
    w.track(0).note(0, 0, 60, 100, 960).note(0, 0, 62, 100, 0).note(1000, 0, 64, 100, 5).end(0);
    s.play_song(w);
    s.run_for(100000);
    ASSERT_EQ(s.allocated_states().size(), 2u);
    // A note released earlier, ending within the stop's 50 ms, keeps its end.
    s.midi(0x80, 62);
    const auto early_end = s.pending_of(type(SequenceEventType::voice_end));
    ASSERT_EQ(early_end.size(), 1u);
    ASSERT_FALSE(s.pending_of(type(SequenceEventType::note_off)).empty());
    ASSERT_FALSE(s.pending_of(type(SequenceEventType::reference)).empty());

    call(func_80016020, s.ram, s.ctx, regs(sx(kPlayer)));
    // The handler moves the clock forward by what it returns, so `delta` is added to later due
    // times before they are compared with those taken earlier.
    const int32_t delta = s.handler();
    EXPECT_EQ(s.state(), PlayerState::stopping);
    EXPECT_TRUE(s.pending_of(type(SequenceEventType::note_off)).empty());
    EXPECT_TRUE(s.pending_of(type(SequenceEventType::reference)).empty());
    const auto ends = s.pending_of(type(SequenceEventType::voice_end));
    ASSERT_EQ(ends.size(), 2u);
    // This note had 30 ms of release left, less than the stop's 50 ms, so its end must not be
    // pushed back.
    EXPECT_EQ(ends[0].due + delta, early_end[0].due);
    EXPECT_EQ(ends[1].due + delta, 50000) << "the held note released over 50 ms";
    // The final stop sorts behind both voice ends, so the voices get their releases before it
    // frees whatever remains.
    const auto last = s.pending().back();
    EXPECT_EQ(last.type, type(SequenceEventType::stop_now));

    s.run_for(60000);
    EXPECT_EQ(s.state(), PlayerState::stopped);
    EXPECT_TRUE(s.allocated_states().empty());
    EXPECT_EQ(s.free_states(), 24);
    // Every node is either free or pending, so the sum shows that removing events from the queue
    // loses none. The event taken out as next occupies no node.
    EXPECT_EQ(s.free_nodes() + static_cast<int>(s.pending().size()), 128);

    // A stop while stopped, and a play while playing, change nothing.
    call(func_80016020, s.ram, s.ctx, regs(sx(kPlayer)));
    s.handler();
    EXPECT_EQ(s.state(), PlayerState::stopped);
}

TEST(SequencePlayer, TheEndOfASongKeepsItsVoicesSoundingUntilTheStopNow) {
    Banks banks;
    Player s(banks);
    s.set_bank(banks);
    CompactSongWriter w(96);
    // Duration 0 posts no note-off, so nothing but the end of the song, 10 ticks later, can end
    // this voice.
    w.track(0).note(0, 0, 60, 100, 0).end(10);
    s.play_song(w);
    s.handler();
    while (s.state() == PlayerState::playing && s.now() < 1000000) {
        s.handler();
    }
    EXPECT_EQ(s.state(), PlayerState::stopping);
    ASSERT_EQ(s.allocated_states().size(), 1u);
    // The difference from a stop on request: reaching the end of the data starts no release, and
    // the voice is simply freed when the final stop runs.
    EXPECT_NE(xlate::read(s.ram, s.allocated_states()[0], VoiceState::envelope_phase), EnvelopePhase::release);
    EXPECT_EQ(s.pending().back().type, type(SequenceEventType::stop_now));
    s.run_for(20000);
    EXPECT_EQ(s.state(), PlayerState::stopped);
    EXPECT_TRUE(s.allocated_states().empty());
}

TEST(SequencePlayer, VolumeRampsEveryVoiceOverTheRestOfItsSegment) {
    Banks banks;
    Player s(banks);
    s.set_bank(banks);
    // Runs the pending bank change first, so that the channels have instruments when the notes
    // arrive. The state is then written directly, since note-ons are ignored unless the player is
    // playing and there is no sequence here.
    s.handler();
    xlate::write(s.ram, kPlayer, SequencePlayer::state, PlayerState::playing);
    s.midi(0x90, 60, 100);
    s.midi(0x91, 40, 100);
    const auto states = s.allocated_states();
    ASSERT_EQ(states.size(), 2u);
    // Puts the second voice's envelope segment 5 us in the past, to reach the case where no time
    // is left for a ramp.
    xlate::write(s.ram, states[1], VoiceState::end_time, s.now() - 5);
    call(func_80016050, s.ram, s.ctx, regs(sx(kPlayer), 0x4000));
    s.handler();
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SequencePlayer::volume), 0x4000);
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const auto volumes = s.updates(states[i], ParamCode::volume);
        ASSERT_FALSE(volumes.empty());
        // Computed after the handler has stored the new player volume, so this is the volume the
        // voice should be heading for.
        const uint32_t expected = call(func_8001EF14, s.ram, s.ctx, regs(sx(states[i]), sx(kPlayer))).v0_u32();
        EXPECT_EQ(volumes.back().first, expected & 0xFFFF'FFFF);
        EXPECT_EQ(static_cast<int16_t>(volumes.back().first), static_cast<int16_t>(expected));
    }
    // No player time passes between the note-on and the volume event, so the whole 2000 us attack
    // remains as the ramp.
    EXPECT_EQ(s.updates(states[0], ParamCode::volume).back().second, s.ramp_samples(kAttack - 0));
    // With the segment already over, the remainder would be negative; a ramp of 1000 us is used
    // instead.
    EXPECT_EQ(s.updates(states[1], ParamCode::volume).back().second, s.ramp_samples(1000)) << "past its segment";
}

TEST(SequencePlayer, ADrainedQueueGetsAFreshKeepAliveInsteadOfHanging) {
    Banks banks;
    MusicSceneConfig config;
    config.events = 3;
    Player s(banks, config);
    // Three volume events take every node: the preset keep-alive's post is
    // dropped, and the queue drains behind them.
    for (int i = 0; i < 3; i++) {
        call(func_80016050, s.ram, s.ctx, regs(sx(kPlayer), 0x7000));
    }
    // Three events fill three nodes, which shows that the preset keep-alive waits in the player's
    // next event and not in the queue.
    EXPECT_EQ(s.free_nodes(), 0);
    EXPECT_EQ(s.handler(), 16000);
    ASSERT_EQ(s.pending().size(), 1u);
    EXPECT_EQ(s.pending()[0].type, type(SequenceEventType::keep_alive));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s.handler(), 16000);
    }
    // Five calls of 16000 us each: the clock keeps its pace even though the original keep-alive
    // was lost.
    EXPECT_EQ(s.now(), 5 * 16000);
    ASSERT_EQ(s.upcoming().size(), 1u);
    EXPECT_EQ(s.upcoming()[0].type, type(SequenceEventType::keep_alive)) << "the keep-alive runs on";
}

// ---- MIDI messages ----

// A playing player with the bank's instruments on its channels.
struct Midi : Player {
    explicit Midi(const Banks& banks, const MusicSceneConfig& config = {}) : Player(banks, config) {
        // The bank change takes effect inside the handler, hence the call before any message.
        // Forcing the state to playing then lets tests feed messages by hand without a song.
        set_bank(banks);
        handler();
        xlate::write(ram, kPlayer, SequencePlayer::state, PlayerState::playing);
    }
    NotePhase phase(uint32_t vs) const { return xlate::read(ram, vs, VoiceState::note_phase); }
    // Counts voices with a scheduled end; a note-off that only marks a pedalled note does not
    // raise it.
    size_t ends() const { return pending_of(type(SequenceEventType::voice_end)).size(); }
};

TEST(SequenceMidi, ANoteOnStartsItsSoundWithEnvelopePitchPanAndMix) {
    Banks banks;
    Midi s(banks);
    xlate::write(s.ram, s.channel(0), ChannelState::effect_mix, 33);
    s.midi(0x90, 61, 100, 96);
    const auto states = s.allocated_states();
    ASSERT_EQ(states.size(), 1u);
    const uint32_t vs = states[0];
    // Key 61 lies in the upper key range, and the high sound is the second one built, hence index
    // 1.
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::sound), s.sound(1));
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::envelope_phase), EnvelopePhase::attack);
    EXPECT_EQ(s.phase(vs), NotePhase::held);
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::pitch), s.cents_ratio(100 - 7)) << "key 61 over base 60, detune -7";
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::end_time), s.now() + kAttack);
    // The game's case: no oscillator handlers.
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::tremolo), 127);
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::vibrato), 1.0f);
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::oscillators), 0);
    EXPECT_TRUE(s.pending_of(type(SequenceEventType::tremolo)).empty());
    EXPECT_TRUE(s.pending_of(type(SequenceEventType::vibrato)).empty());

    const auto attack = s.pending_of(type(SequenceEventType::attack_end));
    ASSERT_EQ(attack.size(), 1u);
    EXPECT_EQ(attack[0].due, kAttack);
    // The attack's end carries what the next segment needs: the voice, the 100000 us decay time
    // and, in the top byte of the third word, the decay volume 100.
    EXPECT_EQ(attack[0].payload[0], VoiceState::voice.at(vs));
    EXPECT_EQ(attack[0].payload[1], 100000u);
    EXPECT_EQ(attack[0].payload[2] >> 24, 100u);
    const auto off = s.pending_of(type(SequenceEventType::note_off));
    ASSERT_EQ(off.size(), 1u);
    // Without a sequence the preset tick length applies: 96 x 488 = 46848 us.
    EXPECT_EQ(off[0].due, 96 * 488);
    // The queued note-off is a packed MIDI message: status 0x80 for channel 0, key 0x3D = 61 and
    // velocity 0 in the upper three bytes.
    EXPECT_EQ(off[0].payload[1] >> 8, 0x803D00u);

    const uint32_t pv = xlate::read(s.ram, VoiceState::voice.at(vs), SynthVoice::physical);
    ASSERT_NE(pv, 0u);
    // The first update in the mixer's list is the start itself. It carries pitch, pan, mix, volume
    // and ramp together, so it is read through the StartUpdate layout.
    const uint32_t start = xlate::read(s.ram, PhysicalVoice::mixer.at(pv), EnvelopeMixer::first_update);
    ASSERT_NE(start, 0u);
    EXPECT_EQ(xlate::read(s.ram, start, ParamUpdate::type), static_cast<int16_t>(ParamCode::start_with_parameters));
    EXPECT_EQ(xlate::read(s.ram, start, StartUpdate::pitch), std::bit_cast<uint32_t>(s.cents_ratio(93)));
    // The sound's pan plus the channel's pan, less 64: 80 + 64 - 64 = 80, so a channel at 64
    // leaves the sound's own pan unchanged.
    EXPECT_EQ(xlate::read(s.ram, start, StartUpdate::pan), 80 + 64 - 64);
    EXPECT_EQ(xlate::read(s.ram, start, StartUpdate::mix), 33);
    EXPECT_EQ(xlate::read(s.ram, start, StartUpdate::volume),
              static_cast<int16_t>(call(func_8001EF14, s.ram, s.ctx, regs(sx(vs), sx(kPlayer))).v0_u32()));
    EXPECT_EQ(xlate::read(s.ram, start, StartUpdate::ramp), static_cast<int32_t>(s.ramp_samples(kAttack)));
}

// The number of voice states is the witness throughout: it reaches 1 with the first note and must
// stay there, whatever reason the later ones are refused for.
TEST(SequenceMidi, NotesThatAreDroppedOrPostNoNoteOff) {
    Banks banks;
    Midi s(banks);
    s.midi(0x90, 60, 100, 0);
    EXPECT_EQ(s.allocated_states().size(), 1u);
    EXPECT_TRUE(s.pending_of(type(SequenceEventType::note_off)).empty()) << "duration 0: no note-off";
    xlate::write(s.ram, kPlayer, SequencePlayer::state, PlayerState::stopping);
    s.midi(0x90, 62, 100, 5);
    EXPECT_EQ(s.allocated_states().size(), 1u) << "only while playing";
    xlate::write(s.ram, kPlayer, SequencePlayer::state, PlayerState::playing);
    // A channel without an instrument has no sound to offer, so the note must be refused before a
    // voice state is taken.
    xlate::write(s.ram, s.channel(4), ChannelState::instrument, 0u);
    s.midi(0x94, 62, 100, 5);
    EXPECT_EQ(s.allocated_states().size(), 1u) << "no sound for the key";
    // Values around the channel messages, whose statuses run from 0x80 to 0xEF; none of these may
    // be read as a note-on.
    for (uint8_t status : {0x7F, 0xF0, 0xFF}) {
        s.midi(status, 60, 100, 5);
    }
    EXPECT_EQ(s.allocated_states().size(), 1u);
    // A player with eight channels has no state for channel 12.
    MusicSceneConfig narrow;
    narrow.channels = 8;
    Midi n(banks, narrow);
    n.midi(0x9C, 60, 100, 5);
    n.midi(0xBC, 7, 10);
    EXPECT_TRUE(n.allocated_states().empty());
    // Channel 7 is the last of eight, so this note shows that the limit rejects only channels past
    // the end.
    n.midi(0x97, 60, 100, 5);
    EXPECT_EQ(n.allocated_states().size(), 1u);
}

TEST(SequenceMidi, NoteOffsReleaseTheFirstHeldNoteOrLeaveItToThePedal) {
    Banks banks;
    Midi s(banks);
    s.midi(0x90, 60, 100);
    s.midi(0x90, 60, 90);
    const auto states = s.allocated_states();
    ASSERT_EQ(states.size(), 2u) << "two note-ons of one key take two states";
    // Both states match key 60, and the older one is released. Without the phase check the second
    // note-off would find the same state again and leave the other one hanging.
    s.midi(0x90, 60, 0);
    EXPECT_EQ(s.phase(states[0]), NotePhase::released) << "velocity 0 is a note-off";
    EXPECT_EQ(s.phase(states[1]), NotePhase::held);
    EXPECT_EQ(s.ends(), 1u);
    EXPECT_EQ(s.pending_of(type(SequenceEventType::voice_end))[0].due, kRelease);
    s.midi(0x80, 60, 64);
    EXPECT_EQ(s.phase(states[1]), NotePhase::released);
    s.midi(0x80, 60, 64);
    EXPECT_EQ(s.ends(), 2u) << "a note-off with no held note does nothing";

    // The pedal: 0 -> 2 when pressed, 2 -> 4 on the note-off, 4 -> 3 released when lifted.
    s.midi(0xB0, 64, 64);
    s.midi(0x90, 62, 100);
    s.midi(0x90, 64, 100);
    // New states join the end of the list and released ones stay until their voice ends, so the
    // pedal's notes are entries 2 and 3.
    const uint32_t pedalled = s.allocated_states()[2];
    const uint32_t lifted = s.allocated_states()[3];
    EXPECT_EQ(s.phase(pedalled), NotePhase::sustained) << "a note-on under the pedal";
    s.midi(0x80, 62);
    EXPECT_EQ(s.phase(pedalled), NotePhase::released_sustained);
    EXPECT_EQ(s.ends(), 2u) << "it sounds on";
    // The pedal counts as pressed from 64 upward, so 63 lifts it. Only the note whose note-off
    // came under the pedal is released; the other is still held by its key and returns to held.
    s.midi(0xB0, 64, 63);
    EXPECT_EQ(s.phase(pedalled), NotePhase::released);
    EXPECT_EQ(s.phase(lifted), NotePhase::held);
    EXPECT_EQ(s.ends(), 3u);
    s.midi(0xB0, 64, 127);
    EXPECT_EQ(s.phase(lifted), NotePhase::sustained) << "pressed again over a held note";
    EXPECT_EQ(s.phase(states[0]), NotePhase::released) << "released notes stay released";
}

TEST(SequenceMidi, PitchBendCentsFromTheRange) {
    struct Bend {
        uint8_t data1, data2;
        int16_t range;
        int32_t cents;
    };
    // The bend is data1 + 128 x data2, centred on 8192, and cents = (bend - 8192) x range / 8192
    // truncated toward zero. 0x7F, 0x7F gives 8191 x 200 / 8192 = 199; 0x7F, 0x3F gives -200 /
    // 8192 = 0, not -1; 0x00, 0x20 gives -4096 x 1200 / 8192 = -600. A negative range reverses the
    // direction.
    const Bend bends[] = {{0x00, 0x40, 200, 0}, {0x7F, 0x7F, 200, 199},   {0x00, 0x00, 200, -200}, {0x01, 0x40, 200, 0},
                          {0x7F, 0x3F, 200, 0}, {0x00, 0x20, 1200, -600}, {0x00, 0x00, -100, 100}, {0x7F, 0x7F, 0, 0}};
    for (const Bend& b : bends) {
        SCOPED_TRACE(testing::Message() << int(b.data1) << " " << int(b.data2) << " range " << b.range);
        // A scene for each case, so that exactly one pitch update is expected on the voice.
        Banks banks;
        Midi s(banks);
        xlate::write(s.ram, s.channel(3), ChannelState::bend_range, b.range);
        s.midi(0x93, 60, 100);
        const uint32_t vs = s.allocated_states().at(0);
        s.midi(0xE3, b.data1, b.data2);
        const float ratio = s.cents_ratio(b.cents);
        EXPECT_EQ(xlate::read(s.ram, s.channel(3), ChannelState::bend_ratio), ratio);
        const auto pitches = s.updates(vs, ParamCode::set_pitch);
        ASSERT_EQ(pitches.size(), 1u);
        // The grouping of the factors follows the expected order of multiplication, the leading
        // 1.0 being the vibrato at rest. Float products can round differently in another order,
        // and the comparison is bit for bit.
        EXPECT_EQ(pitches[0].first,
                  std::bit_cast<uint32_t>(1.0f * (xlate::read(s.ram, vs, VoiceState::pitch) * ratio)));
    }
}

TEST(SequenceMidi, ControllersPressureAndProgrammes) {
    Banks banks;
    Midi s(banks);
    // Two voices on channel 2 and one on channel 3; key 62 is then released. Each controller can
    // thus be checked against a sounding voice, a releasing one and one on another channel.
    s.midi(0x92, 60, 100);
    s.midi(0x92, 62, 100);
    s.midi(0x93, 64, 100);
    const auto states = s.allocated_states();
    s.midi(0x82, 62);
    const auto volumes = [&](uint32_t vs) { return s.updates(vs, ParamCode::volume).size(); };
    // Counts taken beforehand, because the notes and the release may already have queued volume
    // updates.
    const size_t v0 = volumes(states[0]), v1 = volumes(states[1]), v2 = volumes(states[2]);

    s.midi(0xB2, 7, 50);
    EXPECT_EQ(xlate::read(s.ram, s.channel(2), ChannelState::volume), 50);
    EXPECT_EQ(volumes(states[0]), v0 + 1);
    EXPECT_EQ(volumes(states[1]), v1) << "a released voice keeps its ramp to 0";
    EXPECT_EQ(volumes(states[2]), v2) << "another channel's voice";

    s.midi(0xB2, 10, 100);
    // Pan, unlike volume, still reaches a voice in release, since moving it does not disturb the
    // fade.
    EXPECT_EQ(s.updates(states[1], ParamCode::pan).size(), 1u);
    EXPECT_EQ(s.updates(states[0], ParamCode::pan).at(0).first, 80u + 100 - 64) << "sound pan 80";
    s.midi(0xB2, 91, 70);
    EXPECT_EQ(s.updates(states[0], ParamCode::effect_mix).at(0).first, 70u);
    EXPECT_EQ(xlate::read(s.ram, s.channel(2), ChannelState::effect_mix), 70);
    s.midi(0xB2, 16, 9);
    EXPECT_EQ(xlate::read(s.ram, s.channel(2), ChannelState::priority), 9);
    s.midi(0xB2, 1, 9);
    EXPECT_EQ(s.updates(states[0], ParamCode::effect_mix).size(), 1u) << "other controllers do nothing";

    // Key pressure names a key and changes that note alone, while the channel pressure that
    // follows carries no key and applies to channel 3's voice.
    s.midi(0xA2, 60, 20);
    EXPECT_EQ(xlate::read(s.ram, states[0], VoiceState::velocity), 20);
    s.midi(0xD3, 30);
    EXPECT_EQ(xlate::read(s.ram, states[2], VoiceState::velocity), 30);
    EXPECT_EQ(xlate::read(s.ram, states[0], VoiceState::velocity), 20);

    // Programmes count from 0, so 1 selects the second instrument and also copies its priority, 8,
    // to the channel.
    s.midi(0xC5, 1);
    EXPECT_EQ(xlate::read(s.ram, s.channel(5), ChannelState::instrument), s.instrument(banks.other));
    EXPECT_EQ(xlate::read(s.ram, s.channel(5), ChannelState::priority), 8);
    // 2 is the first number past the end and 0x7F the largest; both must leave the earlier choice
    // in place.
    for (uint8_t p : {2, 0x7F}) {
        s.midi(0xC5, p);
        EXPECT_EQ(xlate::read(s.ram, s.channel(5), ChannelState::instrument), s.instrument(banks.other))
            << "programme " << int(p) << " is past the bank's two";
    }
}

// Test oscillators at test addresses: init and update write a value and
// return the time to the next step; stop notes the state it ends.
struct OscillatorLog {
    std::vector<std::vector<uint32_t>> inits;
    std::vector<uint32_t> stopped;
    float next_tremolo = -3.0f;
} g_oscillators;
constexpr uint32_t kInit = 0x80700A00, kUpdate = 0x80700A40, kStop = 0x80700A80;
// Arbitrary marks and not addresses. The player only has to hand them back, so update and stop can
// tell from the mark which oscillator is meant.
constexpr uint32_t kTremoloState = 0x5100, kVibratoState = 0x5200;

// r4 and r5 are where the state and the first value are written, r6 says which oscillator it is,
// and r7 with two stack words carry the instrument's other three settings. The result in r2 is the
// delay to the first step in microseconds.
void oscillator_init(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t kind = static_cast<uint32_t>(ctx->r6);
    g_oscillators.inits.push_back(
        {kind, static_cast<uint32_t>(ctx->r7), xlate::stack_word(rdram, ctx, 0), xlate::stack_word(rdram, ctx, 1)});
    const bool tremolo = kind == 1;
    xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r4), tremolo ? kTremoloState : kVibratoState);
    xlate::wr_f32(rdram, static_cast<uint32_t>(ctx->r5), tremolo ? 100.7f : 1.5f);
    ctx->r2 = tremolo ? 3000 : 4000;
}
// Here r4 is the state itself and no longer the place to store it; r5 still says where the new
// value goes.
void oscillator_update(uint8_t* rdram, xlate_context* ctx) {
    const bool tremolo = static_cast<uint32_t>(ctx->r4) == kTremoloState;
    xlate::wr_f32(rdram, static_cast<uint32_t>(ctx->r5), tremolo ? g_oscillators.next_tremolo : 0.5f);
    ctx->r2 = tremolo ? 5000 : 6000;
}
void oscillator_stop(uint8_t*, xlate_context* ctx) {
    g_oscillators.stopped.push_back(static_cast<uint32_t>(ctx->r4));
}

TEST(SequenceMidi, TestOscillatorsDriveTremoloAndVibrato) {
    // The log is global, so it is cleared for a repeated run in the same process.
    g_oscillators = {};
    xlate::overlays::add_loaded_function(kInit, oscillator_init);
    xlate::overlays::add_loaded_function(kUpdate, oscillator_update);
    xlate::overlays::add_loaded_function(kStop, oscillator_stop);
    Banks banks;
    MusicSceneConfig config;
    config.oscillators[0] = kInit;
    config.oscillators[1] = kUpdate;
    config.oscillators[2] = kStop;
    Midi s(banks, config);
    const uint32_t piano = s.instrument(banks.piano);
    const uint8_t tremolo[4] = {1, 11, 12, 13};
    const uint8_t vibrato[4] = {2, 21, 22, 23};
    // Written into the patched bank in RDRAM after the player exists; this is early enough because
    // the settings are read at the note-on.
    for (uint32_t i = 0; i < 4; i++) {
        xlate::write(s.ram, piano, Instrument::tremolo, i, tremolo[i]);
        xlate::write(s.ram, piano, Instrument::vibrato, i, vibrato[i]);
    }
    s.midi(0x90, 60, 100);
    EXPECT_EQ(g_oscillators.inits, (std::vector<std::vector<uint32_t>>{{1, 11, 12, 13}, {2, 21, 22, 23}}));
    const uint32_t vs = s.allocated_states().at(0);
    // One bit for each running oscillator, 1 and 2 together, so that the note's end knows which to
    // stop.
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::oscillators), 3);
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::tremolo), 100) << "truncated toward zero";
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::vibrato), 1.5f);
    const float pitch = xlate::read(s.ram, vs, VoiceState::pitch);
    const auto t = s.pending_of(type(SequenceEventType::tremolo));
    const auto v = s.pending_of(type(SequenceEventType::vibrato));
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(t[0].due, 3000);
    EXPECT_EQ(t[0].payload[0], vs);
    EXPECT_EQ(t[0].payload[1], kTremoloState);
    EXPECT_EQ(v[0].due, 4000);
    EXPECT_EQ(v[0].payload[2] >> 24, 0u) << "the channel";

    // The steps: a negative tremolo value gives all ones, cut to 0xFF.
    s.run_for(4500);
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::tremolo), 0xFF);
    EXPECT_EQ(xlate::read(s.ram, vs, VoiceState::vibrato), 0.5f);
    const auto pitches = s.updates(vs, ParamCode::set_pitch);
    ASSERT_FALSE(pitches.empty());
    EXPECT_EQ(pitches.back().first, std::bit_cast<uint32_t>(1.0f * (0.5f * pitch)));
    EXPECT_EQ(s.pending_of(type(SequenceEventType::tremolo)).size(), 1u) << "each step posts the next";
    EXPECT_EQ(s.pending_of(type(SequenceEventType::vibrato)).size(), 1u);

    // The note's end stops both through the callback.
    s.midi(0x80, 60);
    s.run_for(kRelease + 20000);
    EXPECT_TRUE(s.allocated_states().empty());
    std::vector<uint32_t> stopped = g_oscillators.stopped;
    // Sorted because the order in which the two are stopped is not part of what is tested.
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<uint32_t>{kTremoloState, kVibratoState}));
    EXPECT_TRUE(s.pending_of(type(SequenceEventType::tremolo)).empty());
}

// ---- The engine's music set-up and song start on the library ----

TEST(EngineMusicOnTheLibrary, SetUpAndSongStartLeaveThePlayerOfTheGame) {
    // The engine's own set-up must create the player here, so the test uses the plain synthesizer
    // scene and supplies what the engine reads: the patched bank and its address word, a ROM with
    // the song, the DMA reply queue and the cart handle.
    constexpr uint32_t kSongTableRom = 0xA092D0;
    constexpr uint32_t kSongOffset = 0x40;
    constexpr uint32_t kBankFile = 0x80280000;
    Banks banks;
    brx::test::SynthScene s({.voices = 8});
    s.ram.set_bytes(kBankFile, banks.b.file());
    call(func_80014124, s.ram, s.ctx, regs(sx(kBankFile), 0x00100000));
    s.ram.set_u32(engine::kMusicBankFileWord, kBankFile);

    CompactSongWriter w(96);
    w.track(0).note(3, 0, 60, 100, 10).end(20);
    const std::vector<uint8_t> song = w.bytes();
    std::vector<uint8_t> rom(kSongTableRom + 0x1000);
    // ROM words are big-endian, so the highest byte goes first whatever the host's byte order.
    auto put = [&](uint32_t at, uint32_t v) {
        for (int b = 0; b < 4; b++) {
            rom[at + b] = static_cast<uint8_t>(v >> (24 - 8 * b));
        }
    };
    // After one header word, the table gives song 0's offset from the table's own start and its
    // length in bytes, matching where the copy below puts the data.
    put(kSongTableRom, 0x42310001u);
    put(kSongTableRom + 4, kSongOffset);
    put(kSongTableRom + 8, static_cast<uint32_t>(song.size()));
    std::copy(song.begin(), song.end(), rom.begin() + kSongTableRom + kSongOffset);
    xlate::set_rom_contents(std::move(rom));
    // The queue exists before waiting messages are delivered, so they have somewhere to land;
    // creating it again empties it. A stale reply left in its single slot could be taken for the
    // song's own.
    kestrel::osCreateMesgQueue(s.ram, engine::kDmaReplyQueue, engine::kDmaReplyMessage, 1);
    kestrel::deliver_external_messages(s.ram);
    kestrel::osCreateMesgQueue(s.ram, engine::kDmaReplyQueue, engine::kDmaReplyMessage, 1);
    s.ram.set_u32(engine::kCartHandleWord, call(xlate::os::osCartRomInit, s.ram, {}).v0_u32());
    s.ram.set_f32(rom::kDefaultTempo.address, 500000.0f);

    call(func_80003BC8, s.ram, s.ctx, regs());
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SequencePlayer::channel_count), 16);
    EXPECT_EQ(xlate::read(s.ram, s.synth(), Synthesizer::clients), kPlayer);
    int states = 0;
    // Counted by hand because this scene has no MusicScene views; the limit of 100 stops a
    // circular list.
    for (uint32_t vs = xlate::read(s.ram, kPlayer, SequencePlayer::free_voices); vs != 0 && states < 100;
         vs = xlate::read(s.ram, vs, VoiceState::next)) {
        states++;
    }
    EXPECT_EQ(states, 24);
    int nodes = 0;
    for (uint32_t n = xlate::read(s.ram, EventQueue::free.at(SequencePlayer::queue.at(kPlayer)), ListLink::next);
         n != 0 && nodes < 200; n = xlate::read(s.ram, n, ListLink::next)) {
        nodes++;
    }
    EXPECT_EQ(nodes, 127) << "one holds the bank event";

    // Starting the song leaves events for the player, so the new state, sequence and tempo appear
    // only after the handler call that follows.
    EXPECT_EQ(call(func_80003D00, s.ram, s.ctx, regs(0)).v0_u32(), 0u);
    call(func_80014D1C, s.ram, s.ctx, regs(sx(kPlayer)));
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SequencePlayer::state), PlayerState::playing);
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SequencePlayer::sequence), MusicScene::kSequence);
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SequencePlayer::tick_length), 5208);
    const uint32_t channels = xlate::read(s.ram, kPlayer, SequencePlayer::channels);
    EXPECT_EQ(xlate::read(s.ram, channels, ChannelState::instrument),
              kBankFile + banks.b.instrument_offset(banks.piano));
    // The song's first note at tick 3, in the frame after 3 x 5208 microseconds.
    int32_t now = xlate::read(s.ram, kPlayer, SequencePlayer::time);
    // The clock is advanced by the handler's returned delays. The note is due at 15624 us, and the
    // loop runs on to 31624 so that a whole keep-alive interval follows it.
    while (now < 3 * 5208 + 16000) {
        now += call(func_80014D1C, s.ram, s.ctx, regs(sx(kPlayer))).v0_s32();
    }
    EXPECT_NE(xlate::read(s.ram, kPlayer, SequencePlayer::first_voice), 0u) << "the note sounds";
}

} // namespace

} // namespace brx::audiolib::test
