// The mod context behind the runtime's mod-system seam.
#include "xlate/mods/mod_context_system.h"
#include "xlate/mods/config_exports.h"
#include "xlate/mods/mod_heap.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/xlator/decoder.h"

namespace xlate::mods {

// Passes the scan on and turns each error code into text, keeping the order of the failures, so
// callers need not know the context's own error types.
std::vector<ModOpenFailure> ContextModSystem::scan_mod_folder(const std::filesystem::path& mods_dir) {
    std::vector<ModOpenFailure> out;
    for (const ModOpenErrorDetails& failure : context_.scan_mod_folder(mods_dir)) {
        out.push_back({failure.file, error_to_string(failure.error), failure.detail});
    }
    return out;
}

// bytes_used goes straight through to the context, which alone sets it; only the failures are
// converted here.
std::vector<ModLoadFailure> ContextModSystem::load_mods(const GameEntry& game, const std::string& game_mode_id,
                                                        uint8_t* rdram, uint32_t load_address, uint32_t& bytes_used) {
    std::vector<ModLoadFailure> failures;
    for (const ModLoadResult& result : context_.load_mods(game, game_mode_id, rdram, load_address, bytes_used)) {
        failures.push_back({result.mod_id, load_error_to_string(result.error), result.detail});
    }
    return failures;
}

std::optional<std::string> ContextModSystem::get_mod_display_name(const std::string& mod_id) {
    const std::optional<ModDetails> details = context_.get_mod_details_by_id(mod_id);
    return details ? std::optional<std::string>(details->display_name) : std::nullopt;
}

// A mod without a config yields an empty schema, which spares callers a null test.
config::ConfigSchema ContextModSystem::get_mod_config_schema(const std::string& mod_id) {
    const config::Config* config = context_.get_mod_config(mod_id);
    return config != nullptr ? config->get_schema() : config::ConfigSchema{};
}

std::string ContextModSystem::get_mod_id_from_filename(const std::filesystem::path& file) {
    // Only the last path component is passed on, "foo.bin" for "mods/foo.bin". Its UTF-8 bytes are
    // copied one by one because u8string is a separate type, and string() would use the platform's
    // narrow encoding instead.
    const std::u8string name = file.filename().u8string();
    return context_.get_mod_id_from_filename(std::string(name.begin(), name.end()));
}

// With three mods, index 2 is forwarded and 3 gives a default Version. The other lookups by index
// use the same bound and return an empty value past it.
Version ContextModSystem::get_mod_version(std::size_t mod_index) {
    return mod_index < context_.mod_count() ? context_.get_mod_version(mod_index) : Version{};
}

std::string ContextModSystem::get_mod_id(std::size_t mod_index) {
    return mod_index < context_.mod_count() ? context_.get_mod_id(mod_index) : std::string{};
}

std::string ContextModSystem::get_mod_display_name_by_index(std::size_t mod_index) {
    return mod_index < context_.mod_count() ? context_.get_mod_display_name(mod_index) : std::string{};
}

ModImportInfo ContextModSystem::get_mod_import_info(std::size_t mod_index, std::size_t import_index) {
    const ModHandle* mod = context_.get_mod(mod_index);
    // An unknown mod, one without symbols and an import index past the end all give the same empty
    // info.
    if (mod == nullptr || mod->symbols == nullptr || import_index >= mod->symbols->imports.size()) {
        return {};
    }
    const Xlator::Import& import = mod->symbols->imports[import_index];
    const std::vector<std::string>& dependencies = mod->symbols->dependencies;
    // The dependency index is checked on its own: with two dependencies, 1 gives the second id,
    // while 2 leaves the id empty but still returns the import's name.
    return {import.dependency_index < dependencies.size() ? dependencies[import.dependency_index] : std::string{},
            import.name};
}

std::filesystem::path ContextModSystem::get_mod_path(std::size_t mod_index) {
    return mod_index < context_.mod_count() ? context_.get_mod_path(mod_index) : std::filesystem::path{};
}

DependencyStatus ContextModSystem::get_dependency_status(std::size_t mod_index, const std::string& dependency_id) {
    // An index past the last mod is answered like a dependency the mod never declared.
    return mod_index < context_.mod_count() ? context_.get_dependency_status(mod_index, dependency_id)
                                            : DependencyStatus::NotDeclared;
}

void ContextModSystem::reset_translator() {
    Xlator::init_decoder_options();
}

void ContextModSystem::init_mod_heap(uint8_t* rdram, uint32_t start_address) {
    // The qualifier is needed: a bare init_mod_heap would find this method first and call itself
    // without end.
    mods::init_mod_heap(rdram, start_address);
}

void ContextModSystem::register_exports() {
    register_heap_exports();
    register_config_exports();
    register_hook_exports();
}

ContextModSystem& program_mod_system() {
    // Built on the first call, with thread-safe initialisation guaranteed by the language, and
    // shared by all callers until the program exits.
    static ContextModSystem system;
    return system;
}

} // namespace xlate::mods
