// The sequence players' channels and voice states over the game's music
// player: channels from a bank, the note volume and pan formulas, the sound
// lookup by key and velocity, the voice-state pool, the release of a note
// with its pending events, the kill check and the oscillators' stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_library_music_scene.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "testsupport/call.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using brx::test::MusicScene;
using xlate::test::BankBuilder;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// Runs the sequence player's channel and voice functions on simulated memory and checks the
// records they leave. Banks describes the instruments and sounds, MusicScene sets up the player,
// and Channels adds short calls for taking a voice, finding a held note and posting an event. A
// test first gives the channels a bank if it needs instruments, then takes voice states, sets
// fields by hand to reach the case it wants, calls one function and reads the fields, lists or
// pending events back. The banks, player and event queue are shared by the calls within a test, so
// their order matters.
constexpr int16_t kAttackEnd = static_cast<int16_t>(SequenceEventType::attack_end);
constexpr int16_t kVoiceEnd = static_cast<int16_t>(SequenceEventType::voice_end);
constexpr int16_t kTremolo = static_cast<int16_t>(SequenceEventType::tremolo);
constexpr int16_t kVibrato = static_cast<int16_t>(SequenceEventType::vibrato);
constexpr uint32_t kPlayer = MusicScene::kPlayer;
// Used both as the envelope's release time and as the time passed to the release call, where it
// becomes the due time of the voice's end event.
constexpr int32_t kRelease = 30000;

// Four sounds ordered by key: below 48, 48..71 split at velocity 64, 72 up.
struct Banks {
    BankBuilder b;
    int plain = 0, empty = 0, drums = 0, percussion_bank = 0, plain_bank = 0;
    Banks() {
        const int env = b.envelope({.attack_time = 2000,
                                    .decay_time = 100000,
                                    .release_time = kRelease,
                                    .attack_volume = 127,
                                    .decay_volume = 100});
        const int wave = b.wave(xlate::test::raw_wave(std::vector<int16_t>(64, 1000)));
        // The ranges include both ends and do not overlap, so a key and velocity match at most one
        // sound. Bounds left out take the builder's defaults, which the look-up test relies on to
        // cover velocities 0 to 127.
        const xlate::test::BankKeyMap maps[] = {{.key_min = 0, .key_max = 47},
                                                {.velocity_max = 63, .key_min = 48, .key_max = 71},
                                                {.velocity_min = 64, .key_min = 48, .key_max = 71},
                                                {.key_min = 72, .key_max = 127}};
        std::vector<int> sounds;
        for (const auto& m : maps) {
            // The size is read before the new sound is appended, so the pans are 0, 10, 20 and 30.
            sounds.push_back(b.sound({.envelope = env,
                                      .key_map = b.key_map(m),
                                      .wave = wave,
                                      .pan = static_cast<uint8_t>(10 * sounds.size()),
                                      .volume = 127}));
        }
        // The three instruments differ in volume, pan, priority and bend range, so a channel's
        // fields tell which one it was given.
        plain = b.instrument({.volume = 120, .pan = 60, .priority = 6, .bend_range = 250, .sounds = sounds});
        empty = b.instrument({.volume = 100, .pan = 30, .priority = 7, .bend_range = 300, .sounds = {}});
        drums = b.instrument({.volume = 90, .pan = 64, .priority = 9, .bend_range = 0, .sounds = {sounds[3]}});
        plain_bank = b.bank({.instruments = {plain, empty}});
        // The plain instrument is second, between two without sounds, so a scan that finds the
        // first pointer zero must stop at index 1 and not run on to the end.
        percussion_bank = b.bank({.percussion = drums, .instruments = {empty, plain, empty}});
    }
};

