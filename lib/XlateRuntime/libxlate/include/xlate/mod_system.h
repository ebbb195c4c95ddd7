// What the runtime asks of the mod system at start-up and at the game start.
// The mod system installs itself here; without one no mods are scanned or loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "xlate/game_table.h"

namespace xlate::mods {

struct ModOpenError {
    std::filesystem::path file;
    std::string error;  // text of the open error code
    std::string detail;
};

struct ModLoadError {
    std::string mod_id;
    std::string error;  // text of the load error code
    std::string detail;
};

class ModSystem {
public:
    virtual ~ModSystem() = default;
    virtual void register_game(const std::string& mod_game_id) = 0;
    virtual void set_mods_config_path(const std::filesystem::path& path) = 0;
    virtual void set_mod_config_directory(const std::filesystem::path& path) = 0;
    virtual std::vector<ModOpenError> scan_mod_folder(const std::filesystem::path& mods_dir) = 0;
    virtual void load_mods_config() = 0;
    virtual void set_latest_game_mode(const std::string& game_mode_id) = 0;
    virtual std::vector<ModLoadError> load_mods(const GameEntry& game, const std::string& game_mode_id,
                                                uint8_t* rdram, uint32_t load_address, uint32_t& bytes_used) = 0;
    virtual std::optional<std::string> get_mod_display_name(const std::string& mod_id) = 0;
    virtual void init_mod_heap(uint8_t* rdram, uint32_t start_address) = 0;
    virtual void register_exports() = 0;
    // Resets the live translator's decoder options before the mods are scanned.
    virtual void reset_translator() = 0;
};

// Installs the mod system (null removes it). Not owned.
void set_mod_system(ModSystem* system);
ModSystem* get_mod_system();

// The mod-context mutex; taken after the game-table and current-game mutexes.
std::mutex& mod_context_mutex();

} // namespace xlate::mods
