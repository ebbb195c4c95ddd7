// The one game this program carries, as the runtime's game table records it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "xlate/game_table.h"
#include "xlate/version.h"

namespace brx {

inline constexpr const char* kProgramName = "BRX vs. VTQ Circuit: Transcoded";
inline constexpr const char* kProgramId = "BRXTranscoded";
inline constexpr const char* kGameId = "brx.vtq.circuit.us";

// The packager's ROM hash, or nothing when it was not configured or is not 16 hex digits.
std::optional<uint64_t> configured_rom_hash();
// 16 hex digits, with or without a leading "0x".
std::optional<uint64_t> parse_rom_hash(std::string_view text);

xlate::GameEntry make_game_entry();
// The manual patch symbols that are the program's own (the aspect hook); the
// runtime's come with the code tables. Once per process: a second row for
// an address is fatal.
void register_program_patch_symbols();

// The supported games (one); the launcher reads the same element.
std::vector<xlate::GameEntry>& supported_games();

xlate::Version project_version();

} // namespace brx
