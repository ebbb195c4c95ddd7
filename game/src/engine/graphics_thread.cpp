// The game's graphics thread and its set-up: video mode, task memory and list
// buffers, the hand-over through which the main thread passes each built
// frame, and the thread that gives every frame its framebuffer, collects it,
// and submits its lists, at most four tasks at a time and a frame per two
// retraces at most.
#include "game/engine/frame.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/boot.h"
#include "game/engine/frame_records.h"
#include "game/engine/heap.h"
#include "game/engine/scene_records.h"
#include "game/engine/scheduler.h"
#include "game/engine/scheduler_records.h"
#include "game/rom_data.h"
#include "game/system_library/addresses.h"
#include "game/system_library/memory.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
using xlate::rd_s16;
using xlate::rd_u32;
using xlate::wr_u32;

namespace {

// The game's two video modes, picked by the boot's TV type.
constexpr uint32_t kVideoModeNtsc = rom::kFrameVideoModes.address;
constexpr uint32_t kVideoModeOther = rom::kFrameVideoModes.address + rom::kFrameVideoModes.element_size;
constexpr uint32_t kVideoModeBytes = rom::kFrameVideoModes.element_size;
// Fields of the copy set for a 480-pixel-wide 16-bit frame.
constexpr uint32_t kModeWidth = 0x08;
constexpr uint32_t kModeXScale = 0x20;
constexpr uint32_t kModeField1Origin = 0x28;
constexpr uint32_t kModeField2Origin = 0x3C;
constexpr uint32_t kFrameWidth = 480;
constexpr uint32_t kFrameXScale = 768;
constexpr uint32_t kFrameLineBytes = 960;
constexpr uint32_t kModeChangeMask = 0x80401;
// Gamma off, gamma dither off, divot off, dither filter on.
constexpr uint32_t kVideoFeatures = 0x6A;

// The record pool: 512 DrawRecords.
constexpr uint32_t kRecordPoolBytes = kDrawRecordCapacity * DrawRecord::size;

// Tasks outstanding at most, and retraces a frame lasts at least.
constexpr int32_t kMostOutstanding = 4;
constexpr int32_t kLeastRetraces = 2;
// A pre-reset keeps the count at the limit or above for good.
constexpr int32_t kPreResetOutstanding = 32;
constexpr float kPreResetVerticalScale = 1.0f;

// Frame of a routine here that passes no stack arguments.
constexpr uint32_t kOwnFrame = 0x20;
constexpr uint32_t kCreateFrame = 0x28;
constexpr uint32_t kThreadFrame = 0x30;
constexpr uint32_t kThreadMessageSlot = 0x2C;

uint32_t allocate(uint8_t* rdram, xlate_context* ctx, uint32_t bytes) {
    return call(func_800007F4, rdram, ctx, bytes);
}

// The requested frame (or the drain request) to the graphics thread, then
// the wait for its reply.
void hand_over(uint8_t* rdram, xlate_context* ctx, uint32_t frame) {
    const StackFrame stack(ctx, kOwnFrame);
    wr_u32(rdram, kGfxRequestedFrame, frame);
    call(xlate::os::osSendMesg, rdram, ctx, kGfxRequestQueue, 0, kestrel::kMesgBlock);
    call(xlate::os::osRecvMesg, rdram, ctx, kGfxReplyQueue, 0, kestrel::kMesgBlock);
}

// What the graphics thread keeps across its messages.
struct GfxThreadState {
    int32_t outstanding = 0;
    int32_t retraces = 0;
};

// One message of the client queue, by its type.
void take_client_message(uint8_t* rdram, xlate_context* ctx, uint32_t message_slot, GfxThreadState& state) {
    call(xlate::os::osRecvMesg, rdram, ctx, kGfxClientQueue, message_slot, kestrel::kMesgBlock);
    switch (xlate::read(rdram, rd_u32(rdram, message_slot), SchedulerMessage::type)) {
        case SchedulerMessageType::retrace:
            state.retraces += 1;
            break;
        case SchedulerMessageType::task_done:
            state.outstanding -= 1;
            break;
        case SchedulerMessageType::pre_reset:
            state.outstanding += kPreResetOutstanding;
            ctx->f12.fl = kPreResetVerticalScale;
            func_80013D00(rdram, ctx);
            wr_u32(rdram, kPreResetSeen, 1);
            break;
        default:
            break;
    }
}

int32_t collected_count(const uint8_t* rdram) {
    return xlate::read(rdram, kCollectedCount);
}

} // namespace

