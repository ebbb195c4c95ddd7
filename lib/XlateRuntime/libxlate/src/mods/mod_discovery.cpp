// The folder scan and the context's queries by id, index and game.
#include <algorithm>
#include <cstdio>
#include <system_error>

#include "xlate/mods/installer.h"
#include "xlate/mods/mod_context.h"

namespace xlate::mods {

namespace {

namespace fs = std::filesystem;

// Fills the context's mod list from a folder and answers questions about it. scan_mod_folder
// closes the mods opened before, then passes each file or folder that has a matching container to
// open_loose_mod and gathers the failures. The queries by id go through mod_ids_ to an index into
// mods_, while load_order_ lists such indices in load order, so an index and a position are
// different numbers. Queries that read the mod list hold mod_list_mutex_ and mostly return copies,
// which stay valid after the next scan.
std::string narrow(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Reads the handle without locking, so callers hold mod_list_mutex_. Dependencies are reduced to
// their ids: the required versions and the optional flags do not reach the caller.
ModDetails details_of(const ModHandle& mod) {
    const ModManifest& m = mod.manifest;
    ModDetails details;
    details.mod_id = m.mod_id;
    details.display_name = m.display_name;
    details.version = m.version;
    details.authors = m.authors;
    for (const Dependency& d : m.dependencies) {
        details.dependencies.push_back(d.mod_id);
    }
    details.runtime_toggleable = mod.runtime_toggleable;
    details.enabled_by_default = m.enabled_by_default;
    details.description = m.description;
    details.short_description = m.short_description;
    details.custom_gamemode = m.custom_gamemode;
    return details;
}

} // namespace

// Takes the extension without its dot and stores it with one, as path.extension() in
// scan_mod_folder returns it: "abc" becomes ".abc". An extension that is already registered keeps
// its container, and the result is false.
bool ModContext::register_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                         bool requires_manifest) {
    // Content types are named by their index in content_types_, so they must be registered before
    // the container. Checking them before the emplace means a refused call changes nothing.
    for (std::size_t index : content_types) {
        if (index >= content_types_.size()) {
            return false;
        }
    }
    // path.extension() yields just the part from the last dot on, so an entry such as ".a.b" could
    // never match a file.
    if (extension.find('.') != std::string::npos) {
        return false;
    }
    return containers_.emplace("." + extension, ModContainer{content_types, requires_manifest}).second;
}

// Returns one entry for each mod that failed to open; such a failure does not stop the scan.
// Set-aside files are dealt with before the directory iterator is created, so that the listing
// starts from the settled folder.
std::vector<ModOpenErrorDetails> ModContext::scan_mod_folder(const fs::path& mods_dir) {
    close_mods();
    restore_set_aside_files(mods_dir);
    std::vector<ModOpenErrorDetails> failures;
    std::error_code ec;
    fs::directory_iterator it(mods_dir, ec);
    if (ec) {
        return failures; // an unreadable folder counts as empty
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        const fs::path& path = it->path();
        // Kept apart from ec, so that one unreadable entry is skipped without ending the whole
        // loop.
        std::error_code status_ec;
        const fs::file_status status = it->status(status_ec);
        if (status_ec) {
            continue; // vanished since the listing
        }
        const std::string stem = narrow(path.stem());
        const std::string extension = narrow(path.extension());
        // Points either into containers_ or at the local folder container, which lives until the
        // end of this iteration and so outlasts the open_loose_mod call.
        const ModContainer* container = nullptr;
        ModContainer folder{{}, true};
        if (fs::is_regular_file(status)) {
            // The match is exact, including case. A directory never gets here: it is opened as a
            // folder mod whatever its extension.
            if (const auto found = containers_.find(extension); found != containers_.end()) {
                container = &found->second;
            }
        } else if (fs::is_directory(status)) {
            container = &folder;
        }
        if (container == nullptr) {
            std::printf("Skipping non-mod %s%s\n", stem.c_str(), extension.c_str());
            continue;
        }
        std::printf("Opening mod %s\n", stem.c_str());
        std::string detail;
        const ModOpenError error =
            open_loose_mod(path, detail, container->allowed_content_types, container->requires_manifest);
        if (error != ModOpenError::Good) {
            failures.push_back({path, error, detail});
        }
    }
    std::fflush(stdout);
    return failures;
}

std::optional<ModDetails> ModContext::get_mod_details_by_id(const std::string& mod_id) const {
    const std::lock_guard lock(mod_list_mutex_);
    const auto found = mod_ids_.find(mod_id);
    if (found == mod_ids_.end()) {
        return std::nullopt;
    }
    return details_of(*mods_[found->second]);
}

fs::path ModContext::get_mod_path_by_id(const std::string& mod_id) const {
    const std::lock_guard lock(mod_list_mutex_);
    const auto found = mod_ids_.find(mod_id);
    return found == mod_ids_.end() ? fs::path{} : mods_[found->second]->manifest.file_path;
}

// Gives the place in the load order, not the index in mods_: with load_order_ {2, 0, 1}, the mod
// at index 0 has position 1. An unknown id and a mod missing from the order both give -1.
int64_t ModContext::get_mod_order_index(const std::string& mod_id) const {
    const std::lock_guard lock(mod_list_mutex_);
    const auto found = mod_ids_.find(mod_id);
    if (found == mod_ids_.end()) {
        return -1;
    }
    for (std::size_t i = 0; i < load_order_.size(); ++i) {
        if (load_order_[i] == found->second) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

// The same search starting from an index in mods_, with kNotPlaced as the answer when the order
// lacks it.
std::size_t ModContext::get_mod_order_position(std::size_t index) const {
    const std::lock_guard lock(mod_list_mutex_);
    const auto found = std::find(load_order_.begin(), load_order_.end(), index);
    return found == load_order_.end() ? kNotPlaced : static_cast<std::size_t>(found - load_order_.begin());
}

// The mod's handle keeps ownership of the config, and the lock is gone once this returns. The
// pointer must not be kept past the closing of the mod, which scan_mod_folder begins with.
config::Config* ModContext::get_mod_config(const std::string& mod_id) const {
    const std::lock_guard lock(mod_list_mutex_);
    const auto found = mod_ids_.find(mod_id);
    return found == mod_ids_.end() ? nullptr : mods_[found->second]->config.get();
}

// An unknown id gives an empty vector, just as a mod with an empty thumbnail does.
std::vector<char> ModContext::get_mod_thumbnail(const std::string& mod_id) const {
    const std::lock_guard lock(mod_list_mutex_);
    const auto found = mod_ids_.find(mod_id);
    return found == mod_ids_.end() ? std::vector<char>{} : mods_[found->second]->thumbnail;
}

// Covers the mods enabled by their own id. One that is merely pulled in as a dependency is
// reported by is_mod_auto_enabled, and a mod can be in both sets at once.
bool ModContext::is_mod_enabled(const std::string& mod_id) const {
    const std::lock_guard lock(mod_list_mutex_);
    return enabled_.contains(mod_id);
}

bool ModContext::is_mod_auto_enabled(const std::string& mod_id) const {
    const std::lock_guard lock(mod_list_mutex_);
    return auto_enabled_.contains(mod_id);
}

// Blocks the flagged version and those below it: with 1.2.0 flagged, 1.1.0 and 1.2.0 are blocked
// and 1.3.0 is not. It takes no lock, as enable_mod calls it with mod_list_mutex_ already held.
bool ModContext::is_mod_version_blocked(const std::string& mod_id, const Version& version) const {
    const auto found = flagged_.find(mod_id);
    if (found == flagged_.end() || found->second.reason == ModBlockReason::None) {
        return false;
    }
    const Version& flagged = found->second.version;
    // Three -1 parts and an empty label flag the mod in all its versions, so no comparison is
    // made.
    if (flagged.major == -1 && flagged.minor == -1 && flagged.patch == -1 && flagged.label.empty()) {
        return true;
    }
    return !version_below(flagged, version);
}

// Looks at the id alone, so it can give a reason even for a version that is_mod_version_blocked
// lets through.
ModBlockReason ModContext::get_mod_block_reason(const std::string& mod_id) const {
    const auto found = flagged_.find(mod_id);
    return found == flagged_.end() ? ModBlockReason::None : found->second.reason;
}

std::string ModContext::get_mod_id_from_filename(const std::string& file_name) const {
    const std::lock_guard lock(mod_list_mutex_);
    const auto found = mod_file_names_.find(file_name);
    return found == mod_file_names_.end() ? std::string{} : mods_[found->second]->manifest.mod_id;
}

// The queries by index use at(), so an index out of range throws std::out_of_range, where the
// queries by id return an empty value.
fs::path ModContext::get_mod_path(std::size_t index) const {
    const std::lock_guard lock(mod_list_mutex_);
    return mods_.at(index)->manifest.file_path;
}

std::string ModContext::get_mod_display_name(std::size_t index) const {
    const std::lock_guard lock(mod_list_mutex_);
    return mods_.at(index)->manifest.display_name;
}

std::string ModContext::get_mod_id(std::size_t index) const {
    const std::lock_guard lock(mod_list_mutex_);
    return mods_.at(index)->manifest.mod_id;
}

Version ModContext::get_mod_version(std::size_t index) const {
    const std::lock_guard lock(mod_list_mutex_);
    return mods_.at(index)->manifest.version;
}

// Looks in loading_ids_, the set given to set_loading_ids, and not in mod_ids_: a mod that is
// installed but not in that set counts as NotLoaded. If 1.2.0 is required, a loaded 1.1.0 is
// WrongVersion, while 1.2.0 and above are Met.
DependencyStatus ModContext::get_dependency_status(std::size_t index, const std::string& dependency_id) const {
    const std::lock_guard lock(mod_list_mutex_);
    const ModManifest& manifest = mods_.at(index)->manifest;
    const auto declared = manifest.dependencies_by_id.find(dependency_id);
    if (declared == manifest.dependencies_by_id.end()) {
        return DependencyStatus::NotDeclared;
    }
    const auto loaded = loading_ids_.find(dependency_id);
    if (loaded == loading_ids_.end() || loaded->second >= mods_.size()) {
        return DependencyStatus::NotLoaded;
    }
    const Version& required = manifest.dependencies[declared->second].version;
    return version_below(mods_[loaded->second]->manifest.version, required) ? DependencyStatus::WrongVersion
                                                                            : DependencyStatus::Met;
}

config::ConfigValue ModContext::get_mod_config_value(std::size_t index, const std::string& option_id) const {
    if (index >= mod_count()) {
        return {};
    }
    // The list mutex comes first and the settings mutex second, as in write_mod_settings. Keep
    // this order wherever both are taken, or two threads can block each other.
    const std::lock_guard lock(mod_list_mutex_);
    const std::lock_guard settings(settings_mutex_);
    return mods_[index]->config->get_option_value(option_id);
}

// Runs the callback under both mutexes, so get_mod_config_value cannot read in the middle of a
// write. Other threads' queries on the mod list wait until it returns, so it should be short.
void ModContext::write_mod_settings(const std::function<void()>& write) const {
    const std::lock_guard lock(mod_list_mutex_);
    const std::lock_guard settings(settings_mutex_);
    write();
}

// Lists mods in load order. An empty game id selects the mods of all games, whereas an unknown one
// gives an empty list.
std::vector<ModDetails> ModContext::get_mod_details(const std::string& mod_game_id) const {
    std::vector<ModDetails> out;
    std::optional<std::size_t> game;
    if (!mod_game_id.empty()) {
        const auto found = games_.find(mod_game_id);
        if (found == games_.end()) {
            return out;
        }
        game = found->second;
    }
    const std::lock_guard lock(mod_list_mutex_);
    for (std::size_t index : load_order_) {
        const ModHandle& mod = *mods_[index];
        if (!game || std::find(mod.game_indices.begin(), mod.game_indices.end(), *game) != mod.game_indices.end()) {
            out.push_back(details_of(mod));
        }
    }
    return out;
}

// Walks mods_, since order does not matter for a count. Unless count_all is set, a gamemode counts
// when it is enabled either directly or as a dependency.
std::size_t ModContext::count_custom_gamemodes(const std::string& mod_game_id, bool count_all) const {
    std::optional<std::size_t> game;
    if (!mod_game_id.empty()) {
        const auto found = games_.find(mod_game_id);
        if (found == games_.end()) {
            return 0;
        }
        game = found->second;
    }
    const std::lock_guard lock(mod_list_mutex_);
    std::size_t count = 0;
    for (const auto& mod : mods_) {
        const ModManifest& m = mod->manifest;
        const bool of_game =
            !game || std::find(mod->game_indices.begin(), mod->game_indices.end(), *game) != mod->game_indices.end();
        const bool counted = count_all || enabled_.contains(m.mod_id) || auto_enabled_.contains(m.mod_id);
        if (of_game && m.custom_gamemode && counted) {
            ++count;
        }
    }
    return count;
}

} // namespace xlate::mods
