// The audio library routines the engine calls (the faked list of
// audio_library_fakes.h), each with the library's own function: what the
// registrations test checks the section tables against. The test binary
// wraps these routines, so the library's own function is the linker's
// __real_ name.
#pragma once

#include <cstdint>

#include "audio_library_fakes.h"
#include "xlate/xlate_context.h"

extern "C" {
#define BRX_REAL_DECLARATION(address, name) void __real_func_##address(uint8_t* rdram, xlate_context* ctx);
BRX_FAKED_AUDIO_ROUTINES(BRX_REAL_DECLARATION)
#undef BRX_REAL_DECLARATION
}

namespace brx::test {

struct NamedAudioRoutine {
    uint32_t address;
    xlate_func_t* func;
};

inline constexpr NamedAudioRoutine kEngineNamedAudioRoutines[] = {
#define BRX_NAMED_ROW(address, name) {name, __real_func_##address},
    BRX_FAKED_AUDIO_ROUTINES(BRX_NAMED_ROW)
#undef BRX_NAMED_ROW
};

} // namespace brx::test
