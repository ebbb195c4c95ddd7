// Loading mods at the game start over a synthetic game: four translated-form
// functions in one code section (one of them also in the program's own patch
// section), a ROM of pattern bytes holding the functions' MIPS code, and the
// code mods of tests/mods, built by the cross compiler; placement cases come
// from hand-written symbol files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xxhash.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../Xlator/tests/tool_support.h"
#include "mods_bps_encoder.h"
#include "mods_symbol_file.h"
#include "testsupport/build_path.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/function_lookup.h"
#include "xlate/mod_exports.h"
#include "xlate/mods/code_handles.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/mods/mod_events.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/mods/mod_symbols.h"
#include "xlate/mods/regeneration.h"
#include "xlate/overlays.h"
#include "xlate/rom_image.h"
#include "xlate/version.h"
#include "xlate/xlator/decoder.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;
using xlate::test::Rdram;
using xlate::test::regs;

// Runs the mod loader end to end and checks both what a load changes and that an unload or a
// failed load changes it back. A test adds prebuilt mods or folder mods written on the spot, calls
// load, and then judges by the returned errors, the values the host functions give, the call
// counter kept by the native bodies and the log the mods write. Regenerated MIPS code gives the
// same values as the native bodies, so the counter and the log tell which of them ran. The section
// tables, the function entries and the ROM outlive a test: the fixture registers them anew, and a
// test that edits a table restores it before asserting on the results.
constexpr uint32_t kModCode = 0x81000000;
// The four bodies add 1, 0x10, 0x100 and 0x1000, one hex digit each, so a single word tells who
// ran as long as none runs 16 times. 0x11 means one game_add and one game_sub; 0 means that no
// native body ran.
constexpr uint32_t kGameCalls = 0x80200000; // what the game functions count
constexpr uint32_t kLog = 0x80300000;       // tests/mods/load_log.h
constexpr uint32_t kAddVram = 0x80001000;
constexpr uint32_t kPatchedVram = 0x80001020;

// Bodies longer than the 16 bytes a replacement reads: each counts its call
// in RDRAM and gives a0 plus its own step.
__attribute__((noinline)) void game_add(uint8_t* rdram, xlate_context* ctx) {
    // The body must stay out of line: inlined into a caller, it would go on running there after
    // the bytes at its entry were overwritten, and a replacement would seem to have no effect.
    wr_u32(rdram, kGameCalls, rd_u32(rdram, kGameCalls) + 1);
    ctx->r2 = n64_reg(static_cast<int32_t>(ctx->r4) + 1);
}
__attribute__((noinline)) void game_sub(uint8_t* rdram, xlate_context* ctx) {
    wr_u32(rdram, kGameCalls, rd_u32(rdram, kGameCalls) + 0x10);
    ctx->r2 = n64_reg(static_cast<int32_t>(ctx->r4) - 1);
}
__attribute__((noinline)) void game_patched(uint8_t* rdram, xlate_context* ctx) {
    wr_u32(rdram, kGameCalls, rd_u32(rdram, kGameCalls) + 0x100);
    // Agrees with the patch image (+7) and not with the ROM's copy (+0x20). For a0 = 5 the patch
    // gives 12 and the ROM's words would give 37, so a result shows which MIPS code was
    // regenerated.
    ctx->r2 = n64_reg(static_cast<int32_t>(ctx->r4) + 7);
}

// Gives 9 for a0 = 0, else a0 - 1.
__attribute__((noinline)) void game_two_returns(uint8_t* rdram, xlate_context* ctx) {
    wr_u32(rdram, kGameCalls, rd_u32(rdram, kGameCalls) + 0x1000);
    ctx->r2 = n64_reg(ctx->r4 == 0 ? 9 : static_cast<int32_t>(ctx->r4) - 1);
}

// The fourth function's native code is set by the test that needs it.
SectionFunction game_functions[] = {
    {game_add, 0x0, 0x10}, {game_sub, 0x10, 0x10}, {game_patched, 0x20, 0x10}, {game_two_returns, 0x30, 0x18}};
// A function's address is the section's plus its offset: 0x80001000 + 0x30 is game_two_returns.
// The ROM side runs in parallel, so the same function's words are at 0x1030. The count of 4 has to
// follow game_functions, and the 0x1000 has to follow the place where synthetic_rom puts the
// words.
SectionTableEntry game_sections[] = {{0x1000, 0x80001000, 0x100, game_functions, 4, nullptr, 0, 0}};
SectionFunction patch_functions[] = {{game_patched, 0x0, 0x10}};
// Holds the same host function as the game section's third entry, so one native entry answers for
// both 0x80001020 and 0x80801000. Its ROM offset 0x0 is what error texts show for a place in the
// patch section.
SectionTableEntry patch_sections[] = {{0x0, 0x80801000, 0x10, patch_functions, 1, nullptr, 0, 0}};

// The MIPS code of the functions above, as regeneration reads it: in the ROM
// at the section's 0x1000, and the patch function's in the patch image. The
// ROM's copy of the patched function adds 0x20, the patch's 7.
constexpr uint32_t kGameWords[] = {
    0x03E00008, 0x24820001, 0, 0, // jr ra; addiu v0, a0, 1
    0x03E00008, 0x2482FFFF, 0, 0, // jr ra; addiu v0, a0, -1
    0x03E00008, 0x24820020, 0, 0, // jr ra; addiu v0, a0, 0x20
    0x14800003, 0x24020009,       // bnez a0, 1f; li v0, 9
    0x03E00008, 0,                // jr ra
    0x03E00008, 0x2482FFFF,       // 1: jr ra; addiu v0, a0, -1
};
constexpr uint32_t kPatchWords[] = {0x03E00008, 0x24820007, 0, 0};

