// The boot after the entry: the boot procedure that starts the idle thread,
// the idle thread's set-up of cartridge, scheduler and main thread, the
// chunked ROM read, overlay loading and running, and the save-memory handle.
#include "game/engine/boot.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/main_thread.h"
#include "game/engine/scheduler.h"
#include "game/engine/scheduler_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/memory.h"
#include "game/system_library/pi_records.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

constexpr uint32_t kIdleThreadEntry = 0x800004AC;
constexpr int32_t kIdleThreadId = 1;
constexpr int32_t kIdleThreadPriority = 8;

// The PI manager's command queue; its 32 messages live below the idle stack.
constexpr uint32_t kPiCommandQueue = 0x8003CA20;
constexpr uint32_t kPiCommandMessages = kIdleThreadStackTop;
constexpr uint32_t kPiCommandMessageCount = 32;
constexpr uint32_t kPiManagerPriority = 150;

// The video mode asked for by the boot's TV type.
constexpr uint32_t kVideoModeNtsc = 2;
constexpr uint32_t kVideoModeOther = 30;
constexpr uint32_t kRetraceFields = 1;

// The I/O message every ROM read chunk reuses.
constexpr int32_t kRomReadChunk = 8192;
constexpr uint32_t kPiRead = 0;

// The overlay area's entry: whichever overlay is mapped there answers.
constexpr uint32_t kOverlayEntry = xlate::kOverlayArea;

// The save-memory PI handle.
constexpr uint32_t kSaveHandle = 0x8003ED10;
constexpr uint32_t kSaveMemoryBase = 0xA8000000;

} // namespace

// Boot procedure: the game's first thread, then back to the runtime.
extern "C" void func_80000450(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t boot_arg = arg(ctx, 0);
    const StackFrame stack(ctx, 0x20);
    xlate::os::osInitialize(rdram, ctx);
    stack.set_argument(rdram, 0, kIdleThreadStackTop);
    stack.set_argument(rdram, 1, kIdleThreadPriority);
    call(xlate::os::osCreateThread, rdram, ctx, kIdleThread, kIdleThreadId, kIdleThreadEntry, boot_arg);
    call(xlate::os::osStartThread, rdram, ctx, kIdleThread);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000450, 0x5C, func_80000450);

// Idle thread: brings up the cartridge, the scheduler and the main thread,
// then gives every other thread precedence for good.
extern "C" void func_800004AC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t boot_arg = arg(ctx, 0);
    const StackFrame stack(ctx, 0x20);

    call(xlate::os::osCreatePiManager, rdram, ctx, kPiManagerPriority, kPiCommandQueue, kPiCommandMessages,
         kPiCommandMessageCount);
    xlate::wr_u32(rdram, kCartHandleWord, call(xlate::os::osCartRomInit, rdram, ctx));

    const uint32_t mode = xlate::read(rdram, syslib::kTvType) == 1 ? kVideoModeNtsc : kVideoModeOther;
    stack.set_argument(rdram, 0, kRetraceFields);
    call(func_80000AB0, rdram, ctx, kScheduler, kSchedulerStackTop, kSchedulerThreadPriority, mode);

    call(xlate::os::osCreateMesgQueue, rdram, ctx, kDmaReplyQueue, kDmaReplyMessage, 1);
    xlate::wr_u32(rdram, kSchedulerCommandQueueWord, call(func_80000CB4, rdram, ctx, kScheduler));

    call(func_800110D0, rdram, ctx, boot_arg);

    call(xlate::os::osSetThreadPri, rdram, ctx, 0, 0);
    func_80011BF0(rdram, ctx);

    // The game's idle loop: the thread waits here for events and hands the
    // CPU to whichever thread they wake.
    xlate::os::idle_loop(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800004AC, 0x114, func_800004AC);

