// Writes the test game: a synthetic cartridge image the program test build
// accepts, one of another version (same internal name, other bytes), and the
// identity of the first for that build's configuration.
#include <cstdio>
#include <filesystem>

#include "boot_rom_fixture.h"
#include "game/rom_data.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/rom_builder.h"

namespace brx::test {
namespace {

using xlate::test::RomBuilder;

constexpr const char* kInternalName = "BRX TEST GAME";

// The boot's game data over a pattern: the main thread starts, makes its
// set-ups and loads the front-end overlay, whose image is section 2's size
// with its data, so the load maps the program's front-end routines and the
// main loop enters them. A retrace may reach the audio manager first, so its
// task finds the microcode's data too.
RomBuilder test_game(uint32_t seed) {
    RomBuilder rom(kBootRomSize);
    rom.internal_name(kInternalName).pattern(seed).word(rom_offset_of(rom::kMainThreadInhibit.address), 0);
    place_set_up_data(rom);
    place_overlay_image(rom, kFrontEndImage);
    rom.data(rom_offset_of(rom::kAudioUcodeData.address), xlate::test::audio_ucode_data());
    return rom;
}

int run(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const RomBuilder game = test_game(1);
    xlate::test::write_file(folder / "brx_test_game.z64", game.big_endian());
    xlate::test::write_file(folder / "brx_test_game_other_version.z64", test_game(2).big_endian());

    const std::filesystem::path identity = folder / "test_game_identity.cmake";
    FILE* f = std::fopen(identity.string().c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", identity.string().c_str());
        return 1;
    }
    std::fprintf(f, "set(BRX_ROM_XXH3 \"%016llX\")\nset(BRX_ROM_INTERNAL_NAME \"%s\")\n",
                 static_cast<unsigned long long>(game.hash()), kInternalName);
    return std::fclose(f) == 0 ? 0 : 1;
}

} // namespace
} // namespace brx::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    return brx::test::run(argv[1]);
}