// Writes the most significant byte first, the order in which the ROM, the patch image and a mod's
// binary hold their words: 0x24820001 becomes 24 82 00 01.
std::vector<uint8_t> big_endian(std::span<const uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (const uint32_t w : words) {
        bytes.insert(bytes.end(), {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16),
                                   static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
    }
    return bytes;
}

// Ten times a0 cannot be mistaken for another import's result: the importer adds 1 to it, so 4
// gives 41.
void plain_export(uint8_t*, xlate_context* ctx) {
    ctx->r2 = n64_reg(static_cast<int32_t>(ctx->r4) * 10);
}
// Puts the calling mod's index into the thousands, so the result shows which index was passed.
// With the importer at index 1, a0 = 4 gives 1004 here and 1005 once the importer has added its 1.
void indexed_export(uint8_t*, xlate_context* ctx, std::size_t mod_index) {
    ctx->r2 = n64_reg(static_cast<int32_t>(ctx->r4) + static_cast<int32_t>(mod_index) * 1000);
}

// Gives the same bytes on each call, which lets the patch tests use one call as the patch source
// and have it match the ROM set in SetUp. The code words cover 0x1000 to 0x1047; a test that
// changes pattern bytes has to keep clear of them unless it means to change code.
std::vector<uint8_t> synthetic_rom() {
    std::vector<uint8_t> rom(0x10000);
    for (std::size_t i = 0; i < rom.size(); ++i) {
        rom[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    const std::vector<uint8_t> code = big_endian(kGameWords);
    std::copy(code.begin(), code.end(), rom.begin() + 0x1000);
    return rom;
}

uint64_t digest(std::span<const uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

// Takes a copy of the machine code at a function's entry. As it is a copy, a snapshot from before
// a load keeps its bytes while the entry is overwritten, and comparing it later shows whether the
// entry was put back.
std::array<uint8_t, 16> entry_bytes(xlate_func_t* f) {
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(f), bytes.size());
    return bytes;
}

// Gives each test its own mod system, RDRAM and directory, and registers the synthetic game
// afresh. Decoder options and project version are global to the process, so they are saved first
// and given back at the end.
class ModLoading : public ::testing::Test {
protected:
    void SetUp() override {
        saved_decoder_ = Xlator::decoder_options();
        Xlator::init_decoder_options();
        saved_version_ = get_project_version();
        // The pre-release tag matters: the minimum version test expects a mod that asks for 1.2.0
        // to load on 1.2.0-beta and one that asks for 1.3.0 to be refused.
        get_project_version() = Version(1, 2, 0, "beta");
        dir_ = xlate::test::fresh_dir("mods-loading");
        fs::create_directories(dir_ / "mods");
        register_config_path(dir_);
        set_mod_system(&system_);
        context().register_game(kModGameId);
        context().set_mods_config_path(dir_ / "mods.json");
        overlays::register_sections({game_sections, 1, 1}, {nullptr, 0});
        register_patch_image(big_endian(kPatchWords));
        overlays::init_overlays();
        // Puts the game section at its address, with the same three numbers as in game_sections.
        // Without it the lookups of kAddVram through get_function would have no loaded section to
        // search.
        overlays::load_overlays(0x1000, 0x80001000, 0x100);
        // Sets the whole ROM again for each test, since a test that applies a ROM patch ends with
        // changed and longer contents.
        set_rom_contents(synthetic_rom());
        register_mod_export("test_plain", &plain_export);
        register_mod_indexed_export("test_indexed", &indexed_export);
        game_.mod_game_id = kModGameId;
    }
    void TearDown() override {
        // Has to come first: unloading restores the host entries, which belong to the process and
        // not to the fixture, and it needs the mod system and its code still in place. A test that
        // ended early on an assertion is cleaned up here too.
        context().unload_mods();
        set_mod_system(nullptr);
        fs::remove_all(dir_);
        get_project_version() = saved_version_;
        Xlator::set_decoder_options(saved_decoder_);
    }

    ModContext& context() { return system_.context(); }

    // Stands apart from SetUp so that a test can put another image under the same patch_sections
    // table, even one shorter than the function the table describes.
    static void register_patch_image(const std::vector<uint8_t>& image) {
        overlays::register_patches(image.data(), image.size(), patch_sections, 1);
    }

    // A mod the build made from tests/mods, opened and enabled; its index.
    std::size_t add_built(const std::string& stem) {
        const fs::path file = fs::path(xlate::test::build_path("BRX_TEST_MOD_DIR")) / (stem + "_flat.xlm");
        return open_and_enable(file);
    }
    // A folder mod with the manifest's extra members and files.
    std::size_t add_folder(const std::string& id, const std::string& extra,
                           const std::map<std::string, std::vector<uint8_t>>& files) {
        const fs::path folder = dir_ / "mods" / id;
        fs::create_directories(folder);
        // The text in extra lands just before the closing brace, so it must start with a comma or
        // be empty. It may name a member again: the version tests repeat minimum_xlate_version and
        // count on the later value, not the 0.1.0 written here.
        xlate::test::write_text(folder / "mod.json", R"({"game_id": ")" + std::string(kModGameId) + R"(", "id": ")" +
                                                         id + R"(", "display_name": "Mod )" + id +
                                                         R"(", "version": "1.0.0", "authors": ["A"], )"
                                                         R"("minimum_xlate_version": "0.1.0")" +
                                                         extra + "}");
        for (const auto& [name, bytes] : files) {
            xlate::test::write_file(folder / name, bytes);
        }
        return open_and_enable(folder);
    }
    std::size_t open_and_enable(const fs::path& path) {
        std::string detail;
        EXPECT_EQ(context().open_loose_mod(path, detail, {}, true), ModOpenError::Good) << path << ": " << detail;
        // The mod just opened is the last one, so its index is the count minus one. The index
        // holds until the order changes or the mods are closed; the tests also use it as load
        // order.
        const std::size_t index = context().mod_count() - 1;
        context().enable_mod(context().get_mod_id(index), true, false);
        return index;
    }

    // Loads the enabled mods with their code placed from kModCode upwards. An empty list means
    // success; used_ receives how many bytes of RDRAM the placed code took, gaps included.
    std::vector<ModLoadResult> load(const std::string& game_mode = {}) {
        return context().load_mods(game_, game_mode, rdram_, kModCode, used_);
    }
    xlate_func_t* exported(std::size_t mod, const std::string& name) {
        return context().get_mod(mod)->find_export(name);
    }
    std::vector<uint32_t> log() const {
        std::vector<uint32_t> marks;
        // The word at kLog is the number of marks and the marks follow from kLog + 4, so the words
        // 2, 0xA1, 0xB1 read as two marks. Setting the count to 0 is enough to clear the log;
        // older marks behind it are no longer read.
        for (uint32_t i = 0; i < rdram_.u32(kLog); ++i) {
            marks.push_back(rdram_.u32(kLog + 4 + 4 * i));
        }
        return marks;
    }

    ContextModSystem system_;
    Rdram rdram_;
    GameEntry game_;
    // Bytes taken from kModCode on by the last load; 0 after a load that placed nothing or failed.
    uint32_t used_ = 0;
    fs::path dir_;
    Xlator::DecoderOptions saved_decoder_;
    Version saved_version_;
};

// One line per error, meant for assertion messages: mod id, error number and detail.
std::string results_text(const std::vector<ModLoadResult>& results) {
    std::string text;
    for (const ModLoadResult& r : results) {
        text += r.mod_id + " " + std::to_string(static_cast<int>(r.error)) + " " + r.detail + "\n";
    }
    return text;
}

// ---- Placement ---------------------------------------------------------------

std::vector<uint8_t> code_bytes(std::size_t size) {
    std::vector<uint8_t> code(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Starts 40 43 46 49 and wraps at 256. The byte at 0x100 is 0x40 again, which is not zero,
        // so a last byte that was never copied would show.
        code[i] = static_cast<uint8_t>(0x40 + i * 3);
    }
    return code;
}

// The size counts the bytes stored in the file and leaves out bss: one_section goes with 0x100,
// although it fills 0x120 in RDRAM.
std::map<std::string, std::vector<uint8_t>> code_files(const xlate::test::SymFile& symbols, std::size_t code_size) {
    return {{"mod_syms.bin", symbols.bytes()}, {"mod_binary.bin", code_bytes(code_size)}};
}

constexpr uint32_t kLocal = 0x80000000; // a relocation target naming a section of the mod

// One section of 0x100 bytes and 0x20 of bss.
xlate::test::SymFile one_section() {
    xlate::test::SymFile file;
    file.sections.push_back({.rom = 0, .vram = 0x80400000, .size = 0x100, .bss_size = 0x20});
    return file;
}

// 0x101 bytes without bss, then a section whose first word points 4 bytes
// into the first, then a fixed-address one whose word (in RDRAM already)
// points at the second.
xlate::test::SymFile three_sections() {
    xlate::test::SymFile file;
    // The size is odd on purpose. In the file the next section starts at 0x104, the next word
    // boundary, while in RDRAM the placement has to round up much further.
    file.sections.push_back({.rom = 0, .vram = 0x80400000, .size = 0x101});
    file.sections.push_back({.rom = 0x104, .vram = 0x80400200, .size = 8, .relocs = {{0, 2, 4, kLocal | 0}}});
    // This section keeps its address 0x80600000 and takes no room in the mod area. Its word is
    // read from RDRAM and not from the mod's binary, so the test has to write it there before
    // loading.
    file.sections.push_back({.flags = kSectionFlagFixedAddress | kSectionFlagGloballyLoaded,
                             .rom = 0x10C,
                             .vram = 0x80600000,
                             .size = 8,
                             .relocs = {{4, 2, 0, kLocal | 1}}});
    return file;
}

TEST_F(ModLoading, SectionsArePlacedWithTheirGapsAndRelocatedWordsReadBack) {
    // Dirties the bytes where the first mod's bss will land; in memory that was zero already, the
    // check for zeroing would prove nothing.
    rdram_.fill(kModCode + 0x100, 0x20, 0xEE);
    // The word starts as the address the second section was linked at, 0x80400200, and should end
    // as the address where that section is placed.
    rdram_.set_u32(0x80600004, 0x80400200);
    const std::size_t first = add_folder("first", "", code_files(one_section(), 0x100));
    // 0x114 is the end of the last section in the file, 0x10C + 8.
    std::vector<uint8_t> words = code_bytes(0x114);
    const auto put_word = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            words[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        }
    };
    // Offset 0x104 is the second section's first word. It points to 0x80400004, 4 bytes into the
    // first section as linked, and has to move along with it.
    put_word(0x104, 0x80400004);
    add_folder("second", "", {{"mod_syms.bin", three_sections().bytes()}, {"mod_binary.bin", words}});

    // The message after << is evaluated when the assertion fails, so a passing test loads once;
    // after a failure the second load supplies the text of the errors.
    ASSERT_TRUE(load().empty()) << results_text(load());
    // The first mod takes 0x100 bytes of code, 0x20 of bss and a gap of 0x400, which makes 0x520;
    // the second mod starts right behind that.
    const uint32_t second = kModCode + 0x520;
    EXPECT_EQ(context().get_mod(first)->section_addresses, std::vector<uint32_t>{kModCode});
    EXPECT_EQ(context().get_mod(first + 1)->section_addresses,
              (std::vector<uint32_t>{second, second + 0x510, 0x80600000}));
    // The second mod adds 0x101 rounded up to 0x110 plus the 0x400 gap, then 8 rounded up to 0x10
    // plus 0x400. The section at the fixed address adds nothing.
    EXPECT_EQ(used_, 0x520u + 0x510 + 0x410);
    EXPECT_EQ(rdram_.bytes(kModCode, 4), (std::vector<uint8_t>{0x40, 0x43, 0x46, 0x49}));
    EXPECT_EQ(rdram_.bytes(kModCode + 0x100, 0x20), std::vector<uint8_t>(0x20, 0)) << "bss zeroed";
    EXPECT_EQ(rdram_.u8(second + 0x100), code_bytes(0x101)[0x100]) << "the odd last byte";
    EXPECT_EQ(rdram_.u32(second + 0x510), second + 4) << "moved with the first section";
    EXPECT_EQ(rdram_.u32(0x80600004), second + 0x510) << "the fixed section's word, in place";
}

