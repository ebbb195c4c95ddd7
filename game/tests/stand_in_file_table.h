// A stand-in for the file table's load at 0x80004C10 until the real routine
// lands: it counts its calls and loads nothing.
#pragma once

#include <cstdint>

namespace brx::test {

inline constexpr uint32_t kFileTableLoad = 0x80004C10;

// Maps the stand-in at the routine's address unless a routine is already
// there; call after the game start has mapped the code.
void map_stand_in_file_table();
int stand_in_file_table_calls();

} // namespace brx::test