struct Channels : MusicScene {
    explicit Channels(const Banks& bank) : MusicScene(&bank.b) {}
    // Takes a state from the player's free pool and returns its address, or 0 when the pool is
    // empty.
    uint32_t take(uint8_t key, uint8_t velocity, uint8_t channel) {
        return call(func_8001F3F0, ram, ctx, regs(sx(kPlayer), key, velocity, channel)).v0_u32();
    }
    // Finds the sounding note of this key and channel and returns its state, or 0.
    uint32_t held(uint8_t key, uint8_t channel) {
        return call(func_8001F37C, ram, ctx, regs(sx(kPlayer), key, channel)).v0_u32();
    }
    // Builds the event in one scratch record and hands it to the player's queue. The next post
    // overwrites that record, so the queue has to keep its own copy. The delta counts from now,
    // not from the player's time field, and comes back as `due` in the pending list.
    void post(int16_t type, uint32_t p0, uint32_t p1, int32_t delta) {
        constexpr uint32_t kEvent = 0x80260000;
        xlate::write(ram, kEvent, AudioEvent::type, type);
        xlate::write(ram, kEvent, AudioEvent::payload, 0, p0);
        xlate::write(ram, kEvent, AudioEvent::payload, 1, p1);
        call(func_800207BC, ram, ctx,
             regs(sx(SequencePlayer::queue.at(kPlayer)), sx(kEvent), static_cast<uint32_t>(delta)));
    }
};

TEST(SequenceChannels, ABankGivesEveryChannelItsFirstInstrumentAndChannelNineThePercussion) {
    Banks bank;
    Channels s(bank);
    // The percussion bank's first pointer emptied: the scan goes on to the next.
    s.ram.set_u32(s.bank(bank.percussion_bank) + Bank::size, 0);
    // A stale value, to show that giving out a bank also resets the controls an instrument does
    // not supply.
    xlate::write(s.ram, s.channel(3), ChannelState::sustain, 99);
    call(func_8001EE34, s.ram, s.ctx, regs(sx(kPlayer), sx(s.bank(bank.percussion_bank))));
    for (uint32_t n = 0; n < 16; n++) {
        SCOPED_TRACE(n);
        const uint32_t c = s.channel(n);
        const bool drums = n == kPercussionChannel;
        EXPECT_EQ(xlate::read(s.ram, c, ChannelState::instrument), s.instrument(drums ? bank.drums : bank.plain));
        EXPECT_EQ(xlate::read(s.ram, c, ChannelState::volume), drums ? 90 : 120);
        EXPECT_EQ(xlate::read(s.ram, c, ChannelState::pan), drums ? 64 : 60);
        EXPECT_EQ(xlate::read(s.ram, c, ChannelState::priority), drums ? 9 : 6);
        EXPECT_EQ(xlate::read(s.ram, c, ChannelState::bend_range), drums ? 0 : 250);
        EXPECT_EQ(xlate::read(s.ram, c, ChannelState::sustain), 0);
        // A ratio of 1 leaves the pitch unbent.
        EXPECT_EQ(xlate::read(s.ram, c, ChannelState::bend_ratio), 1.0f);
    }

    // A reset keeps the instrument; the clear takes it away.
    xlate::write(s.ram, s.channel(2), ChannelState::effect_mix, 77);
    // The reset goes to fixed defaults, not back to the instrument's values: volume 127 where the
    // instrument has 120, bend range 200 where it has 250.
    call(func_8001EDB4, s.ram, s.ctx, regs(sx(kPlayer), 2));
    EXPECT_EQ(xlate::read(s.ram, s.channel(2), ChannelState::instrument), s.instrument(bank.plain));
    EXPECT_EQ(xlate::read(s.ram, s.channel(2), ChannelState::effect_mix), 0);
    EXPECT_EQ(xlate::read(s.ram, s.channel(2), ChannelState::volume), 127);
    EXPECT_EQ(xlate::read(s.ram, s.channel(2), ChannelState::bend_range), 200);
    call(func_800204A4, s.ram, s.ctx, regs(sx(kPlayer)));
    // The last channel is checked, so a clear that stopped short would be noticed.
    EXPECT_EQ(xlate::read(s.ram, s.channel(15), ChannelState::instrument), 0u);

    // A bank of empty pointers: the scan stops at its count.
    s.ram.set_u32(s.bank(bank.plain_bank) + Bank::size, 0);
    // Both pointers are now zero while the bank's count still says two, and this bank has no
    // percussion. The channels end without an instrument and with the default pan 64 rather than
    // the plain instrument's 60.
    s.ram.set_u32(s.bank(bank.plain_bank) + Bank::size + 4, 0);
    call(func_8001EE34, s.ram, s.ctx, regs(sx(kPlayer), sx(s.bank(bank.plain_bank))));
    EXPECT_EQ(xlate::read(s.ram, s.channel(0), ChannelState::instrument), 0u);
    EXPECT_EQ(xlate::read(s.ram, s.channel(0), ChannelState::pan), 64);
}

