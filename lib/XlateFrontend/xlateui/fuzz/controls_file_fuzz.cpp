// controls.json of any content loaded through load_controls_file into
// stores of the target's own, from a scratch folder; the first byte says
// whether the bytes are the file or its backup beside an unreadable file.
// The load never leaves a single-player profile missing, and what it read,
// saved and loaded again, gives the same document.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/fuzz_scratch.h"
#include "xlate/safe_file.h"
#include "xlateui/input_controls_file.h"
#include "xlateui/input_profiles.h"

namespace xlateinput::test {
namespace {

const std::filesystem::path* g_dir = nullptr;

struct Stores {
    DefaultBindings defaults;
    ProfileList profiles{defaults};
    ControllerList controllers;

    ControlsStores view() { return {profiles, controllers, defaults}; }
};

} // namespace
} // namespace xlateinput::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::filesystem::path dir = xlate::test::fuzz_scratch_dir("controls");
    xlateinput::test::g_dir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace xlateinput;
    using namespace xlateinput::test;
    if (size == 0) {
        return 0;
    }
    const bool as_backup = (data[0] & 1) != 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    xlate::test::empty_fuzz_scratch_dir(*g_dir);
    const std::filesystem::path file = *g_dir / kControlsFileName;
    xlate::test::write_file(file, as_backup ? std::vector<uint8_t>{'{'} : bytes);
    if (as_backup) {
        xlate::test::write_file(xlate::backup_path_for(file), bytes);
    }

    Stores loaded;
    load_controls_file(file, loaded.view());
    if (loaded.profiles.get_profile(loaded.profiles.get_sp_keyboard_profile_index()) == nullptr ||
        loaded.profiles.get_profile(loaded.profiles.get_sp_controller_profile_index()) == nullptr) {
        __builtin_trap();
    }
    const nlohmann::json document = controls_document(loaded.view());
    const std::filesystem::path saved = *g_dir / "saved.json";
    if (!save_controls_file(saved, loaded.view())) {
        __builtin_trap();
    }
    Stores reloaded;
    if (!load_controls_file(saved, reloaded.view()) || controls_document(reloaded.view()) != document) {
        __builtin_trap();
    }
    return 0;
}
