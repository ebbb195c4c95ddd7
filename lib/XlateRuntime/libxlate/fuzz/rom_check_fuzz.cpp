// A ROM image of any content chosen through select_rom from a scratch
// folder, against a registered game whose image is the seeds' small
// cartridge (in all three byte orders among the seeds). Every result agrees
// with the byte-order check and the hash of the input; an accepted image is
// stored big-endian, and the stored copy then checks and loads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/fuzz_scratch.h"
#include "xlate/game_table.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"

namespace xlate::test {
namespace {

const std::filesystem::path* g_dir = nullptr;
constexpr const char* kGameId = "fuzzgame";

// The seeds' cartridge: the mark, the internal name at 0x20, a counting body.
std::vector<uint8_t> seed_cartridge() {
    std::vector<uint8_t> image(0x1000);
    for (std::size_t i = 0; i < image.size(); i++) {
        image[i] = static_cast<uint8_t>(i * 7);
    }
    const uint8_t mark[4] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(mark), std::end(mark), image.begin());
    const std::string name = "FUZZ CART";
    std::copy(name.begin(), name.end(), image.begin() + 0x20);
    return image;
}

} // namespace
} // namespace xlate::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::filesystem::path dir = xlate::test::fuzz_scratch_dir("rom-check");
    xlate::test::g_dir = &dir;
    xlate::register_config_path(dir / "config");
    xlate::GameEntry game;
    game.game_id = xlate::test::kGameId;
    game.display_name = "Fuzz";
    game.internal_name = "FUZZ CART";
    game.rom_hash = xlate::rom_hash(xlate::test::seed_cartridge());
    xlate::register_game(game);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    using xlate::RomResult;
    using namespace xlate::test;
    empty_fuzz_scratch_dir(*g_dir);
    fs::create_directories(*g_dir / "config");
    const fs::path chosen = *g_dir / "chosen.z64";
    const std::vector<uint8_t> input(data, data + size);
    write_file(chosen, input);

    const RomResult result = xlate::select_rom(chosen, kGameId);
    std::vector<uint8_t> big_endian = input;
    const bool marked = !input.empty() && xlate::rom_to_big_endian(big_endian);
    const xlate::GameEntry& game = *xlate::find_game(kGameId);
    const fs::path stored = xlate::stored_rom_path(kGameId);
    switch (result) {
        case RomResult::ReadFailed:
            if (!input.empty()) {
                __builtin_trap();
            }
            break;
        case RomResult::NotAnN64Rom:
            if (marked) {
                __builtin_trap();
            }
            break;
        case RomResult::Accepted:
            if (!marked || !xlate::check_rom_hash(big_endian, game.rom_hash) || read_bytes(stored) != big_endian ||
                !xlate::check_stored_rom(game)) {
                __builtin_trap();
            }
            break;
        case RomResult::WrongVersion:
        case RomResult::OtherGame:
            if (!marked || xlate::check_rom_hash(big_endian, game.rom_hash) || fs::exists(stored)) {
                __builtin_trap();
            }
            break;
        default:
            __builtin_trap(); // the file is small, readable and the game registered
    }
    return 0;
}