TEST_F(ModLoading, ACustomGameModeAndMinimumVersionsDecideWhatLoads) {
    add_folder("mode", R"(, "custom_gamemode": true)", code_files(one_section(), 0x100));
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(used_, 0u) << "left out of the normal game";
    context().unload_mods();
    // The same enabled mod now loads, since the mode is named; it takes the 0x520 bytes of
    // one_section.
    EXPECT_TRUE(load("mode").empty());
    EXPECT_EQ(used_, 0x520u);
    context().unload_mods();

    add_folder("beta_ok", R"(, "minimum_xlate_version": "1.2.0")", {});
    EXPECT_TRUE(load().empty()) << "1.2.0 loads on 1.2.0-beta";
    context().unload_mods();
    // The two mods added earlier stay enabled, so the single error also shows that one refused mod
    // does not bring errors upon the others.
    add_folder("too_new", R"(, "minimum_xlate_version": "1.3.0")", {});
    const std::vector<ModLoadResult> results = load();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].mod_id, "too_new");
    EXPECT_EQ(results[0].error, ModLoadError::MinimumVersionNotMet);
    EXPECT_EQ(results[0].detail, "1.3.0");
}

// ---- ROM patches -------------------------------------------------------------

TEST_F(ModLoading, OnePatchModPatchesTheRomAndASecondOneConflicts) {
    std::vector<uint8_t> target = synthetic_rom();
    target[0x1234] ^= 0xFF;
    // Growing the image as well as changing a byte checks that the patched ROM takes the size of
    // the target and not that of the source.
    target.resize(target.size() + 16, 0x5A);
    const std::vector<uint8_t> patch = xlate::test::bps_encode(synthetic_rom(), target).patch;
    const uint64_t before = digest(get_rom());
    add_folder("patch_one", "", {{"patch.bps", patch}});
    add_folder("patch_two", "", {{"patch.bps", patch}});
    std::vector<ModLoadResult> results = load();
    ASSERT_EQ(results.size(), 1u);
    // The later mod in load order is the one reported. It is named by its id, while the detail
    // names the earlier one by its display name.
    EXPECT_EQ(results[0].mod_id, "patch_two");
    EXPECT_EQ(results[0].error, ModLoadError::RomPatchConflict);
    EXPECT_EQ(results[0].detail, "conflicts with Mod patch_one");
    // The first mod's patch is valid by itself, yet it is not applied either: the conflict stops
    // the run before the ROM changes.
    EXPECT_EQ(digest(get_rom()), before) << "nothing patched";

    context().enable_mod("patch_two", false, false);
    ASSERT_TRUE(load().empty());
    EXPECT_EQ(digest(get_rom()), digest(target));
}

