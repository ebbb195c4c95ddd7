// The program tests' vector mod and the mod whose export it calls, from
// their archives to their hooks' lines: scanned from a mods folder, their
// symbols read, translated, linked against the heap, setting and print
// exports, and the hooked library open of a synthetic game translated again
// from its MIPS words; a call of the open runs both hooks, whose lines are
// those the same C gives under qemu-mips, and the library's list insert runs
// the mod's replacement. Under the sanitizers this is the whole mod
// pipeline's run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testsupport/build_path.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/game_table.h"
#include "xlate/mod_exports.h"
#include "xlate/mod_system.h"
#include "xlate/mods/config_exports.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/mods/mod_heap.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/rom_image.h"
#include "xlate/runtime.h"
#include "xlate/version.h"
#include "xlate/xlator/decoder.h"

namespace xlate::mods::test {
namespace {

namespace fs = std::filesystem;

// Where the vector mod replaces the library's list insert and hooks its open.
constexpr uint32_t kSectionRom = 0x1050;
constexpr uint32_t kInsertVram = 0x80013F30;
constexpr uint32_t kOpenVram = 0x80013F8C;
constexpr uint32_t kOpenOffset = kOpenVram - kInsertVram;
// The open's configuration record, whose second word the entry hook sets.
constexpr uint32_t kConfig = 0x80200000;
constexpr uint32_t kOpenedWord = 0x80033A30;
// The open's own test: 1 when the word is clear, else 0.
// lui t6, 0x8003; lw t6, 0x3A30(t6); bnez t6, 1f; move v0, zero; addiu v0, zero, 1; 1: jr ra; nop
constexpr uint32_t kOpenWords[] = {0x3C0E8003, 0x8DCE3A30, 0x15C00002, 0x00001025, 0x24020001, 0x03E00008, 0};

// The native form answers 7, so a run of it shows.
__attribute__((noinline)) void library_open(uint8_t*, xlate_context* ctx) {
    ctx->r2 = 7;
}

// The native insert links nothing, so only the replacement's links show.
__attribute__((noinline)) void library_insert(uint8_t*, xlate_context* ctx) {
    ctx->r2 = 9;
}

SectionFunction functions[] = {{library_insert, 0, 0x24}, {library_open, kOpenOffset, sizeof kOpenWords}};
SectionTableEntry sections[] = {{kSectionRom, kInsertVram, 0x100, functions, 2, nullptr, 0, 0}};

std::string printed;

// The program test build's print export, collecting here.
void print_text(uint8_t* rdram, xlate_context* ctx) {
    const auto start = static_cast<uint32_t>(ctx->r4);
    for (uint32_t i = 0; i < static_cast<uint32_t>(ctx->r5); i++) {
        printed += static_cast<char>(rd_u8(rdram, start + i));
    }
}

std::vector<uint8_t> rom() {
    std::vector<uint8_t> bytes(0x2000);
    for (std::size_t w = 0; w < std::size(kOpenWords); ++w) {
        for (int b = 0; b < 4; ++b) {
            bytes[kSectionRom + kOpenOffset + w * 4 + b] = static_cast<uint8_t>(kOpenWords[w] >> (24 - 8 * b));
        }
    }
    return bytes;
}

// What the driver prints under qemu-mips for the factor.
std::string under_qemu(int factor) {
    const std::string command = std::string("qemu-mips -cpu 24Kf ") + xlate::test::build_path("BRX_VECTOR_DRIVER") +
                                " " + std::to_string(factor);
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[256];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) {
            out.append(chunk, n);
        }
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return out;
}

class VectorMod : public ::testing::Test {
protected:
    void SetUp() override {
        Xlator::init_decoder_options();
        saved_version_ = get_project_version();
        get_project_version() = Version(1, 0, 0, "");
        dir_ = xlate::test::fresh_dir("vector-mod");
        register_config_path(dir_);
        set_mod_system(&system_);
        context().register_game(kModGameId);
        context().set_mods_config_path(dir_ / "mods.json");
        overlays::register_sections({sections, 1, 1}, {nullptr, 0});
        overlays::init_overlays();
        overlays::load_overlays(kSectionRom, kInsertVram, 0x100);
        set_rom_contents(rom());
        register_heap_exports();
        register_config_exports();
        register_hook_exports();
        register_mod_export("print_text", &print_text);
        printed.clear();
        game_.mod_game_id = kModGameId;
        const fs::path built = xlate::test::build_path("BRX_TEST_MOD_DIR");
        fs::create_directories(dir_ / "mods");
        fs::copy_file(built / "vector_tables.xlm", dir_ / "mods" / "vector.xlm");
        fs::copy_file(built / "vector_scale_tables.xlm", dir_ / "mods" / "vector_scale.xlm");
    }
    void TearDown() override {
        context().unload_mods();
        clear_hook_slots();
        set_mod_system(nullptr);
        fs::remove_all(dir_);
        get_project_version() = saved_version_;
    }
    ModContext& context() { return system_.context(); }

