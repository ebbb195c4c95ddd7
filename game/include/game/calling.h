// The register convention as translated routines use it. The helpers are the
// runtime's (xlate/calling.h), the same ones the OS-call wrappers use, and
// the one form only game code needs (keep_arguments); game code names them
// in brx and spells the convention only through them (game/README.md).
#pragma once

#include "xlate/calling.h"
#include "xlate/os_wrappers.h"

namespace brx {

using xlate::kCallFrame;
using xlate::kStackArguments;

using xlate::arg;
using xlate::arg64;
using xlate::arg_float;
using xlate::stack_doubleword;
using xlate::stack_float;
using xlate::stack_word;

using xlate::float_word;
using xlate::widened;

using xlate::result;
using xlate::result64;
using xlate::set_result64;

using xlate::StackFrame;

using xlate::call;
using xlate::call_with;

// a0..a(count - 1) stored in their home slots, the caller's 16 bytes at sp,
// as a routine's code does that keeps its arguments there before its own
// frame lowers sp.
// keep_argument stores one of them alone.
inline void keep_argument(uint8_t* rdram, const xlate_context* ctx, uint32_t i) {
    xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r29) + 4 * i, arg(ctx, i));
}
inline void keep_arguments(uint8_t* rdram, const xlate_context* ctx, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        keep_argument(rdram, ctx, i);
    }
}

// The physical address of `address`, as the game's osVirtualToPhysical
// gives it: the one spelling for addresses that go to the RSP, the PI or the
// VI.
inline uint32_t physical(uint8_t* rdram, xlate_context* ctx, uint32_t address) {
    return xlate::os::virtual_to_physical(rdram, ctx, address);
}

} // namespace brx