TEST_F(ModLoading, ARefusedPatchLeavesTheRomAsItWasAndSaysWhy) {
    std::vector<uint8_t> target = synthetic_rom();
    target[0x10] = 0;
    std::vector<uint8_t> damaged = xlate::test::bps_encode(synthetic_rom(), target).patch;
    // One flipped bit in the middle leaves the patch the right size but breaks its checksum, so
    // the refusal has to come from that check.
    damaged[damaged.size() / 2] ^= 0x01;
    // Made from a source of the same size but other bytes.
    std::vector<uint8_t> other_source = synthetic_rom();
    // The size still matches the loaded ROM, so the length cannot give the mismatch away; the
    // source's contents have to be compared.
    other_source[0x20] ^= 0xFF;
    const std::vector<uint8_t> for_another_rom = xlate::test::bps_encode(other_source, target).patch;
    const struct {
        const char* id;
        std::vector<uint8_t> patch;
        const char* detail;
    } cases[] = {
        {"damaged", damaged, "the patch checksum does not match"},
        {"another_rom", for_another_rom, "the patch is for another ROM"},
    };
    const uint64_t before = digest(get_rom());
    for (const auto& c : cases) {
        context().unload_mods();
        add_folder(c.id, "", {{"patch.bps", c.patch}});
        const std::vector<ModLoadResult> results = load();
        ASSERT_EQ(results.size(), 1u) << c.id;
        EXPECT_EQ(results[0].mod_id, c.id);
        EXPECT_EQ(results[0].error, ModLoadError::InvalidRomPatch) << c.id;
        EXPECT_EQ(results[0].detail, c.detail) << c.id;
        EXPECT_EQ(digest(get_rom()), before) << c.id;
        // Turned off so that the next case gets one error of its own and not this one's as well.
        context().enable_mod(c.id, false, false);
    }
}

// ---- Imports, hooks ----------------------------------------------------------

