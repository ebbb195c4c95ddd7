// The game's music player over a synthesizer built the game's way: a bank
// file from the test support's builder patched in RDRAM, the player
// created from its config at the game's addresses, the default tempo at
// its address, and views of the player's queue and voice states.
#pragma once

#include <cstdint>
#include <vector>

#include "audio_library_scene.h"
#include "testsupport/bank_builder.h"

namespace brx::test {

struct MusicSceneConfig {
    SynthSceneConfig synth{.voices = 8};
    int32_t voice_states = 24;
    int32_t events = 128;
    uint8_t channels = 16;
    uint32_t oscillators[3] = {0, 0, 0}; // init, update, stop handlers
    float default_tempo = 500000.0f;     // microseconds per quarter note
};

// One pending event of the player's queue, with its due time from now.
struct PendingEvent {
    int16_t type;
    int32_t due;
    uint32_t payload[3];
};

class MusicScene : public SynthScene {
public:
    static constexpr uint32_t kPlayer = 0x80044F58;
    static constexpr uint32_t kConfig = 0x80044EF8;
    static constexpr uint32_t kSequence = 0x80044FD8;
    static constexpr uint32_t kBankFile = 0x80280000;
    static constexpr uint32_t kSong = 0x80300000;
    static constexpr uint32_t kSamplesRom = 0x00100000;

    // Builds the bank file (when given) and creates the player.
    explicit MusicScene(const xlate::test::BankBuilder* bank = nullptr, const MusicSceneConfig& config = {});

    uint32_t bank(int i) const { return kBankFile + bank_->bank_offset(i); }
    uint32_t instrument(int i) const { return kBankFile + bank_->instrument_offset(i); }
    uint32_t sound(int i) const { return kBankFile + bank_->sound_offset(i); }

    // The song's data at kSong with the sequence set up over it.
    void load_song(const std::vector<uint8_t>& song);
    // One handler call; v0.
    int32_t handler();
    // Runs the handler as the synthesizer would, calling it again after
    // what it returns, until `microseconds` of player time have passed.
    void run_for(int32_t microseconds);

    // The queue's pending events; upcoming() puts the next event the
    // handler runs (taken out of the queue, due at its next call) first.
    std::vector<PendingEvent> pending() const;
    std::vector<PendingEvent> upcoming() const;
    std::vector<PendingEvent> pending_of(int16_t type) const;
    std::vector<uint32_t> allocated_states() const;
    int free_states() const;
    int free_nodes() const;
    uint32_t channel(uint32_t n) const;

private:
    const xlate::test::BankBuilder* bank_;
};

} // namespace brx::test
