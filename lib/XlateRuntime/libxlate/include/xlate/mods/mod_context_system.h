// The mod context as the runtime's mod system: the runtime's start-up, scan
// and game start and the mod-context wrappers reach one context through it,
// always under the mod-context mutex.
#pragma once

#include <memory>

#include "xlate/mod_system.h"
#include "xlate/mods/mod_context.h"

namespace xlate::mods {

class ContextModSystem final : public ModSystem {
public:
    // `queue`: see ModContext (null: the real one).
    explicit ContextModSystem(std::unique_ptr<ModConfigQueue> queue = nullptr) : context_(std::move(queue)) {}

    ModContext& context() { return context_; }

    void register_game(const std::string& mod_game_id) override { context_.register_game(mod_game_id); }
    void set_mods_config_path(const std::filesystem::path& path) override { context_.set_mods_config_path(path); }
    void set_mod_config_directory(const std::filesystem::path& path) override {
        context_.set_mod_config_directory(path);
    }
    std::vector<ModOpenFailure> scan_mod_folder(const std::filesystem::path& mods_dir) override;
    void load_mods_config() override { context_.load_mods_config(); }
    void set_latest_game_mode(const std::string& game_mode_id) override { context_.set_latest_game_mode(game_mode_id); }
    // ModContext::load_mods, each problem with its load error's text.
    std::vector<ModLoadFailure> load_mods(const GameEntry& game, const std::string& game_mode_id, uint8_t* rdram,
                                          uint32_t load_address, uint32_t& bytes_used) override;
    std::optional<std::string> get_mod_display_name(const std::string& mod_id) override;
    // The mod heap after the loaded mods' code, and the mod API's exports
    // (the heap's, then the hook result getters; a second call registers
    // nothing new).
    void init_mod_heap(uint8_t* rdram, uint32_t start_address) override;
    void register_exports() override;
    // The decoder's pseudo forms as the translator's tables expect them.
    void reset_translator() override;

    void close_mods() override { context_.close_mods(); }
    void enable_mod(const std::string& mod_id, bool enabled, bool save) override {
        context_.enable_mod(mod_id, enabled, save);
    }
    bool is_mod_enabled(const std::string& mod_id) override { return context_.is_mod_enabled(mod_id); }
    bool is_mod_auto_enabled(const std::string& mod_id) override { return context_.is_mod_auto_enabled(mod_id); }
    bool is_mod_version_blocked(const std::string& mod_id, const Version& version) override {
        return context_.is_mod_version_blocked(mod_id, version);
    }
    ModBlockReason get_mod_block_reason(const std::string& mod_id) override {
        return context_.get_mod_block_reason(mod_id);
    }
    config::ConfigSchema get_mod_config_schema(const std::string& mod_id) override;
    config::Config* get_mod_config(const std::string& mod_id) override { return context_.get_mod_config(mod_id); }
    std::vector<char> get_mod_thumbnail(const std::string& mod_id) override {
        return context_.get_mod_thumbnail(mod_id);
    }
    config::ConfigValue get_mod_config_value(std::size_t mod_index, const std::string& option_id) override {
        return context_.get_mod_config_value(mod_index, option_id);
    }
    std::string get_latest_game_mode() override { return context_.get_latest_game_mode(); }
    std::string get_mod_id_from_filename(const std::filesystem::path& file) override;
    std::filesystem::path get_mod_path_by_id(const std::string& mod_id) override {
        return context_.get_mod_path_by_id(mod_id);
    }
    int64_t get_mod_order_index(const std::string& mod_id) override { return context_.get_mod_order_index(mod_id); }
    std::optional<ModDetails> get_mod_details_by_id(const std::string& mod_id) override {
        return context_.get_mod_details_by_id(mod_id);
    }
    std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) override {
        return context_.get_mod_details(mod_game_id);
    }
    std::size_t count_custom_gamemodes(const std::string& mod_game_id, bool all_mods) override {
        return context_.count_custom_gamemodes(mod_game_id, all_mods);
    }
    // By index, an index past the opened mods gets the neutral value.
    Version get_mod_version(std::size_t mod_index) override;
    std::string get_mod_id(std::size_t mod_index) override;
    std::string get_mod_display_name_by_index(std::size_t mod_index) override;
    // From the mod's symbols: the import's function name and its dependency's id.
    ModImportInfo get_mod_import_info(std::size_t mod_index, std::size_t import_index) override;
    std::filesystem::path get_mod_path(std::size_t mod_index) override;
    DependencyStatus get_dependency_status(std::size_t mod_index, const std::string& dependency_id) override;
    void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position) override {
        context_.set_mod_index(mod_game_id, mod_id, position);
    }
    void write_mod_settings(const std::function<void()>& write) override { context_.write_mod_settings(write); }

private:
    ModContext context_;
};

// The program's mod system, built on the first call and destroyed at exit,
// which ends its mod-config thread. The program installs it with
// set_mod_system before registering its game.
ContextModSystem& program_mod_system();

} // namespace xlate::mods
