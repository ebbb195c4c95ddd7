// A count of the file table's loads at 0x80004C10 in boot tests: a counting
// entry mapped in front of the real routine.
#pragma once

#include <cstdint>

namespace brx::test {

inline constexpr uint32_t kFileTableLoad = 0x80004C10;

// Maps the counting entry at the routine's address; call after the game
// start has mapped the code.
void map_counted_file_table_load();
int file_table_load_calls(); // the loads counted

} // namespace brx::test