TEST(SequenceChannels, NoteVolumeAndPan) {
    Banks bank;
    Channels s(bank);
    call(func_8001EE34, s.ram, s.ctx, regs(sx(kPlayer), sx(s.bank(bank.plain_bank))));
    const uint32_t vs = s.take(60, 127, 0);
    ASSERT_NE(vs, 0u);
    // Set by hand so that the formulas read the sound record whose volume and pan the loops below
    // rewrite.
    xlate::write(s.ram, vs, VoiceState::sound, s.sound(0));
    struct VolumeCase {
        uint8_t tremolo, velocity, gain, sound, channel;
        int16_t player;
        int16_t volume;
    };
    // The results fit a product taken in steps: tremolo, velocity and gain multiplied and shifted
    // right by 6; sound, channel and player volume multiplied and shifted by 14; then both
    // multiplied and shifted by 15. The first row gives 32005 * 32257 >> 15 = 31505. In the last
    // row the second factor is -32258, and the shifts round down, giving -31507.
    const VolumeCase volumes[] = {
        {127, 127, 127, 127, 127, 0x7FFF, 31505},
        {127, 127, 127, 127, 127, 0, 0},
        {127, 127, 0, 127, 127, 0x7FFF, 0},
        {127, 64, 127, 127, 127, 0x7FFF, 15877},
        {127, 127, 127, 127, 64, 0x4000, 7938},
        {255, 255, 255, 255, 255, 0x7FFF, -20357}, // bits 15..30 of a product past 2^31
        {127, 127, 127, 127, 127, -0x8000, -31507},
    };
    for (const VolumeCase& c : volumes) {
        // The casts make the byte-sized fields print as numbers instead of characters.
        SCOPED_TRACE(testing::Message() << int(c.velocity) << " " << int(c.gain) << " " << c.player);
        // All six inputs are written on each pass, so no case depends on the one before it.
        xlate::write(s.ram, vs, VoiceState::tremolo, c.tremolo);
        xlate::write(s.ram, vs, VoiceState::velocity, c.velocity);
        xlate::write(s.ram, vs, VoiceState::envelope_gain, c.gain);
        xlate::write(s.ram, s.sound(0), Sound::volume, c.sound);
        xlate::write(s.ram, s.channel(0), ChannelState::volume, c.channel);
        xlate::write(s.ram, kPlayer, SequencePlayer::volume, c.player);
        EXPECT_EQ(call(func_8001EF14, s.ram, s.ctx, regs(sx(vs), sx(kPlayer))).v0_s32(), c.volume);
    }

    struct PanCase {
        uint8_t sound, channel, pan;
    };
    // Sound and channel pan are added, 64 is taken off as the centre, and the result is held to
    // 0..127: 100 + 10 - 64 = 46, 20 + 30 - 64 = -14 becomes 0, and 120 + 80 - 64 = 136 becomes
    // 127.
    for (const PanCase& c : {PanCase{127, 127, 127}, PanCase{0, 0, 0}, PanCase{64, 64, 64}, PanCase{100, 10, 46},
                             PanCase{20, 30, 0}, PanCase{120, 80, 127}}) {
        xlate::write(s.ram, s.sound(0), Sound::pan, c.sound);
        xlate::write(s.ram, s.channel(0), ChannelState::pan, c.channel);
        EXPECT_EQ(call(func_8001F334, s.ram, s.ctx, regs(sx(vs), sx(kPlayer))).v0_u32(), c.pan)
            << int(c.sound) << " + " << int(c.channel);
    }

    // The function returns the time left until the end time. At 4000 the answer 1000 is the true
    // difference, but at 5001 the difference would be -1 and a fixed 1000 comes back instead, so a
    // late caller never gets a negative time.
    xlate::write(s.ram, vs, VoiceState::end_time, 5000);
    EXPECT_EQ(call(func_8001EEF0, s.ram, s.ctx, regs(sx(vs), 4000)).v0_s32(), 1000);
    EXPECT_EQ(call(func_8001EEF0, s.ram, s.ctx, regs(sx(vs), 1500)).v0_s32(), 3500);
    EXPECT_EQ(call(func_8001EEF0, s.ram, s.ctx, regs(sx(vs), 5000)).v0_s32(), 0);
    EXPECT_EQ(call(func_8001EEF0, s.ram, s.ctx, regs(sx(vs), 5001)).v0_s32(), 1000) << "past the segment";
}

