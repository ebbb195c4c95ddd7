// A settings file of any content, for a settings group and for a mod's
// group, read through Config::load from a scratch folder: the first byte
// picks the group and whether the bytes are the file or its backup (the file
// then being unreadable). Every value loaded has its option's type and
// limits, an unusable file is set aside with its bytes intact, and a file
// this program wrote reads back to the values it was written from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/fuzz_scratch.h"
#include "xlate/config_store.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"

namespace xlate::test {
namespace {

namespace fs = std::filesystem;
using config::Config;
using config::ConfigOptionEnum;
using config::ConfigOptionNumber;
using config::ConfigOptionType;
using config::ConfigValue;

const fs::path* g_dir = nullptr;

void add_options(Config& group) {
    group.add_enum_option("quality", "Quality", "", {{0, "Low", "Low"}, {1, "High", "High"}, {7, "max", "Max"}}, 1);
    group.add_number_option("volume", "Volume", "", 40);
    group.add_number_option("gamma", "Gamma", "", -1, 1, 0.01, 2, false, 0.5);
    group.add_number_option("frames", "Frames", "", -5000000000.0, 5000000000.0, 1, 0, false, 3);
    group.add_string_option("name", "Name", "", "player");
    group.add_bool_option("vsync", "Vsync", "", true);
}

std::unique_ptr<Config> make_group(bool mod_group, bool confirm) {
    if (!mod_group) {
        auto group = std::make_unique<Config>("Fuzz", "fuzz", confirm);
        add_options(*group);
        return group;
    }
    auto group = std::make_unique<Config>();
    group->set_id("fuzzmod");
    group->set_mod_version("1.0.0");
    add_options(*group);
    return group;
}

void check_limits(const Config& group) {
    for (const config::ConfigOption& option : group.get_schema().options) {
        const ConfigValue value = group.get_option_value(option.id);
        switch (option.type) {
            case ConfigOptionType::Enum: {
                const auto& e = std::get<ConfigOptionEnum>(option.variant);
                if (!std::holds_alternative<uint32_t>(value) ||
                    Config::find_enum_option_by_value(e.options, std::get<uint32_t>(value)) == e.options.end()) {
                    __builtin_trap();
                }
                break;
            }
            case ConfigOptionType::Number: {
                const auto& n = std::get<ConfigOptionNumber>(option.variant);
                if (!std::holds_alternative<double>(value) || !(std::get<double>(value) >= n.min) ||
                    !(std::get<double>(value) <= n.max)) {
                    __builtin_trap();
                }
                break;
            }
            case ConfigOptionType::String:
                if (!std::holds_alternative<std::string>(value)) {
                    __builtin_trap();
                }
                break;
            case ConfigOptionType::Bool:
                if (!std::holds_alternative<bool>(value)) {
                    __builtin_trap();
                }
                break;
        }
    }
}

// Saves the group and loads the file into a new one.
std::unique_ptr<Config> save_and_reload(Config& written, bool mod_group, bool confirm) {
    if (!written.save(written.to_json())) {
        __builtin_trap();
    }
    std::unique_ptr<Config> read = make_group(mod_group, confirm);
    if (!read->load()) {
        __builtin_trap();
    }
    return read;
}

// A file this program wrote reads back to the values it was written from.
// The first save may change a value (a fraction in an integer option is
// truncated), so the check is made on the second.
void check_round_trip(Config& loaded, bool mod_group, bool confirm) {
    const std::unique_ptr<Config> written = save_and_reload(loaded, mod_group, confirm);
    const std::unique_ptr<Config> read = save_and_reload(*written, mod_group, confirm);
    for (const config::ConfigOption& option : written->get_schema().options) {
        if (read->get_option_value(option.id) != written->get_option_value(option.id)) {
            __builtin_trap();
        }
    }
}

} // namespace
} // namespace xlate::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::filesystem::path dir = xlate::test::fuzz_scratch_dir("settings");
    xlate::test::g_dir = &dir;
    xlate::register_config_path(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace xlate::test;
    if (size == 0) {
        return 0;
    }
    const bool mod_group = (data[0] & 1) != 0;
    const bool as_backup = (data[0] & 2) != 0;
    const bool confirm = (data[0] & 4) != 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    empty_fuzz_scratch_dir(*g_dir);

    const std::unique_ptr<xlate::config::Config> group = make_group(mod_group, confirm);
    const fs::path file = group->get_file_path();
    fs::create_directories(file.parent_path());
    const std::vector<uint8_t> unreadable = {'{'};
    write_file(file, as_backup ? unreadable : bytes);
    if (as_backup) {
        write_file(xlate::backup_path_for(file), bytes);
    }
    if (!group->load()) {
        __builtin_trap();
    }
    check_limits(*group);
    // Whatever the load could not use is kept for the user, byte for byte.
    fs::path kept = file;
    kept += ".unreadable";
    if (fs::exists(kept) && read_bytes(kept) != (as_backup ? unreadable : bytes)) {
        __builtin_trap();
    }
    check_round_trip(*group, mod_group, confirm);
    return 0;
}
