// The program's bodies of the match's pending routines: each ends the run at
// the function lookup of its own address, as a call through a pointer would.
#include "pending_routines.h"

#include "xlate/function_lookup.h"

extern "C" {
#define BRX_PENDING_BODY(address, size, group)                                                                         \
    void func_##address(uint8_t* rdram, xlate_context* ctx) {                                                          \
        xlate::get_function(0x##address)(rdram, ctx);                                                                  \
    }
BRX_MATCH_PENDING_ROUTINES(BRX_PENDING_BODY)
#undef BRX_PENDING_BODY
}
