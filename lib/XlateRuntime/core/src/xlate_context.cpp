/*
 * Emulates writes to the coprocessor 0 status register, where FR is the one bit that may change.
 */
#include <cstdio>
#include <cstdlib>

#include "xlate/xlate_context.h"

#include "xlate/end_process.h"

namespace xlate {

void cop0_status_write(xlate_context* ctx, uint32_t value) {
    uint32_t changed = value ^ ctx->status;
    if (changed & kStatusFR) {
        const bool fr = (value & kStatusFR) != 0;
        // Setting FR moves the odd-register base up by 4 bytes; any other changed bit ends the
        // process before the status is stored.
        ctx->f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(ctx) + kFOddFr0Offset + 4 * fr);
        ctx->mips3_float_mode = fr ? 1 : 0;
        changed &= ~kStatusFR;
    }
    if (changed != 0) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed);
        end_process(EXIT_FAILURE);
    }
    ctx->status = value;
}

uint32_t cop0_status_read(const xlate_context* ctx) {
    return ctx->status;
}

} // namespace xlate
