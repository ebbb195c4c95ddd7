// The MIDI-file player through its handler over a synthesizer built the
// game's way, driven by the music player's control calls (the two share
// the record's layout): the frame tick, tempo, the loop and its count,
// note-ons without note-off events, idle stops and plays, and the frame
// tick on a drained queue.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_library_scene.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/midi_sequence_records.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "testsupport/bank_builder.h"
#include "testsupport/call.h"
#include "testsupport/midi_file.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using brx::test::SynthScene;
using xlate::test::BankBuilder;
using xlate::test::call;
using xlate::test::MidiFileWriter;
using xlate::test::regs;
using xlate::test::sx;

// The player, its config, the sequence, the two loop markers and the loop event share one small
// block of RAM. Each marker has just 16 bytes, so a larger marker record would run into its
// neighbour.
constexpr uint32_t kPlayer = 0x80045200;
constexpr uint32_t kConfig = 0x80045300;
constexpr uint32_t kSongSequence = 0x80045340;
constexpr uint32_t kLoopStart = 0x80045380;
constexpr uint32_t kLoopEnd = 0x80045390;
constexpr uint32_t kLoopEvent = 0x800453A0;
constexpr uint32_t kBankFile = 0x80280000;
constexpr uint32_t kSongFile = 0x80300000;
constexpr uint32_t kSamplesRom = 0x00100000;

// Event types are stored as 16-bit words; this gives the enum the width that the record writes and
// the comparisons need.
int16_t type(SequenceEventType t) {
    return static_cast<int16_t>(t);
}

// A scene with one stopped player and a bank of one instrument with one sound, enough for a
// note-on to find something to play. A test loads a file, may set a loop, plays, and then calls
// handler() by hand; time passes only through those calls.
struct MidiPlayer : SynthScene {
    BankBuilder b;
    int bank = 0;