TEST(SequenceChannels, SoundsAreFoundByKeyAndVelocity) {
    Banks bank;
    Channels s(bank);
    call(func_8001EE34, s.ram, s.ctx, regs(sx(kPlayer), sx(s.bank(bank.plain_bank))));
    // Channel 1 is moved to the instrument without sounds, so its look-ups must find nothing even
    // for keys that channel 0 can play.
    call(func_8001ED60, s.ram, s.ctx, regs(sx(kPlayer), sx(s.instrument(bank.empty)), 1));
    struct LookUp {
        uint8_t key, velocity, channel;
        int sound; // -1 = none
    };
    // The keys stand on both sides of each border, 47 and 48, 71 and 72, and velocities 63 and 64
    // divide the middle range, so a bound that is off by one picks the wrong sound.
    const LookUp cases[] = {{0, 0, 0, 0},    {47, 127, 0, 0}, {48, 63, 0, 1},   {71, 0, 0, 1},    {60, 64, 0, 2},
                            {71, 127, 0, 2}, {72, 1, 0, 3},   {127, 127, 0, 3}, {60, 100, 1, -1}, {20, 5, 1, -1}};
    for (const LookUp& c : cases) {
        const uint32_t found =
            call(func_8001F460, s.ram, s.ctx, regs(sx(kPlayer), c.key, c.velocity, c.channel)).v0_u32();
        EXPECT_EQ(found, c.sound < 0 ? 0u : s.sound(c.sound))
            << "key " << int(c.key) << " velocity " << int(c.velocity) << " channel " << int(c.channel);
    }
}

TEST(SequenceChannels, VoiceStatesAreHandedOutInOrderAndReturnedFromAnyPlace) {
    Banks bank;
    Channels s(bank);
    EXPECT_EQ(s.free_states(), 24);
    // The head of the free list has to be read before the first take, which unlinks it.
    const uint32_t array = s.ram.u32(MusicScene::kPlayer + SequencePlayer::free_voices.offset);
    const uint32_t a = s.take(60, 100, 2);
    const uint32_t b = s.take(60, 90, 2);
    const uint32_t c = s.take(62, 80, 3);
    EXPECT_EQ(a, array) << "the last of the array comes first";
    EXPECT_EQ(s.allocated_states(), (std::vector<uint32_t>{a, b, c}));
    EXPECT_EQ(xlate::read(s.ram, b, VoiceState::velocity), 90);
    // The synthesizer voice lies inside its state and points back to it. Functions that are given
    // the voice address, such as the return and release calls below, identify the note by that
    // inner address and not by the state's.
    EXPECT_EQ(xlate::read(s.ram, VoiceState::voice.at(b), SynthVoice::data), b);

    // Held notes: the first allocated of the key and channel, released ones skipped.
    EXPECT_EQ(s.held(60, 2), a);
    EXPECT_EQ(s.held(60, 3), 0u);
    // a and b share key 60 and channel 2, so once a counts as released the search must go on along
    // the allocated list to b.
    for (NotePhase released : {NotePhase::released, NotePhase::released_sustained}) {
        xlate::write(s.ram, a, VoiceState::note_phase, released);
        EXPECT_EQ(s.held(60, 2), b);
    }
    xlate::write(s.ram, a, VoiceState::note_phase, NotePhase::sustained);
    EXPECT_EQ(s.held(60, 2), a) << "a note the pedal holds still answers";

    // Returned from the middle, the end and the front; an unknown voice changes nothing.
    call(func_8001F170, s.ram, s.ctx, regs(sx(kPlayer), sx(VoiceState::voice.at(b))));
    EXPECT_EQ(s.allocated_states(), (std::vector<uint32_t>{a, c}));
    call(func_8001F170, s.ram, s.ctx, regs(sx(kPlayer), sx(VoiceState::voice.at(c))));
    // Returning the tail has to move the player's last pointer back to a. If it still named c, the
    // next state taken would be linked behind one already in the free pool.
    EXPECT_EQ(s.ram.u32(kPlayer + SequencePlayer::last_voice.offset), a);
    // No state holds a voice at this address, so the search runs off the end of the list.
    call(func_8001F170, s.ram, s.ctx, regs(sx(kPlayer), sx(0x80260100)));
    EXPECT_EQ(s.allocated_states(), (std::vector<uint32_t>{a}));
    call(func_8001F170, s.ram, s.ctx, regs(sx(kPlayer), sx(VoiceState::voice.at(a))));
    EXPECT_TRUE(s.allocated_states().empty());
    EXPECT_EQ(s.ram.u32(kPlayer + SequencePlayer::last_voice.offset), 0u);
    EXPECT_EQ(s.free_states(), 24);
    EXPECT_EQ(s.take(1, 1, 1), a) << "the last returned is the next handed out";

    // One state was taken just above, so 23 more use up the pool of 24.
    for (int i = 0; i < 23; i++) {
        ASSERT_NE(s.take(1, 1, 1), 0u);
    }
    EXPECT_EQ(s.take(1, 1, 1), 0u) << "an empty pool gives 0";
}

