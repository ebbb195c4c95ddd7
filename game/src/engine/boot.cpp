#include "game/engine/boot.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/scheduler.h"
#include "game/system_library/memory.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

// OS calls that do nothing in this system; the game still makes them, in
// their places.
constexpr xlate_func_t* osInitialize = xlate::os::no_effect;
constexpr xlate_func_t* osCreatePiManager = xlate::os::no_effect;
constexpr xlate_func_t* osInvalDCache = xlate::os::no_effect;
constexpr xlate_func_t* osInvalICache = xlate::os::no_effect;
constexpr xlate_func_t* osDisableInt = xlate::os::no_effect;
constexpr xlate_func_t* osRestoreInt = xlate::os::no_effect;

constexpr uint32_t kIdleThreadEntry = 0x800004AC;
constexpr int32_t kIdleThreadId = 1;
constexpr int32_t kIdleThreadPriority = 8;

// The PI manager's command queue; its 32 messages live below the idle stack.
constexpr uint32_t kPiCommandQueue = 0x8003CA20;
constexpr uint32_t kPiCommandMessages = kIdleThreadStackTop;
constexpr uint32_t kPiCommandMessageCount = 32;
constexpr uint32_t kPiManagerPriority = 150;

// The console's TV type as the boot leaves it; 1 is NTSC.
constexpr uint32_t kTvTypeWord = 0x80000300;
constexpr uint32_t kVideoModeNtsc = 2;
constexpr uint32_t kVideoModeOther = 30;
constexpr uint32_t kRetraceFields = 1;

// Creates and starts the game's main thread; it belongs to the main loop's
// code and is found by address.
constexpr uint32_t kMainThreadCreate = 0x800110D0;

// The I/O message every ROM read chunk reuses.
constexpr uint32_t kIoMesgPriority = kDmaIoMessage + 2; // byte
constexpr uint32_t kIoMesgQueue = kDmaIoMessage + 4;
constexpr uint32_t kIoMesgDram = kDmaIoMessage + 8;
constexpr uint32_t kIoMesgDevice = kDmaIoMessage + 0xC;
constexpr uint32_t kIoMesgSize = kDmaIoMessage + 0x10;
constexpr int32_t kRomReadChunk = 8192;
constexpr uint32_t kPiRead = 0;

// The overlay area's entry: whichever overlay is mapped there answers.
constexpr uint32_t kOverlayEntry = 0x80090000;

// The save-memory PI handle (OSPiHandle), and the head of the handle list.
constexpr uint32_t kSaveHandle = 0x8003ED10;
constexpr uint32_t kHandleNext = kSaveHandle + 0x0;
constexpr uint32_t kHandleType = kSaveHandle + 0x4;       // byte
constexpr uint32_t kHandleLatency = kSaveHandle + 0x5;    // byte
constexpr uint32_t kHandlePageSize = kSaveHandle + 0x6;   // byte
constexpr uint32_t kHandleRelease = kSaveHandle + 0x7;    // byte
constexpr uint32_t kHandlePulse = kSaveHandle + 0x8;      // byte
constexpr uint32_t kHandleDomain = kSaveHandle + 0x9;     // byte
constexpr uint32_t kHandleBase = kSaveHandle + 0xC;
constexpr uint32_t kHandleTransfer = kSaveHandle + 0x14;
constexpr uint32_t kHandleTransferSize = 96;
constexpr uint32_t kSaveMemoryBase = 0xA8000000;
constexpr uint32_t kPiHandleList = 0x80032C2C;




} // namespace

// Boot procedure: the game's first thread, then back to the runtime.
extern "C" void func_80000450(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t boot_arg = static_cast<uint32_t>(ctx->r4);
    ctx->r29 -= 0x20;
    osInitialize(rdram, ctx);
    set_args(ctx, kIdleThread, kIdleThreadId, kIdleThreadEntry, boot_arg);
    xlate::wr_u32(rdram, sp_of(ctx) + 0x10, kIdleThreadStackTop);
    xlate::wr_u32(rdram, sp_of(ctx) + 0x14, kIdleThreadPriority);
    xlate::os::osCreateThread(rdram, ctx);
    set_args(ctx, kIdleThread);
    xlate::os::osStartThread(rdram, ctx);
    ctx->r29 += 0x20;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000450, 0x5C, func_80000450);

// Idle thread: brings up the cartridge, the scheduler and the main thread,
// then gives every other thread precedence for good.
extern "C" void func_800004AC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t boot_arg = static_cast<uint32_t>(ctx->r4);
    ctx->r29 -= 0x20;

    set_args(ctx, kPiManagerPriority, kPiCommandQueue, kPiCommandMessages, kPiCommandMessageCount);
    osCreatePiManager(rdram, ctx);
    xlate::os::osCartRomInit(rdram, ctx);
    xlate::wr_u32(rdram, kCartHandleWord, result(ctx));

    const uint32_t mode = xlate::rd_u32(rdram, kTvTypeWord) == 1 ? kVideoModeNtsc : kVideoModeOther;
    set_args(ctx, kScheduler, kSchedulerStackTop, kSchedulerThreadPriority, mode);
    xlate::wr_u32(rdram, sp_of(ctx) + 0x10, kRetraceFields);
    func_80000AB0(rdram, ctx);

    set_args(ctx, kDmaReplyQueue, kDmaReplyMessage, 1);
    xlate::os::osCreateMesgQueue(rdram, ctx);
    set_args(ctx, kScheduler);
    func_80000CB4(rdram, ctx);
    xlate::wr_u32(rdram, kSchedulerCommandQueueWord, result(ctx));

    set_args(ctx, boot_arg);
    xlate::get_function(kMainThreadCreate)(rdram, ctx);

    set_args(ctx, 0, 0);
    xlate::os::osSetThreadPri(rdram, ctx);
    func_80011BF0(rdram, ctx);

    // The game's idle loop: the thread waits here for events and hands the
    // CPU to whichever thread they wake.
    xlate::os::idle_loop(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800004AC, 0x114, func_800004AC);