// Graphics set-up, made at every scene set-up: the first call brings up the
// video, the graphics thread and its memory; every call starts the scene
// with no records.
extern "C" void func_800014B0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCreateFrame);
    if (xlate::read(rdram, kGfxSetUpPending) != 0) {
        xlate::write(rdram, kGfxSetUpPending, 0);
        wr_u32(rdram, kGfxSetUpBlockWord, kGfxSetUpBlock);
        call(func_80000650, rdram, ctx, kGfxSetUpBlockRom, kGfxSetUpBlock, kGfxSetUpBlockSize);

        call(xlate::os::osCreateMesgQueue, rdram, ctx, kGfxClientQueue, kGfxClientSlots, kGfxClientCapacity);
        call(func_800005C0, rdram, ctx, kGfxClient, kGfxClientQueue);

        stack.set_argument(rdram, 0, kGfxThreadStackTop);
        stack.set_argument(rdram, 1, static_cast<uint32_t>(kGfxThreadPriority));
        call(xlate::os::osCreateThread, rdram, ctx, kGfxThread, kGfxThreadId, kGfxThreadEntry, 0);
        call(xlate::os::osCreateMesgQueue, rdram, ctx, kGfxRequestQueue, kGfxRequestSlot, 1);
        call(xlate::os::osCreateMesgQueue, rdram, ctx, kGfxReplyQueue, kGfxReplySlot, 1);
        call(xlate::os::osStartThread, rdram, ctx, kGfxThread);

        wr_u32(rdram, kRspStackWord, allocate(rdram, ctx, kRspStackSize));
        wr_u32(rdram, kRspYieldBufferWord, allocate(rdram, ctx, kRspYieldBufferSize));
        wr_u32(rdram, kRdpOutputBufferWord, allocate(rdram, ctx, kRdpOutputBufferSize));

        const uint32_t mode = xlate::read(rdram, syslib::kTvType) == 1 ? kVideoModeNtsc : kVideoModeOther;
        for (uint32_t offset = 0; offset < kVideoModeBytes; offset += 4) {
            wr_u32(rdram, kGfxVideoMode + offset, rd_u32(rdram, mode + offset));
        }
        const uint32_t mask = call(xlate::os::osSetIntMask, rdram, ctx, kModeChangeMask);
        wr_u32(rdram, kGfxVideoMode + kModeWidth, kFrameWidth);
        wr_u32(rdram, kGfxVideoMode + kModeXScale, kFrameXScale);
        wr_u32(rdram, kGfxVideoMode + kModeField1Origin, kFrameLineBytes);
        wr_u32(rdram, kGfxVideoMode + kModeField2Origin, kFrameLineBytes);
        call(xlate::os::osSetIntMask, rdram, ctx, mask);
        call(xlate::os::osViSetMode, rdram, ctx, kGfxVideoMode);
        call(xlate::os::osViSetSpecialFeatures, rdram, ctx, kVideoFeatures);
        call(xlate::os::osViBlack, rdram, ctx, 1);

        for (uint32_t k = 0; k < kListBufferCount; k++) {
            const uint32_t buffer = allocate(rdram, ctx, DisplayListBuffer::size);
            wr_u32(rdram, kListBuffers + 4 * k, buffer);
            xlate::write(rdram, DisplayListBuffer::done_message.at(buffer), SchedulerMessage::type,
                         SchedulerMessageType::task_done);
            const uint32_t task = DisplayListBuffer::task.at(buffer);
            xlate::write(rdram, task, SchedulerTask::reply_queue, kGfxClientQueue);
            xlate::write(rdram, task, SchedulerTask::reply_message, DisplayListBuffer::done_message.at(buffer));
        }
        wr_u32(rdram, kDrawRecordPoolWord, allocate(rdram, ctx, kRecordPoolBytes));
    }
    xlate::write(rdram, kDrawRecordPoolCount, 0);
    xlate::write(rdram, kDrawListCount, 0);
    xlate::write(rdram, kCollectedCount, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800014B0, 0x280, func_800014B0);

