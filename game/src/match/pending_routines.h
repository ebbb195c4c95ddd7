// Match routines that the translated ones call but that are not translated
// yet, called by name all the same. In the program each body asks the
// function lookup for its own address, which has no registration, so the run
// ends with the lookup's "Failed to find function" line. The match's test
// binary links every call of one of them to a recording stand-in registered
// at the address (GNU ld's --wrap, set up from this list in
// game/tests/match/CMakeLists.txt). A row goes when its routine lands.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

// X(address, ROM bytes, group), one routine a line (the build reads the lines).
#define BRX_MATCH_PENDING_ROUTINES(X)

extern "C" {
#define BRX_PENDING_DECLARATION(address, size, group) void func_##address(uint8_t* rdram, xlate_context* ctx);
BRX_MATCH_PENDING_ROUTINES(BRX_PENDING_DECLARATION)
#undef BRX_PENDING_DECLARATION
}
