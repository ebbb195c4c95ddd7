// "mod.json": the record of one mod's manifest, its parser, and the parts of
// its settings schema ("config_schema") that become options of the mod's
// configuration. The parser keeps no state and runs on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "xlate/config_store.h"
#include "xlate/mods/errors.h"
#include "xlate/mods/file_handle.h"
#include "xlate/version.h"

namespace xlate::mods {

// A manifest nested deeper than this is refused as unparsable; real ones
// stay below ten levels.
inline constexpr int kMaxManifestDepth = 64;

struct Dependency {
    std::string mod_id;
    Version version;
    bool optional = false;
};

struct NativeLibraryManifest {
    std::string name; // the library file is name + ".dll" beside the mod
    std::vector<std::string> exports;
};

struct ModManifest {
    std::filesystem::path file_path; // empty for an archive in memory
    std::vector<std::string> game_ids;
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    std::vector<Dependency> dependencies;                            // required first, then optional
    std::unordered_map<std::string, std::size_t> dependencies_by_id; // first position of each id
    Version minimum_xlate_version;
    Version version;
    bool enabled_by_default = true;
    bool custom_gamemode = false;
    std::vector<NativeLibraryManifest> native_libraries; // by ascending key
    std::unique_ptr<ModFileHandle> file_handle;
};

// Fills `manifest` from the bytes of "mod.json". With a configuration the
// schema's options are added to it and their dependencies registered;
// without one (the installer) they are only checked. Ids that are no plain
// file name (xlate::check_file_name) are refused: the id names the mod's
// settings file.
ModOpenError parse_manifest(ModManifest& manifest, std::span<const char> bytes, std::string& error_detail,
                            config::Config* config);

// One element of "config_schema"."options"; on Good and with a
// configuration the option is appended to it.
ModOpenError parse_config_option(const nlohmann::json& option, config::Config* config, std::string& error_detail);

enum class DependencyKind { Disable, Hidden };

// True when `key` is absent from the option, or names a valid dependency,
// which is then registered in the configuration.
bool parse_option_dependency(const nlohmann::json& option, config::Config& config, DependencyKind kind,
                             const std::string& key);

// Loads "mod_config/<mod id>.json" into the configuration, accepting only a
// document whose "mod_id" is this id and whose "storage" is an object.
bool parse_mod_config_storage(const std::string& mod_id, config::Config& config);

// "id" or "id:version"; the id "*", ".", or a C identifier.
bool parse_dependency_string(const std::string& text, Dependency& out);

} // namespace xlate::mods
