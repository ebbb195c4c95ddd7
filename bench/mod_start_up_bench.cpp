// Start-up of the program tests' vector mod and the mod it calls, from the
// scan of the mods folder to the game entry's first call: the whole time
// and each step's share of it (the scan, reading the symbol files and
// placing the sections, translation, linking, and translating the hooked
// game function again). The hooked function is a synthetic game's, at the
// place the mod names, with a short MIPS body in the ROM.
#include <chrono>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "testsupport/build_path.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/game_table.h"
#include "xlate/mod_exports.h"
#include "xlate/mods/config_exports.h"
#include "xlate/mods/mod_context.h"
#include "xlate/mods/mod_heap.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/rom_image.h"
#include "xlate/runtime.h"
#include "xlate/version.h"
#include "xlate/xlator/decoder.h"

namespace {

namespace fs = std::filesystem;

// Where the vector mod hooks the audio library's open.
constexpr uint32_t kSectionRom = 0x1050;
constexpr uint32_t kOpenVram = 0x80013F8C;
// lui t6, 0x8003; lw t6, 0x3A30(t6); bnez t6, +3; nop; addiu v0, zero, 1; jr ra; nop
constexpr uint32_t kOpenWords[] = {0x3C0E8003, 0x8DCE3A30, 0x15C00003, 0, 0x24020001, 0x03E00008, 0};

__attribute__((noinline)) void library_open(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::rd_u32(rdram, 0x80033A30) == 0 ? 1 : 0;
}

xlate::SectionFunction functions[] = {{library_open, 0, sizeof kOpenWords}};
xlate::SectionTableEntry sections[] = {{kSectionRom, kOpenVram, 0x100, functions, 1, nullptr, 0, 0}};

std::vector<uint8_t> rom() {
    std::vector<uint8_t> bytes(0x2000);
    for (std::size_t w = 0; w < std::size(kOpenWords); ++w) {
        for (int b = 0; b < 4; ++b) {
            bytes[kSectionRom + w * 4 + b] = static_cast<uint8_t>(kOpenWords[w] >> (24 - 8 * b));
        }
    }
    return bytes;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void prepare(const fs::path& mods) {
    Xlator::init_decoder_options();
    // The mods ask for runtime 0.1.0 at least.
    xlate::get_project_version() = xlate::Version(1, 0, 0, "");
    xlate::overlays::register_sections({sections, 1, 1}, {nullptr, 0});
    xlate::overlays::init_overlays();
    xlate::overlays::load_overlays(kSectionRom, kOpenVram, 0x100);
    xlate::set_rom_contents(rom());
    xlate::mods::register_heap_exports();
    xlate::mods::register_config_exports();
    xlate::mods::register_hook_exports();
    xlate::register_mod_export("print_text", xlate::os::print_text);
    const fs::path built = xlate::test::build_path("BRX_TEST_MOD_DIR");
    fs::create_directories(mods);
    fs::copy_file(built / "vector_flat.xlm", mods / "vector.xlm");
    fs::copy_file(built / "vector_scale_flat.xlm", mods / "vector_scale.xlm");
}

void BM_ModStartUpSteps(benchmark::State& state) {
    const fs::path dir = xlate::test::fresh_dir("mod-start-up-bench");
    prepare(dir / "mods");
    const xlate::test::Rdram rdram;
    xlate::GameEntry game;
    game.mod_game_id = xlate::mods::kModGameId;
    double scan = 0;
    xlate::mods::ModLoadTimes steps;
    double whole = 0;
    for (auto _ : state) {
        xlate::mods::ModContext context;
        context.register_game(xlate::mods::kModGameId);
        const Clock::time_point start = Clock::now();
        const auto scan_failures = context.scan_mod_folder(dir / "mods");
        context.enable_mod("test_vector_scale", true, false);
        context.enable_mod("test.vector", true, false);
        const double scanned = seconds_since(start);
        uint32_t used = 0;
        const auto problems = context.load_mods(game, "", rdram, xlate::kModCodeAddress, used);
        whole += seconds_since(start);
        if (!scan_failures.empty() || !problems.empty() || context.regenerated_game_code() == nullptr) {
            std::string why = "the vector mods did not load with their hooks:";
            for (const auto& p : problems) {
                why += " " + p.mod_id + " " + std::to_string(static_cast<int>(p.error)) + " " + p.detail;
            }
            state.SkipWithError(why.c_str());
            break;
        }
        const xlate::mods::ModLoadTimes& t = context.last_load_times();
        scan += scanned;
        steps.symbols += t.symbols;
        steps.translation += t.translation;
        steps.linking += t.linking;
        steps.regeneration += t.regeneration;
        context.unload_mods();
    }
    if (whole > 0) {
        state.counters["scan_share"] = scan / whole;
        state.counters["symbols_share"] = steps.symbols / whole;
        state.counters["translation_share"] = steps.translation / whole;
        state.counters["linking_share"] = steps.linking / whole;
        state.counters["regeneration_share"] = steps.regeneration / whole;
        state.counters["start_up_ms"] = whole * 1000.0 / static_cast<double>(state.iterations());
    }
    xlate::mods::clear_hook_slots();
    fs::remove_all(dir);
}
BENCHMARK(BM_ModStartUpSteps)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
