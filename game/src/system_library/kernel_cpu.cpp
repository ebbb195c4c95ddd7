// Processor-level routines of the kernel: the floating-point rounding mode,
// raw device-register access, the global interrupt mask, and the exception
// and interrupt entry routines, whose bodies are empty in this system (the
// host takes no console exceptions).
#include <cfenv>
#include <iterator>

#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

constexpr uint32_t kUncached = 0xA0000000;
// Interrupt bits that resetting the mask never clears.
constexpr uint32_t kAlwaysEnabledInterrupts = 0x401;

// The game's rounding-mode coding, in order: to nearest, toward zero, upward,
// downward.
constexpr int kHostRounding[] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};

uint32_t rounding_code(int host_mode) {
    for (uint32_t code = 0; code < std::size(kHostRounding); code++) {
        if (kHostRounding[code] == host_mode) {
            return code;
        }
    }
    return 0;
}

} // namespace

extern "C" void func_8001CCA0(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001CCA0, 0x10, func_8001CCA0);

extern "C" void func_8001CCB0(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001CCB0, 0xC, func_8001CCB0);

// Floating-point rounding mode: sets a0's low two bits, returns the old mode.
extern "C" void func_8001CCC0(uint8_t*, xlate_context* ctx) {
    const uint32_t previous = rounding_code(std::fegetround());
    std::fesetround(kHostRounding[arg(ctx, 0) & 3]);
    ctx->r2 = previous;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001CCC0, 0x10, func_8001CCC0);

// Device-register read: the word at physical address a0 into the word at a1.
extern "C" void func_8001CCD0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t address = arg(ctx, 0);
    const uint32_t destination = arg(ctx, 1);
    if (call(xlate::os::osPiDeviceBusy, rdram, ctx) != 0) {
        ctx->r2 = xlate::n64_reg(-1);
        return;
    }
    xlate::wr_u32(rdram, destination, device_read(rdram, address | kUncached));
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001CCD0, 0x50, func_8001CCD0);

// Device-register write of a1 at physical address a0.
extern "C" void func_8001CD20(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t address = arg(ctx, 0);
    const uint32_t value = arg(ctx, 1);
    if (call(xlate::os::osPiDeviceBusy, rdram, ctx) != 0) {
        ctx->r2 = xlate::n64_reg(-1);
        return;
    }
    device_write(rdram, address | kUncached, value);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001CD20, 0x4C, func_8001CD20);

extern "C" void func_8001CD70(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001CD70, 0x544, func_8001CD70);

extern "C" void func_8001D2B4(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D2B4, 0xE8, func_8001D2B4);

extern "C" void func_8001D680(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D680, 0x58, func_8001D680);

extern "C" void func_8001EC90(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EC90, 0xB8, func_8001EC90);

// Masks interrupts off: clears a0's bits in the global mask, except the ones
// that always stay on.
extern "C" void func_80025B90(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t bits = arg(ctx, 0) & ~kAlwaysEnabledInterrupts;
    disable_interrupts(rdram, ctx);
    xlate::write(rdram, kGlobalInterruptMask, xlate::read(rdram, kGlobalInterruptMask) & ~bits);
    restore_interrupts(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025B90, 0x58, func_80025B90);

// Masks interrupts on: sets a0's bits in the global mask.
extern "C" void func_80025C90(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t bits = arg(ctx, 0);
    disable_interrupts(rdram, ctx);
    xlate::write(rdram, kGlobalInterruptMask, xlate::read(rdram, kGlobalInterruptMask) | bits);
    restore_interrupts(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025C90, 0x4C, func_80025C90);
