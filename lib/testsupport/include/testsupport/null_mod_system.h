// A mod system without mods: the start-up calls do nothing, scans and loads
// find nothing, no mod has a display name, and every query answers as the
// interface's defaults do. Fakes derive from it and override only the calls
// they watch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "xlate/mod_system.h"

namespace xlate::test {

class NullModSystem : public mods::ModSystem {
public:
    void register_game(const std::string&) override {}
    void set_mods_config_path(const std::filesystem::path&) override {}
    void set_mod_config_directory(const std::filesystem::path&) override {}
    std::vector<mods::ModOpenFailure> scan_mod_folder(const std::filesystem::path&) override { return {}; }
    void load_mods_config() override {}
    void set_latest_game_mode(const std::string&) override {}
    std::vector<mods::ModLoadFailure> load_mods(const GameEntry&, const std::string&, uint8_t*, uint32_t,
                                                uint32_t&) override {
        return {};
    }
    std::optional<std::string> get_mod_display_name(const std::string&) override { return std::nullopt; }
    void init_mod_heap(uint8_t*, uint32_t) override {}
    void register_exports() override {}
    void reset_translator() override {}
};

} // namespace xlate::test
