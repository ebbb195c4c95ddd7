// The sound-effect player: its record (the game's at 0x800450D8), one
// sound state per allocated effect and the events the API posts.
#pragma once

#include <cstdint>

#include "game/audio_library/event_records.h"
#include "game/audio_library/synthesizer_records.h"
#include "xlate/record.h"

namespace brx::audiolib {

// `SoundState::state`.
enum class SoundStateWord : int32_t { stopped = 0, playing = 1, stopping = 2 };

// `SoundState`, 48 bytes; sound 0 = free.
struct SoundState {
    static constexpr uint32_t size = 48;
    static constexpr xlate::RecordAt<SynthVoice, 0x00> voice{};
    static constexpr xlate::Field<uint32_t, 0x1C> sound{};
    static constexpr xlate::Field<int16_t, 0x20> priority{};
    static constexpr xlate::Field<float, 0x24> pitch{};
    static constexpr xlate::Field<SoundStateWord, 0x28> state{};
    static constexpr xlate::Field<int16_t, 0x2C> volume{};
    static constexpr xlate::Field<uint8_t, 0x2E> pan{};
    static constexpr xlate::Field<uint8_t, 0x2F> effect_mix{};
};
static_assert(SoundState::effect_mix.end == SoundState::size);

// `SoundPlayer`, a client of the synthesizer.
struct SoundPlayer {
    static constexpr uint32_t size = 0x54;
    static constexpr xlate::RecordAt<SynthClient, 0x00> client{};
    static constexpr xlate::RecordAt<EventQueue, 0x14> queue{};
    static constexpr xlate::RecordAt<AudioEvent, 0x28> next_event{};
    static constexpr xlate::Field<uint32_t, 0x38> synth{};
    static constexpr xlate::Field<int32_t, 0x3C> selected{}; // -1 = none
    static constexpr xlate::Field<uint32_t, 0x40> states{};  // SoundState array
    static constexpr xlate::Field<int32_t, 0x44> state_count{};
    static constexpr xlate::Field<int32_t, 0x48> keep_alive{};
    static constexpr xlate::Field<int32_t, 0x4C> next_delta{};
    static constexpr xlate::Field<int32_t, 0x50> time{};
};
static_assert(SoundPlayer::time.end == SoundPlayer::size);

enum class SoundEventType : int16_t {
    play = 0,
    stop = 1,
    pan = 2,
    volume = 3,
    pitch = 4,
    keep_alive = 5,
    attack_end = 6,
    release_end = 7,
    effect_mix = 8,
};

// An `AudioEvent` of the sound player: the state and one value.
struct SoundEvent {
    static constexpr uint32_t size = AudioEvent::size;
    static constexpr xlate::Field<int16_t, 0x00> type{};
    static constexpr xlate::Field<uint32_t, 0x04> state{}; // SoundState
    static constexpr xlate::Field<uint8_t, 0x08> pan{};
    static constexpr xlate::Field<int16_t, 0x08> volume{};
    static constexpr xlate::Field<float, 0x08> pitch{};
    static constexpr xlate::Field<uint8_t, 0x08> effect_mix{};
};

// What an allocation gives a state.
inline constexpr int16_t kSoundPriority = 5;
inline constexpr uint8_t kSoundCentrePan = 64;
inline constexpr int32_t kSoundVolumeRamp = 1000;       // microseconds, a volume change
inline constexpr int32_t kSoundKeepAlivePeriod = 16000; // microseconds

} // namespace brx::audiolib