TEST_F(ModLoading, ImportsBindEachKindAndAnUnknownNameFails) {
    const std::size_t exporter = add_built("load_exporter");
    const std::size_t importer = add_built("load_importer");
    ASSERT_TRUE(load().empty()) << results_text(load());
    const struct {
        const char* function;
        int32_t a0;
        int32_t v0;
    } rows[] = {
        {"call_plain", 4, 41},                                              // 4 * 10, + 1
        {"call_indexed", 4, 4 + static_cast<int32_t>(importer) * 1000 + 1}, // the mod index third
        {"call_own", 4, 6},                                                 // "." : 4 + 1, + 1
        {"call_helper", 4, 9},                                              // the exporter: 4 * 2, + 1
    };
    for (const auto& row : rows) {
        xlate_func_t* f = exported(importer, row.function);
        ASSERT_NE(f, nullptr) << row.function;
        EXPECT_EQ(xlate::test::call(f, rdram_, regs(row.a0)).v0_s32(), row.v0) << row.function;
    }
    // The exporter's event reaches the importer's callback; the one on the
    // optional dependency's event was dropped.
    ASSERT_EQ(event_table().size(), 1u);
    xlate::test::call(exported(exporter, "send_ping"), rdram_, regs());
    EXPECT_EQ(log(), std::vector<uint32_t>{0x70});
    xlate_func_t* absent = exported(importer, "call_absent");
    // In this style the death test runs the test program again in a child process and repeats the
    // test up to the statement, instead of going on from a bare fork. The fatal error then ends
    // the child with code 1, and the parent goes on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(xlate::test::call(absent, rdram_, regs(1)), ::testing::ExitedWithCode(1),
                "Fatal error in mod \"Importer\": Called function \"absent_function\" in unmet optional "
                "dependency \"test_absent\"");

    // A dependency the manifest does not declare cannot be linked.
    context().unload_mods();
    ASSERT_TRUE(load().empty());
    ModHandle& mod = *context().get_mod(importer);
    // The declaration is taken out of the loaded manifest after a good load, and link_mod_code is
    // then called directly, because this reaches the internal check that the import's dependency
    // is known.
    mod.manifest.dependencies_by_id.erase("test_absent");
    std::string detail;
    EXPECT_EQ(context().link_mod_code(mod, importer, {}, detail), CodeModLoadError::InternalError);
    EXPECT_EQ(detail, "Failed to find import dependency while loading code: test_absent");

    context().unload_mods();
    // The two good mods are turned off so that the list of errors belongs to the bad one.
    context().enable_mod("test.importer", false, false);
    context().enable_mod("test_exporter", false, false);
    add_built("load_bad_import");
    const std::vector<ModLoadResult> results = load();
    ASSERT_EQ(results.size(), 1u) << results_text(results);
    EXPECT_EQ(results[0].mod_id, "test.bad_import");
    EXPECT_EQ(results[0].error, ModLoadError::FailedToLoadCode);
    EXPECT_EQ(results[0].detail, "Imported function not found:*:no_such_export");
}

TEST_F(ModLoading, ACallbackOnAnEventNobodyHasFails) {
    add_built("load_bad_callback");
    const std::vector<ModLoadResult> results = load();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].detail, "Event for callback not found:*:no_such_event");
    EXPECT_TRUE(event_table().empty());
}

TEST_F(ModLoading, HooksOfTwoModsShareASlotAndRunInLoadOrder) {
    add_built("load_replacer");
    add_built("load_hook_a");
    const std::size_t hook_b = add_built("load_hook_b");
    ASSERT_TRUE(load().empty()) << results_text(load());
    EXPECT_EQ(context().hook_slot_map().size(), 2u) << "one slot for the entry, one for the return";
    EXPECT_EQ(xlate::test::call(game_add, rdram_, regs(5)).v0_s32(), 105);
    // Entry hooks run in load order and return hooks in the reverse, so the mods nest around the
    // replacement's own mark 0x50: A enters first and leaves last.
    EXPECT_EQ(log(), (std::vector<uint32_t>{0xA1, 0xB1, 0x50, 0xB2, 0xA2}));
    EXPECT_EQ(rdram_.u32(kGameCalls), 0u) << "the game's own body did not run";
    EXPECT_EQ(context().regenerated_game_code(), nullptr) << "the replacement carries the hooks";

    context().unload_mods();
    // Moving the second hook mod to the front swaps the nesting, which shows that the order comes
    // from the load order and not from the mods' ids or the order of opening.
    context().set_mod_index(kModGameId, context().get_mod_id(hook_b), 0);
    ASSERT_TRUE(load().empty());
    rdram_.set_u32(kLog, 0);
    xlate::test::call(game_add, rdram_, regs(5));
    EXPECT_EQ(log(), (std::vector<uint32_t>{0xB1, 0xA1, 0x50, 0xA2, 0xB2}));
}

// ---- Regeneration of hooked game functions ----------------------------------

std::string hook_detail(CodeModLoadError error, const char* place) {
    return code_load_error_to_string(error) + ":" + place;
}

TEST_F(ModLoading, AHookedFunctionRunsItsMipsCodeWithTheHooksOfTwoModsInLoadOrder) {
    const std::array<uint8_t, 16> before = entry_bytes(game_add);
    add_built("load_hook_a");
    add_built("load_hook_b");
    ASSERT_TRUE(load().empty()) << results_text(load());
    ASSERT_NE(context().regenerated_game_code(), nullptr);
    EXPECT_EQ(context().regenerated_patch_code(), nullptr);
    EXPECT_EQ(xlate::test::call(game_add, rdram_, regs(5)).v0_s32(), 6);
    // Looks the function up by its game address. The host entry is what was redirected, so this
    // path and the direct call above both reach the regenerated code and log four marks each.
    EXPECT_EQ(xlate::test::call(get_function(kAddVram), rdram_, regs(7)).v0_s32(), 8);
    EXPECT_EQ(log(), (std::vector<uint32_t>{0xA1, 0xB1, 0xB2, 0xA2, 0xA1, 0xB1, 0xB2, 0xA2}));
    EXPECT_EQ(rdram_.u32(kGameCalls), 0u) << "the regenerated code ran, not the native body";
    EXPECT_EQ(xlate::test::call(game_sub, rdram_, regs(5)).v0_s32(), 4) << "an unhooked function keeps its entry";

    // Unloading puts the entry back before the code it jumped to goes.
    context().unload_mods();
    EXPECT_EQ(context().regenerated_game_code(), nullptr);
    // The bytes must match exactly: an entry left pointing at released code would crash on the
    // next call.
    EXPECT_EQ(entry_bytes(game_add), before);
    rdram_.set_u32(kLog, 0);
    EXPECT_EQ(xlate::test::call(game_add, rdram_, regs(5)).v0_s32(), 6);
    // 0x11 is 0x10 from the game_sub call made while the mods were loaded plus 1 from the game_add
    // call just above, which runs the native body again.
    EXPECT_EQ(rdram_.u32(kGameCalls), 0x11u);
    EXPECT_TRUE(log().empty());
}

