// The test program's wrappers of the routines in traced_calls.h: each counts
// its entry in the routine trace, then enters the routine.
#include "traced_calls.h"

#include <cstdint>

#include "xlate/routine_trace.h"
#include "xlate/xlate_context.h"

extern "C" {
#define BRX_TRACED_CALL(address)                                                                                       \
    void __real_func_##address(uint8_t* rdram, xlate_context* ctx);                                                    \
    void __wrap_func_##address(uint8_t* rdram, xlate_context* ctx) {                                                   \
        if (xlate::routine_trace_on()) [[unlikely]] {                                                                  \
            xlate::note_routine_entry(0x##address);                                                                    \
        }                                                                                                              \
        __real_func_##address(rdram, ctx);                                                                             \
    }
BRX_TRACED_CALLS(BRX_TRACED_CALL)
#undef BRX_TRACED_CALL
}