// ROM read: used for files, video and audio data and overlays.
extern "C" void func_80000650(uint8_t* rdram, xlate_context* ctx) {
    uint32_t rom = static_cast<uint32_t>(ctx->r4);
    uint32_t ram = static_cast<uint32_t>(ctx->r5);
    int32_t length = static_cast<int32_t>(ctx->r6);
    ctx->r29 -= 0x28;
    const uint32_t received = sp_of(ctx) + 0x24;

    set_args(ctx, ram, static_cast<uint32_t>(length));
    osInvalDCache(rdram, ctx);
    while (length > 0) {
        const int32_t chunk = length <= kRomReadChunk ? length : kRomReadChunk;
        xlate::wr_u32(rdram, kIoMesgQueue, kDmaReplyQueue);
        xlate::wr_u8(rdram, kIoMesgPriority, 0);
        xlate::wr_u32(rdram, kIoMesgDram, ram);
        xlate::wr_u32(rdram, kIoMesgDevice, rom);
        xlate::wr_u32(rdram, kIoMesgSize, static_cast<uint32_t>(chunk));
        do {
            set_args(ctx, xlate::rd_u32(rdram, kCartHandleWord), kDmaIoMessage, kPiRead);
            xlate::os::osEPiStartDma(rdram, ctx);
        } while (result(ctx) != 0);
        set_args(ctx, kDmaReplyQueue, received, kestrel::kMesgBlock);
        xlate::os::osRecvMesg(rdram, ctx);
        rom += static_cast<uint32_t>(chunk);
        ram += static_cast<uint32_t>(chunk);
        length -= chunk;
    }
    ctx->r29 += 0x28;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000650, 0x10C, func_80000650);

// Overlay load: the main loop's way to bring in the front end or the match.
extern "C" void func_8000075C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t rom_start = static_cast<uint32_t>(ctx->r4);
    const uint32_t rom_end = static_cast<uint32_t>(ctx->r5);
    const uint32_t ram = static_cast<uint32_t>(ctx->r6);
    const uint32_t text_start = static_cast<uint32_t>(ctx->r7);
    const uint32_t args = sp_of(ctx);
    const uint32_t text_end = xlate::rd_u32(rdram, args + 0x10);
    const uint32_t data_start = xlate::rd_u32(rdram, args + 0x14);
    const uint32_t data_end = xlate::rd_u32(rdram, args + 0x18);
    const uint32_t bss_start = xlate::rd_u32(rdram, args + 0x1C);
    const uint32_t bss_end = xlate::rd_u32(rdram, args + 0x20);
    ctx->r29 -= 0x18;

    set_args(ctx, text_start, text_end - text_start);
    osInvalICache(rdram, ctx);
    set_args(ctx, data_start, data_end - data_start);
    osInvalDCache(rdram, ctx);
    set_args(ctx, rom_start, ram, rom_end - rom_start);
    func_80000650(rdram, ctx);
    set_args(ctx, bss_start, bss_end - bss_start);
    func_800120C0(rdram, ctx);

    ctx->r29 += 0x18;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000075C, 0x6C, func_8000075C);

// Overlay run: the main loop's call into the overlay it just loaded.
extern "C" void func_800007C8(uint8_t* rdram, xlate_context* ctx) {
    ctx->r29 -= 0x18;
    xlate::get_function(kOverlayEntry)(rdram, ctx);
    ctx->r29 += 0x18;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800007C8, 0x2C, func_800007C8);

// Save-memory handle: the PI timings of the cartridge's save memory, set up
// once and linked in front of the handle list.
extern "C" void func_800009FC(uint8_t* rdram, xlate_context* ctx) {
    if (xlate::rd_u32(rdram, kHandleBase) == kSaveMemoryBase) {
        ctx->r2 = xlate::n64_reg(kSaveHandle);
        return;
    }
    ctx->r29 -= 0x18;
    xlate::wr_u8(rdram, kHandleType, 3);
    xlate::wr_u32(rdram, kHandleBase, kSaveMemoryBase);
    xlate::wr_u8(rdram, kHandleLatency, 5);
    xlate::wr_u8(rdram, kHandlePulse, 12);
    xlate::wr_u8(rdram, kHandlePageSize, 13);
    xlate::wr_u8(rdram, kHandleRelease, 2);
    xlate::wr_u8(rdram, kHandleDomain, 1);
    for (uint32_t offset = 0; offset < kHandleTransferSize; offset += 4) {
        xlate::wr_u32(rdram, kHandleTransfer + offset, 0);
    }

    osDisableInt(rdram, ctx);
    xlate::wr_u32(rdram, kHandleNext, xlate::rd_u32(rdram, kPiHandleList));
    xlate::wr_u32(rdram, kPiHandleList, kSaveHandle);
    osRestoreInt(rdram, ctx);

    ctx->r29 += 0x18;
    ctx->r2 = xlate::n64_reg(kSaveHandle);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800009FC, 0xB4, func_800009FC);
