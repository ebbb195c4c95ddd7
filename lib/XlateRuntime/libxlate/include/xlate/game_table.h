// The game table: the one game this program carries, registered before the
// runtime starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "xlate/xlate_context.h"

namespace xlate {

struct GameEntry;

// (output code image, ROM image, the game, game mode id)
using DecompressCodeFunc = void (*)(std::vector<uint8_t>& out, std::span<const uint8_t> rom, const GameEntry& game,
                                    const std::string& game_mode_id);

struct GameEntry {
    uint64_t rom_hash = 0;
    std::string internal_name;
    std::string display_name;
    std::string game_id;
    std::string mod_game_id;
    int32_t save_type = 0;
    std::span<const uint8_t> thumbnail;
    bool enabled = false;
    DecompressCodeFunc decompress_code = nullptr;
    bool code_is_compressed = false;
    uint64_t entry_address = 0;
    // The entry segment: the ROM range the game start copies to the entry
    // address, mapping the code sections that lie in it there.
    uint32_t entry_segment_rom = 0;
    uint32_t entry_segment_size = 0;
    xlate_func_t* entry_function = nullptr;
    xlate_func_t* thread_hook = nullptr;
    xlate_func_t* start_hook = nullptr;
};

// Adds a copy of the entry under its game id; a second entry with the same id
// is ignored. An empty display name is fatal.
bool register_game(const GameEntry& entry);
// Null when the id is not registered. The table is not written after start.
const GameEntry* find_game(const std::string& game_id);
void for_each_game(const std::function<void(const GameEntry&)>& fn);

// ---- For tests only ---------------------------------------------------------

// Empties the game table; pointers from find_game become invalid.
void clear_game_table_for_tests();

} // namespace xlate
