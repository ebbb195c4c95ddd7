
/*
 * Registers what mods can build on (games, content types, containers, embedded bytes) and opens
 * mods into one shared list. Both open functions put a file handle into a manifest and pass it to
 * open_mod, which reads or fills in the manifest, matches games and content types, loads a
 * thumbnail and hands the result to add_mod. Games and content types have to be registered first,
 * since open_mod looks them up at that moment. The indices given out at registration are what a
 * ModHandle stores. mod_list_mutex_ covers the list that add_mod extends, close_mods empties and
 * the getters read.
 */
#include "xlate/mods/mod_context.h"

namespace xlate::mods {

namespace {

// u8string gives UTF-8 on every platform, where string() would use the platform's own narrow
// encoding; the copy only turns char8_t into char.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A mod opened without manifest is for every registered game.
void fill_default_manifest(ModManifest& manifest, const std::unordered_map<std::string, std::size_t>& games) {
    manifest.game_ids.clear();
    for (const auto& [id, index] : games) {
        manifest.game_ids.push_back(id);
    }
    // stem drops the parent folders and the last extension, for files and folders alike:
    // mods/pack.zip gets the id "pack", and so does a folder named pack.v2.
    manifest.mod_id = utf8(manifest.file_path.stem());
    manifest.display_name = manifest.mod_id;
    manifest.description.clear();
    manifest.short_description.clear();
    manifest.authors = {"Unknown"};
    manifest.minimum_xlate_version = Version{};
    manifest.version = Version{};
    manifest.enabled_by_default = true;
    manifest.custom_gamemode = false;
    manifest.dependencies.clear();
    manifest.dependencies_by_id.clear();
    manifest.native_libraries.clear();
}

} // namespace

std::size_t ModContext::register_game(const std::string& mod_game_id) {
    // emplace keeps an existing entry, so registering an id again returns its first index. A new
    // id gets the map's size before the insertion: 0, then 1, then 2.
    return games_.emplace(mod_game_id, games_.size()).first->second;
}

std::size_t ModContext::register_content_type(const ModContentType& type) {
    content_types_.push_back(type);
    return content_types_.size() - 1;
}

void ModContext::register_container(const std::string& extension, const ModContainer& container) {
    containers_[extension] = container;
}

void ModContext::register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> bytes) {
    embedded_[mod_id] = bytes;
}

ModOpenError ModContext::open_loose_mod(const std::filesystem::path& path, std::string& error_detail,
                                        const std::vector<std::size_t>& allowed_content_types, bool requires_manifest) {
    ModManifest manifest;
    manifest.file_path = path;
    error_detail.clear();

    std::error_code ec;
    // This overload reports failure through ec instead of throwing.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return ModOpenError::DoesNotExist;
    }
    ModOpenError error = ModOpenError::Good;
    if (std::filesystem::is_regular_file(status)) {
        manifest.file_handle = std::make_unique<ZipModFileHandle>(path, error);
    } else if (std::filesystem::is_directory(status)) {
        manifest.file_handle = make_loose_mod_file_handle(path, error);
    } else {
        return ModOpenError::NotAFileOrFolder;
    }
    if (error != ModOpenError::Good) {
        return error;
    }
    return open_mod(manifest, error_detail, allowed_content_types, requires_manifest);
}

ModOpenError ModContext::open_zip_mod(std::span<const uint8_t> bytes, std::string& error_detail,
                                      const std::vector<std::size_t>& allowed_content_types, bool requires_manifest) {
    ModManifest manifest;
    error_detail.clear();
    ModOpenError error = ModOpenError::Good;
    manifest.file_handle = std::make_unique<ZipModFileHandle>(bytes, error);
    if (error != ModOpenError::Good) {
        // Whatever the handle reported, the caller sees InvalidZip here; open_loose_mod passes the
        // handle's own error on.
        return ModOpenError::InvalidZip;
    }
    return open_mod(manifest, error_detail, allowed_content_types, requires_manifest);
}