TEST(SequenceChannels, ReleaseInTheAttackTakesOutOnlyThisVoicesEnvelopeSteps) {
    // During the attack a queued step would carry the envelope on after the release has begun, so
    // this voice's steps are taken out. From the decay phase the queue is left alone and all three
    // steps stay.
    for (const EnvelopePhase phase : {EnvelopePhase::attack, EnvelopePhase::decay}) {
        SCOPED_TRACE(static_cast<int>(phase));
        Banks bank;
        Channels s(bank);
        const uint32_t a = s.take(60, 100, 0);
        const uint32_t b = s.take(61, 100, 0);
        const uint32_t va = VoiceState::voice.at(a);
        const uint32_t vb = VoiceState::voice.at(b);
        xlate::write(s.ram, a, VoiceState::envelope_phase, phase);
        // Gain, velocity and priority start above zero so that the zeros expected after the
        // release prove they were written.
        xlate::write(s.ram, a, VoiceState::envelope_gain, 100);
        xlate::write(s.ram, a, VoiceState::velocity, 100);
        xlate::write(s.ram, VoiceState::voice.at(a), SynthVoice::priority, int16_t{5});
        // A time other than zero separates the two clocks: the end event is due 30000 from now,
        // while the state's end time is absolute, 7000 + 30000 = 37000.
        xlate::write(s.ram, kPlayer, SequencePlayer::time, 7000);
        // The other voice's step lies between two of this voice's, so the removal must pass over
        // it and still find the one at 3000.
        s.post(kAttackEnd, va, 0, 1000);
        s.post(kAttackEnd, vb, 0, 2000);
        s.post(kAttackEnd, va, 0, 3000);
        s.post(kVoiceEnd, vb, 0, 60000);
        const auto before = s.pending();

        call(func_8001EF9C, s.ram, s.ctx, regs(sx(kPlayer), sx(va), kRelease));
        const auto steps = s.pending_of(kAttackEnd);
        if (phase == EnvelopePhase::attack) {
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0].payload[0], vb);
            EXPECT_EQ(steps[0].due, 2000) << "the other voice's step keeps its time";
        } else {
            EXPECT_EQ(steps.size(), 3u);
        }
        // The new end event is queued by due time, so it comes before the other voice's end at
        // 60000, which was posted earlier.
        const auto ends = s.pending_of(kVoiceEnd);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_EQ(ends[0].payload[0], va);
        EXPECT_EQ(ends[0].due, kRelease);
        EXPECT_EQ(ends[1].due, 60000);
        EXPECT_EQ(xlate::read(s.ram, a, VoiceState::envelope_phase), EnvelopePhase::release);
        EXPECT_EQ(xlate::read(s.ram, a, VoiceState::velocity), 0);
        EXPECT_EQ(xlate::read(s.ram, a, VoiceState::envelope_gain), 0);
        EXPECT_EQ(xlate::read(s.ram, a, VoiceState::end_time), 7000 + kRelease);
        EXPECT_EQ(xlate::read(s.ram, va, SynthVoice::priority), 0);
        // Nodes of removed events must go back to the free list. After the attack case 3 events
        // are pending and 125 nodes are free; after the decay case it is 5 and 123.
        EXPECT_EQ(s.free_nodes() + static_cast<int>(s.pending().size()), 128) << "no node lost";
    }
}

