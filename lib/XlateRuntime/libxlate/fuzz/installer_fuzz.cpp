// A dropped file of any content installed through start_mod_installation,
// in a scratch folder: the first byte picks whether it is dropped as a zip
// of mods or as a mod archive itself. Nothing is written outside the mods
// folder, every entry's target lies inside it, and then either a cancel
// leaves the mods folder empty or a finish leaves every target in place and
// no staged or set-aside file behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/fuzz_scratch.h"
#include "xlate/mods/installer.h"
#include "xlate/runtime.h"

namespace xlate::test {
namespace {

namespace fs = std::filesystem;

const fs::path* g_dir = nullptr;

bool inside(const fs::path& folder, const fs::path& path) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

// Files of the tree, links and folders excluded.
std::vector<fs::path> files_under(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            out.push_back(entry.path());
        }
    }
    return out;
}

} // namespace
} // namespace xlate::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::filesystem::path dir = xlate::test::fuzz_scratch_dir("installer");
    xlate::test::g_dir = &dir;
    xlate::register_config_path(dir / "config");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace xlate::mods;
    using namespace xlate::test;
    if (size == 0) {
        return 0;
    }
    static const char* const kDropNames[] = {"dropped.zip", "dropped.xlm", "dropped.glz", "Dropped Pack.glz"};
    const fs::path dropped = *g_dir / "drop" / kDropNames[data[0] & 3];
    const bool finish = (data[0] & 4) != 0;
    empty_fuzz_scratch_dir(*g_dir);
    const fs::path mods = xlate::get_mods_directory();
    fs::create_directories(mods);
    fs::create_directories(dropped.parent_path());
    write_file(dropped, std::vector<uint8_t>(data + 1, data + size));

    ModInstallation installation;
    start_mod_installation({dropped}, installation);
    for (const fs::path& file : files_under(*g_dir)) {
        if (file != dropped && !inside(mods, file)) {
            __builtin_trap();
        }
    }
    for (const ModInstallEntry& entry : installation.entries) {
        if (!inside(mods, entry.target_path)) {
            __builtin_trap();
        }
        for (const fs::path& library : entry.library_paths) {
            if (!inside(mods, library)) {
                __builtin_trap();
            }
        }
    }

    std::vector<std::string> messages;
    if (finish) {
        finish_mod_installation(installation, messages);
        for (const ModInstallEntry& entry : installation.entries) {
            if (messages.empty() && !fs::exists(entry.target_path)) {
                __builtin_trap();
            }
        }
    } else {
        cancel_mod_installation(installation, messages);
    }
    for (const fs::path& file : files_under(mods)) {
        if (!finish || file.extension() == ".new" || file.extension() == ".old") {
            __builtin_trap();
        }
    }
    return 0;
}
