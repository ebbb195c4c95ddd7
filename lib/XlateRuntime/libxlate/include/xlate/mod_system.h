// What the runtime asks of the mod system at start-up and at the game start.
// The mod system installs itself here; without one no mods are scanned or loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "xlate/config_store.h"
#include "xlate/game_table.h"
#include "xlate/version.h"

namespace xlate::mods {

struct ModOpenFailure {
    std::filesystem::path file;
    std::string error;  // text of the open error code
    std::string detail;
};

struct ModLoadFailure {
    std::string mod_id;
    std::string error;  // text of the load error code
    std::string detail;
};

// Why a mod is on the flagged list; the text of each is get_mod_block_reason_text.
enum class ModBlockReason : int32_t {
    None = 0,
    Integrated = 1,    // its change is part of the game already
    VersionFaulty = 2, // this version causes issues
    ModFaulty = 3,     // every version causes issues
};

// Handed to mods as plain numbers, so the values are fixed.
enum class DependencyStatus : int32_t {
    Met = 0,
    NotDeclared = 1,
    NotLoaded = 2,
    WrongVersion = 3,
};

struct ModDetails {
    std::string mod_id;
    std::string display_name;
    Version version;
    std::vector<std::string> authors;
    std::vector<std::string> dependencies;
    bool runtime_toggleable = false;
    bool enabled_by_default = false;
    std::string description;       // the full text the details panel shows
    std::string short_description; // the line under the name in the mod list
    bool custom_gamemode = false;
};

struct ModImportInfo {
    std::string dependency_id;
    std::string function_name;
};

class ModSystem {
public:
    virtual ~ModSystem() = default;
    virtual void register_game(const std::string& mod_game_id) = 0;
    virtual void set_mods_config_path(const std::filesystem::path& path) = 0;
    virtual void set_mod_config_directory(const std::filesystem::path& path) = 0;
    virtual std::vector<ModOpenFailure> scan_mod_folder(const std::filesystem::path& mods_dir) = 0;
    virtual void load_mods_config() = 0;
    virtual void set_latest_game_mode(const std::string& game_mode_id) = 0;
    virtual std::vector<ModLoadFailure> load_mods(const GameEntry& game, const std::string& game_mode_id,
                                                  uint8_t* rdram, uint32_t load_address, uint32_t& bytes_used) = 0;
    virtual std::optional<std::string> get_mod_display_name(const std::string& mod_id) = 0;
    virtual void init_mod_heap(uint8_t* rdram, uint32_t start_address) = 0;
    virtual void register_exports() = 0;
    // Resets the live translator's decoder options before the mods are scanned.
    virtual void reset_translator() = 0;