// Two frame records that are to clear the framebuffer after theirs; the
// request word goes back to none.
extern "C" void func_80003388(uint8_t* rdram, xlate_context* ctx) {
    wr_u32(rdram, kGfxRequestedFrame, 0);
    xlate::write(rdram, arg(ctx, 0), FrameRecord::clear_flag, 1);
    xlate::write(rdram, arg(ctx, 1), FrameRecord::clear_flag, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003388, 0x18, func_80003388);

// The main thread's hand-over of a built frame.
extern "C" void func_800033A0(uint8_t* rdram, xlate_context* ctx) {
    hand_over(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800033A0, 0x48, func_800033A0);

// The wait until every graphics task has finished.
extern "C" void func_800033E8(uint8_t* rdram, xlate_context* ctx) {
    hand_over(rdram, ctx, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800033E8, 0x48, func_800033E8);

extern "C" void func_80003430(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kOwnFrame);
    func_800033E8(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80003430, 0x20, func_80003430);

// The graphics thread: per request, the frame's framebuffers and collection,
// the reply, then the frame's lists as tasks while retraces and task-done
// messages come in; a drain request waits out every outstanding task.
extern "C" void func_80003450(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kThreadFrame);
    const uint32_t message_slot = stack.at(kThreadMessageSlot);
    GfxThreadState state;
    for (;;) {
        call(xlate::os::osRecvMesg, rdram, ctx, kGfxRequestQueue, 0, kestrel::kMesgBlock);
        const uint32_t frame = rd_u32(rdram, kGfxRequestedFrame);
        if (frame != 0) {
            const int32_t i = xlate::read(rdram, kNextFramebufferIndex);
            const int32_t following = (i + 1) % static_cast<int32_t>(kFramebufferCount);
            xlate::write(rdram, frame, FrameRecord::framebuffer,
                         rd_u32(rdram, kFramebuffers + 4 * static_cast<uint32_t>(i)));
            wr_u32(rdram, xlate::address_of(frame, FrameRecord::next_framebuffer),
                   rd_u32(rdram, kFramebuffers + 4 * static_cast<uint32_t>(following)));
            xlate::write(rdram, kNextFramebufferIndex, static_cast<int16_t>(following));
            call(func_800027A4, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, kMatrixSlot)));
        } else {
            // Retraces do not matter while draining.
            while (state.outstanding > 0) {
                take_client_message(rdram, ctx, message_slot, state);
            }
        }
        call(xlate::os::osSendMesg, rdram, ctx, kGfxReplyQueue, 0, kestrel::kMesgBlock);
        if (frame == 0) {
            continue;
        }

        state.retraces = 0;
        int32_t next = 0;
        call(xlate::os::osWritebackDCacheAll, rdram, ctx);
        const int32_t slot = xlate::read(rdram, kMatrixSlot);
        do {
            while (next < collected_count(rdram) && state.outstanding < kMostOutstanding) {
                next = static_cast<int32_t>(
                    call(func_8000329C, rdram, ctx, frame, static_cast<uint32_t>(slot), static_cast<uint32_t>(next)));
                state.outstanding += 1;
            }
            take_client_message(rdram, ctx, message_slot, state);
        } while (next < collected_count(rdram) || state.retraces < kLeastRetraces);
        xlate::write(rdram, kMatrixSlot, static_cast<int16_t>(slot ^ 1));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kGfxThreadEntry, 0x294, func_80003450);

extern "C" void func_800036E4(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800036E4, 0x1C, func_800036E4);
