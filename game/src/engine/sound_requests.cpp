// The music and sound-effect controls over the audio library's two players:
// music set-up, songs, volume and level; effect voices and their requests;
// the sound request thread that frees a released sound's slot once it has
// stopped; the stereo switch.
#include "game/engine/sound_requests.h"

#include <cstdio>

#include "game/audio_library/bank_records.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/sound_player.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/audio_records.h"
#include "game/engine/boot.h"
#include "game/engine/sound_requests_records.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

// The music player and its config.
constexpr uint32_t kMusicPlayer = 0x80044F58;
constexpr uint32_t kMusicConfig = kMusicConfigBlock.address;
constexpr uint32_t kMusicVoices = 24;
constexpr uint32_t kMusicEvents = 128;
constexpr uint8_t kMusicChannels = 16;

// The playing song: its sequence record, the one buffer every song is loaded
// into, and the number of the song started last.
constexpr uint32_t kSequence = 0x80044FD8;
constexpr uint32_t kSongBufferWord = 0x800450D0;
constexpr uint32_t kSongBufferSize = 40000;
constexpr uint32_t kLastSongNumber = 0x8002D2C0;

// The music volume's range and the levels' scale.
constexpr int16_t kMusicVolumeMost = 25600;
constexpr int16_t kMusicVolumeLeast = 4096; // anything below is silence
constexpr int32_t kLevelDivisor = 160;

// The saved percussion pans: 32 bytes up to the music player record.
constexpr uint32_t kSavedPans = 0x80044F38;
constexpr int32_t kSavedPanCount = static_cast<int32_t>(kMusicPlayer - kSavedPans);
constexpr uint8_t kCentrePan = 64;

// The sound-effect player, its config and the effect instrument.
constexpr uint32_t kSoundPlayer = 0x800450D8;
constexpr uint32_t kSoundConfig = kSoundConfigBlock.address;
constexpr uint32_t kSoundPlayerSounds = 20;
constexpr uint32_t kSoundPlayerEvents = 128;
constexpr uint32_t kEffectInstrument = 0x8004512C;
constexpr xlate::Global<int32_t, 0x80045130> kEffectSoundCount{};

// `size` bytes from the audio heap, or 0; the fifth argument goes in the
// caller's frame.
uint32_t audio_alloc(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t size) {
    stack.set_argument(rdram, 0, size);
    return call(func_80013FC0, rdram, ctx, 0, 0, kAudioHeap, 1);
}

void rom_read(uint8_t* rdram, xlate_context* ctx, uint32_t rom, uint32_t ram, uint32_t length) {
    call(func_80000650, rdram, ctx, rom, ram, length);
}

uint32_t bank0_of(const uint8_t* rdram, uint32_t bank_file_word) {
    return xlate::read(rdram, xlate::rd_u32(rdram, bank_file_word), BankFile::bank0);
}

int32_t level_scaled(int16_t volume, int8_t level) {
    return static_cast<int16_t>(((volume & 0x7FFF) * level) / kLevelDivisor);
}

// Both pan routines stop at the saved bytes' end: a bank with more
// percussion sounds than that would run into the music player.
int32_t percussion_count(const uint8_t* rdram, uint32_t percussion) {
    const int32_t count = xlate::read(rdram, percussion, Instrument::sound_count);
    return count < kSavedPanCount ? count : kSavedPanCount;
}

uint32_t percussion_sound(const uint8_t* rdram, uint32_t percussion, int32_t k) {
    return xlate::read(rdram, percussion, Instrument::sound(static_cast<uint32_t>(k)));
}

int16_t voice_handle(const uint8_t* rdram, uint32_t voice) {
    return xlate::read(rdram, voice, Voice::handle);
}

// The request records are plain links: next word and handle.
uint32_t request_next(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, SoundRequest::next);
}

} // namespace

// ---- Music ------------------------------------------------------------------

// Music volume: the option menu's setting and the fade after a pre-reset.
extern "C" void func_80003B6C(uint8_t* rdram, xlate_context* ctx) {
    int16_t volume = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    if (volume > kMusicVolumeMost) {
        volume = kMusicVolumeMost;
    } else if (volume < kMusicVolumeLeast) {
        volume = 0;
    }
    xlate::write(rdram, kMusicVolume, static_cast<int16_t>(volume));
    func_80003E6C(rdram, ctx);
    ctx->r2 = xlate::n64_reg(widened(volume));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003B6C, 0x50, func_80003B6C);