    MidiPlayer() : SynthScene({.voices = 8}) {
        const int env = b.envelope({.attack_time = 2000,
                                    .decay_time = 100000,
                                    .release_time = 30000,
                                    .attack_volume = 127,
                                    .decay_volume = 100});
        const int wave = b.wave(xlate::test::raw_wave(std::vector<int16_t>(64, 1000)));
        const int sound = b.sound({.envelope = env, .key_map = b.key_map({}), .wave = wave});
        bank = b.bank({.instruments = {b.instrument({.sounds = {sound}})}});
        ram.set_bytes(kBankFile, b.file());
        call(func_80014124, ram, ctx, regs(sx(kBankFile), kSamplesRom));
        // Planted before any call to the player, because the tempo comes from the game's data and
        // not from the song when a file sets none.
        ram.set_f32(rom::kMidiDefaultTempo.address, 500000.0f);
        xlate::write(ram, kConfig, SequencePlayerConfig::voices, 16);
        xlate::write(ram, kConfig, SequencePlayerConfig::events, 64);
        xlate::write(ram, kConfig, SequencePlayerConfig::channels, uint8_t{16});
        // The player is created from this config, so all its fields have to be written before the
        // call below; the bank is handed over only once the player exists.
        xlate::write(ram, kConfig, SequencePlayerConfig::heap, engine::kAudioHeap);
        call(func_80020514, ram, ctx, regs(sx(kPlayer), sx(kConfig)));
        call(func_800154A0, ram, ctx, regs(sx(kPlayer), sx(kBankFile + b.bank_offset(bank))));
    }
    // Puts the file in RAM, sets up the sequence over it and gives that sequence to the player. It
    // has to come before set_loop(), which searches this sequence for its markers.
    void load(const MidiFileWriter& w) {
        const std::vector<uint8_t> bytes = w.bytes();
        ram.set_bytes(kSongFile, bytes);
        call(func_80026288, ram, ctx, regs(sx(kSongSequence), sx(kSongFile), static_cast<uint32_t>(bytes.size())));
        call(func_80015FA0, ram, ctx, regs(sx(kPlayer), sx(kSongSequence)));
    }
    void play() { call(func_80015FE0, ram, ctx, regs(sx(kPlayer))); }
    void stop() { call(func_80016020, ram, ctx, regs(sx(kPlayer))); }
    // Runs one step of the player and gives the time in microseconds until it wants to be called
    // again.
    int32_t handler() { return call(func_8001FD7C, ram, ctx, regs(sx(kPlayer))).v0_s32(); }
    PlayerState state() const { return xlate::read(ram, kPlayer, SequencePlayer::state); }
    int32_t tick_length() const { return xlate::read(ram, kPlayer, SequencePlayer::tick_length); }
    // Lists the event types still to come. The next event is held in the player record, outside
    // the queue, so it is read first; a walk over the list alone would miss it.
    std::vector<int16_t> pending_types() const {
        std::vector<int16_t> out{xlate::read(ram, SequencePlayer::next_event.at(kPlayer), AudioEvent::type)};
        uint32_t node = xlate::read(ram, EventQueue::pending.at(SequencePlayer::queue.at(kPlayer)), ListLink::next);
        // The player is given 64 events, so the limit of 256 is reached only if the list runs in a
        // circle.
        for (; node != 0 && out.size() < 256; node = xlate::read(ram, node, ListLink::next)) {
            out.push_back(xlate::read(ram, EventNode::event.at(node), AudioEvent::type));
        }
        return out;
    }
    size_t count_of(SequenceEventType t) const {
        const auto all = pending_types();
        return static_cast<size_t>(std::count(all.begin(), all.end(), type(t)));
    }
    // The loop between two markers of the file, posted as the type 11 event.
    void set_loop(int32_t start_tick, int32_t end_tick, int32_t count) {
        call(func_80025F58, ram, ctx, regs(sx(kSongSequence), sx(kLoopStart), static_cast<uint32_t>(start_tick)));
        call(func_80025F58, ram, ctx, regs(sx(kSongSequence), sx(kLoopEnd), static_cast<uint32_t>(end_tick)));
        xlate::write(ram, kLoopEvent, AudioEvent::type, type(SequenceEventType::loop));
        xlate::write(ram, kLoopEvent, AudioEvent::payload, 0, kLoopStart);
        xlate::write(ram, kLoopEvent, AudioEvent::payload, 1, kLoopEnd);
        // The count is written as an unsigned word, so -1 is stored as 0xFFFFFFFF.
        xlate::write(ram, kLoopEvent, AudioEvent::payload, 2, static_cast<uint32_t>(count));
        call(func_800207BC, ram, ctx, regs(sx(SequencePlayer::queue.at(kPlayer)), sx(kLoopEvent), 0));
    }
    // How often the file's read position went back in `calls` handler calls.
    int rewinds(int calls) {
        int back = 0;
        int32_t last = xlate::read(ram, kSongSequence, MidiSequence::ticks);
        // Stops early once the song has ended. The limit on calls is what ends it for an endless
        // loop.
        for (int i = 0; i < calls && state() != PlayerState::stopped; i++) {
            handler();
            const int32_t now = xlate::read(ram, kSongSequence, MidiSequence::ticks);
            // Only a fall in the tick count is a jump back. Calls that read nothing from the file
            // leave it equal and are not counted.
            back += now < last ? 1 : 0;
            last = now;
        }
        return back;
    }
};

TEST(MidiFilePlayer, AFreshPlayerTicksEvery16Milliseconds) {
    MidiPlayer s;
    EXPECT_EQ(xlate::read(s.ram, kPlayer, SynthClient::handler), 0x8001FD7Cu);
    EXPECT_EQ(s.handler(), 16000);
    EXPECT_EQ(s.count_of(SequenceEventType::keep_alive), 1u);
    EXPECT_EQ(s.handler(), 16000);
    // Each call uses up the pending frame tick and posts the next one. Still finding one shows
    // that they neither pile up nor die out.
    EXPECT_EQ(s.count_of(SequenceEventType::keep_alive), 1u);
}

TEST(MidiFilePlayer, TempoSetsTheTickLength) {
    MidiPlayer s;
    MidiFileWriter w(480);
    w.tempo(0, 0x07A120).message(480, 0x90, 60, 100).end(480);
    s.load(w);
    s.play();
    s.handler();
    // 500000 / 480 is 1041.67, and the fraction is cut off. One handler call is enough because the
    // tempo stands at tick 0.
    EXPECT_EQ(s.tick_length(), 1041) << "500000 microseconds per quarter over 480 ticks";
}

TEST(MidiFilePlayer, ANoteOnPostsNoNoteOffOfItsOwn) {
    MidiPlayer s;
    MidiFileWriter w(96);
    w.message(0, 0x90, 60, 100).message(96, 0x80, 60, 0).end(96);
    s.load(w);
    s.play();
    s.handler();
    // Checked so that the missing note-off below means something: a note that never started would
    // have none either.
    EXPECT_EQ(s.count_of(SequenceEventType::attack_end), 1u) << "the note sounds";
    EXPECT_EQ(s.count_of(SequenceEventType::note_off), 0u);
}

