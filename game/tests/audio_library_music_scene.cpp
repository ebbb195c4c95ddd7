/*
 * Puts a music player on top of the synthesizer scene, steps it by hand and reads its state back
 * from RDRAM. The constructor writes the tempo, bank and config first, because func_80015330
 * creates the player from that config. Loading a song only prepares the sequence; the caller still
 * has to hand it to the player and start it. Handler calls then move the player's clock, and the
 * views walk its linked lists without changing them.
 */
#include "audio_library_music_scene.h"

#include "game/audio_library/bank_records.h"
#include "game/audio_library/event_records.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::audiolib;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kDefaultTempo = rom::kDefaultTempo.address;
// Bounds the list walks, so a damaged, circular list ends the loop instead of hanging the test.
constexpr size_t kWalkLimit = 4096;

} // namespace

// With a null bank the player is still created, but bank(), instrument() and sound() dereference
// bank_ and must not be used. The builder is kept by pointer, so it has to outlive the scene.
MusicScene::MusicScene(const xlate::test::BankBuilder* bank, const MusicSceneConfig& config)
    : SynthScene(config.synth), bank_(bank) {
    ram.set_f32(kDefaultTempo, config.default_tempo);
    if (bank != nullptr) {
        ram.set_bytes(kBankFile, bank->file());
        call(func_80014124, ram, ctx, regs(sx(kBankFile), kSamplesRom));
    }
    xlate::write(ram, kConfig, SequencePlayerConfig::voices, config.voice_states);
    xlate::write(ram, kConfig, SequencePlayerConfig::events, config.events);
    xlate::write(ram, kConfig, SequencePlayerConfig::channels, config.channels);
    xlate::write(ram, kConfig, SequencePlayerConfig::heap, engine::kAudioHeap);
    for (uint32_t i = 0; i < 3; i++) {
        xlate::write(ram, kConfig, SequencePlayerConfig::oscillators, i, config.oscillators[i]);
    }
    call(func_80015330, ram, ctx, regs(sx(kPlayer), sx(kConfig)));
}

void MusicScene::load_song(const std::vector<uint8_t>& song) {
    ram.set_bytes(kSong, song);
    call(func_80015A3C, ram, ctx, regs(sx(kSequence), sx(kSong)));
}

int32_t MusicScene::handler() {
    return call(func_80014D1C, ram, ctx, regs(sx(kPlayer))).v0_s32();
}

// Time advances by whole handler steps, so the run may overshoot: from 0 with only 16000 us
// keep-alives, run_for(20000) stops at 32000.
void MusicScene::run_for(int32_t microseconds) {
    const int32_t end = xlate::read(ram, kPlayer, SequencePlayer::time) + microseconds;
    while (xlate::read(ram, kPlayer, SequencePlayer::time) < end) {
        handler();
    }
}

std::vector<PendingEvent> MusicScene::pending() const {
    std::vector<PendingEvent> out;
    int32_t due = 0;
    uint32_t node = xlate::read(ram, EventQueue::pending.at(SequencePlayer::queue.at(kPlayer)), ListLink::next);
    // Each node stores its delay after the node before it, so due times are running sums: deltas
    // 100 and 50 give 100 and 150.
    for (; node != 0 && out.size() < kWalkLimit; node = xlate::read(ram, node, ListLink::next)) {
        due += xlate::read(ram, node, EventNode::delta);
        const uint32_t e = EventNode::event.at(node);
        out.push_back({xlate::read(ram, e, AudioEvent::type),
                       due,
                       {xlate::read(ram, e, AudioEvent::payload, 0), xlate::read(ram, e, AudioEvent::payload, 1),
                        xlate::read(ram, e, AudioEvent::payload, 2)}});
    }
    return out;
}

std::vector<PendingEvent> MusicScene::upcoming() const {
    const uint32_t e = SequencePlayer::next_event.at(kPlayer);
    // The player holds this event outside the list, so it is read from the player record. Its due
    // time is 0 because it runs as soon as the handler is called again.
    std::vector<PendingEvent> out{
        {xlate::read(ram, e, AudioEvent::type),
         0,
         {xlate::read(ram, e, AudioEvent::payload, 0), xlate::read(ram, e, AudioEvent::payload, 1),
          xlate::read(ram, e, AudioEvent::payload, 2)}}};
    for (const PendingEvent& p : pending()) {
        out.push_back(p);
    }
    return out;
}

std::vector<PendingEvent> MusicScene::pending_of(int16_t type) const {
    std::vector<PendingEvent> out;
    for (const PendingEvent& e : upcoming()) {
        if (e.type == type) {
            out.push_back(e);
        }
    }
    return out;
}

std::vector<uint32_t> MusicScene::allocated_states() const {
    std::vector<uint32_t> out;
    for (uint32_t vs = xlate::read(ram, kPlayer, SequencePlayer::first_voice); vs != 0 && out.size() < kWalkLimit;
         vs = xlate::read(ram, vs, VoiceState::next)) {
        out.push_back(vs);
    }
    return out;
}

int MusicScene::free_states() const {
    int n = 0;
    for (uint32_t vs = xlate::read(ram, kPlayer, SequencePlayer::free_voices); vs != 0 && n < 4096;
         vs = xlate::read(ram, vs, VoiceState::next)) {
        n++;
    }
    return n;
}

int MusicScene::free_nodes() const {
    int n = 0;
    // Unlike the free voices, whose first state the player points to directly, the free nodes hang
    // behind a list head that is not counted.
    uint32_t node = xlate::read(ram, EventQueue::free.at(SequencePlayer::queue.at(kPlayer)), ListLink::next);
    for (; node != 0 && n < 4096; node = xlate::read(ram, node, ListLink::next)) {
        n++;
    }
    return n;
}

uint32_t MusicScene::channel(uint32_t n) const {
    // The channel number is not checked against the config; n must be below the number of
    // channels.
    return xlate::read(ram, kPlayer, SequencePlayer::channels) + ChannelState::size * n;
}

} // namespace brx::test