extern "C" void func_80003BBC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(widened(xlate::read(rdram, kMusicVolume)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003BBC, 0xC, func_80003BBC);

// Music set-up, from the audio set-up: the player on the music bank and the
// song table with each song's ROM address.
extern "C" void func_80003BC8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x20);
    xlate::write(rdram, kMusicConfig, MusicConfig::voices, kMusicVoices);
    xlate::write(rdram, kMusicConfig, MusicConfig::events, kMusicEvents);
    xlate::write(rdram, kMusicConfig, MusicConfig::channels, kMusicChannels);
    xlate::write(rdram, kMusicConfig, MusicConfig::heap, kAudioHeap);
    for (uint32_t i = 0; i < MusicConfig::oscillators.count; i++) {
        xlate::write(rdram, kMusicConfig, MusicConfig::oscillators, i, 0);
    }
    call(func_80015330, rdram, ctx, kMusicPlayer, kMusicConfig);
    call(func_800154A0, rdram, ctx, kMusicPlayer, bank0_of(rdram, kMusicBankFileWord));

    // The header first, for the song count; then the whole table.
    const uint32_t header = audio_alloc(rdram, ctx, stack, SongTable::size);
    xlate::wr_u32(rdram, kSongTableWord, header);
    rom_read(rdram, ctx, kSongTableRom, header, SongTable::size);
    const int32_t count = xlate::read(rdram, header, SongTable::count);
    const uint32_t size = SongEntry::size * static_cast<uint32_t>(count) + SongTable::size;
    const uint32_t table = count >= 0 ? audio_alloc(rdram, ctx, stack, size) : 0;
    if (table != 0) {
        xlate::wr_u32(rdram, kSongTableWord, table);
        rom_read(rdram, ctx, kSongTableRom, table, size);
        call(func_80014228, rdram, ctx, table, kSongTableRom);
    } else {
        // A table that does not fit leaves no songs to start.
        std::fprintf(stderr, "[brx] The song table of %d songs does not fit the audio heap; no music plays\n",
                     count);
        xlate::write(rdram, header, SongTable::count, 0);
    }

    xlate::wr_u32(rdram, kSongBufferWord, audio_alloc(rdram, ctx, stack, kSongBufferSize));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003BC8, 0x138, func_80003BC8);

// Song start: every song is loaded into the one song buffer and replaces the
// one playing.
extern "C" void func_80003D00(uint8_t* rdram, xlate_context* ctx) {
    const int32_t n = static_cast<int32_t>(arg(ctx, 0));
    const uint32_t table = xlate::rd_u32(rdram, kSongTableWord);
    // Before the music set-up the table word is 0: no songs. A negative
    // number would index before the table.
    if (table == 0 || n < 0 || n >= xlate::read(rdram, table, SongTable::count)) {
        ctx->r2 = xlate::n64_reg(-1);
        return;
    }
    const uint32_t entry = table + kSongTableEntries + SongEntry::size * static_cast<uint32_t>(n);
    uint32_t length = xlate::read(rdram, entry, SongEntry::length);
    if (length > kSongBufferSize) {
        std::fprintf(stderr, "[brx] Song %d is %u bytes long, more than the %u-byte song buffer; not started\n", n,
                     length, kSongBufferSize);
        ctx->r2 = xlate::n64_reg(-1);
        return;
    }
    const StackFrame stack(ctx, 0x20);
    xlate::wr_u32(rdram, kLastSongNumber, static_cast<uint32_t>(n));
    length += length & 1; // the cartridge moves whole halfwords
    const uint32_t buffer = xlate::rd_u32(rdram, kSongBufferWord);
    rom_read(rdram, ctx, xlate::read(rdram, entry, SongEntry::rom), buffer, length);

    call(func_80015A3C, rdram, ctx, kSequence, buffer);
    call(func_80015FA0, rdram, ctx, kMusicPlayer, kSequence);
    func_80003E6C(rdram, ctx);
    call(func_80015FE0, rdram, ctx, kMusicPlayer);
    ctx->r2 = xlate::n64_reg(n);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003D00, 0xD0, func_80003D00);