TEST_F(ModLoading, AnEntryAndAReturnHookOfTwoModsRegenerateOneFunctionHookedAtEveryReturn) {
    add_built("load_hook_entry");
    add_built("load_hook_exit");
    ASSERT_TRUE(load().empty()) << results_text(load());
    const RegeneratedCode* code = context().regenerated_game_code();
    ASSERT_NE(code, nullptr);
    EXPECT_NE(std::get<xlate_func_t*>(code->handle()->get_function_pointer(0)), nullptr);
    EXPECT_EQ(std::get<xlate_func_t*>(code->handle()->get_function_pointer(1)), nullptr) << "one function";
    // a0 = 0 leaves through the first jr ra and a0 = 5 through the second. Each call logs 0xD2
    // once, so the return hook sits at both exits.
    EXPECT_EQ(xlate::test::call(game_two_returns, rdram_, regs(0)).v0_s32(), 9);
    EXPECT_EQ(xlate::test::call(game_two_returns, rdram_, regs(5)).v0_s32(), 4);
    EXPECT_EQ(log(), (std::vector<uint32_t>{0xC1, 0xD2, 0xC1, 0xD2}));
    EXPECT_EQ(rdram_.u32(kGameCalls), 0u);
}

TEST_F(ModLoading, AHookOnAFunctionTheProgramPatchesRegeneratesThePatchCode) {
    add_built("load_hook_patched");
    ASSERT_TRUE(load().empty()) << results_text(load());
    EXPECT_EQ(context().regenerated_game_code(), nullptr) << "the game's own code is not translated";
    ASSERT_NE(context().regenerated_patch_code(), nullptr);
    // 5 + 7 gives 12; the ROM's copy would give 5 + 0x20, which is 37.
    EXPECT_EQ(xlate::test::call(game_patched, rdram_, regs(5)).v0_s32(), 12) << "the patch's words, not the ROM's";
    EXPECT_EQ(xlate::test::call(get_function(0x80801000), rdram_, regs(1)).v0_s32(), 8);
    EXPECT_EQ(log(), (std::vector<uint32_t>{0xE1, 0xE2, 0xE1, 0xE2}));
    EXPECT_EQ(rdram_.u32(kGameCalls), 0u);
}

// The game's add is regenerated first; the patch job that follows fails and
// takes the add's entry back with it.
TEST_F(ModLoading, AFailingPatchJobPutsBackTheEntriesOfTheGameJob) {
    const struct {
        const char* name;
        // In the second row the image has 8 bytes while patch_functions gives the function 0x10,
        // so its code runs past the end of the image.
        std::vector<uint32_t> patch_words;
        std::string detail;
    } rows[] = {
        {"untranslatable", {0x70851002, 0x03E00008, 0, 0}, "Code mod loading internal error"},
        {"past the image",
         {0x03E00008, 0},
         hook_detail(CodeModLoadError::InvalidHook, "section: 0x0 func: 0x80801000")},
    };
    const std::array<uint8_t, 16> add_before = entry_bytes(game_add);
    const std::array<uint8_t, 16> patched_before = entry_bytes(game_patched);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        register_patch_image(big_endian(row.patch_words));
        add_built("load_hook_a");
        add_built("load_hook_patched");
        const std::vector<ModLoadResult> results = load();
        ASSERT_EQ(results.size(), 1u) << results_text(results);
        // Regeneration serves the hooks of several mods at once, so its failure names no mod.
        EXPECT_EQ(results[0].mod_id, "");
        EXPECT_EQ(results[0].error, ModLoadError::FailedToLoadCode);
        EXPECT_EQ(results[0].detail, row.detail);
        EXPECT_EQ(context().regenerated_game_code(), nullptr);
        EXPECT_EQ(context().regenerated_patch_code(), nullptr);
        EXPECT_EQ(entry_bytes(game_add), add_before);
        EXPECT_EQ(entry_bytes(game_patched), patched_before);
        EXPECT_EQ(xlate::test::call(game_add, rdram_, regs(5)).v0_s32(), 6);
        // The right value alone would not tell native code from regenerated code; the count of 1
        // with an empty log does.
        EXPECT_EQ(rdram_.u32(kGameCalls), 1u);
        EXPECT_TRUE(log().empty());
        EXPECT_TRUE(hook_slot_table().empty());
        rdram_.set_u32(kGameCalls, 0);
        // Closes the mods so that the next row can add the same two again.
        context().close_mods();
    }
}

// A folder mod whose one function (jr ra) hooks the entry of `vram` in the
// section at `section_rom`.
xlate::test::SymFile hooking(uint32_t section_rom, uint32_t vram) {
    xlate::test::SymFile file;
    file.sections.push_back({.rom = 0, .vram = 0x80400000, .size = 8, .functions = {{0, 8}}});
    // Ties the mod's function 0 to the game function at this address. The callers supply the
    // matching 8 bytes of code, a jr ra and its delay slot.
    file.hooks = {{0, section_rom, vram, 0}};
    return file;
}

