// The signal processor (SP) and display processor (DP) register routines,
// and the task copy that made a task's addresses physical for the SP. The
// OS layer runs RSP tasks in this system; nothing calls these.
#include "game/code_sections.h"
#include "game/system_library/kernel.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

// SP and DP registers (KSEG1).
constexpr uint32_t kSpMemAddress = 0xA4040000;
constexpr uint32_t kSpDramAddress = 0xA4040004;
constexpr uint32_t kSpReadLength = 0xA4040008;  // RDRAM to SP memory
constexpr uint32_t kSpWriteLength = 0xA404000C; // SP memory to RDRAM
constexpr uint32_t kSpStatus = 0xA4040010;
constexpr uint32_t kSpProgramCounter = 0xA4080000;
constexpr uint32_t kDpStatus = 0xA410000C;
constexpr uint32_t kSpHalted = 0x1;
// DMA busy, DMA full, I/O full.
constexpr uint32_t kSpBusy = 0x1C;
constexpr uint32_t kDpBusy = 0x100;
constexpr uint32_t kDirectionRead = 0; // SP memory to RDRAM

// The library's task buffer (64 bytes of its zero-initialised data) and the
// task words that hold addresses: microcode, microcode data, RSP stack,
// output buffer and its size word, data, yield data.
constexpr uint32_t kTaskBuffer = 0x8005EED0;
constexpr uint32_t kTaskSize = 64;
constexpr uint32_t kTaskAddressWords[] = {0x10, 0x18, 0x20, 0x28, 0x2C, 0x30, 0x38};

} // namespace

extern "C" void func_8001EB40(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(device_read(rdram, kSpStatus));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EB40, 0xC, func_8001EB40);

extern "C" void func_8001EB50(uint8_t* rdram, xlate_context* ctx) {
    device_write(rdram, kSpStatus, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EB50, 0xC, func_8001EB50);

// Sets the SP's program counter to a0 while the SP is halted.
extern "C" void func_8001EB60(uint8_t* rdram, xlate_context* ctx) {
    if ((device_read(rdram, kSpStatus) & kSpHalted) == 0) {
        ctx->r2 = xlate::n64_reg(-1);
        return;
    }
    device_write(rdram, kSpProgramCounter, arg(ctx, 0));
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EB60, 0x34, func_8001EB60);

// Raw SP transfer (direction a0, SP memory address a1, RDRAM a2, length a3).
extern "C" void func_8001EBA0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t direction = arg(ctx, 0);
    const uint32_t sp_address = arg(ctx, 1);
    const uint32_t dram = arg(ctx, 2);
    const uint32_t length = arg(ctx, 3);
    if (call(func_8001EC30, rdram, ctx) != 0) {
        ctx->r2 = xlate::n64_reg(-1);
        return;
    }
    device_write(rdram, kSpMemAddress, sp_address);
    device_write(rdram, kSpDramAddress, physical(rdram, ctx, dram));
    device_write(rdram, direction == kDirectionRead ? kSpWriteLength : kSpReadLength, length - 1);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EBA0, 0x8C, func_8001EBA0);

extern "C" void func_8001EC30(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = (device_read(rdram, kSpStatus) & kSpBusy) != 0 ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EC30, 0x2C, func_8001EC30);

extern "C" void func_8001EC60(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = (device_read(rdram, kDpStatus) & kDpBusy) != 0 ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EC60, 0x2C, func_8001EC60);

// Task copy for the SP: the 64-byte task at a0 into the task buffer, its
// non-zero addresses made physical; v0 = the buffer.
extern "C" void func_800128E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t task = arg(ctx, 0);
    call(func_80012CA0, rdram, ctx, task, kTaskBuffer, kTaskSize);
    for (const uint32_t word : kTaskAddressWords) {
        const uint32_t address = xlate::rd_u32(rdram, kTaskBuffer + word);
        if (address != 0) {
            xlate::wr_u32(rdram, kTaskBuffer + word, physical(rdram, ctx, address));
        }
    }
    ctx->r2 = xlate::n64_reg(kTaskBuffer);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800128E0, 0x11C, func_800128E0);
