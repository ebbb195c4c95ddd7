#include "xlate/traps.h"

#include <cstdio>
#include <cstdlib>

#include "xlate/end_process.h"

namespace xlate {

// Straight out: these are faults of the game's code, so no message box and no
// clean-up beyond the exit.
void switch_error(const char* name, uint32_t address, uint32_t table_address) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", name, address, table_address);
    end_process(EXIT_FAILURE);
}

void do_break(uint32_t address) {
    std::printf("Encountered break at original vram 0x%08X\n", address);
    end_process(EXIT_FAILURE);
}

void unhandled_syscall(uint32_t address) {
    std::printf("Encountered syscall at original vram 0x%08X\n", address);
    end_process(EXIT_FAILURE);
}

} // namespace xlate
