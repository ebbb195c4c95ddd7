// The kernel, PI, timer and VI routines of the main segment that nothing in
// the running game reaches (the OS calls above them are host wrappers), with
// the VI manager's thread body, the one routine outside them that calls some
// of them and that nothing starts. The test binary links every call of one of
// them from another object file to a counting stand-in (GNU ld's --wrap, set
// up from this list in game/CMakeLists.txt), and the stand-ins can take their
// place in the function lookup too, so a scenario can show that none ran.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xlate/xlate_context.h"

// X(address, ROM bytes), one routine a line (the build reads the lines).
#define BRX_UNREACHED_ROUTINES(X)                                                                                      \
    X(8001CCA0, 0x10)                                                                                                  \
    X(8001CCB0, 0xC)                                                                                                   \
    X(8001CCC0, 0x10)                                                                                                  \
    X(8001CCD0, 0x50)                                                                                                  \
    X(8001CD20, 0x4C)                                                                                                  \
    X(8001CD70, 0x544)                                                                                                 \
    X(8001D2B4, 0xE8)                                                                                                  \
    X(8001D39C, 0x100)                                                                                                 \
    X(8001D49C, 0x48)                                                                                                  \
    X(8001D4E4, 0x10)                                                                                                  \
    X(8001D4F4, 0x184)                                                                                                 \
    X(8001D680, 0x58)                                                                                                  \
    X(8001D6E0, 0x54)                                                                                                  \
    X(8001D740, 0x40)                                                                                                  \
    X(8001D780, 0xF8)                                                                                                  \
    X(8001D880, 0x50)                                                                                                  \
    X(8001D8D0, 0x44)                                                                                                  \
    X(8001D914, 0x2C)                                                                                                  \
    X(8001D960, 0xE0)                                                                                                  \
    X(8001DA40, 0x224)                                                                                                 \
    X(8001DC70, 0x490)                                                                                                 \
    X(8001E100, 0x150)                                                                                                 \
    X(8001E250, 0x28)                                                                                                  \
    X(8001E280, 0x8C)                                                                                                  \
    X(8001E30C, 0x178)                                                                                                 \
    X(8001E484, 0x74)                                                                                                  \
    X(8001E4F8, 0x188)                                                                                                 \
    X(8001E680, 0x13C)                                                                                                 \
    X(8001E7C0, 0xC)                                                                                                   \
    X(8001E7D0, 0x35C)                                                                                                 \
    X(8001EB40, 0xC)                                                                                                   \
    X(8001EB50, 0xC)                                                                                                   \
    X(8001EB60, 0x34)                                                                                                  \
    X(8001EBA0, 0x8C)                                                                                                  \
    X(8001EC30, 0x2C)                                                                                                  \
    X(8001EC60, 0x2C)                                                                                                  \
    X(8001EC90, 0xB8)                                                                                                  \
    X(80023890, 0xD4)                                                                                                  \
    X(80025210, 0x6A4)                                                                                                 \
    X(800258B4, 0xE8)                                                                                                  \
    X(8002599C, 0xEC)                                                                                                  \
    X(80025A90, 0xF8)                                                                                                  \
    X(80025B90, 0x58)                                                                                                  \
    X(80025BF0, 0x4C)                                                                                                  \
    X(80025C40, 0x50)                                                                                                  \
    X(80025C90, 0x4C)                                                                                                  \
    X(80025CE0, 0x4C)                                                                                                  \
    X(80025D30, 0xC)                                                                                                   \
    X(80012328, 0x1D8)

namespace brx::test {

struct UnreachedRoutine {
    uint32_t address;
    uint32_t rom_size;
    xlate_func_t* routine; // the translated routine itself
    xlate_func_t* counted; // its counting stand-in
};

std::span<const UnreachedRoutine> unreached_routines();

// Sets every count to zero.
void reset_unreached_calls();
// Maps the stand-ins at the routines' addresses, so that a call through the
// function lookup is counted as well (until the next load replaces them).
void count_unreached_lookups();
// "func_XXXXXXXX (n calls)" for each routine called since the last reset.
std::vector<std::string> reached_unreached_routines();

} // namespace brx::test
