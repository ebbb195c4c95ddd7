// The frame records and the graphics thread's globals: the `FrameRecord` the
// main thread hands over, the four `DisplayListBuffer`s, the framebuffers, the
// graphics thread's queues and the collection tables.
#pragma once

#include <cstdint>

#include "game/engine/scheduler_records.h"
#include "kestrel/traced_game_words.h"
#include "xlate/record.h"

namespace brx::engine {

// `FrameRecord`, 12 bytes, owned by the code that builds frames.
struct FrameRecord {
    static constexpr uint32_t size = 12;
    static constexpr xlate::Field<uint32_t, 0x0> framebuffer{};      // the frame draws into it (graphics thread)
    static constexpr xlate::Field<uint32_t, 0x4> next_framebuffer{}; // the following frame's (graphics thread)
    static constexpr xlate::Field<uint16_t, 0x8> persp_norm{};       // from the frame's camera
    static constexpr xlate::Field<uint16_t, 0xA>
        clear_flag{}; // non-zero: the last list clears the following framebuffer
};
static_assert(FrameRecord::clear_flag.end == FrameRecord::size);

// The three 480 x 240 RGBA 16-bit framebuffers (game data) and the index of
// the one the next frame draws into.
inline constexpr uint32_t kFramebuffers = 0x8002D290;
inline constexpr uint32_t kFramebufferCount = 3;
inline constexpr xlate::Global<int16_t, 0x8002D2B0> kNextFramebufferIndex{};

// `DisplayListBuffer`, four heap blocks: the list, its SchedulerTask and the
// task-done message (type task_done) the scheduler answers with.
inline constexpr uint32_t kListBufferListBytes = 16384;
struct DisplayListBuffer {
    static constexpr uint32_t size = 16504;
    static constexpr xlate::ArrayField<uint32_t, 0x0000, kListBufferListBytes / 4> list{};
    static constexpr xlate::RecordAt<SchedulerTask, 0x4000> task{};
    static constexpr xlate::RecordAt<SchedulerMessage, 0x4058> done_message{};
};
static_assert(DisplayListBuffer::list.end == DisplayListBuffer::task.offset);
static_assert(DisplayListBuffer::task.end == DisplayListBuffer::done_message.offset);
static_assert(DisplayListBuffer::done_message.end == DisplayListBuffer::size);
inline constexpr uint32_t kListBufferCount = 4;
inline constexpr uint32_t kListBuffers = 0x8003ED90; // 4 x u32
inline constexpr xlate::Global<int16_t, 0x8002D2A0> kNextListBufferIndex{};

// Graphics globals of the game's data and BSS.
inline constexpr xlate::Global<int16_t, 0x8002D2A4> kGfxSetUpPending{}; // non-zero until the first set-up
// Of the game's data: the next frame's first list clears its framebuffer
// while it is non-zero, and resets it.
inline constexpr xlate::Global<int16_t, 0x8002D2AC> kFirstListClearRequest{};
inline constexpr xlate::Global<int16_t, 0x8002D2B4> kMatrixSlot{}; // 0 or 1, flips after every frame

// Memory of every graphics task: RSP stack, yield buffer, RDP output buffer.
inline constexpr uint32_t kRspStackWord = 0x8003EDA0;
inline constexpr uint32_t kRspStackSize = 1024;
inline constexpr uint32_t kRspYieldBufferWord = 0x8003EDA4;
inline constexpr uint32_t kRspYieldBufferSize = 3072;
inline constexpr uint32_t kRdpOutputBufferWord = 0x8003EDA8;
inline constexpr uint32_t kRdpOutputBufferSize = 16392;

// The graphics thread, its scheduler client and queues.
inline constexpr uint32_t kGfxThread = 0x8003EDB0;
inline constexpr int32_t kGfxThreadId = 3;
inline constexpr int32_t kGfxThreadPriority = 99;
inline constexpr uint32_t kGfxThreadEntry = 0x80003450;
inline constexpr uint32_t kGfxThreadStackTop = 0x80040F60;
inline constexpr uint32_t kGfxClient = 0x80040F60;      // SchedulerClient
inline constexpr uint32_t kGfxClientQueue = 0x80040F68; // retrace, task-done and pre-reset messages
inline constexpr uint32_t kGfxClientSlots = 0x80040F80;
inline constexpr uint32_t kGfxClientCapacity = 16;
// The request queue and its frame record are also read by the OS layer's
// traces, which keep their addresses.
inline constexpr uint32_t kGfxRequestQueue = kestrel::kPresentQueue; // one message: a frame is requested
inline constexpr uint32_t kGfxRequestSlot = 0x80040FD8;
inline constexpr uint32_t kGfxReplyQueue = 0x80040FE0; // one message: the main thread may go on
inline constexpr uint32_t kGfxReplySlot = 0x80040FF8;
inline constexpr uint32_t kGfxRequestedFrame = kestrel::kPresentPointer; // FrameRecord, 0 = drain request

// The 160-byte set-up block from ROM: segment 1 of every list, which calls
// the list at its offset 16.
inline constexpr uint32_t kGfxSetUpBlockWord = 0x80041000;
inline constexpr uint32_t kGfxSetUpBlock = 0x801F8C00;
inline constexpr uint32_t kGfxSetUpBlockRom = 0x393F0;
inline constexpr uint32_t kGfxSetUpBlockSize = 160;
inline constexpr uint32_t kGfxSetUpListOffset = 16;

// The game's video mode (80 bytes), copied from one of two in the data.
inline constexpr uint32_t kGfxVideoMode = 0x80041008;

// The collection: per draw-list entry its layer for this frame and a
// collected flag (bytes), the count collected, and one table of collected
// records per matrix slot.
inline constexpr uint32_t kCollectedLayers = 0x80041868;
inline constexpr uint32_t kCollectedFlags = 0x80041A68;
inline constexpr xlate::Global<int16_t, 0x80041C6A> kCollectedCount{};
inline constexpr uint32_t kCollectedTables = 0x80041C70;
inline constexpr uint32_t kCollectedTableBytes = 2048; // per slot: 512 x u32

} // namespace brx::engine