TEST(MidiFilePlayer, TheLoopCountRepeatsThenRunsOnOrLoopsForEver) {
    struct Case {
        int32_t count;
        int expected_rewinds;
    };
    // With count 2 the song goes back twice and then runs on, with 0 it plays straight through,
    // and with -1 it never leaves the loop, so 20 is only a lower bound.
    for (const Case c : {Case{2, 2}, Case{-1, 20}, Case{0, 0}}) {
        // A new player for each count, so no loop or pending event is left from the case before.
        MidiPlayer s;
        MidiFileWriter w(96);
        w.message(0, 0xB0, 7, 100).message(96, 0xB0, 7, 90).message(96, 0xB0, 7, 80).message(96, 0xB0, 7, 70).end(96);
        s.load(w);
        // The song has messages at ticks 0, 96, 192 and 288 and ends at 384. Each lap covers 192
        // ticks, and 96 more follow the loop, so leaving it can be told from stopping in it.
        s.set_loop(96, 288, c.count);
        s.play();
        s.handler(); // the loop and the play run
        const int back = s.rewinds(4000);
        if (c.count == -1) {
            EXPECT_GE(back, c.expected_rewinds) << "still looping";
            EXPECT_EQ(s.state(), PlayerState::playing);
        } else {
            EXPECT_EQ(back, c.expected_rewinds) << "count " << c.count;
            EXPECT_EQ(s.state(), PlayerState::stopped) << "ran on to the end";
        }
    }
}

TEST(MidiFilePlayer, ALoopWithoutItsEndMarkerIsNotFollowed) {
    MidiPlayer s;
    MidiFileWriter w(96);
    w.message(0, 0xB0, 7, 100).message(96, 0xB0, 7, 90).end(96);
    s.load(w);
    s.set_loop(96, 192, 2);
    // Payload word 1 is the end marker. Setting it to 0 leaves the start marker and the count of 2
    // as they were, and the event is then posted again.
    xlate::write(s.ram, kLoopEvent, AudioEvent::payload, 1, 0u);
    call(func_800207BC, s.ram, s.ctx, regs(sx(SequencePlayer::queue.at(kPlayer)), sx(kLoopEvent), 0));
    s.play();
    s.handler();
    // Without an end the song must play through once and stop, even though the count asks for two
    // repeats.
    EXPECT_EQ(s.rewinds(4000), 0);
    EXPECT_EQ(s.state(), PlayerState::stopped);
}

TEST(MidiFilePlayer, StopWhileStoppedAndPlayWhilePlayingDoNothing) {
    MidiPlayer s;
    MidiFileWriter w(96);
    // The long gap of 960 ticks keeps the song playing through the few handler calls made here.
    w.message(0, 0xB0, 7, 100).message(960, 0xB0, 7, 90).end(96);
    s.load(w);
    s.stop();
    s.handler();
    EXPECT_EQ(s.state(), PlayerState::stopped);
    EXPECT_EQ(s.count_of(SequenceEventType::stop_now), 0u);
    s.play();
    s.handler();
    ASSERT_EQ(s.state(), PlayerState::playing);
    // The number pending is taken as the baseline. A second play that was acted on would post
    // another such event and raise it.
    const size_t references = s.count_of(SequenceEventType::reference);
    s.play();
    s.handler();
    EXPECT_EQ(s.count_of(SequenceEventType::reference), references) << "no second sequence event";
}

TEST(MidiFilePlayer, ADrainedQueueStillReturnsAfterTheFrameTime) {
    MidiPlayer s;
    call(func_8002074C, s.ram, s.ctx, regs(sx(SequencePlayer::queue.at(kPlayer))));
    // Emptying the queue does not touch the event already held in the player, so that one is
    // replaced by hand. Otherwise the handler would still have something to do.
    xlate::write(s.ram, SequencePlayer::next_event.at(kPlayer), AudioEvent::type, int16_t{kNoEvent});
    EXPECT_EQ(s.handler(), 16000);
    // The call that finds nothing has to post a new frame tick; the last call then runs on that
    // one as usual.
    EXPECT_EQ(s.count_of(SequenceEventType::keep_alive), 1u);
    EXPECT_EQ(s.handler(), 16000);
}

} // namespace

} // namespace brx::audiolib::test
