// A save file and its backup of any length and content, loaded through
// SaveData::load_file from a scratch folder. The first byte picks the save
// type, the next two where the input splits into the file and the backup
// (one of them may be absent). The buffer ends up as the first copy of
// exactly the save's size, or zero; a file that could not be used is set
// aside with its bytes intact, so nothing the user had is lost.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/fuzz_scratch.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"
#include "xlate/save_data.h"

namespace xlate::test {
namespace {

const std::filesystem::path* g_dir = nullptr;

// Sizes a fuzzer reaches besides the real types' 512 and 2048 bytes.
std::size_t save_size_for(uint8_t selector) {
    const std::size_t real = xlate::save_buffer_size_for(selector % 6);
    return real != 0 && real <= 2048 ? real : 4u << (selector % 5);
}

} // namespace
} // namespace xlate::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::filesystem::path dir = xlate::test::fuzz_scratch_dir("save-data");
    xlate::test::g_dir = &dir;
    xlate::register_config_path(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    using namespace xlate::test;
    if (size < 3) {
        return 0;
    }
    const std::size_t save_size = save_size_for(data[0]);
    const std::size_t split = std::min<std::size_t>(size - 3, data[1] | data[2] << 8);
    // Bit 7 leaves the file out, bit 6 the backup.
    const bool has_target = (data[0] & 0x80) == 0;
    const bool has_backup = (data[0] & 0x40) == 0;
    const std::vector<uint8_t> target(data + 3, data + 3 + split);
    const std::vector<uint8_t> backup(data + 3 + split, data + size);
    empty_fuzz_scratch_dir(*g_dir);

    xlate::SaveData::Hooks hooks;
    hooks.exited = [] { return true; };
    hooks.write_file = [](const fs::path& path, std::span<const uint8_t> bytes) {
        return xlate::write_file_with_backup(path, bytes, xlate::save_file_format(bytes.size()));
    };
    xlate::SaveData save(hooks);
    if (save.set_file_path({}, "fuzz") != xlate::FileNameError::None) {
        __builtin_trap();
    }
    const fs::path file = save.get_file_path();
    fs::create_directories(file.parent_path());
    if (has_target) {
        write_file(file, target);
    }
    if (has_backup) {
        write_file(xlate::backup_path_for(file), backup);
    }
    save.resize(save_size);
    // Stale bytes must not survive a load that finds no usable copy.
    const std::vector<uint8_t> stale(save_size, 0xA5);
    save.write(stale.data(), 0, stale.size());
    save.load_file();

    std::vector<uint8_t> expected(save_size, 0);
    if (has_target && target.size() == save_size) {
        expected = target;
    } else if (has_backup && backup.size() == save_size) {
        expected = backup;
    }
    std::vector<uint8_t> loaded(save_size);
    if (!save.read(loaded.data(), 0, loaded.size()) || loaded != expected) {
        __builtin_trap();
    }
    fs::path kept = file;
    kept += ".unreadable";
    const bool target_unusable = has_target && target.size() != save_size;
    if (target_unusable && !(has_backup && backup.size() == save_size)) {
        if (read_bytes(kept) != target || fs::exists(file)) {
            __builtin_trap();
        }
    } else if (fs::exists(kept)) {
        __builtin_trap();
    }
    if (!save.write_file()) {
        __builtin_trap();
    }
    if (read_bytes(file) != expected) {
        __builtin_trap();
    }
    return 0;
}