TEST_F(ModLoading, HooksOnNoFunctionOrOneThatCannotBeRegeneratedFailWithThePlace) {
    const struct {
        const char* name;
        uint32_t section_rom;
        uint32_t vram;
        std::size_t function; // whose ROM size the row sets
        uint32_t rom_size;
        std::string detail;
    } rows[] = {
        {"inside a function", 0x1000, 0x80001004, 0, 0x10,
         hook_detail(CodeModLoadError::InvalidHook, "section: 0x1000 func: 0x80001004")},
        {"no such section", 0x2000, 0x80002000, 0, 0x10,
         hook_detail(CodeModLoadError::InvalidHook, "section: 0x2000 func: 0x80002000")},
        {"size 0", 0x1000, 0x80001010, 1, 0,
         hook_detail(CodeModLoadError::CannotBeHooked, "section: 0x1000 func: 0x80001010")},
        {"bytes past the code", 0x1000, 0x80001030, 3, 0x10000,
         hook_detail(CodeModLoadError::InvalidHook, "section: 0x1000 func: 0x80001030")},
    };
    const std::array<uint8_t, 16> before = entry_bytes(game_two_returns);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t saved = game_functions[row.function].rom_size;
        // The size is edited in the table itself and nothing is registered again, so the rows rely
        // on the load reading rom_size from here. In the last row 0x1030 + 0x10000 ends at
        // 0x11030, beyond the 0x10000 bytes of the ROM.
        game_functions[row.function].rom_size = row.rom_size;
        const std::vector<uint8_t> code = big_endian(std::vector<uint32_t>{0x03E00008, 0});
        add_folder("bad_hook", "",
                   {{"mod_syms.bin", hooking(row.section_rom, row.vram).bytes()}, {"mod_binary.bin", code}});
        const std::vector<ModLoadResult> results = load();
        // Restored before the first assertion: ASSERT_EQ returns from the test when it fails, and
        // the table is shared with the tests that follow.
        game_functions[row.function].rom_size = saved;
        ASSERT_EQ(results.size(), 1u) << results_text(results);
        EXPECT_EQ(results[0].mod_id, "");
        EXPECT_EQ(results[0].error, ModLoadError::FailedToLoadCode);
        EXPECT_EQ(results[0].detail, row.detail);
        EXPECT_EQ(context().regenerated_game_code(), nullptr);
        EXPECT_EQ(entry_bytes(game_two_returns), before);
        EXPECT_EQ(context().active_game(), ModContext::kNoActiveGame);
        context().close_mods();
        // The next row writes a mod with the same id, so the folder goes once the mod is closed.
        fs::remove_all(dir_ / "mods" / "bad_hook");
    }
}

// A hooked function's relocations come with it: its address halves are
// taken from the section's load address when it runs.
TEST_F(ModLoading, ARegeneratedFunctionTakesItsRelocatedAddressFromTheSectionsLoadAddress) {
    // The pair covers the first two words of game_sub, at section offsets 0x10 and 0x14, and
    // points 0x40 bytes into section 0. As linked that is 0x80001040, the address the words below
    // build.
    const SectionReloc relocs[] = {{0x10, 0x40, 0, Xlator::kRelocMipsHi16}, {0x14, 0x40, 0, Xlator::kRelocMipsLo16}};
    game_sections[0].relocs = relocs;
    game_sections[0].num_relocs = std::size(relocs);
    // The section table has changed since SetUp, so the overlays are set up from it again and the
    // section is loaded once more.
    overlays::init_overlays();
    overlays::load_overlays(0x1000, 0x80001000, 0x100);
    std::vector<uint8_t> rom = synthetic_rom();
    // lui v0, 0x8000; addiu v0, v0, 0x1040; jr ra; nop
    const std::vector<uint8_t> words = big_endian(std::vector<uint32_t>{0x3C028000, 0x24421040, 0x03E00008, 0});
    std::copy(words.begin(), words.end(), rom.begin() + 0x1010);
    set_rom_contents(std::move(rom));
    add_folder("hook_sub", "",
               {{"mod_syms.bin", hooking(0x1000, 0x80001010).bytes()},
                {"mod_binary.bin", big_endian(std::vector<uint32_t>{0x03E00008, 0})}});
    const std::vector<ModLoadResult> results = load();
    uint32_t& load_address = overlays::section_load_addresses()[0];
    // Changed between the load and the call. A translation that had kept the linked address would
    // give 0x80001040; one that reads the load address when it runs gives 0x80005000 + 0x40.
    load_address = 0x80005000;
    const int32_t v0 = results.empty() ? xlate::test::call(game_sub, rdram_, regs(5)).v0_s32() : 0;
    load_address = 0x80001000;
    // The relocations are a local array, so the global table must let go of them before the test
    // returns, by the assertion below as well.
    game_sections[0].relocs = nullptr;
    game_sections[0].num_relocs = 0;
    ASSERT_TRUE(results.empty()) << results_text(results);
    EXPECT_EQ(static_cast<uint32_t>(v0), 0x80005040u);
}

// ---- Replacement ---------------------------------------------------------------

