// The music and sound-effect controls' records: the two players' configs,
// the song table, the few fields of the audio library's bank records the
// pan saving reads, and the sound request thread's request records, with
// their fixed blocks.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

// The music player's config.
struct MusicConfig {
    static constexpr uint32_t size = 0x1C;
    static constexpr xlate::Field<uint32_t, 0x00> voices{};
    static constexpr xlate::Field<uint32_t, 0x04> events{};
    static constexpr xlate::Field<uint8_t, 0x08> channels{};
    static constexpr xlate::Field<uint32_t, 0x0C> heap{};
    static constexpr xlate::ArrayField<uint32_t, 0x10, 3> oscillators{}; // three callbacks
};
static_assert(MusicConfig::oscillators.end == MusicConfig::size);

// The sound-effect player's config.
struct SoundConfig {
    static constexpr uint32_t size = 0xC;
    static constexpr xlate::Field<uint32_t, 0x0> sounds{};
    static constexpr xlate::Field<uint32_t, 0x4> events{};
    static constexpr xlate::Field<uint32_t, 0x8> heap{};
};
static_assert(SoundConfig::heap.end == SoundConfig::size);

inline constexpr xlate::Block<MusicConfig, 0x80044EF8> kMusicConfigBlock{};
inline constexpr xlate::Block<SoundConfig, 0x80044F18> kSoundConfigBlock{};
static_assert(kMusicConfigBlock.end <= kSoundConfigBlock.address);

// The song table as it sits in ROM and in the audio heap: revision, song
// count, then per song a `SongEntry`.
struct SongTable {
    static constexpr uint32_t size = 4; // the header; the entries follow
    static constexpr xlate::Field<int16_t, 0x0> revision{};
    static constexpr xlate::Field<int16_t, 0x2> count{};
};
struct SongEntry {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint32_t, 0x0> rom{}; // an offset in ROM until the library's set-up
    static constexpr xlate::Field<uint32_t, 0x4> length{};
};
inline constexpr uint32_t kSongTableEntries = SongTable::size;
inline constexpr uint32_t kSongTableRom = 0xA092D0;

// Music volume and the music and effect levels.
inline constexpr xlate::Global<int16_t, 0x8002D2D0> kMusicVolume{};
inline constexpr xlate::Global<int8_t, 0x8002D2D4> kMusicLevel{};
inline constexpr xlate::Global<int8_t, 0x8002D2D8> kEffectLevel{};

// Bank records as the audio library leaves them, only the fields the game
// reads: the bank file's bank 0, bank 0's percussion instrument and
// instrument 0, an instrument's sound count and the list of its sounds'
// addresses, a sound's sample pan.
struct BankFile {
    static constexpr xlate::Field<uint32_t, 0x4> bank0{};
};
struct Bank {
    static constexpr xlate::Field<uint32_t, 0x8> percussion{};
    static constexpr xlate::Field<uint32_t, 0xC> instrument0{};
};
struct Instrument {
    static constexpr xlate::Field<int16_t, 0xE> sound_count{};
    static constexpr xlate::Field<uint32_t, 0x10> first_sound{}; // sound_count words from here
    // Word k of the sound list.
    static constexpr xlate::FieldAt<uint32_t> sound(uint32_t k) { return {first_sound.offset + 4 * k}; }
};
struct BankSound {
    static constexpr xlate::Field<uint8_t, 0xC> sample_pan{};
};

// The sound request thread's request records: plain links with a handle.
struct SoundRequest {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint32_t, 0x0> next{};
    static constexpr xlate::Field<int16_t, 0x4> handle{}; // kNoSoundHandle while free
};
inline constexpr xlate::Block<SoundRequest, 0x80047808, 20> kSoundRequestBlock{};
// The request queue, its messages, and the heads of the free and pending
// lists that precede the records.
inline constexpr uint32_t kRequestQueue = 0x80047798;
inline constexpr uint32_t kRequestMessages = 0x800477B0;
inline constexpr uint32_t kRequestMessageCount = 20;
inline constexpr uint32_t kFreeRequests = 0x80047800;
inline constexpr uint32_t kPendingRequests = 0x80047804;
static_assert(kRequestMessages + 4 * kRequestMessageCount <= kFreeRequests);
static_assert(kPendingRequests + 4 == kSoundRequestBlock.address);

// The crowd state of the game's data (signed halfwords): the gate (not 0
// lets crowd events play), the active flag, the countdown and the last crowd
// event played.
struct CrowdState {
    static constexpr uint32_t size = 0xE;
    static constexpr xlate::Field<int16_t, 0x0> gate{};
    static constexpr xlate::Field<int16_t, 0x4> active{};
    static constexpr xlate::Field<int16_t, 0x8> countdown{};
    static constexpr xlate::Field<int16_t, 0xC> last_event{};
};
inline constexpr xlate::Block<CrowdState, 0x80032B60> kCrowdStateBlock{};
// The music request's songs (signed halfwords, 0 = none); the pending song is
// never cleared.
struct SongRequest {
    static constexpr uint32_t size = 6;
    static constexpr xlate::Field<int16_t, 0x0> current{};
    static constexpr xlate::Field<int16_t, 0x4> pending{};
};
inline constexpr xlate::Block<SongRequest, 0x80032B74> kSongRequestBlock{};
static_assert(kCrowdStateBlock.end <= kSongRequestBlock.address);

} // namespace brx::engine
