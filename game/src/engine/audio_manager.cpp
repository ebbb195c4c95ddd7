// The audio manager: the audio set-up the main thread makes once, the thread
// that builds an audio frame per retrace and queues the one built before, the
// frame's RSP task, and the sample cache behind the synthesizer's ROM reads.
#include "game/engine/audio_manager.h"

#include <cstddef>

#include "game/audio_library/bank_records.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/synthesizer.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/audio_records.h"
#include "game/engine/boot.h"
#include "game/engine/scheduler.h"
#include "game/engine/scheduler_records.h"
#include "game/engine/sound_requests.h"
#include "game/rom_data.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/os_task.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
using brx::audiolib::SynthConfig;
using xlate::rd_u32;
using xlate::wr_u32;

namespace {

// The audio interface's rate the game asks for, and the synthesizer's sizes.
constexpr uint32_t kOutputRate = 22050;
constexpr uint32_t kVirtualVoices = 44;
constexpr uint32_t kPhysicalVoices = 36;
constexpr uint32_t kUpdates = 128;
constexpr uint8_t kEffectType = 1;
constexpr uint32_t kReadFactory = 0x80004AB8;

// Frame sizes: a multiple of 16 samples, with room above it for a queue
// that has run low.
constexpr uint32_t kFrameStep = 16;
constexpr int32_t kFrameSlack = 176;
constexpr uint32_t kBytesPerSample = 4;

// Bank files and the flag of the music's stereo pans.
constexpr uint32_t kMusicBankSize = 24320;
constexpr uint32_t kMusicSamplesRom = 0x8EEB60;
constexpr uint32_t kSoundBankSize = 36016;
constexpr uint32_t kSoundSamplesRom = 0x7CFD20;
constexpr uint32_t kStereo = 1;

// The audio task's microcode, from the game's data image.
constexpr uint32_t kAudioBootCode = 0x80029B80;
constexpr uint32_t kAudioBootCodeSize = 0xD0;
constexpr uint32_t kAudioCode = 0x80029C50;
constexpr uint32_t kAudioCodeSize = 0x1000;
constexpr uint32_t kAudioCodeData = rom::kAudioUcodeData.address;
constexpr uint32_t kAudioCodeDataSize = rom::kAudioUcodeData.count;
constexpr uint32_t kCommandListCount = 2; // frames alternate between them

// The music's fade after a pre-reset, per retrace.
constexpr int32_t kFadeStep = 1024;

// OSIoMesg fields of a sample read.
constexpr uint32_t kPiRead = 0;

// Stack frames and the locals whose addresses the routines pass.
constexpr uint32_t kSetUpFrame = 0x28;
constexpr uint32_t kThreadFrame = 0x38;
constexpr uint32_t kThreadClient = 0x28; // the SchedulerClient, 8 bytes
constexpr uint32_t kThreadDoneSlot = 0x30;
constexpr uint32_t kThreadMessageSlot = 0x34;
constexpr uint32_t kFrameFrame = 0x28;
constexpr uint32_t kFrameCommandsSlot = 0x24;

// `count` items of `size` bytes from the audio heap; the fifth argument goes
// in the caller's frame.
uint32_t audio_alloc(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t count, uint32_t size) {
    stack.set_argument(rdram, 0, size);
    return call(func_80013FC0, rdram, ctx, 0, 0, kAudioHeap, count);
}

// ---- Sample cache lines ----

uint32_t cache_line(uint32_t index) {
    return kSampleCacheLineBlock.at(index);
}

uint32_t frame_counter(const uint8_t* rdram) {
    return rd_u32(rdram, kAudioFrameCounter);
}

// The line leaves the used list and joins the free list behind its first
// line.
void free_line(uint8_t* rdram, xlate_context* ctx, uint32_t line) {
    if (line == xlate::read(rdram, kSampleCacheState, SampleCacheState::used)) {
        xlate::write(rdram, kSampleCacheState, SampleCacheState::used, xlate::read(rdram, line, SampleCacheLine::next));
    }
    call(func_80013F00, rdram, ctx, line);
    const uint32_t first_free = xlate::read(rdram, kSampleCacheState, SampleCacheState::free);
    if (first_free != 0) {
        call(func_80013F30, rdram, ctx, line, first_free);
    } else {
        xlate::write(rdram, kSampleCacheState, SampleCacheState::free, line);
        xlate::write(rdram, line, SampleCacheLine::next, 0);
        xlate::write(rdram, line, SampleCacheLine::previous, 0);
    }
}

// With every line in use, the line whose last use lies furthest back goes
// back to the free list, so a request always finds a line to take.
void free_oldest_line(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t now = frame_counter(rdram);
    uint32_t oldest = 0;
    uint32_t oldest_age = 0;
    for (uint32_t line = xlate::read(rdram, kSampleCacheState, SampleCacheState::used); line != 0;
         line = xlate::read(rdram, line, SampleCacheLine::next)) {
        const uint32_t age = now - xlate::read(rdram, line, SampleCacheLine::last_use);
        if (oldest == 0 || age > oldest_age) {
            oldest = line;
            oldest_age = age;
        }
    }
    free_line(rdram, ctx, oldest);
}

// The last used line starting at or below the address (0 for none): a new
// line for that address goes right behind it.
uint32_t line_before(const uint8_t* rdram, uint32_t rom) {
    uint32_t before = 0;
    for (uint32_t line = xlate::read(rdram, kSampleCacheState, SampleCacheState::used); line != 0;
         line = xlate::read(rdram, line, SampleCacheLine::next)) {
        if (xlate::read(rdram, line, SampleCacheLine::rom) > rom) {
            break;
        }
        before = line;
    }
    return before;
}

} // namespace

