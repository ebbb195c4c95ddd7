// A game start with code tables: the start maps the entry segment and the
// patch, and the game's own DMAs map its overlays. Each scenario runs
// xlate::start in a child process, since start owns process-wide state.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/recording_renderer.h"
#include "testsupport/rom_builder.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/pi_dma.h"
#include "xlate/rdram.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"

namespace xlate::test {

namespace {

constexpr const char* kGameId = "test.code.game";
constexpr uint32_t kEntry = 0x80000400;
constexpr uint32_t kMesg = 0x80300000;
// The second overlay ends at 0xA69570 + 0x55F70 = 0xABF4E0, which lies below this size.
constexpr std::size_t kRomSize = 0xAC8000; // holds both overlays

void front_entry(uint8_t*, xlate_context*) {}
void front_only(uint8_t*, xlate_context*) {}
void match_entry(uint8_t*, xlate_context*) {}
void patch_function(uint8_t*, xlate_context*) {}

// 0: not run; otherwise the number of the first failed check, or 100.
std::atomic<int> g_result{0};
// What the entry does after its checks.
bool g_end_on_front_only_lookup = false;

// The return leaves the entry at the first failed check, so a later one cannot overwrite its
// number. The macro therefore fits only functions that return void.
#define CHECK(n, cond)          \
    do {                        \
        if (!(cond)) {          \
            g_result = n;       \
            xlate::quit();      \
            return;             \
        }                       \
    } while (0)

// The game's way to read ROM: osEPiStartDma, found through its section entry.
void epi_dma(uint8_t* rdram, uint32_t device, uint32_t ram, uint32_t size) {
    // The message block is filled with the result words the call reads: the RAM address, the
    // device address in ROM and the size.
    xlate::wr_u32(rdram, kMesg + 4, 0);
    xlate::wr_u32(rdram, kMesg + 8, ram);
    xlate::wr_u32(rdram, kMesg + 0xC, device);
    xlate::wr_u32(rdram, kMesg + 0x10, size);
    // The cartridge set-up runs before the DMA, whose first argument is the address of the
    // cartridge handle.
    call(xlate::get_function(0x80011990), rdram, {}); // osCartRomInit
    CallArgs args;
    args.a0 = sx(xlate::kCartHandleAddress);
    args.a1 = sx(kMesg);
    call(xlate::get_function(0x80011E20), rdram, args);
}

void test_entry(uint8_t* rdram, xlate_context*) {
    // The checks run in dependency order: first what the start itself mapped, then each overlay as
    // the DMA brings it in. A lookup made before its DMA would find nothing to resolve to.
    CHECK(1, xlate::get_function(kEntry) == test_entry);
    CHECK(2, xlate::get_function(0x80801000) == patch_function);
    CHECK(3, xlate::rd_u32(rdram, 0x80801000) == 0xDEADBEEF);    // the patch image, swizzled
    // ROM 0x1000 is loaded at kEntry, so the word that run_game puts at ROM 0x1010 appears 0x10
    // bytes past the entry.
    CHECK(4, xlate::rd_u32(rdram, kEntry + 0x10) == 0x3C1D8004); // the entry segment
    epi_dma(rdram, 0x00A21750, xlate::kOverlayArea, 0x100);
    CHECK(5, xlate::get_function(0x80090000) == front_entry);
    CHECK(6, xlate::get_function(0x80090020) == front_only);
    CHECK(7, xlate::rd_u32(rdram, xlate::kOverlayArea) == 0x27BDFFE8);
    // Both overlays live at 0x80090000, so loading the second one replaces the first, and the same
    // address now resolves to match_entry.
    epi_dma(rdram, 0x00A69570, xlate::kOverlayArea, 0x100);
    CHECK(8, xlate::get_function(0x80090000) == match_entry);
    if (g_end_on_front_only_lookup) {
        // The second overlay has no function at 0x80090020, so this lookup must end the process.
        // The check after it is reached only if the lookup returns, and it then records 9.
        xlate::get_function(0x80090020);
        CHECK(9, false);
    }
    // Loading the first overlay again must bring back front_only, which the second one had
    // displaced.
    epi_dma(rdram, 0x00A21750, xlate::kOverlayArea, 0x100);
    CHECK(10, xlate::get_function(0x80090020) == front_only);
    g_result = 100;
    xlate::quit();
}

// These registrations take effect at static initialisation, for the whole test program. Each
// section number must match an index in kStartLayout, and each address must lie inside that
// section.
XLATE_REGISTER_FUNCTION(0, kEntry, 56, test_entry);
XLATE_REGISTER_FUNCTION(2, 0x80090000, 8, front_entry);
XLATE_REGISTER_FUNCTION(2, 0x80090020, 8, front_only);
XLATE_REGISTER_FUNCTION(3, 0x80090000, 8, match_entry);

const xlate::CodeSectionLayout kStartLayout[] = {
    {0x1000, 0x80000400, 0x50, 0},
    {0x1050, 0x80000450, 0x29960, 1},
    {0xA21750, 0x80090000, 0x33BC0, 2},
    {0xA69570, 0x80090000, 0x55F70, 3},
};
constexpr int32_t kOverlaysByIndex[] = {-1};
const xlate::SectionFunction kPatchFuncs[] = {{patch_function, 0, 4}};
xlate::SectionTableEntry g_patch_sections[] = {{0, 0x80801000, 4, kPatchFuncs, 1, nullptr, 0, 2}};
const uint8_t kPatchImage[] = {0xDE, 0xAD, 0xBE, 0xEF};

void run_game() {
    const std::filesystem::path dir = fresh_dir("code-start");
    xlate::register_config_path(dir);

    RomBuilder rom(kRomSize);
    rom.internal_name("TEST CODE").pattern(3).word(0x1010, 0x3C1D8004).word(0xA21750, 0x27BDFFE8);
    xlate::GameEntry game;
    // The hash is taken after the last word is placed, so it belongs to the same image that is
    // written to the file below.
    game.rom_hash = rom.hash();
    game.internal_name = "TEST CODE";
    game.display_name = "Test Code Game";
    game.game_id = kGameId;
    game.save_type = 3;
    game.enabled = true;
    game.entry_address = xlate::n64_reg(kEntry);
    game.entry_segment_rom = 0x1000;
    game.entry_segment_size = 0x100000;
    game.entry_function = test_entry;
    xlate::register_game(game);
    const std::filesystem::path file = dir / "user.rom";
    write_file(file, rom.big_endian());
    if (xlate::select_rom(file, kGameId) != xlate::RomResult::Accepted) {
        std::fprintf(stderr, "test ROM was refused\n");
        // Status 90 differs from the 0 and 1 that the two tests expect, so a refused ROM fails
        // both.
        std::exit(90);
    }

    // Tables and patch are registered before the start, because the entry looks up their functions
    // as soon as it runs.
    xlate::register_code_tables(kStartLayout, 4, kOverlaysByIndex);
    xlate::overlays::register_patches(kPatchImage, sizeof(kPatchImage), g_patch_sections, 1);

    kestrel::gfx_callbacks gfx{};
    gfx.update_gfx = [](kestrel::gfx_callbacks::gfx_data_t) {
        // The callback may run many times, and the flag lets the first run alone start the game.
        static bool started = false;
        if (!started) {
            started = true;
            xlate::start_game(kGameId, "");
        }
    };
    // The Gfx Thread needs a renderer; the recording one draws nothing.
    xlate::start(xlate::Version(0, 1, 2), {reinterpret_cast<void*>(1), 7}, {}, {xlate::test::recording_factory}, {}, {},
                 gfx, {}, {}, {});
    std::filesystem::remove_all(dir);
}

class GameCodeStart : public ::testing::Test {
protected:
    // In this style the child runs the test program afresh instead of continuing from a plain
    // fork, so it does not inherit threads or state left by earlier tests.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GameCodeStart, EntryPatchAndOverlaysResolveThroughTheLoadedMap) {
    EXPECT_EXIT(
        {
            run_game();
            std::exit(g_result == 100 ? 0 : g_result.load());
        },
        ::testing::ExitedWithCode(0), "");
}

// Adding 50 keeps an ordinary return apart from the expected status 1. If the lookup returned,
// check 9 would give 59, and a failed first check would give 51 rather than a misleading 1.
TEST_F(GameCodeStart, AFunctionOfTheUnmappedOverlayEndsTheProcess) {
    EXPECT_EXIT(
        {
            g_end_on_front_only_lookup = true;
            run_game();
            std::exit(50 + g_result);
        },
        ::testing::ExitedWithCode(1), "Failed to find function at 0x80090020\n");
}

} // namespace

} // namespace xlate::test
