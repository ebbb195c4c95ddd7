// The failure points translated code keeps from the MIPS program: a jump
// through a jump table with an index past its end, `break`, and a `syscall`
// where nothing handles one.
#pragma once

#include <cstdint>

namespace xlate {

// name: the translated function ("func_800103B0"); address: the jump.
[[noreturn]] void switch_error(const char* name, uint32_t address, uint32_t table_address);
[[noreturn]] void do_break(uint32_t address);
[[noreturn]] void unhandled_syscall(uint32_t address);

} // namespace xlate