    // The queries and changes the menus, the renderer and the mod API make,
    // always through the wrappers below (under the mod-context mutex). Each
    // answers as with no mods until a mod system overrides it.
    virtual void close_mods() {}
    virtual void enable_mod(const std::string& /*mod_id*/, bool /*enabled*/, bool /*save*/) {}
    virtual bool is_mod_enabled(const std::string& /*mod_id*/) { return false; }
    virtual bool is_mod_auto_enabled(const std::string& /*mod_id*/) { return false; }
    virtual bool is_mod_version_blocked(const std::string& /*mod_id*/, const Version& /*version*/) { return false; }
    virtual ModBlockReason get_mod_block_reason(const std::string& /*mod_id*/) { return ModBlockReason::None; }
    virtual config::ConfigSchema get_mod_config_schema(const std::string& /*mod_id*/) { return {}; }
    virtual config::Config* get_mod_config(const std::string& /*mod_id*/) { return nullptr; }
    virtual std::vector<char> get_mod_thumbnail(const std::string& /*mod_id*/) { return {}; }
    virtual config::ConfigValue get_mod_config_value(std::size_t /*mod_index*/, const std::string& /*option_id*/) {
        return {};
    }
    virtual std::string get_latest_game_mode() { return {}; }
    virtual std::string get_mod_id_from_filename(const std::filesystem::path& /*file*/) { return {}; }
    virtual std::filesystem::path get_mod_path_by_id(const std::string& /*mod_id*/) { return {}; }
    virtual int64_t get_mod_order_index(const std::string& /*mod_id*/) { return -1; }
    virtual std::optional<ModDetails> get_mod_details_by_id(const std::string& /*mod_id*/) { return std::nullopt; }
    virtual std::vector<ModDetails> get_mod_details(const std::string& /*mod_game_id*/) { return {}; }
    virtual std::size_t count_custom_gamemodes(const std::string& /*mod_game_id*/, bool /*all_mods*/) { return 0; }
    virtual Version get_mod_version(std::size_t /*mod_index*/) { return {}; }
    virtual std::string get_mod_id(std::size_t /*mod_index*/) { return {}; }
    // By load-order index; get_mod_display_name above takes a mod id.
    virtual std::string get_mod_display_name_by_index(std::size_t /*mod_index*/) { return {}; }
    virtual std::filesystem::path get_mod_path(std::size_t /*mod_index*/) { return {}; }
    virtual ModImportInfo get_mod_import_info(std::size_t /*mod_index*/, std::size_t /*import_index*/) { return {}; }
    virtual DependencyStatus get_dependency_status(std::size_t /*mod_index*/, const std::string& /*dependency_id*/) {
        return DependencyStatus::NotDeclared;
    }
    virtual void set_mod_index(const std::string& /*mod_game_id*/, const std::string& /*mod_id*/,
                               std::size_t /*position*/) {}
    // Runs `write` while no mod API call reads a mod's option values.
    virtual void write_mod_settings(const std::function<void()>& write) { write(); }
};

// Installs the mod system (null removes it). Not owned.
void set_mod_system(ModSystem* system);
ModSystem* get_mod_system();

// The mod-context mutex; taken after the game-table and current-game mutexes.
std::mutex& mod_context_mutex();

// ---- Wrappers: each holds the mod-context mutex for one call of the installed
// mod system's operation of the same name; without one they answer as with no
// mods (false, empty, null, -1). mod_context.cpp.
void close_mods();
// The change is saved to "mods.json".
void enable_mod(const std::string& mod_id, bool enabled);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);
bool is_mod_version_blocked(const std::string& mod_id, const Version& version);
ModBlockReason get_mod_block_reason(const std::string& mod_id);
config::ConfigSchema get_mod_config_schema(const std::string& mod_id);
config::Config* get_mod_config(const std::string& mod_id);
std::vector<char> get_mod_thumbnail(const std::string& mod_id);
config::ConfigValue get_mod_config_value(std::size_t mod_index, const std::string& option_id);
std::string get_latest_game_mode();
std::string get_mod_id_from_filename(const std::filesystem::path& file);
std::filesystem::path get_mod_path_by_id(const std::string& mod_id);
int64_t get_mod_order_index(const std::string& mod_id);
std::optional<ModDetails> get_mod_details_by_id(const std::string& mod_id);
std::vector<ModDetails> get_mod_details(const std::string& mod_game_id);
// False counts only the enabled and automatically enabled mods.
std::size_t count_custom_gamemodes(const std::string& mod_game_id, bool all_mods);
Version get_mod_version(std::size_t mod_index);
std::string get_mod_id(std::size_t mod_index);
std::string get_mod_display_name(std::size_t mod_index);
std::filesystem::path get_mod_path(std::size_t mod_index);
ModImportInfo get_mod_import_info(std::size_t mod_index, std::size_t import_index);
DependencyStatus get_dependency_status(std::size_t mod_index, const std::string& dependency_id);
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position);
// The settings page's changes to a mod's Config (from get_mod_config); the
// write runs without a mod system as well. It must not call these wrappers.
void write_mod_settings(const std::function<void()>& write);

// Takes no lock. Codes outside the list read "Reason is unknown".
std::string get_mod_block_reason_text(ModBlockReason reason);

} // namespace xlate::mods