// ---- Set-up ----------------------------------------------------------------------

// Audio set-up, from the main thread's initialisation: everything the
// audio manager needs comes from the audio heap, once.
extern "C" void func_80003700(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);

    call(func_80013D60, rdram, ctx, kAudioHeap, kAudioHeapArea, kAudioHeapAreaSize);

    xlate::write(rdram, kSynthConfig, SynthConfig::virtual_voices, kVirtualVoices);
    xlate::write(rdram, kSynthConfig, SynthConfig::physical_voices, kPhysicalVoices);
    xlate::write(rdram, kSynthConfig, SynthConfig::updates, kUpdates);
    xlate::write(rdram, kSynthConfig, SynthConfig::read_factory, kReadFactory);
    xlate::write(rdram, kSynthConfig, SynthConfig::heap, kAudioHeap);
    const uint32_t rate = call(xlate::os::osAiSetFrequency, rdram, ctx, kOutputRate);
    xlate::write(rdram, kSynthConfig, SynthConfig::output_rate, rate);
    xlate::write(rdram, kSynthConfig, SynthConfig::effect_type, kEffectType);

    // A frame's worth of samples at 60 frames a second, rounded up to whole
    // samples and then to a multiple of 16.
    const float per_frame = static_cast<float>(static_cast<int32_t>(rate)) / 60.0f;
    int32_t samples = static_cast<int32_t>(per_frame);
    if (static_cast<float>(samples) < per_frame) {
        samples += 1;
    }
    if ((samples & (kFrameStep - 1)) != 0) {
        samples = (samples & ~static_cast<int32_t>(kFrameStep - 1)) + static_cast<int32_t>(kFrameStep);
    }
    xlate::write(rdram, kAudioSamplesPerFrame, samples);
    xlate::write(rdram, kAudioLeastSamples, samples - static_cast<int32_t>(kFrameStep));
    xlate::write(rdram, kAudioMostSamples, samples + kFrameSlack);

    // The synthesizer asks the read-callback factory for its sample reads.
    call(func_80013F8C, rdram, ctx, kAudioGlobals, kSynthConfig);

    xlate::write(rdram, kSampleCacheState, SampleCacheState::ready, 0);
    xlate::write(rdram, cache_line(0), SampleCacheLine::next, 0);
    xlate::write(rdram, cache_line(0), SampleCacheLine::previous, 0);
    for (uint32_t i = 1; i < kSampleCacheLineCount; i++) {
        call(func_80013F30, rdram, ctx, cache_line(i), cache_line(i - 1));
    }
    for (uint32_t i = 0; i < kSampleCacheLineCount; i++) {
        xlate::write(rdram, cache_line(i), SampleCacheLine::buffer,
                     audio_alloc(rdram, ctx, stack, 1, kSampleCacheLineBytes));
    }

    const uint32_t music_bank = audio_alloc(rdram, ctx, stack, 1, kMusicBankSize);
    wr_u32(rdram, kMusicBankFileWord, music_bank);
    call(func_80000650, rdram, ctx, kMusicBankRom, music_bank, kMusicBankSize);
    call(func_80014124, rdram, ctx, music_bank, kMusicSamplesRom);
    wr_u32(rdram, kStereoFlag, kStereo);
    func_80004448(rdram, ctx);

    const uint32_t sound_bank = audio_alloc(rdram, ctx, stack, 1, kSoundBankSize);
    wr_u32(rdram, kSoundBankFileWord, sound_bank);
    call(func_80000650, rdram, ctx, kSoundBankRom, sound_bank, kSoundBankSize);
    call(func_80014124, rdram, ctx, sound_bank, kSoundSamplesRom);

    func_80003BC8(rdram, ctx);
    func_80003ECC(rdram, ctx);

    const uint32_t most = static_cast<uint32_t>(xlate::read(rdram, kAudioMostSamples));
    for (uint32_t i = 0; i < kAudioFrameCount; i++) {
        const uint32_t frame = audio_alloc(rdram, ctx, stack, 1, AudioFrame::size);
        wr_u32(rdram, kAudioFrames + 4 * i, frame);
        xlate::write(rdram, AudioFrame::done_message.at(frame), SchedulerMessage::type,
                     SchedulerMessageType::task_done);
        xlate::write(rdram, frame, AudioFrame::done_frame, frame);
        xlate::write(rdram, frame, AudioFrame::output, audio_alloc(rdram, ctx, stack, most, kBytesPerSample));
    }
    for (uint32_t i = 0; i < kCommandListCount; i++) {
        wr_u32(rdram, kAudioCommandLists + 4 * i, audio_alloc(rdram, ctx, stack, 1, kAudioCommandListSize));
    }

    call(xlate::os::osCreateMesgQueue, rdram, ctx, kAudioTaskReplyQueue, kAudioTaskReplySlots,
         kAudioTaskReplyCapacity);
    call(xlate::os::osCreateMesgQueue, rdram, ctx, kSampleReadQueue, kSampleReadSlots, kSampleReadCapacity);
    wr_u32(rdram, kAudioCartHandleWord, call(xlate::os::osCartRomInit, rdram, ctx));

    stack.set_argument(rdram, 0, kAudioManagerStackTop);
    stack.set_argument(rdram, 1, kAudioManagerThreadPriority);
    call(xlate::os::osCreateThread, rdram, ctx, kAudioManagerThread, kAudioManagerThreadId,
         kAudioManagerThreadEntry, 0);
    call(xlate::os::osStartThread, rdram, ctx, kAudioManagerThread);
    stack.set_argument(rdram, 0, kSoundRequestStackTop);
    stack.set_argument(rdram, 1, kSoundRequestThreadPriority);
    call(xlate::os::osCreateThread, rdram, ctx, kSoundRequestThread, kSoundRequestThreadId,
         kSoundRequestThreadEntry, 0);
    call(xlate::os::osStartThread, rdram, ctx, kSoundRequestThread);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003700, 0x46C, func_80003700);

