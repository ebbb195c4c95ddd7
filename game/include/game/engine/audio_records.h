// The audio manager's records: the synthesizer config, the audio frames, the
// sample cache and its lines, the sound-effect voice record, with the audio
// manager's fixed blocks and the audio library routines it calls by address.
#pragma once

#include <cstdint>

#include "game/audio_library/list_records.h"
#include "game/engine/scheduler_records.h"
#include "kestrel/os_records.h"
#include "xlate/record.h"

namespace brx::engine {

// The audio library's heap record and its area; every audio block comes from
// it and none is ever freed.
inline constexpr uint32_t kAudioHeap = 0x80044E70;
inline constexpr uint32_t kAudioHeapArea = 0x80100000;
inline constexpr uint32_t kAudioHeapAreaSize = 0x50000;
// The library's globals record and the synthesizer config.
inline constexpr uint32_t kAudioGlobals = 0x80044E80;
inline constexpr uint32_t kSynthConfig = 0x80044ED0;
// The two bank files in ROM, the words that keep them and the song table (in
// the audio heap).
inline constexpr uint32_t kMusicBankRom = 0x8E8C60;
inline constexpr uint32_t kSoundBankRom = 0x7C7070;
inline constexpr uint32_t kMusicBankFileWord = 0x80044F24;
inline constexpr uint32_t kSoundBankFileWord = 0x80044F28;
inline constexpr uint32_t kSongTableWord = 0x80044F2C;
// 1 = stereo, 0 = mono; 1 after the audio set-up.
inline constexpr uint32_t kStereoFlag = 0x80044F30;

// The audio manager thread and the sound request thread. The request
// thread's stack top is also where its request queue begins.
inline constexpr uint32_t kAudioManagerThread = 0x80042CC0;
inline constexpr int32_t kAudioManagerThreadId = 2;
inline constexpr int32_t kAudioManagerThreadPriority = 100;
inline constexpr uint32_t kAudioManagerThreadEntry = 0x8000455C;
inline constexpr uint32_t kAudioManagerStackTop = 0x80044E70;
inline constexpr uint32_t kSoundRequestThread = 0x800455E8;
inline constexpr int32_t kSoundRequestThreadId = 11;
inline constexpr int32_t kSoundRequestThreadPriority = 6;
inline constexpr uint32_t kSoundRequestThreadEntry = 0x80004078;
inline constexpr uint32_t kSoundRequestStackTop = 0x80047798;

// Frame sizes in 4-byte stereo samples, set once from the output rate: the
// usual size, the least a frame is given, and the most (each output buffer's
// size).
inline constexpr uint32_t kAudioLeastSamples = 0x800455D8;    // s32
inline constexpr uint32_t kAudioSamplesPerFrame = 0x800455DC; // s32
inline constexpr uint32_t kAudioMostSamples = 0x800455E0;     // s32

// The three AudioFrame records (their addresses), the two command-list
// buffers and the index of the one the next frame uses.
inline constexpr uint32_t kAudioFrames = 0x800478E0;
inline constexpr uint32_t kAudioFrameCount = 3;
inline constexpr uint32_t kAudioCommandLists = 0x800478F0;
inline constexpr uint32_t kAudioCommandListSize = 16384;
inline constexpr uint32_t kAudioCommandListIndex = 0x8002D2CC;
// +1 per frame built; the sample cache dates its lines with it.
inline constexpr uint32_t kAudioFrameCounter = 0x8002D2C4;
inline constexpr uint32_t kSampleReadsThisFrame = 0x8002D2C8;
// The AudioFrame whose samples go out at the next retrace, 0 for none.
inline constexpr uint32_t kPendingAudioFrame = 0x8002D2DC;

// The audio manager's queues: task replies, scheduler messages, and the
// completions of sample reads (which nothing receives).
inline constexpr uint32_t kAudioTaskReplyQueue = 0x800478A8;
inline constexpr uint32_t kAudioTaskReplySlots = 0x800478C0;
inline constexpr uint32_t kAudioTaskReplyCapacity = 8;
inline constexpr uint32_t kAudioClientQueue = 0x800455A0;
inline constexpr uint32_t kAudioClientSlots = 0x800455B8;
inline constexpr uint32_t kAudioClientCapacity = 8;
inline constexpr uint32_t kSampleReadQueue = 0x80045138;
inline constexpr uint32_t kSampleReadSlots = 0x800452D0;
inline constexpr uint32_t kSampleReadCapacity = 16;
// The audio manager's own cartridge handle, and one I/O message per sample
// read of a frame.
inline constexpr uint32_t kAudioCartHandleWord = 0x80045134;
inline constexpr xlate::Block<kestrel::OSIoMesg, 0x80045150, 16> kSampleReadMessageBlock{};
inline constexpr uint32_t kSampleReadMessages = kSampleReadMessageBlock.address;
inline constexpr uint32_t kSampleReadMessageSize = kestrel::OSIoMesg::size;
inline constexpr uint32_t kSampleReadMessageCount = kSampleReadMessageBlock.count;

// `AudioHeap`, the audio library's heap record at kAudioHeap: blocks are
// carved from base in 16-byte steps and never freed.
struct AudioHeap {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<uint32_t, 0x0> base{};    // a multiple of 16
    static constexpr xlate::Field<uint32_t, 0x4> current{}; // next free address
    static constexpr xlate::Field<int32_t, 0x8> length{};   // as given at set-up
    static constexpr xlate::Field<int32_t, 0xC> count{};    // 0, never maintained
};
inline constexpr xlate::Block<AudioHeap, kAudioHeap> kAudioHeapBlock{};

// `SynthConfig`, the synthesizer config at kSynthConfig. The effect bus
// count and the custom effect list are read only by the effects unit.
struct SynthConfig {
    static constexpr uint32_t size = 0x24;
    static constexpr xlate::Field<uint32_t, 0x00> virtual_voices{};
    static constexpr xlate::Field<uint32_t, 0x04> physical_voices{};
    static constexpr xlate::Field<uint32_t, 0x08> updates{};
    static constexpr xlate::Field<uint32_t, 0x0C> effect_buses{};
    static constexpr xlate::Field<uint32_t, 0x10> read_factory{}; // the sample cache's callback factory
    static constexpr xlate::Field<uint32_t, 0x14> heap{};
    static constexpr xlate::Field<uint32_t, 0x18> output_rate{};
    static constexpr xlate::Field<uint8_t, 0x1C> effect_type{}; // 0 = no effects unit
    static constexpr xlate::Field<uint32_t, 0x20> custom_effect{};
};
inline constexpr xlate::Block<SynthConfig, kSynthConfig> kSynthConfigBlock{};

// `Synthesizer`, the library's globals record at kAudioGlobals: clients,
// the physical voices' lists, the parameter-update pool and the driver
// chain's ends. Times are output samples.
struct Synthesizer {
    static constexpr uint32_t size = 0x50;
    static constexpr xlate::Field<uint32_t, 0x00> clients{}; // first SynthClient, 0 = none
    static constexpr xlate::RecordAt<audiolib::ListLink, 0x04> free_voices{};
    static constexpr xlate::RecordAt<audiolib::ListLink, 0x0C> allocated_voices{};
    static constexpr xlate::RecordAt<audiolib::ListLink, 0x14> lame_voices{}; // given up this frame
    static constexpr xlate::Field<int32_t, 0x1C> parameter_time{}; // of the client being run, a multiple of 16
    static constexpr xlate::Field<int32_t, 0x20> sample_count{};   // produced since creation
    static constexpr xlate::Field<uint32_t, 0x24> read_factory{};
    static constexpr xlate::Field<uint32_t, 0x28> heap{};
    static constexpr xlate::Field<uint32_t, 0x2C> free_updates{}; // first free ParamUpdate, 0 = none
    static constexpr xlate::Field<uint32_t, 0x30> main_bus{};
    static constexpr xlate::Field<uint32_t, 0x34> aux_buses{};
    static constexpr xlate::Field<uint32_t, 0x38> output{};
    static constexpr xlate::Field<int32_t, 0x3C> voice_count{};
    static constexpr xlate::Field<int32_t, 0x40> aux_bus_count{};
    static constexpr xlate::Field<int32_t, 0x44> output_rate{};
    static constexpr xlate::Field<int32_t, 0x48> chunk_samples{}; // the most one pull produces
};
static_assert(Synthesizer::free_voices.end == Synthesizer::allocated_voices.offset);
static_assert(Synthesizer::lame_voices.end == Synthesizer::parameter_time.offset);
inline constexpr xlate::Block<Synthesizer, kAudioGlobals> kSynthesizerBlock{};
static_assert(kSynthesizerBlock.end == kSynthConfig);

// `AudioFrame`, 128 bytes from the audio heap: the output buffer, the frame's
// sample count, its task and the task-done message, whose word +4 names the
// frame.
struct AudioFrame {
    static constexpr uint32_t size = 128;
    static constexpr xlate::Field<uint32_t, 0x00> output{};
    static constexpr xlate::Field<int16_t, 0x04> samples{};
    static constexpr xlate::RecordAt<SchedulerTask, 0x08> task{};
    static constexpr xlate::RecordAt<SchedulerMessage, 0x60> done_message{};
    static constexpr xlate::Field<uint32_t, 0x64> done_frame{}; // the frame's own address
};
static_assert(AudioFrame::task.end == AudioFrame::done_message.offset);
static_assert(AudioFrame::done_message.end == AudioFrame::size);

// The sample cache: `SampleCacheState` (the set-up byte, the used list in
// ascending ROM order, the free list) and its 32 `SampleCacheLine`s, whose
// links are the audio library's list links.
inline constexpr uint32_t kSampleCacheLineBytes = 3584;
struct SampleCacheState {
    static constexpr uint32_t size = 12;
    static constexpr xlate::Field<uint8_t, 0x0> ready{};
    static constexpr xlate::Field<uint32_t, 0x4> used{};
    static constexpr xlate::Field<uint32_t, 0x8> free{};
};
struct SampleCacheLine {
    static constexpr uint32_t size = 20;
    static constexpr xlate::Field<uint32_t, 0x00> next{};
    static constexpr xlate::Field<uint32_t, 0x04> previous{};
    static constexpr xlate::Field<uint32_t, 0x08> rom{};      // always even
    static constexpr xlate::Field<uint32_t, 0x0C> last_use{}; // frame counter
    static constexpr xlate::Field<uint32_t, 0x10> buffer{};   // kSampleCacheLineBytes in the audio heap
};
static_assert(SampleCacheLine::buffer.end == SampleCacheLine::size);
inline constexpr xlate::Block<SampleCacheState, 0x80045310> kSampleCacheStateBlock{};
inline constexpr xlate::Block<SampleCacheLine, 0x80045320, 32> kSampleCacheLineBlock{};
inline constexpr uint32_t kSampleCacheState = kSampleCacheStateBlock.address;
inline constexpr uint32_t kSampleCacheLines = kSampleCacheLineBlock.address;
inline constexpr uint32_t kSampleCacheLineCount = kSampleCacheLineBlock.count;
inline constexpr uint32_t kSampleCacheLineSize = SampleCacheLine::size;
static_assert(kSampleCacheStateBlock.end + 4 == kSampleCacheLines);
static_assert(kSampleReadMessageBlock.end <= kSampleCacheState);

// Where the synthesizer's sample reads go (func_80004934).
inline constexpr uint32_t kSampleReadCallback = 0x80004934;

// The audio library's routines, called by address (arguments as the
// library documents them; blocks come from a heap record).
inline constexpr uint32_t kAudioHeapInit = 0x80013D60;        // (heap, base, length)
inline constexpr uint32_t kAudioHeapAlloc = 0x80013FC0;       // (-, -, heap, count, size on the stack) v0 = block or 0
inline constexpr uint32_t kAudioListUnlink = 0x80013F00;      // (node)
inline constexpr uint32_t kAudioListLink = 0x80013F30;        // (node, after)
inline constexpr uint32_t kAudioLibraryInit = 0x80013F8C;     // (globals, synth config)
inline constexpr uint32_t kAudioBankFileSetUp = 0x80014124;   // (bank file, ROM address of its samples)
inline constexpr uint32_t kAudioSongTableSetUp = 0x80014228;  // (song table, ROM base)
inline constexpr uint32_t kMusicPlayerCreate = 0x80015330;    // (player, config)
inline constexpr uint32_t kMusicPlayerSetBank = 0x800154A0;   // (player, bank)
inline constexpr uint32_t kCompactSequenceSetUp = 0x80015A3C; // (sequence, song data)
inline constexpr uint32_t kMusicPlayerSetSequence = 0x80015FA0;  // (player, sequence)
inline constexpr uint32_t kMusicPlayerPlay = 0x80015FE0;         // (player)
inline constexpr uint32_t kMusicPlayerState = 0x80016010;        // (player) v0 = state, 1 = playing
inline constexpr uint32_t kMusicPlayerStop = 0x80016020;         // (player)
inline constexpr uint32_t kMusicPlayerSetVolume = 0x80016050;    // (player, volume s16)
inline constexpr uint32_t kSoundPlayerCreate = 0x80016664;       // (player, config)
inline constexpr uint32_t kSoundPlayerSelect = 0x800167A0;       // (player, handle)
inline constexpr uint32_t kSoundPlayerState = 0x800167C0;        // (player) v0 = selected sound's state, 0 = stopped
inline constexpr uint32_t kSoundPlayerStop = 0x800167E0;         // (player)
inline constexpr uint32_t kSoundPlayerDeallocate = 0x80016830;   // (player, handle)
inline constexpr uint32_t kSoundPlayerAllocate = 0x80016880;     // (player, sound) v0 = handle s16 or -1
inline constexpr uint32_t kSoundPlayerSetPriority = 0x80016920;  // (player, handle, priority)
inline constexpr uint32_t kSoundPlayerSetEffectMix = 0x80016950; // (player, mix)
inline constexpr uint32_t kSoundPlayerSetPitch = 0x800169B0;     // (player, pitch f32)
inline constexpr uint32_t kSoundPlayerSetPan = 0x80016A10;       // (player, pan)
inline constexpr uint32_t kSoundPlayerSetVolume = 0x80016A70;    // (player, volume s16)
inline constexpr uint32_t kSoundPlayerPlay = 0x80016AD0;         // (player)
// (command list, &command count, physical output buffer, samples) v0 = end of the list
inline constexpr uint32_t kAudioLibraryFrame = 0x80016D48;

// Voice record, 12 bytes, kept by the game's sound-effect code.
inline constexpr int16_t kNoSoundHandle = -1;
struct Voice {
    static constexpr uint32_t size = 12;
    static constexpr xlate::Field<int16_t, 0x0> handle{}; // sound player handle, kNoSoundHandle for none
    static constexpr xlate::Field<int16_t, 0x2> volume{}; // scaled by the sound-effect level
    static constexpr xlate::Field<float, 0x4> pitch{};    // pitch ratio
    static constexpr xlate::Field<uint8_t, 0x8> pan{};    // 0 .. 127, 64 = centre
    static constexpr xlate::Field<uint8_t, 0x9> effect_mix{};
    static constexpr xlate::Field<uint8_t, 0xA> priority{};
};
static_assert(Voice::priority.end + 1 == Voice::size);

} // namespace brx::engine
