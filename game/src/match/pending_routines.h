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
#define BRX_MATCH_PENDING_ROUTINES(X)                                                                                  \
    X(800BC460, 0x1DC, moves)                                                                                          \
    X(800BDC60, 0xF2C, moves)                                                                                          \
    X(800BEB8C, 0x454, moves)                                                                                          \
    X(800BEFE0, 0x288, moves)                                                                                          \
    X(800BF268, 0x1D4, moves)                                                                                          \
    X(800BF43C, 0x1DC, moves)                                                                                          \
    X(800BF618, 0x204, moves)                                                                                          \
    X(800BF81C, 0x4E4, moves)                                                                                          \
    X(800BFD00, 0x1110, moves)                                                                                         \
    X(800C1030, 0x4CC, moves)                                                                                          \
    X(800C5F84, 0x6E4, moves)                                                                                          \
    X(800C6668, 0x794, moves)                                                                                          \
    X(800DB5B0, 0x4BC, moves)                                                                                          \
    X(800DBA6C, 0x648, moves)                                                                                          \
    X(800DC4E0, 0x6A0, moves)                                                                                          \
    X(800DCB80, 0x680, moves)

extern "C" {
#define BRX_PENDING_DECLARATION(address, size, group) void func_##address(uint8_t* rdram, xlate_context* ctx);
BRX_MATCH_PENDING_ROUTINES(BRX_PENDING_DECLARATION)
#undef BRX_PENDING_DECLARATION
}
