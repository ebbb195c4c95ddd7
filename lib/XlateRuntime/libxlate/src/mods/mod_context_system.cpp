// The mod context behind the runtime's mod-system seam.
#include <algorithm>

#include "xlate/mods/mod_context_system.h"
#include "xlate/mods/mod_heap.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/xlator/decoder.h"

namespace xlate::mods {

std::vector<ModOpenFailure> ContextModSystem::scan_mod_folder(const std::filesystem::path& mods_dir) {
    std::vector<ModOpenFailure> out;
    for (const ModOpenErrorDetails& failure : context_.scan_mod_folder(mods_dir)) {
        out.push_back({failure.file, error_to_string(failure.error), failure.detail});
    }
    return out;
}

std::vector<ModLoadFailure> ContextModSystem::load_mods(const GameEntry& game, const std::string& /*game_mode_id*/,
                                                        uint8_t* /*rdram*/, uint32_t /*load_address*/,
                                                        uint32_t& bytes_used) {
    bytes_used = 0;
    std::vector<ModLoadFailure> failures;
    const auto found = context_.games().find(game.mod_game_id);
    if (found == context_.games().end()) {
        return failures;
    }
    const std::size_t game_index = found->second;
    for (std::size_t index : context_.load_order()) {
        const ModHandle* mod = context_.get_mod(index);
        const std::string& id = mod->manifest.mod_id;
        const bool taking_part = context_.is_mod_enabled(id) || context_.is_mod_auto_enabled(id);
        const bool of_game =
            std::find(mod->game_indices.begin(), mod->game_indices.end(), game_index) != mod->game_indices.end();
        const bool code_or_patch = std::any_of(mod->content_types.begin(), mod->content_types.end(), [](std::size_t t) {
            return t == kCodeContentType || t == kRomPatchContentType;
        });
        if (taking_part && of_game && code_or_patch) {
            failures.push_back({id, load_error_to_string(ModLoadError::FailedToLoadCode),
                                code_load_error_to_string(CodeModLoadError::InternalError)});
        }
    }
    return failures;
}

std::optional<std::string> ContextModSystem::get_mod_display_name(const std::string& mod_id) {
    const std::optional<ModDetails> details = context_.get_mod_details_by_id(mod_id);
    return details ? std::optional<std::string>(details->display_name) : std::nullopt;
}

config::ConfigSchema ContextModSystem::get_mod_config_schema(const std::string& mod_id) {
    const config::Config* config = context_.get_mod_config(mod_id);
    return config != nullptr ? config->get_schema() : config::ConfigSchema{};
}

std::string ContextModSystem::get_mod_id_from_filename(const std::filesystem::path& file) {
    const std::u8string name = file.filename().u8string();
    return context_.get_mod_id_from_filename(std::string(name.begin(), name.end()));
}

Version ContextModSystem::get_mod_version(std::size_t mod_index) {
    return mod_index < context_.mod_count() ? context_.get_mod_version(mod_index) : Version{};
}

std::string ContextModSystem::get_mod_id(std::size_t mod_index) {
    return mod_index < context_.mod_count() ? context_.get_mod_id(mod_index) : std::string{};
}

std::string ContextModSystem::get_mod_display_name_by_index(std::size_t mod_index) {
    return mod_index < context_.mod_count() ? context_.get_mod_display_name(mod_index) : std::string{};
}

std::filesystem::path ContextModSystem::get_mod_path(std::size_t mod_index) {
    return mod_index < context_.mod_count() ? context_.get_mod_path(mod_index) : std::filesystem::path{};
}

DependencyStatus ContextModSystem::get_dependency_status(std::size_t mod_index, const std::string& dependency_id) {
    return mod_index < context_.mod_count() ? context_.get_dependency_status(mod_index, dependency_id)
                                            : DependencyStatus::NotDeclared;
}

void ContextModSystem::reset_translator() {
    Xlator::init_decoder_options();
}

void ContextModSystem::init_mod_heap(uint8_t* rdram, uint32_t start_address) {
    mods::init_mod_heap(rdram, start_address);
}

void ContextModSystem::register_exports() {
    register_heap_exports();
    // The configuration exports of mod code handles come here, between the
    // heap's and the hooks'.
    register_hook_exports();
}

ContextModSystem& program_mod_system() {
    static ContextModSystem system;
    return system;
}

} // namespace xlate::mods
