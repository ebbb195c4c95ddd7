// Wrappers of the cartridge calls: the PI handle and the two DMA calls.
#include "xlate/calling.h"
#include "xlate/os_wrappers.h"
#include "xlate/pi_dma.h"

namespace xlate::os {

namespace {
// OSPiHandle fields the game reads.
constexpr uint32_t kHandleType = kCartHandleAddress + 4;
constexpr uint32_t kHandleDomain = kCartHandleAddress + 9;
constexpr uint32_t kHandleBase = kCartHandleAddress + 0xC;
// OSIoMesg fields after its header's message queue word.
constexpr uint32_t kIoMesgQueue = 4;
constexpr uint32_t kIoMesgDram = 8;
constexpr uint32_t kIoMesgDevice = 0xC;
constexpr uint32_t kIoMesgSize = 0x10;
} // namespace

void osCartRomInit(uint8_t* rdram, xlate_context* ctx) {
    wr_u8(rdram, kHandleType, 0);
    wr_u8(rdram, kHandleDomain, 0);
    wr_u32(rdram, kHandleBase, kCartBaseAddress);
    ctx->r2 = n64_reg(kCartHandleAddress);
}

void osEPiStartDma(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t mesg = arg(ctx, 1);
    const uint32_t bus = (rd_u32(rdram, mesg + kIoMesgDevice) | rd_u32(rdram, handle + 0xC)) & 0x1FFFFFFF;
    do_dma(rdram, rd_u32(rdram, mesg + kIoMesgQueue), rd_u32(rdram, mesg + kIoMesgDram), bus,
           rd_u32(rdram, mesg + kIoMesgSize), arg(ctx, 2));
    ctx->r2 = 0;
}

void osPiStartDma(uint8_t* rdram, xlate_context* ctx) {
    // Always the ROM window, whatever device address the caller names.
    const uint32_t bus = (arg(ctx, 3) & 0x0FFFFFFF) | kRomBusBase;
    do_dma(rdram, stack_word(rdram, ctx, 2), stack_word(rdram, ctx, 0), bus, stack_word(rdram, ctx, 1), arg(ctx, 2));
    ctx->r2 = 0;
}

} // namespace xlate::os