// ---- The audio manager thread ----------------------------------------------------

// One audio frame per retrace, each going out one retrace after it was
// built; after a pre-reset the music fades out and then the output stops.
extern "C" void func_8000455C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kThreadFrame);
    const uint32_t client = stack.at(kThreadClient);
    const uint32_t message_slot = stack.at(kThreadMessageSlot);
    const uint32_t done_slot = stack.at(kThreadDoneSlot);
    bool pre_reset = false;
    bool silenced = false;

    call(xlate::os::osCreateMesgQueue, rdram, ctx, kAudioClientQueue, kAudioClientSlots, kAudioClientCapacity);
    call(func_800005C0, rdram, ctx, client, kAudioClientQueue);

    for (;;) {
        call(xlate::os::osRecvMesg, rdram, ctx, kAudioClientQueue, message_slot, kestrel::kMesgBlock);
        const SchedulerMessageType type = xlate::read(rdram, rd_u32(rdram, message_slot), SchedulerMessage::type);
        if (type == SchedulerMessageType::pre_reset) {
            pre_reset = true;
            continue;
        }
        if (type != SchedulerMessageType::retrace) {
            continue;
        }

        if (pre_reset) {
            const auto volume = static_cast<int32_t>(call(func_80003BBC, rdram, ctx));
            if (volume != 0) {
                call(func_80003B6C, rdram, ctx, volume - kFadeStep);
            } else {
                silenced = true;
            }
        }
        if (silenced) {
            continue;
        }

        const uint32_t pending = rd_u32(rdram, kPendingAudioFrame);
        if (pending != 0) {
            const uint32_t output = xlate::read(rdram, pending, AudioFrame::output);
            const auto bytes =
                static_cast<uint32_t>(xlate::read(rdram, pending, AudioFrame::samples)) * kBytesPerSample;
            while (call(xlate::os::osAiSetNextBuffer, rdram, ctx, output, bytes) != 0) {
            }
            wr_u32(rdram, kPendingAudioFrame, 0);
        }

        const uint32_t index = frame_counter(rdram) % kAudioFrameCount;
        const uint32_t frame = rd_u32(rdram, kAudioFrames + 4 * index);
        if (call(func_80004750, rdram, ctx, frame) == 1) {
            call(xlate::os::osRecvMesg, rdram, ctx, kAudioTaskReplyQueue, done_slot, kestrel::kMesgBlock);
            // The done message names its frame in the word after its type.
            const uint32_t message = rd_u32(rdram, done_slot);
            const uint32_t done = xlate::read(rdram, message - AudioFrame::done_message.offset, AudioFrame::done_frame);
            call(func_800048E4, rdram, ctx, done);
            wr_u32(rdram, kPendingAudioFrame, done);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kAudioManagerThreadEntry, 0x1F4, func_8000455C);

// Audio frame: as many samples as keep the output queue filled, synthesised
// by an RSP task from the library's command list.
extern "C" void func_80004750(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t frame = arg(ctx, 0);
    const StackFrame stack(ctx, kFrameFrame);
    const uint32_t commands_slot = stack.at(kFrameCommandsSlot);

    func_80004AF0(rdram, ctx);
    const uint32_t output = physical(rdram, ctx, xlate::read(rdram, frame, AudioFrame::output));
    const uint32_t queued = call(xlate::os::osAiGetLength, rdram, ctx);

    const int32_t least = xlate::read(rdram, kAudioLeastSamples);
    const int32_t wanted = static_cast<int32_t>(static_cast<uint32_t>(xlate::read(rdram, kAudioSamplesPerFrame)) -
                                                (queued >> 2) + kFrameSlack);
    int32_t samples = wanted & 0xFFF0;
    if (wanted < 0 || samples < least) {
        samples = least;
    }
    xlate::write(rdram, frame, AudioFrame::samples, static_cast<int16_t>(samples));

    const uint32_t list = rd_u32(rdram, kAudioCommandLists + 4 * rd_u32(rdram, kAudioCommandListIndex));
    const uint32_t end = call(func_80016D48, rdram, ctx, list, commands_slot, output, static_cast<uint32_t>(samples));
    if (xlate::rd_s32(rdram, commands_slot) == 0) {
        ctx->r2 = 0;
        return;
    }

    const uint32_t task = AudioFrame::task.at(frame);
    xlate::write(rdram, task, SchedulerTask::next, 0);
    xlate::write(rdram, task, SchedulerTask::flags, kTaskUnitsRspOnly);
    xlate::write(rdram, task, SchedulerTask::reply_queue, kAudioTaskReplyQueue);
    xlate::write(rdram, task, SchedulerTask::reply_message, AudioFrame::done_message.at(frame));
    using kestrel::OSTaskRecord;
    const uint32_t task_record = SchedulerTask::task.at(task);
    xlate::write(rdram, task_record, OSTaskRecord::type, kestrel::kTaskTypeAudio);
    xlate::write(rdram, task_record, OSTaskRecord::flags, 0);
    xlate::write(rdram, task_record, OSTaskRecord::ucode_boot, kAudioBootCode);
    xlate::write(rdram, task_record, OSTaskRecord::ucode_boot_size, kAudioBootCodeSize);
    xlate::write(rdram, task_record, OSTaskRecord::ucode, kAudioCode);
    xlate::write(rdram, task_record, OSTaskRecord::ucode_size, kAudioCodeSize);
    xlate::write(rdram, task_record, OSTaskRecord::ucode_data, kAudioCodeData);
    xlate::write(rdram, task_record, OSTaskRecord::ucode_data_size, kAudioCodeDataSize);
    xlate::write(rdram, task_record, OSTaskRecord::dram_stack, 0);
    xlate::write(rdram, task_record, OSTaskRecord::dram_stack_size, 0);
    xlate::write(rdram, task_record, OSTaskRecord::output_buff, 0);
    xlate::write(rdram, task_record, OSTaskRecord::output_buff_size, 0);
    xlate::write(rdram, task_record, OSTaskRecord::data_ptr, list);
    xlate::write(rdram, task_record, OSTaskRecord::data_size, (end - list) & ~7u);
    xlate::write(rdram, task_record, OSTaskRecord::yield_data_ptr, 0);
    xlate::write(rdram, task_record, OSTaskRecord::yield_data_size, 0);

    call(func_80000618, rdram, ctx, task);
    wr_u32(rdram, kAudioCommandListIndex, rd_u32(rdram, kAudioCommandListIndex) ^ 1);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004750, 0x194, func_80004750);

// After a frame's task: reads the queued output length. The game also kept
// a statistic of it that nothing reads; only the read is left.
extern "C" void func_800048E4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    xlate::os::osAiGetLength(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800048E4, 0x50, func_800048E4);

// ---- The sample cache ------------------------------------------------------------

// The synthesizer's sample reads: served from a cache line that holds the
// whole range, or from a line loaded now (the data has arrived by the time
// the task runs).
extern "C" void func_80004934(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t rom = arg(ctx, 0);
    const uint32_t length = arg(ctx, 1);
    const StackFrame stack(ctx, 0x28);

    for (uint32_t line = xlate::read(rdram, kSampleCacheState, SampleCacheState::used); line != 0;
         line = xlate::read(rdram, line, SampleCacheLine::next)) {
        const uint32_t start = xlate::read(rdram, line, SampleCacheLine::rom);
        if (start > rom) {
            break;
        }
        if (start + kSampleCacheLineBytes >= rom + length) {
            xlate::write(rdram, line, SampleCacheLine::last_use, frame_counter(rdram));
            const uint32_t at = xlate::read(rdram, line, SampleCacheLine::buffer) + rom - start;
            ctx->r2 = xlate::n64_reg(physical(rdram, ctx, at));
            return;
        }
    }

    if (xlate::read(rdram, kSampleCacheState, SampleCacheState::free) == 0) {
        free_oldest_line(rdram, ctx);
    }
    const uint32_t line = xlate::read(rdram, kSampleCacheState, SampleCacheState::free);
    xlate::write(rdram, kSampleCacheState, SampleCacheState::free, xlate::read(rdram, line, SampleCacheLine::next));
    call(func_80013F00, rdram, ctx, line);
    const uint32_t before = line_before(rdram, rom);
    if (before != 0) {
        call(func_80013F30, rdram, ctx, line, before);
    } else {
        const uint32_t first = xlate::read(rdram, kSampleCacheState, SampleCacheState::used);
        xlate::write(rdram, kSampleCacheState, SampleCacheState::used, line);
        xlate::write(rdram, line, SampleCacheLine::next, first);
        xlate::write(rdram, line, SampleCacheLine::previous, 0);
        if (first != 0) {
            xlate::write(rdram, first, SampleCacheLine::previous, line);
        }
    }

    // Lines start on even ROM addresses.
    const uint32_t odd = rom & 1;
    const uint32_t buffer = xlate::read(rdram, line, SampleCacheLine::buffer);
    xlate::write(rdram, line, SampleCacheLine::rom, rom - odd);
    xlate::write(rdram, line, SampleCacheLine::last_use, frame_counter(rdram));

    // One I/O message per read of the frame; a frame with more reads than
    // messages reuses them in turn, which is safe because a transfer is done
    // by the time its start returns.
    const uint32_t reads = rd_u32(rdram, kSampleReadsThisFrame);
    const uint32_t message = kSampleReadMessages + kSampleReadMessageSize * (reads % kSampleReadMessageCount);
    using kestrel::OSIoMesg;
    xlate::write(rdram, message, OSIoMesg::reply_queue, kSampleReadQueue);
    xlate::write(rdram, message, OSIoMesg::priority, 0);
    xlate::write(rdram, message, OSIoMesg::dram_addr, buffer);
    xlate::write(rdram, message, OSIoMesg::dev_addr, rom - odd);
    xlate::write(rdram, message, OSIoMesg::size_bytes, kSampleCacheLineBytes);
    wr_u32(rdram, kSampleReadsThisFrame, reads + 1);
    call(xlate::os::osEPiStartDma, rdram, ctx, rd_u32(rdram, kAudioCartHandleWord), message, kPiRead);

    ctx->r2 = xlate::n64_reg(physical(rdram, ctx, buffer) + odd);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kSampleReadCallback, 0x184, func_80004934);

// The read-callback factory the synthesizer calls for each of its sample
// loaders; they all share the one cache.
extern "C" void func_80004AB8(uint8_t* rdram, xlate_context* ctx) {
    if (xlate::read(rdram, kSampleCacheState, SampleCacheState::ready) == 0) {
        xlate::write(rdram, kSampleCacheState, SampleCacheState::ready, 1);
        xlate::write(rdram, kSampleCacheState, SampleCacheState::used, 0);
        xlate::write(rdram, kSampleCacheState, SampleCacheState::free, cache_line(0));
    }
    wr_u32(rdram, arg(ctx, 0), kSampleCacheState);
    ctx->r2 = xlate::n64_reg(kSampleReadCallback);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kReadFactory, 0x38, func_80004AB8);

// Cache ageing at the start of each frame: a line that two whole frames have
// not used is freed.
extern "C" void func_80004AF0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x20);
    const uint32_t now = frame_counter(rdram);
    uint32_t line = xlate::read(rdram, kSampleCacheState, SampleCacheState::used);
    while (line != 0) {
        const uint32_t next = xlate::read(rdram, line, SampleCacheLine::next);
        if (xlate::read(rdram, line, SampleCacheLine::last_use) + 1 < now) {
            free_line(rdram, ctx, line);
        }
        line = next;
    }
    wr_u32(rdram, kSampleReadsThisFrame, 0);
    wr_u32(rdram, kAudioFrameCounter, now + 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004AF0, 0x120, func_80004AF0);