extern "C" void func_80003DD0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    if (call(func_80016010, rdram, ctx, kMusicPlayer) == 1) {
        call(func_80016020, rdram, ctx, kMusicPlayer);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003DD0, 0x38, func_80003DD0);

extern "C" void func_80003E08(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_80016010, rdram, ctx, kMusicPlayer);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003E08, 0x24, func_80003E08);

// Music level: the option menu's music slider.
extern "C" void func_80003E2C(uint8_t* rdram, xlate_context* ctx) {
    const int8_t level = static_cast<int8_t>(arg(ctx, 0));
    if (level < 0) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, kMusicLevel, static_cast<int8_t>(level));
    func_80003E6C(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003E2C, 0x34, func_80003E2C);

extern "C" void func_80003E60(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(widened(xlate::read(rdram, kMusicLevel)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003E60, 0xC, func_80003E60);

extern "C" void func_80003E6C(uint8_t* rdram, xlate_context* ctx) {
    const int32_t volume = level_scaled(xlate::read(rdram, kMusicVolume), xlate::read(rdram, kMusicLevel));
    const StackFrame stack(ctx, kCallFrame);
    call(func_80016050, rdram, ctx, kMusicPlayer, widened(volume));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003E6C, 0x60, func_80003E6C);

// ---- Sound effects ----------------------------------------------------------

// Sound-effect set-up, from the audio set-up: the player, the instrument the
// game's sounds come from, and an empty request pool.
extern "C" void func_80003ECC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, kSoundConfig, SoundConfig::sounds, kSoundPlayerSounds);
    xlate::write(rdram, kSoundConfig, SoundConfig::events, kSoundPlayerEvents);
    xlate::write(rdram, kSoundConfig, SoundConfig::heap, kAudioHeap);
    call(func_80016664, rdram, ctx, kSoundPlayer, kSoundConfig);

    const uint32_t instrument = xlate::read(rdram, bank0_of(rdram, kSoundBankFileWord), Bank::instrument0);
    xlate::wr_u32(rdram, kEffectInstrument, instrument);
    xlate::write(rdram, kEffectSoundCount, xlate::read(rdram, instrument, Instrument::sound_count));

    xlate::wr_u32(rdram, kPendingRequests, 0);
    xlate::wr_u32(rdram, kFreeRequests, kSoundRequestBlock.at(0));
    for (uint32_t i = 0; i < kSoundRequestBlock.count; i++) {
        const uint32_t record = kSoundRequestBlock.at(i);
        const uint32_t next = i + 1 < kSoundRequestBlock.count ? kSoundRequestBlock.at(i + 1) : 0;
        xlate::write(rdram, record, SoundRequest::next, next);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003ECC, 0xE4, func_80003ECC);

// Takes a request record. The pool holds one record per player slot, so the
// game never finds it empty; an empty pool gives 0 and the caller drops the
// request.
extern "C" void func_80003FB0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = xlate::rd_u32(rdram, kFreeRequests);
    if (record != 0) {
        xlate::wr_u32(rdram, kFreeRequests, request_next(rdram, record));
        xlate::write(rdram, record, SoundRequest::next, 0);
        xlate::write(rdram, record, SoundRequest::handle, kNoSoundHandle);
    }
    ctx->r2 = xlate::n64_reg(record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003FB0, 0x24, func_80003FB0);

// Queues a release: the newest request goes first.
extern "C" void func_80003FD4(uint8_t* rdram, xlate_context* ctx) {
    const int16_t handle = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = call(func_80003FB0, rdram, ctx);
    if (record == 0) {
        return;
    }
    xlate::write(rdram, record, SoundRequest::handle, static_cast<uint16_t>(handle));
    xlate::write(rdram, record, SoundRequest::next, xlate::rd_u32(rdram, kPendingRequests));
    xlate::wr_u32(rdram, kPendingRequests, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003FD4, 0x3C, func_80003FD4);

// Retires a request whose sound has been freed.
extern "C" void func_80004010(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint32_t following = request_next(rdram, record);
    if (xlate::rd_u32(rdram, kPendingRequests) == record) {
        xlate::wr_u32(rdram, kPendingRequests, following);
    } else {
        uint32_t p = xlate::rd_u32(rdram, kPendingRequests);
        while (p != 0 && request_next(rdram, p) != record) {
            p = request_next(rdram, p);
        }
        if (p != 0) {
            xlate::write(rdram, p, SoundRequest::next, following);
        }
    }
    xlate::write(rdram, record, SoundRequest::handle, kNoSoundHandle);
    xlate::write(rdram, record, SoundRequest::next, xlate::rd_u32(rdram, kFreeRequests));
    xlate::wr_u32(rdram, kFreeRequests, record);
    ctx->r2 = xlate::n64_reg(following);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004010, 0x68, func_80004010);

// The sound request thread: each message is a released handle (negative:
// none) and wakes a walk over every pending release. A sound still playing
// is stopped and kept for a later walk; a stopped one gives its slot back.
extern "C" void func_80004078(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x20);
    const uint32_t received = stack.at(0x1C);
    call(xlate::os::osCreateMesgQueue, rdram, ctx, kRequestQueue, kRequestMessages, kRequestMessageCount);
    for (;;) {
        call(xlate::os::osRecvMesg, rdram, ctx, kRequestQueue, received, kestrel::kMesgBlock);
        const int32_t handle = xlate::rd_s32(rdram, received);
        if (handle >= 0) {
            call(func_80003FD4, rdram, ctx, static_cast<uint32_t>(handle));
        }
        uint32_t record = xlate::rd_u32(rdram, kPendingRequests);
        while (record != 0) {
            const uint32_t record_handle = widened(xlate::read(rdram, record, SoundRequest::handle));
            call(func_800167A0, rdram, ctx, kSoundPlayer, record_handle);
            if (call(func_800167C0, rdram, ctx, kSoundPlayer) != 0) {
                call(func_800167E0, rdram, ctx, kSoundPlayer);
                record = request_next(rdram, record);
                continue;
            }
            call(func_80016830, rdram, ctx, kSoundPlayer, record_handle);
            record = call(func_80004010, rdram, ctx, record);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004078, 0x108, func_80004078);

extern "C" void func_80004180(uint8_t* rdram, xlate_context* ctx) {
    const int16_t handle = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    call(xlate::os::osSendMesg, rdram, ctx, kRequestQueue, widened(handle), kestrel::kMesgBlock);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004180, 0x34, func_80004180);

// A fresh voice: no sound yet, half pitch, centred, at the music's volume.
extern "C" void func_800041B4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 0);
    xlate::write(rdram, voice, Voice::handle, kNoSoundHandle);
    xlate::write(rdram, voice, Voice::pitch, 0.5f);
    xlate::write(rdram, voice, Voice::pan, kCentrePan);
    xlate::write(rdram, voice, Voice::effect_mix, 0);
    xlate::write(rdram, voice, Voice::volume, xlate::read(rdram, kMusicVolume));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800041B4, 0x30, func_800041B4);

// Gives a voice a player slot for one sound of the effect instrument.
extern "C" void func_800041E4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 0);
    const int32_t n = static_cast<int32_t>(arg(ctx, 1));
    if (n < 0 || n >= xlate::read(rdram, kEffectSoundCount) || voice_handle(rdram, voice) != kNoSoundHandle) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t instrument = xlate::rd_u32(rdram, kEffectInstrument);
    const uint32_t sound = xlate::read(rdram, instrument, Instrument::sound(static_cast<uint32_t>(n)));
    const uint32_t handle = call(func_80016880, rdram, ctx, kSoundPlayer, sound);
    xlate::write(rdram, voice, Voice::handle, static_cast<uint16_t>(handle));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800041E4, 0x64, func_800041E4);

