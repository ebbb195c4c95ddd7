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
    X(800903D8, 0xD28, no_participant)                                                                                 \
    X(800952EC, 0x808, hud)                                                                                            \
    X(80095AF4, 0x8C, hud)                                                                                             \
    X(80095B80, 0x100, hud)                                                                                            \
    X(8009A108, 0x188, layers)                                                                                         \
    X(8009A290, 0x60, layers)                                                                                          \
    X(8009A2F0, 0x610, layers)                                                                                         \
    X(8009A900, 0x478, layers)                                                                                         \
    X(8009AD78, 0xC8, layers)                                                                                          \
    X(8009AE40, 0x4D0, pause_menu)                                                                                     \
    X(8009BDD4, 0xE8, match_camera)                                                                                    \
    X(800B07C0, 0x1DC, phase_machine)                                                                                  \
    X(800B099C, 0x17BC, phase_machine)

extern "C" {
#define BRX_PENDING_DECLARATION(address, size, group) void func_##address(uint8_t* rdram, xlate_context* ctx);
BRX_MATCH_PENDING_ROUTINES(BRX_PENDING_DECLARATION)
#undef BRX_PENDING_DECLARATION
}
