// A code mod's load as the game start runs it, for a generated mod of 2,000
// functions and 10,000 relocated words: the time of one load and each step's
// share of it (reading the symbol file, placing and relocating the sections,
// translating the functions, linking). The mod is a folder written once;
// each iteration loads it and unloads it again.
#include <chrono>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "mods_symbol_file.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/mods/code_handles.h"
#include "xlate/mods/mod_context.h"
#include "xlate/mods/mod_symbols.h"
#include "xlate/overlays.h"
#include "xlate/xlator/decoder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFunctions = 2000;
constexpr uint32_t kWords = 10000;
// Address of the code section. The data section follows directly, 32000 bytes on, at 0x80407D00.
constexpr uint32_t kVram = 0x80400000;
// addiu v0, a0, 1; jr ra; nop; nop
constexpr uint32_t kBody[4] = {0x24820001, 0x03E00008, 0x00000000, 0x00000000};

// Writes the word big-endian, whatever the host's order: 0x24820001 becomes 24 82 00 01. The
// vector must already reach at + 4 bytes.
void put_word(std::vector<uint8_t>& out, uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// Section 0: the functions; section 1: words pointing at them, each relocated.
void write_mod(const fs::path& folder) {
    xlate::test::SymFile symbols;
    // 2000 functions of 16 bytes make 32000 bytes of code; the 10000 words add 40000, so the
    // binary has 72000 bytes.
    const uint32_t code_size = kFunctions * sizeof kBody;
    xlate::test::SymFileSection code{.rom = 0, .vram = kVram, .size = code_size};
    std::vector<uint8_t> binary(code_size + kWords * 4);
    for (uint32_t f = 0; f < kFunctions; ++f) {
        code.functions.push_back({f * 16, 16});
        for (uint32_t w = 0; w < 4; ++w) {
            put_word(binary, f * 16 + w * 4, kBody[w]);
        }
    }
    xlate::test::SymFileSection data{.rom = code_size, .vram = kVram + code_size, .size = kWords * 4};
    for (uint32_t w = 0; w < kWords; ++w) {
        // The words go round the functions, so each function is pointed at five times. Word 2001
        // belongs to function 1: at offset 32000 + 8004 it holds 0x80400010, and its relocation
        // names target offset 16.
        const uint32_t target = (w % kFunctions) * 16;
        put_word(binary, code_size + w * 4, kVram + target);
        data.relocs.push_back({w * 4, 2, target, 0x80000000u});
    }
    // The sections are copied here, so their function and relocation lists have to be complete by
    // now.
    symbols.sections = {code, data};
    fs::create_directories(folder);
    xlate::test::write_text(folder / "mod.json",
                            R"({"game_id": "virudevevuviv", "id": "bench_mod", "display_name": "Bench", )"
                            R"("version": "1.0.0", "authors": ["A"], "minimum_xlate_version": "0.1.0"})");
    xlate::test::write_file(folder / "mod_syms.bin", symbols.bytes());
    xlate::test::write_file(folder / "mod_binary.bin", binary);
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_ModLoadSteps(benchmark::State& state) {
    Xlator::init_decoder_options();
    const fs::path dir = xlate::test::fresh_dir("mod-load-bench");
    write_mod(dir / "bench_mod");
    xlate::mods::ModContext context;
    context.register_game(xlate::mods::kModGameId);
    std::string detail;
    if (context.open_loose_mod(dir / "bench_mod", detail, {}, true) != xlate::mods::ModOpenError::Good) {
        state.SkipWithError(("the generated mod did not open: " + detail).c_str());
        fs::remove_all(dir);
        return;
    }
    // This reference is used in each iteration, also after unload_mods, so the loop depends on
    // unloading to leave the opened mod in its place.
    xlate::mods::ModHandle& mod = *context.get_mod(0);
    bool found = false;
    // Both files are read before the loop, so the first timed step parses bytes already in memory
    // and has no file access in it.
    const std::vector<char> symbols = mod.manifest.file_handle->read_file("mod_syms.bin", found, 1u << 30);
    const std::vector<char> binary = mod.manifest.file_handle->read_file("mod_binary.bin", found, 1u << 30);
    const xlate::test::Rdram rdram;
    double parse = 0;
    double place = 0;
    double translate = 0;
    double link = 0;
    for (auto _ : state) {
        // Each step starts at the time stamp that ended the one before it. The order is fixed: the
        // functions are translated only after their sections are placed, and linking needs the
        // code handle.
        const Clock::time_point start = Clock::now();
        // This result is only for timing and is dropped at the end of the iteration; none of the
        // later steps takes it.
        Xlator::Context parsed;
        xlate::mods::parse_mod_symbols({reinterpret_cast<const uint8_t*>(symbols.data()), symbols.size()},
                                       {reinterpret_cast<const uint8_t*>(binary.data()), binary.size()},
                                       xlate::overlays::get_sections_by_rom(), parsed);
        const Clock::time_point parsed_at = Clock::now();
        uint32_t used = 0;
        const auto placed = context.load_mod_code_files(rdram, xlate::overlays::get_sections_by_rom(), mod, 0x81000000,
                                                        true, used, detail);
        const Clock::time_point placed_at = Clock::now();
        const auto handle = context.create_code_handle(mod, 0, detail);
        const Clock::time_point handled_at = Clock::now();
        const auto linked = context.link_mod_code(mod, 0, {}, detail);
        const Clock::time_point linked_at = Clock::now();
        // The results are looked at after the last time stamp, so the checks fall outside the
        // measured steps.
        if (placed != xlate::mods::CodeModLoadError::Good || handle != xlate::mods::CodeModLoadError::Good ||
            linked != xlate::mods::CodeModLoadError::Good) {
            state.SkipWithError(("the generated mod did not load: " + detail).c_str());
            break;
        }
        // Unloading is not timed. It lets the next iteration load the same mod from the start.
        context.unload_mods();
        parse += seconds(parsed_at - start);
        // The load reads the symbol file again before it places the sections.
        place += seconds(placed_at - parsed_at) - seconds(parsed_at - start);
        translate += seconds(handled_at - placed_at);
        link += seconds(linked_at - handled_at);
    }
    // The separate parse was taken off the placing time, so adding it back gives the time of one
    // real load and the shares add up to 1. With a parse of 10 ms and a placing span of 30 ms, 10
    // and 20 are counted, 30 together.
    const double whole = parse + place + translate + link;
    // The sum stays 0 when the first iteration fails, and the shares are then left out instead of
    // dividing by it.
    if (whole > 0) {
        state.counters["symbols_share"] = parse / whole;
        state.counters["placement_share"] = place / whole;
        state.counters["translation_share"] = translate / whole;
        state.counters["linking_share"] = link / whole;
    }
    fs::remove_all(dir);
}
// The count is fixed at 10, so the untimed unloading and the extra parse do not affect how many
// loads are run.
BENCHMARK(BM_ModLoadSteps)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