extern "C" void func_80004248(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 0);
    const int16_t handle = voice_handle(rdram, voice);
    if (handle == kNoSoundHandle) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    call(func_80004180, rdram, ctx, widened(handle));
    xlate::write(rdram, voice, Voice::handle, kNoSoundHandle);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004248, 0x48, func_80004248);

// Hands a voice's settings to its sound; its volume scaled by the effect level.
extern "C" void func_80004290(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 0);
    const int16_t handle = voice_handle(rdram, voice);
    if (handle == kNoSoundHandle) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    call(func_800167A0, rdram, ctx, kSoundPlayer, widened(handle));
    call(func_80016920, rdram, ctx, kSoundPlayer, widened(handle), xlate::read(rdram, voice, Voice::priority));
    call(func_80016950, rdram, ctx, kSoundPlayer, xlate::read(rdram, voice, Voice::effect_mix));
    // A float after an integer argument travels in an integer register: a1
    // holds its bits.
    call(func_800169B0, rdram, ctx, kSoundPlayer, xlate::rd_u32(rdram, xlate::address_of(voice, Voice::pitch)));
    call(func_80016A10, rdram, ctx, kSoundPlayer, xlate::read(rdram, voice, Voice::pan));
    const int32_t volume = level_scaled(xlate::read(rdram, voice, Voice::volume), xlate::read(rdram, kEffectLevel));
    call(func_80016A70, rdram, ctx, kSoundPlayer, widened(volume));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004290, 0xB8, func_80004290);