// ROM read: used for files, video and audio data and overlays.
extern "C" void func_80000650(uint8_t* rdram, xlate_context* ctx) {
    uint32_t rom = arg(ctx, 0);
    uint32_t ram = arg(ctx, 1);
    int32_t length = static_cast<int32_t>(arg(ctx, 2));
    const StackFrame stack(ctx, 0x28);
    const uint32_t received = stack.at(0x24);

    call(xlate::os::osInvalDCache, rdram, ctx, ram, static_cast<uint32_t>(length));
    while (length > 0) {
        const int32_t chunk = length <= kRomReadChunk ? length : kRomReadChunk;
        using kestrel::OSIoMesg;
        xlate::write(rdram, kDmaIoMessage, OSIoMesg::reply_queue, kDmaReplyQueue);
        xlate::write(rdram, kDmaIoMessage, OSIoMesg::priority, 0);
        xlate::write(rdram, kDmaIoMessage, OSIoMesg::dram_addr, ram);
        xlate::write(rdram, kDmaIoMessage, OSIoMesg::dev_addr, rom);
        xlate::write(rdram, kDmaIoMessage, OSIoMesg::size_bytes, static_cast<uint32_t>(chunk));
        while (call(xlate::os::osEPiStartDma, rdram, ctx, xlate::rd_u32(rdram, kCartHandleWord), kDmaIoMessage,
                    kPiRead) != 0) {
        }
        call(xlate::os::osRecvMesg, rdram, ctx, kDmaReplyQueue, received, kestrel::kMesgBlock);
        rom += static_cast<uint32_t>(chunk);
        ram += static_cast<uint32_t>(chunk);
        length -= chunk;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000650, 0x10C, func_80000650);

// Overlay load: the main loop's way to bring in the front end or the match.
extern "C" void func_8000075C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t rom_start = arg(ctx, 0);
    const uint32_t rom_end = arg(ctx, 1);
    const uint32_t ram = arg(ctx, 2);
    const uint32_t text_start = arg(ctx, 3);
    const uint32_t text_end = stack_word(rdram, ctx, 0);
    const uint32_t data_start = stack_word(rdram, ctx, 1);
    const uint32_t data_end = stack_word(rdram, ctx, 2);
    const uint32_t bss_start = stack_word(rdram, ctx, 3);
    const uint32_t bss_end = stack_word(rdram, ctx, 4);
    const StackFrame stack(ctx, kCallFrame);

    call(xlate::os::osInvalICache, rdram, ctx, text_start, text_end - text_start);
    call(xlate::os::osInvalDCache, rdram, ctx, data_start, data_end - data_start);
    call(func_80000650, rdram, ctx, rom_start, ram, rom_end - rom_start);
    call(func_800120C0, rdram, ctx, bss_start, bss_end - bss_start);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000075C, 0x6C, func_8000075C);

// Overlay run: the main loop's call into the overlay it just loaded; a0..a3
// pass through unchanged.
extern "C" void func_800007C8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    xlate::get_function(kOverlayEntry)(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800007C8, 0x2C, func_800007C8);

// Save-memory handle: the PI timings of the cartridge's save memory, set up
// once and linked in front of the handle list.
extern "C" void func_800009FC(uint8_t* rdram, xlate_context* ctx) {
    if (xlate::read(rdram, kSaveHandle, syslib::PiHandle::base) == kSaveMemoryBase) {
        ctx->r2 = xlate::n64_reg(kSaveHandle);
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, kSaveHandle, syslib::PiHandle::type, 3);
    xlate::write(rdram, kSaveHandle, syslib::PiHandle::base, kSaveMemoryBase);
    xlate::write(rdram, kSaveHandle, syslib::PiHandle::latency, 5);
    xlate::write(rdram, kSaveHandle, syslib::PiHandle::pulse, 12);
    xlate::write(rdram, kSaveHandle, syslib::PiHandle::page_size, 13);
    xlate::write(rdram, kSaveHandle, syslib::PiHandle::release, 2);
    xlate::write(rdram, kSaveHandle, syslib::PiHandle::domain, 1);
    const uint32_t transfer = syslib::PiHandle::transfer.at(kSaveHandle);
    for (uint32_t offset = 0; offset < syslib::DiskTransfer::size; offset += 4) {
        xlate::wr_u32(rdram, transfer + offset, 0);
    }

    xlate::os::osDisableInt(rdram, ctx);
    xlate::write(rdram, kSaveHandle, syslib::PiHandle::next, xlate::read(rdram, syslib::kPiHandleList));
    xlate::write(rdram, syslib::kPiHandleList, kSaveHandle);
    xlate::os::osRestoreInt(rdram, ctx);
    ctx->r2 = xlate::n64_reg(kSaveHandle);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800009FC, 0xB4, func_800009FC);
