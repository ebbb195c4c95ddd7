// The mod context: the opened mods and what opening a mod consults (the
// registered games, content types and containers, and the ids opened since
// the mods were last closed). Opening runs under the runtime's mod-context
// mutex; the mod list has a mutex of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xlate/config_store.h"
#include "xlate/mods/errors.h"
#include "xlate/mods/manifest.h"

namespace xlate::mods {

// The mod game id this program registers for its game.
inline constexpr const char* kModGameId = "virudevevuviv";

struct ModContentType {
    std::string file_name; // present when the mod has a file of this name
};

// Indices of the two built-in content types.
inline constexpr std::size_t kCodeContentType = 0;     // "mod_syms.bin"
inline constexpr std::size_t kRomPatchContentType = 1; // "patch.bps"

struct ModContainer {
    std::vector<std::size_t> allowed_content_types; // empty: no restriction
    bool requires_manifest = true;
};

// One opened mod.
struct ModHandle {
    ModManifest manifest;
    std::unique_ptr<config::Config> config;
    std::vector<std::size_t> game_indices;
    std::vector<std::size_t> content_types;
    std::vector<char> thumbnail;
};

class ModContext {
public:
    // Registers the content types "mod_syms.bin" and "patch.bps" and the
    // container ".xlm" (no restriction, manifest required).
    ModContext();

    // Index of the game; a second registration of one id keeps its index.
    std::size_t register_game(const std::string& mod_game_id);
    std::size_t register_content_type(const ModContentType& type);
    // Extension with its leading point.
    void register_container(const std::string& extension, const ModContainer& container);
    // Bytes stay alive while any mod may be opened from them.
    void register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> bytes);

    const std::vector<ModContentType>& content_types() const { return content_types_; }
    const std::unordered_map<std::string, std::size_t>& games() const { return games_; }
    const std::unordered_map<std::string, ModContainer>& containers() const { return containers_; }
    const std::unordered_map<std::string, std::span<const uint8_t>>& embedded_mods() const { return embedded_; }
    const std::unordered_set<std::string>& opened_ids() const { return opened_ids_; }

    // A zip archive or a folder.
    ModOpenError open_loose_mod(const std::filesystem::path& path, std::string& error_detail,
                                const std::vector<std::size_t>& allowed_content_types, bool requires_manifest);
    // A zip archive in memory.
    ModOpenError open_zip_mod(std::span<const uint8_t> bytes, std::string& error_detail,
                              const std::vector<std::size_t>& allowed_content_types, bool requires_manifest);
    // The common part of both: the manifest arrives with its file handle.
    ModOpenError open_mod(ModManifest& manifest, std::string& error_detail,
                          const std::vector<std::size_t>& allowed_content_types, bool requires_manifest);

    // Takes the mod-list mutex; the new mod goes last in the load order.
    void add_mod(ModManifest&& manifest, std::unique_ptr<config::Config> config, std::vector<std::size_t> game_indices,
                 std::vector<std::size_t> content_types, std::vector<char> thumbnail);
    // Destroys the opened mods and forgets the opened ids.
    void close_mods();

    // ---- The mod list (under the mod-list mutex)
    std::size_t mod_count() const;
    // Null for an index out of range; valid until the mods are closed.
    const ModHandle* get_mod(std::size_t index) const;
    std::vector<std::size_t> load_order() const;

private:
    std::vector<ModContentType> content_types_;
    std::unordered_map<std::string, std::size_t> games_;
    std::unordered_map<std::string, ModContainer> containers_;
    std::unordered_map<std::string, std::span<const uint8_t>> embedded_;
    std::unordered_set<std::string> opened_ids_;

    mutable std::mutex mod_list_mutex_;
    std::vector<std::unique_ptr<ModHandle>> mods_;
    std::unordered_map<std::string, std::size_t> mod_ids_;
    std::unordered_map<std::string, std::size_t> mod_file_names_;
    std::vector<std::size_t> load_order_;
};

} // namespace xlate::mods
