// "mods.json": the enabled mods, the load order and the latest game mode,
// read and applied after every scan and written by the mod-config thread.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include <nlohmann/json.hpp>

#include "xlate/mods/mod_context.h"
#include "xlate/safe_file.h"
#include "xlate/settings_files.h"

namespace xlate::mods {

namespace {

using nlohmann::json;

// Empty when the member is not an array of strings only.
std::optional<std::vector<std::string>> string_array(const json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const json& element : value) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        out.push_back(element.get<std::string>());
    }
    return out;
}

// The next write would replace the file, so it goes aside for the user.
void keep_unreadable(const std::filesystem::path& file, bool backup_loaded) {
    std::string error;
    const std::filesystem::path kept = set_aside_unreadable_file(file, error);
    const std::string where =
        kept.empty() ? "it could not be set aside: " + error : "it is kept as \"" + kept.string() + "\"";
    std::fprintf(stderr, "[brx] \"%s\" is not a readable mod list; %s; %s\n", file.string().c_str(),
                 backup_loaded ? "its backup was loaded" : "every mod keeps its default", where.c_str());
}

} // namespace

bool ModContext::read_mods_config(const std::filesystem::path& file, std::string& latest_game_mode,
                                  std::unordered_set<std::string>& enabled, std::vector<std::string>& order) {
    // The parse that finds a copy usable keeps its document.
    std::optional<json> document;
    const FileFormat format{config::kMaxSettingsFileSize, [&document](std::span<const uint8_t> bytes) {
                                document = config::parse_settings_document(bytes);
                                return document.has_value();
                            }};
    const SafeReadResult read = open_input_file_with_backup(file, format);
    if (read.target_unavailable) {
        std::fprintf(stderr, "[brx] \"%s\" could not be read at the moment (%s); it is kept and %s\n",
                     file.string().c_str(), read.target_error.c_str(),
                     read.source == ReadSource::Backup ? "its backup was loaded" : "every mod keeps its default");
    } else if (read.target_broken()) {
        keep_unreadable(file, read.source == ReadSource::Backup);
    }
    if (read.source == ReadSource::None || !document) {
        return false;
    }

    if (const auto it = document->find("enabled_mods"); it != document->end()) {
        if (const auto ids = string_array(*it)) {
            enabled.insert(ids->begin(), ids->end());
        }
    }
    if (const auto it = document->find("mod_order"); it != document->end()) {
        order = string_array(*it).value_or(std::vector<std::string>{});
    }
    if (const auto it = document->find("latest_game_mode"); it != document->end()) {
        latest_game_mode = it->is_string() ? it->get<std::string>() : std::string{};
    }
    return true;
}

bool ModContext::write_mods_config(const std::filesystem::path& file, const std::string& latest_game_mode,
                                   const std::unordered_set<std::string>& enabled,
                                   const std::vector<std::string>& order) {
    // Members come out sorted by name: "enabled_mods", "latest_game_mode", "mod_order".
    json document = json::object();
    document["enabled_mods"] = json::array();
    for (const std::string& id : enabled) {
        document["enabled_mods"].push_back(id);
    }
    document["latest_game_mode"] = latest_game_mode;
    document["mod_order"] = order;
    const SafeWriteResult result =
        write_file_with_backup(file, config::dump_settings_document(document), config::settings_file_format());
    if (!result) {
        std::fprintf(stderr, "[brx] \"%s\" not written: %s\n", file.string().c_str(), result.text().c_str());
    }
    return static_cast<bool>(result);
}

void ModContext::load_mods_config() {
    std::string latest_game_mode = get_latest_game_mode();
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    // A missing or unreadable file leaves every mod at its default.
    read_mods_config(mods_config_path(), latest_game_mode, enabled, order);

    std::vector<std::string> to_enable;
    {
        // Held while the order is rebuilt: the mod-config thread may copy it.
        const std::lock_guard lock(mod_list_mutex_);
        latest_game_mode_ = latest_game_mode;
        const std::size_t count = mods_.size();
        std::vector<std::size_t> keys(count);
        std::iota(keys.begin(), keys.end(), std::size_t{0});
        std::vector<bool> listed(count, false);
        for (std::size_t position = 0; position < order.size(); ++position) {
            if (const auto found = mod_ids_.find(order[position]); found != mod_ids_.end()) {
                keys[found->second] = count + position;
                listed[found->second] = true;
            }
        }
        load_order_.resize(count);
        std::iota(load_order_.begin(), load_order_.end(), std::size_t{0});
        std::sort(load_order_.begin(), load_order_.end(),
                  [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        for (std::size_t index = 0; index < count; ++index) {
            const ModManifest& manifest = mods_[index]->manifest;
            if (enabled.contains(manifest.mod_id) || (!listed[index] && manifest.enabled_by_default)) {
                to_enable.push_back(manifest.mod_id);
            }
        }
    }
    // Each call takes the mod-list mutex itself.
    for (const std::string& id : to_enable) {
        enable_mod(id, true, false);
    }
    {
        const std::lock_guard lock(mod_list_mutex_);
        config_applied_ = true;
    }
    // A write requested while the mods were closed may go ahead now.
    config_queue_->send(ModConfigListApplied{});
}

} // namespace xlate::mods
