// The game's entry point: the first code that runs, from the runtime's start.
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/functions.h"
#include "xlate/code_registry.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

using namespace brx::engine;

// Entry: clears the BSS two words at a time, sets the boot stack and
// continues at the boot procedure.
extern "C" void func_80000400(uint8_t* rdram, xlate_context* ctx) {
    gpr addr = xlate::n64_reg(kBssStart);
    uint32_t count = kBssClearCount;
    xlate::wr_u32(rdram, addr, 0);
    xlate::wr_u32(rdram, addr + 4, 0);
    while (count != 0) {
        addr += 8;
        count -= 8;
        xlate::wr_u32(rdram, addr, 0);
        xlate::wr_u32(rdram, addr + 4, 0);
    }
    ctx->r29 = xlate::n64_reg(kBootStackTop);
    xlate::get_function(kBootProcedure)(rdram, ctx);
}

XLATE_REGISTER_FUNCTION(brx::code::kEntrySection, kEntryAddress, 0x38, func_80000400);
