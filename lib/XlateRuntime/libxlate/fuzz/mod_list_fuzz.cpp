// "mods.json" of any content read through ModContext::read_mods_config from
// a scratch folder, the bytes being the file or, when the first byte says
// so, its backup beside an unreadable file. An unusable file is set aside
// with its bytes intact, and what was read, written back, reads the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/fuzz_scratch.h"
#include "xlate/mods/mod_context.h"
#include "xlate/safe_file.h"

namespace xlate::test {
namespace {

const std::filesystem::path* g_dir = nullptr;

} // namespace
} // namespace xlate::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::filesystem::path dir = xlate::test::fuzz_scratch_dir("mod-list");
    xlate::test::g_dir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    using xlate::mods::ModContext;
    using namespace xlate::test;
    if (size == 0) {
        return 0;
    }
    const bool as_backup = (data[0] & 1) != 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const std::vector<uint8_t> unreadable = {'['};
    empty_fuzz_scratch_dir(*g_dir);
    const fs::path file = *g_dir / "mods.json";
    write_file(file, as_backup ? unreadable : bytes);
    if (as_backup) {
        write_file(xlate::backup_path_for(file), bytes);
    }

    std::string mode = "untouched";
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    const bool read = ModContext::read_mods_config(file, mode, enabled, order);
    fs::path kept = file;
    kept += ".unreadable";
    if (fs::exists(kept) && read_bytes(kept) != (as_backup ? unreadable : bytes)) {
        __builtin_trap();
    }
    if (!read) {
        if (mode != "untouched" || !enabled.empty() || !order.empty()) {
            __builtin_trap(); // a refused file changes nothing
        }
        return 0;
    }

    if (!ModContext::write_mods_config(file, mode, enabled, order)) {
        __builtin_trap();
    }
    std::string mode_again;
    std::unordered_set<std::string> enabled_again;
    std::vector<std::string> order_again;
    if (!ModContext::read_mods_config(file, mode_again, enabled_again, order_again) || mode_again != mode ||
        enabled_again != enabled || order_again != order) {
        __builtin_trap();
    }
    return 0;
}
