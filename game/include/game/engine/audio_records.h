// The audio manager's records: the audio frames, the sample cache and its
// lines, the sound-effect voice record, with the audio manager's fixed
// blocks, among them where it keeps the audio library's heap, synthesizer
// and synthesizer config.
#pragma once

#include <cstdint>

#include "game/audio_library/heap_records.h"
#include "game/audio_library/synthesizer_records.h"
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
inline constexpr xlate::Global<int32_t, 0x800455D8> kAudioLeastSamples{};
inline constexpr xlate::Global<int32_t, 0x800455DC> kAudioSamplesPerFrame{};
inline constexpr xlate::Global<int32_t, 0x800455E0> kAudioMostSamples{};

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

// The audio library's heap record, its synthesizer config and its globals
// record (game/audio_library/heap_records.h, synthesizer_records.h), where
// the audio manager keeps them.
inline constexpr xlate::Block<audiolib::AudioHeap, kAudioHeap> kAudioHeapBlock{};
inline constexpr xlate::Block<audiolib::SynthConfig, kSynthConfig> kSynthConfigBlock{};
inline constexpr xlate::Block<audiolib::Synthesizer, kAudioGlobals> kSynthesizerBlock{};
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