TEST_F(ModLoading, AReplacedFunctionRunsTheModsCodeUntilUnloaded) {
    const std::array<uint8_t, 16> before = entry_bytes(game_add);
    add_built("load_replacer");
    ASSERT_TRUE(load().empty()) << results_text(load());
    EXPECT_EQ(context().active_game(), 0u);
    context().enable_mod("test.replacer", false, false);
    EXPECT_TRUE(context().is_mod_enabled("test.replacer")) << "code is not switched while its game runs";
    // The replacement gives a0 + 100 for game_add and a0 + 10 for game_patched, values that
    // neither the native bodies nor the MIPS words give for 5.
    EXPECT_EQ(xlate::test::call(game_add, rdram_, regs(5)).v0_s32(), 105);
    EXPECT_EQ(xlate::test::call(get_function(kAddVram), rdram_, regs(6)).v0_s32(), 106);
    EXPECT_EQ(xlate::test::call(game_patched, rdram_, regs(5)).v0_s32(), 15) << "forced over the program's patch";
    EXPECT_EQ(rdram_.u32(kGameCalls), 0u);

    XLATOR_REQUIRE_TOOL("cstool");
    const std::array<uint8_t, 16> now = entry_bytes(game_add);
    // The jump takes 12 bytes on x86-64: 10 for loading a 64-bit constant into rax and 2 for the
    // jump through it. Disassembling more would run into what is left of the old body.
    const auto code = Xlator::test::disassemble(std::vector<uint8_t>(now.begin(), now.begin() + 12));
    ASSERT_EQ(code.size(), 2u);
    EXPECT_EQ(code[0].mnemonic, "movabs");
    const ModHandle& replacer = *context().get_mod(0);
    const auto replacing = std::get<xlate_func_t*>(
        replacer.code_handle->get_function_pointer(replacer.symbols->replacements[0].function_index));
    char target[32];
    std::snprintf(target, sizeof target, "rax, 0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(replacing)));
    EXPECT_EQ(code[0].operands, target);
    EXPECT_EQ(code[1].mnemonic, "jmp");
    EXPECT_EQ(code[1].operands, "rax");
    EXPECT_EQ(std::memcmp(now.data() + 12, before.data() + 12, 4), 0) << "the last four bytes stay";

    context().unload_mods();
    EXPECT_EQ(entry_bytes(game_add), before);
    EXPECT_EQ(xlate::test::call(game_add, rdram_, regs(5)).v0_s32(), 6);
    EXPECT_EQ(context().active_game(), ModContext::kNoActiveGame);
    EXPECT_TRUE(context().patched_functions().empty());
}

TEST_F(ModLoading, ReplacementConflictsFailTheRunAndRestoreTheEntries) {
    const std::array<uint8_t, 16> add_before = entry_bytes(game_add);
    add_built("load_replacer");
    add_built("load_rival");
    std::vector<ModLoadResult> results = load();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].mod_id, "test.rival");
    EXPECT_EQ(results[0].detail, "Conflicts with other mod:test.replacer");
    // The first mod's replacement does not stay in place when the second one conflicts; the whole
    // run is taken back.
    EXPECT_EQ(entry_bytes(game_add), add_before);
    EXPECT_TRUE(context().patched_functions().empty());

    // No unload is needed here: after a failed run no game is active, so switching off mods that
    // carry code takes effect at once.
    context().enable_mod("test.rival", false, false);
    context().enable_mod("test.replacer", false, false);
    add_built("load_unforced");
    results = load();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].detail,
              "Attempted to replace a function that's been patched by the base xlate:section: 0x1000 func: 0x80001020");
    // 5 + 7 gives 12: the program's own patched function is still in place behind the refused
    // replacement.
    EXPECT_EQ(xlate::test::call(game_patched, rdram_, regs(5)).v0_s32(), 12);
}

// Code the host maps from a file opened read-only can be read but never made
// writable.
TEST_F(ModLoading, AnEntryThatCannotBeMadeWritableFailsTheReplacement) {
    const fs::path file = dir_ / "code.bin";
    xlate::test::write_file(file, std::vector<uint8_t>(4096, 0xC3));
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The mapping has to be shared: on a private one the system would allow writing, since writes
    // would go to private copies of the pages. With a read-only descriptor a shared mapping cannot
    // be given write permission later.
    void* code = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(code, MAP_FAILED);
    game_functions[3].func = reinterpret_cast<xlate_func_t*>(code);
    // Makes the lookup take up the mapped page as the fourth function; until then it would still
    // find game_two_returns.
    overlays::init_overlays();
    overlays::load_overlays(0x1000, 0x80001000, 0x100);
    add_built("load_locked");
    const std::vector<ModLoadResult> results = load();
    // The table gets its own function back before the page is unmapped and before any assertion
    // can end the test, so it never refers to unmapped memory.
    game_functions[3].func = game_two_returns;
    ::munmap(code, 4096);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].detail, "Function to be replaced does not exist:cannot make code writable");
    EXPECT_TRUE(context().patched_functions().empty());
}

// ---- Bad mods leave nothing behind -----------------------------------------------

TEST_F(ModLoading, BadModsFailWithTheirEntryAndLeaveNothingBehind) {
    xlate::test::SymFile past_count = one_section();
    // The relocation names section 5 of a mod that has one section, so the symbol file has to be
    // refused before the index is used.
    past_count.sections[0].relocs = {{0, 2, 0, kLocal | 5}};
    const struct {
        const char* mod;
        const char* detail_start;
    } rows[] = {
        {"load_huge_bss", "Failed to parse mod symbol file:section 0 at 0x81"},
        {"past_count", "Failed to parse mod symbol file:Malformed mod symbol file"},
        {"load_bad_opcode", "Failed to transcode mod:function 1 of 3"},
    };
    const std::array<uint8_t, 16> add_before = entry_bytes(game_add);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mod);
        // A good mod first, whose placed code and replacement must go again.
        add_built("load_replacer");
        // The fill is not zero, so both code that was copied and bss that was cleared would show
        // up in the comparison after the failure.
        rdram_.fill(kModCode, 0x2000, 0xC3);
        const std::vector<uint8_t> rdram_before = rdram_.bytes(kModCode, 0x2000);
        // This row's symbol file is written by hand, so it comes as a folder mod; the others are
        // built mods.
        if (std::string(row.mod) == "past_count") {
            add_folder("past_count", "", code_files(past_count, 0x100));
        } else {
            add_built(row.mod);
        }
        const std::vector<ModLoadResult> results = load();
        ASSERT_EQ(results.size(), 1u) << results_text(results);
        EXPECT_EQ(results[0].error, ModLoadError::FailedToLoadCode);
        // Searching from the end with position 0 can match at the start and nowhere else, so this
        // asks whether the detail begins with the expected text; what follows it may vary.
        EXPECT_EQ(results[0].detail.rfind(row.detail_start, 0), 0u) << results[0].detail;
        EXPECT_EQ(used_, 0u);
        EXPECT_EQ(rdram_.bytes(kModCode, 0x2000), rdram_before);
        EXPECT_TRUE(hook_slot_table().empty());
        EXPECT_TRUE(event_table().empty());
        EXPECT_EQ(entry_bytes(game_add), add_before);
        EXPECT_EQ(context().active_game(), ModContext::kNoActiveGame);
        // This is the path SetUp gave for the mod settings; a failed run must not have written it.
        EXPECT_FALSE(fs::exists(dir_ / "mods.json"));
        // The next row opens load_replacer again, so this row's mods are closed first.
        context().close_mods();
    }
}

} // namespace

} // namespace xlate::mods::test