    ContextModSystem system_;
    xlate::test::Rdram rdram_;
    GameEntry game_;
    fs::path dir_;
    Version saved_version_;
};

TEST_F(VectorMod, TheHooksOfTheTranslatedModPrintWhatQemuPrints) {
    ASSERT_TRUE(context().scan_mod_folder(dir_ / "mods").empty());
    context().enable_mod("test_vector_scale", true, false);
    context().enable_mod("test.vector", true, false);
    uint32_t used = 0;
    const std::vector<ModLoadResult> problems = context().load_mods(game_, "", rdram_, kModCodeAddress, used);
    for (const ModLoadResult& p : problems) {
        ADD_FAILURE() << p.mod_id << " " << static_cast<int>(p.error) << " " << p.detail;
    }
    ASSERT_TRUE(problems.empty());
    init_mod_heap(rdram_, kModCodeAddress + used);

    rdram_.set_u32(kConfig + 4, 36);
    EXPECT_EQ(xlate::test::call(library_open, rdram_, xlate::test::regs(0, xlate::test::sx(kConfig))).v0_s32(), 1);
    EXPECT_EQ(rdram_.u32(kConfig + 4), 20u) << "the entry hook sets the voice count the open reads";
    rdram_.set_u32(kOpenedWord, 1);
    EXPECT_EQ(xlate::test::call(library_open, rdram_, xlate::test::regs(0, xlate::test::sx(kConfig))).v0_s32(), 0)
        << "the open's MIPS runs";
    // The setting's default factor, 3.
    const std::string expected = under_qemu(3);
    ASSERT_NE(expected.find("vector: returned "), std::string::npos) << expected;
    EXPECT_EQ(printed, expected) << "each hook prints on its first run only";
}

TEST_F(VectorMod, TheReplacedInsertLinksThroughTheModsCode) {
    ASSERT_TRUE(context().scan_mod_folder(dir_ / "mods").empty());
    context().enable_mod("test_vector_scale", true, false);
    context().enable_mod("test.vector", true, false);
    uint32_t used = 0;
    ASSERT_TRUE(context().load_mods(game_, "", rdram_, kModCodeAddress, used).empty());
    init_mod_heap(rdram_, kModCodeAddress + used);

    // A head with one item, and a second item put in after the head.
    constexpr uint32_t kHead = 0x80200100, kFirst = 0x80200110, kSecond = 0x80200120;
    rdram_.set_u32(kHead, kFirst);
    rdram_.set_u32(kFirst + 4, kHead);
    xlate::test::call(library_insert, rdram_, xlate::test::regs(xlate::test::sx(kSecond), xlate::test::sx(kHead)));
    EXPECT_EQ(rdram_.u32(kHead), kSecond);
    EXPECT_EQ(rdram_.u32(kSecond), kFirst);
    EXPECT_EQ(rdram_.u32(kSecond + 4), kHead);
    EXPECT_EQ(rdram_.u32(kFirst + 4), kSecond);

    context().unload_mods();
    EXPECT_EQ(xlate::test::call(library_insert, rdram_, xlate::test::regs()).v0_s32(), 9)
        << "an unload gives the insert its own entry back";
}

} // namespace
} // namespace xlate::mods::test
