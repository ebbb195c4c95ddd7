// A stand-in for the file table's load at 0x80004C10 until the real routine
// lands (it loads nothing), and a count of the loads made through the lookup.
#pragma once

#include <cstdint>

namespace brx::test {

inline constexpr uint32_t kFileTableLoad = 0x80004C10;

// Maps a counting entry at the routine's address, in front of the routine
// already there or else of the stand-in; call after the game start has
// mapped the code.
void map_stand_in_file_table();
int stand_in_file_table_calls(); // the loads counted

} // namespace brx::test