ModOpenError ModContext::open_mod(ModManifest& manifest, std::string& error_detail,
                                  const std::vector<std::size_t>& allowed_content_types, bool requires_manifest) {
    auto config = std::make_unique<config::Config>();
    ModFileHandle& files = *manifest.file_handle;

    // Checked before reading, so a huge declared size allocates nothing.
    if (const auto size = files.file_size("mod.json"); size && *size > kManifestSizeLimit) {
        error_detail = "mod.json is larger than 4 MiB";
        return ModOpenError::FileError;
    }
    bool found = false;
    const std::vector<char> manifest_bytes = files.read_file("mod.json", found, kManifestSizeLimit);
    if (found) {
        if (const ModOpenError e = parse_manifest(manifest, manifest_bytes, error_detail, config.get());
            e != ModOpenError::Good) {
            return e;
        }
    } else if (files.file_exists("mod.json")) {
        // There, but its bytes could not be had (a corrupt entry).
        error_detail = "mod.json could not be read";
        return ModOpenError::FileError;
    } else if (requires_manifest) {
        return ModOpenError::NoManifest;
    } else {
        fill_default_manifest(manifest, games_);
    }

    // Stays recorded even when a later step fails: a second mod of this id is
    // then refused as a duplicate too.
    if (!opened_ids_.insert(manifest.mod_id).second) {
        error_detail = manifest.mod_id;
        return ModOpenError::DuplicateMod;
    }

    std::vector<std::size_t> game_indices;
    for (const std::string& game_id : manifest.game_ids) {
        // One unregistered game is enough to refuse the mod. A default manifest passes, as its ids
        // were copied from games_.
        const auto game = games_.find(game_id);
        if (game == games_.end()) {
            error_detail = game_id;
            return ModOpenError::WrongGame;
        }
        game_indices.push_back(game->second);
    }

    std::vector<std::size_t> present_types;
    const auto probe = [&](std::size_t index) {
        // An index beyond the registered types is skipped without an error, and a mod with no
        // matching file still opens, with an empty type list.
        if (index < content_types_.size() && files.file_exists(content_types_[index].file_name)) {
            present_types.push_back(index);
        }
    };
    // An empty list means no restriction: each registered type is looked for.
    if (allowed_content_types.empty()) {
        for (std::size_t i = 0; i < content_types_.size(); ++i) {
            probe(i);
        }
    } else {
        for (std::size_t index : allowed_content_types) {
            probe(index);
        }
    }

    // A refused id (only possible without manifest) leaves the mod on its defaults.
    config->set_id(manifest.mod_id);
    config->set_mod_version(manifest.version.to_string());
    parse_mod_config_storage(manifest.mod_id, *config);

    std::vector<char> thumbnail = files.read_file("thumb.dds", found, kThumbnailSizeLimit);
    if (!found) {
        thumbnail = files.read_file("thumb.png", found, kThumbnailSizeLimit);
    }
    // Has to come after the last read and before the move below, which takes away the manifest and
    // with it the handle that files refers to.
    files.release();

    add_mod(std::move(manifest), std::move(config), std::move(game_indices), std::move(present_types),
            std::move(thumbnail));
    return ModOpenError::Good;
}

void ModContext::add_mod(ModManifest&& manifest, std::unique_ptr<config::Config> config,
                         std::vector<std::size_t> game_indices, std::vector<std::size_t> content_types,
                         std::vector<char> thumbnail) {
    auto handle = std::make_unique<ModHandle>();
    handle->manifest = std::move(manifest);
    handle->config = std::move(config);
    handle->game_indices = std::move(game_indices);
    handle->content_types = std::move(content_types);
    // A single type that forbids runtime toggling switches it off for the whole mod; with no types
    // the handle keeps its default.
    for (std::size_t type : handle->content_types) {
        handle->runtime_toggleable =
            handle->runtime_toggleable && type < content_types_.size() && content_types_[type].allow_runtime_toggle;
    }
    handle->thumbnail = std::move(thumbnail);

    const std::lock_guard lock(mod_list_mutex_);
    // Taken before push_back, so it is the position the handle is about to get. Both maps and
    // load_order_ store this number, and the load order therefore starts out as the order of
    // opening.
    const std::size_t index = mods_.size();
    mod_ids_[handle->manifest.mod_id] = index;
    mod_file_names_[utf8(handle->manifest.file_path.filename())] = index;
    mods_.push_back(std::move(handle));
    load_order_.push_back(index);
}

// Clearing opened_ids_ as well is what lets the same ids be opened again. Games, content types,
// containers and embedded mods stay registered. The handles are dropped, so pointers from get_mod
// must not be used afterwards.
void ModContext::close_mods() {
    const std::lock_guard lock(mod_list_mutex_);
    mods_.clear();
    mod_ids_.clear();
    mod_file_names_.clear();
    load_order_.clear();
    opened_ids_.clear();
    enabled_.clear();
    auto_enabled_.clear();
    config_applied_ = false;
}

std::size_t ModContext::mod_count() const {
    const std::lock_guard lock(mod_list_mutex_);
    return mods_.size();
}

// The lock covers the lookup, not later use of the pointer. Handles are allocated one by one, so a
// growing list does not move them.
const ModHandle* ModContext::get_mod(std::size_t index) const {
    const std::lock_guard lock(mod_list_mutex_);
    return index < mods_.size() ? mods_[index].get() : nullptr;
}

ModHandle* ModContext::get_mod(std::size_t index) {
    const std::lock_guard lock(mod_list_mutex_);
    return index < mods_.size() ? mods_[index].get() : nullptr;
}

std::vector<std::size_t> ModContext::load_order() const {
    const std::lock_guard lock(mod_list_mutex_);
    return load_order_;
}

} // namespace xlate::mods