TEST(SequenceChannels, KillCheckRemovesOnlyAnEndAfterTheKillTime) {
    struct KillCase {
        int32_t end_due;
        uint32_t killed;
        size_t ends_left;
    };
    // The kill time is 50000. An end at 60000 is later and is removed; one at 50000 or 20000 comes
    // soon enough and stays. With no end pending, marked by -1, the answer is also 1: in both
    // cases that return 1, the voice is left without an end event.
    for (const KillCase c : {KillCase{60000, 1, 0}, KillCase{50000, 0, 1}, KillCase{20000, 0, 1}, KillCase{-1, 1, 0}}) {
        SCOPED_TRACE(c.end_due);
        Banks bank;
        Channels s(bank);
        const uint32_t voice = VoiceState::voice.at(s.take(60, 100, 0));
        // An event of another type for the same voice stands before the end, so the check must
        // compare the type as well as the voice.
        s.post(kAttackEnd, voice, 0, 10000);
        if (c.end_due >= 0) {
            s.post(kVoiceEnd, voice, 0, c.end_due);
        }
        // This event lies behind the end that may be removed, and its total waiting time must not
        // change when that one goes.
        s.post(kAttackEnd, voice, 0, 70000);
        EXPECT_EQ(call(func_8001F0C8, s.ram, s.ctx, regs(sx(kPlayer), sx(voice), 50000)).v0_u32(), c.killed);
        EXPECT_EQ(s.pending_of(kVoiceEnd).size(), c.ends_left);
        EXPECT_EQ(s.pending().back().due, 70000) << "the events after keep their times";
    }
}

// Test oscillators: the stop callback notes the states it is given.
std::vector<uint32_t> g_stopped;
// No machine code lies at this address. It is registered with the function lookup, so a call
// through the player's stop pointer arrives at the host function below.
constexpr uint32_t kStopCallback = 0x80700800;
void stop_oscillator(uint8_t*, xlate_context* ctx) {
    // r4 carries the first argument in the MIPS calling convention, here the oscillator state
    // stored as the event's second payload word.
    g_stopped.push_back(static_cast<uint32_t>(ctx->r4));
}

TEST(SequenceChannels, StoppingOscillatorsRemovesTheNotesStepsThroughTheCallback) {
    Banks bank;
    Channels s(bank);
    g_stopped.clear();
    xlate::overlays::add_loaded_function(kStopCallback, stop_oscillator);
    xlate::write(s.ram, kPlayer, SequencePlayer::oscillator_stop, kStopCallback);
    const uint32_t a = s.take(60, 100, 0);
    const uint32_t b = s.take(61, 100, 0);
    // Oscillator events name the voice state in their first payload word, while envelope events
    // name the voice inside it. The first event belongs to b and must be passed over.
    s.post(kTremolo, b, 0xB1, 500);
    s.post(kTremolo, a, 0xA1, 1000);
    s.post(kAttackEnd, VoiceState::voice.at(a), 0, 1500);
    s.post(kVibrato, a, 0xA2, 2000);
    s.post(kVibrato, a, 0xA3, 3000);
    // Both flag bits are set. The tremolo step with 0xA1 clears one and the vibrato step with 0xA2
    // clears the other, so the walk ends before the second vibrato step, 0xA3.
    xlate::write(s.ram, a, VoiceState::oscillators, uint8_t{3});
    call(func_800203A0, s.ram, s.ctx, regs(sx(kPlayer), sx(a)));
    EXPECT_EQ(g_stopped, (std::vector<uint32_t>{0xA1, 0xA2})) << "the walk ends once both flags are clear";
    EXPECT_EQ(xlate::read(s.ram, a, VoiceState::oscillators), 0);
    const auto left = s.pending();
    // Five events less the two stopped ones leaves b's tremolo, the envelope step and the second
    // vibrato, with their due times unchanged although events ahead of them were taken out.
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].payload[1], 0xB1u);
    EXPECT_EQ(left[1].due, 1500);
    EXPECT_EQ(left[2].payload[1], 0xA3u);
    EXPECT_EQ(left[2].due, 3000);
}

} // namespace

} // namespace brx::audiolib::test
