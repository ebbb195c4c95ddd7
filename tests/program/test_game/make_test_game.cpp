// Writes the test game: a synthetic cartridge image the program test build
// accepts, one of another version (same internal name, other bytes), and the
// identity of the first for that build's configuration.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "boot_rom_fixture.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/synthesizer.h"
#include "game/front_end/curve_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/transition_records.h"
#include "game/rom_data.h"
#include "pak_items_fixture.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/rom_builder.h"
#include "xlate/code_registry.h"
#include "xlate/overlays.h"

// The assembled library open (library_open.s), embedded by the build.
std::span<const uint8_t> brx_library_open_code();

namespace brx::test {
namespace {

using xlate::test::RomBuilder;

constexpr const char* kInternalName = "BRX TEST GAME";

// The boot's game data over a pattern: the main thread starts, makes its
// set-ups and loads the front-end overlay, whose image is section 2's size
// with its data, so the load maps the program's front-end routines and the
// main loop enters them; the match overlay's descriptor and image, section
// 3's size, follow for the load after the front end. A retrace may reach the
// audio manager first, so its task finds the microcode's data too.
// The front end's first run reads tables of its data before any screen: the
// camera transitions (here curves without points, which hold the camera
// still) and the pak save image's item table.
constexpr uint32_t kStillCurves = 0x800D5B50;
static_assert(kStillCurves + front_end::kTransitionCurves * front_end::CurveRecord::size <= rom::kPakItems.address);

uint32_t front_end_offset(uint32_t address) {
    return address - xlate::kOverlayArea + kFrontEnd.rom;
}

void place_front_end_data(RomBuilder& rom) {
    for (uint32_t e = 0; e < front_end::kTransitionEntries; e++) {
        rom.word(front_end_offset(front_end::kTransitions.at(e)), kStillCurves);
    }
    for (uint32_t j = 0; j < front_end::kTransitionCurves * front_end::CurveRecord::size; j += 4) {
        rom.word(front_end_offset(kStillCurves + j), 0);
    }
    plant_pak_items([&](uint32_t at, uint32_t word) { rom.word(front_end_offset(at), word); });
    for (uint32_t at = rom::kScreenDescriptors.address; at < rom::kScreenDescriptors.end(); at += 4) {
        rom.word(front_end_offset(at), 0);
    }
    rom.word(front_end_offset(rom::kInitialSlots.address), static_cast<uint32_t>(front_end::kLastScreen) << 16);
}

const xlate::CodeRegistration* registration_of(xlate_func_t* func) {
    for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
        if (r->func == func) {
            return r;
        }
    }
    return nullptr;
}

uint32_t word_at(std::span<const uint8_t> code, std::size_t index) {
    const uint8_t* b = code.data() + 4 * index;
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// The audio library's open in MIPS at its ROM offset, for the mod tests'
// hook on it: its size is the routine's, and it names the game's own
// synthesizer word (lui/lw, then lui/sw) and synthesizer creation (jal).
bool place_library_open(RomBuilder& rom) {
    const xlate::CodeRegistration* open = registration_of(func_80013F8C);
    const xlate::CodeRegistration* create = registration_of(func_80016FE0);
    const std::span<const uint8_t> code = brx_library_open_code();
    if (open == nullptr || create == nullptr || code.size() < open->rom_size || open->rom_size < 0x24) {
        std::fprintf(stderr, "library_open.s does not fit the game's library open\n");
        return false;
    }
    const uint32_t hi = (audiolib::kSynthesizerWord + 0x8000) >> 16;
    const uint32_t lo = audiolib::kSynthesizerWord & 0xFFFF;
    const bool names_the_word = (word_at(code, 0) & 0xFFFF) == hi && (word_at(code, 1) & 0xFFFF) == lo &&
                                (word_at(code, 6) & 0xFFFF) == hi && (word_at(code, 8) & 0xFFFF) == lo;
    const bool calls_create = word_at(code, 7) == (0x0C000000 | ((create->address >> 2) & 0x3FFFFFF));
    if (!names_the_word || !calls_create) {
        std::fprintf(stderr, "library_open.s names another word or callee than the game's library open\n");
        return false;
    }
    for (uint32_t at = 0; at < open->rom_size; at += 4) {
        rom.word(rom_offset_of(open->address + at), word_at(code, at / 4));
    }
    return true;
}

RomBuilder test_game(uint32_t seed) {
    RomBuilder rom(std::max<std::size_t>(kBootRomSize, kMatchImage.rom_end));
    rom.internal_name(kInternalName).pattern(seed).word(rom_offset_of(rom::kMainThreadInhibit.address), 0);
    place_set_up_data(rom);
    place_overlay_image(rom, kFrontEndImage);
    place_overlay_image(rom, kMatchImage);
    place_front_end_data(rom);
    rom.data(rom_offset_of(rom::kAudioUcodeData.address), xlate::test::audio_ucode_data());
    return rom;
}

int run(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    RomBuilder game = test_game(1);
    if (!place_library_open(game)) {
        return 1;
    }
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
