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
#define BRX_UNREACHED_ROUTINES(X) \
    X(8001CCA0, 16) \
    X(8001CCB0, 12) \
    X(8001CCC0, 16) \
    X(8001CCD0, 80) \
    X(8001CD20, 76) \
    X(8001CD70, 1348) \
    X(8001D2B4, 232) \
    X(8001D39C, 256) \
    X(8001D49C, 72) \
    X(8001D4E4, 16) \
    X(8001D4F4, 388) \
    X(8001D680, 88) \
    X(8001D6E0, 84) \
    X(8001D740, 64) \
    X(8001D780, 248) \
    X(8001D880, 80) \
    X(8001D8D0, 68) \
    X(8001D914, 44) \
    X(8001D960, 224) \
    X(8001DA40, 548) \
    X(8001DC70, 1168) \
    X(8001E100, 336) \
    X(8001E250, 40) \
    X(8001E280, 140) \
    X(8001E30C, 376) \
    X(8001E484, 116) \
    X(8001E4F8, 392) \
    X(8001E680, 316) \
    X(8001E7C0, 12) \
    X(8001E7D0, 860) \
    X(8001EB40, 12) \
    X(8001EB50, 12) \
    X(8001EB60, 52) \
    X(8001EBA0, 140) \
    X(8001EC30, 44) \
    X(8001EC60, 44) \
    X(8001EC90, 184) \
    X(80023890, 212) \
    X(80025210, 1700) \
    X(800258B4, 232) \
    X(8002599C, 236) \
    X(80025A90, 248) \
    X(80025B90, 88) \
    X(80025BF0, 76) \
    X(80025C40, 80) \
    X(80025C90, 76) \
    X(80025CE0, 76) \
    X(80025D30, 12) \
    X(80012328, 472)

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
