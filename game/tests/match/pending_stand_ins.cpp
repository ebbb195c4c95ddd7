// The recording stand-ins of the match's pending routines, registered at
// their addresses in the match's section, the recorders of its traced
// routines and the notes of its noted ones.
#include <vector>

#include "game/code_sections.h"
#include "match/pending_routines.h"
#include "match_pending.h"
#include "traced_routines.h"
#include "xlate/code_registry.h"

extern "C" {
#define BRX_STAND_IN(address, size, group)                                                                             \
    void __wrap_func_##address(uint8_t* rdram, xlate_context* ctx) {                                                   \
        brx::front_end::test::pending_call(0x##address, rdram, ctx);                                                   \
    }                                                                                                                  \
    XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x##address, 0, __wrap_func_##address);
// The table below expands the same list, so dropping a row removes its wrapper, its registration
// and its table entry together.
BRX_MATCH_PENDING_ROUTINES(BRX_STAND_IN)
#undef BRX_STAND_IN

#define BRX_RECORDER(address)                                                                                          \
    void __real_func_##address(uint8_t* rdram, xlate_context* ctx);                                                    \
    void __wrap_func_##address(uint8_t* rdram, xlate_context* ctx) {                                                   \
        brx::front_end::test::traced_call(0x##address, __real_func_##address, rdram, ctx);                             \
    }
BRX_MATCH_TRACED_ROUTINES(BRX_RECORDER)
#undef BRX_RECORDER

#define BRX_NOTED(address)                                                                                             \
    void __wrap_func_##address(uint8_t* rdram, xlate_context* ctx) {                                                   \
        brx::front_end::test::pending_call(0x##address, rdram, ctx);                                                   \
    }
BRX_MATCH_NOTED_ROUTINES(BRX_NOTED)
#undef BRX_NOTED
}

namespace brx::match::test {

namespace {
// A vector, so that the list may be empty.
const std::vector<front_end::test::PendingRoutine> kPending = {
#define BRX_ROW(address, size, group) {0x##address, size, __wrap_func_##address},
    BRX_MATCH_PENDING_ROUTINES(BRX_ROW)
#undef BRX_ROW
};
} // namespace

// The span looks into the constant vector above, so it needs no freeing and is empty when the list
// has no rows.
std::span<const front_end::test::PendingRoutine> match_pending_routines() {
    return kPending;
}

} // namespace brx::match::test