extern "C" void func_80004348(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    func_80004290(rdram, ctx);
    if (voice_handle(rdram, voice) != kNoSoundHandle) {
        call(func_80016AD0, rdram, ctx, kSoundPlayer);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004348, 0x40, func_80004348);

extern "C" void func_80004388(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 0);
    const int16_t handle = voice_handle(rdram, voice);
    if (handle == kNoSoundHandle) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    call(func_800167A0, rdram, ctx, kSoundPlayer, widened(handle));
    call(func_800167E0, rdram, ctx, kSoundPlayer);
    xlate::write(rdram, voice, Voice::volume, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004388, 0x4C, func_80004388);

// Nothing in the game asks this; without a handle v0 is left as it was.
extern "C" void func_800043D4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 0);
    const int16_t handle = voice_handle(rdram, voice);
    if (handle == kNoSoundHandle) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    call(func_800167A0, rdram, ctx, kSoundPlayer, widened(handle));
    call(func_800167C0, rdram, ctx, kSoundPlayer);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800043D4, 0x48, func_800043D4);

// Sound-effect level: the option menu's effects slider; it reaches each sound
// at its next func_80004290.
extern "C" void func_8000441C(uint8_t* rdram, xlate_context* ctx) {
    const int8_t level = static_cast<int8_t>(arg(ctx, 0));
    if (level >= 0) {
        xlate::write(rdram, kEffectLevel, static_cast<int8_t>(level));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000441C, 0x20, func_8000441C);

extern "C" void func_8000443C(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(widened(xlate::read(rdram, kEffectLevel)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000443C, 0xC, func_8000443C);

// ---- Stereo switch ----------------------------------------------------------

// Keeps the music bank's own percussion pans, from the audio set-up, so the
// stereo switch can bring them back.
extern "C" void func_80004448(uint8_t* rdram, xlate_context*) {
    const uint32_t percussion = xlate::read(rdram, bank0_of(rdram, kMusicBankFileWord), Bank::percussion);
    const int32_t count = percussion_count(rdram, percussion);
    for (int32_t k = 0; k < count; k++) {
        const uint8_t pan = xlate::read(rdram, percussion_sound(rdram, percussion, k), BankSound::sample_pan);
        xlate::wr_u8(rdram, kSavedPans + static_cast<uint32_t>(k), pan);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004448, 0x5C, func_80004448);

// The option menu's stereo / mono setting: mono centres the percussion.
extern "C" void func_800044A4(uint8_t* rdram, xlate_context* ctx) {
    const int32_t flag = static_cast<int16_t>(arg(ctx, 0));
    if (flag == xlate::rd_s32(rdram, kStereoFlag)) {
        return;
    }
    xlate::wr_u32(rdram, kStereoFlag, widened(flag));
    const uint32_t percussion = xlate::read(rdram, bank0_of(rdram, kMusicBankFileWord), Bank::percussion);
    const int32_t count = percussion_count(rdram, percussion);
    for (int32_t k = 0; k < count; k++) {
        const uint8_t pan = flag != 0 ? xlate::rd_u8(rdram, kSavedPans + static_cast<uint32_t>(k)) : kCentrePan;
        xlate::write(rdram, percussion_sound(rdram, percussion, k), BankSound::sample_pan, pan);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800044A4, 0xB8, func_800044A4);
