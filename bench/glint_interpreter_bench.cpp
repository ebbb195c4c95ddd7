// The display-list interpreter's costs, each against a baseline in the same
// run: dispatch of a 100,000-command list with empty handlers against a
// plain loop reading the same words (and, to show what one call a command
// costs by itself, against the same handlers called in a bare loop), and
// recognition of a 0x18D0-byte text prefix (plus its data prefix) against
// one-shot XXH3-64 of the same bytes; and, with the real tables, 1,000
// extended commands against as many F3DEX no-ops.
#include <array>
#include <chrono>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "commands/gbi_tables.h"
#include "display_list/extended.h"
#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "quiet_stderr.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"

namespace {

// The list's 100,000 commands of 8 bytes end at 0x1C3500, below the no-op list at 0x200000 and the
// text at 0x400000, so a much longer list would need the regions moved.
constexpr uint32_t kList = 0x100000;
constexpr uint32_t kCommands = 100000;
constexpr uint32_t kText = 0x400000;
constexpr uint32_t kData = 0x500000;
constexpr uint32_t kTextSize = 0x18D0;
constexpr uint32_t kDataSize = 0x390;

// Returns the command it was given, not the next one: the walker does the stepping, as the
// bare-call loop does with its + 8.
const uint8_t* nothing(Glint::State&, const uint8_t* command) {
    return command;
}
// Null instead of a command pointer, so the walk has nothing to step on from. It is installed for
// 0xB8, the opcode of the list's last command.
const uint8_t* endList(Glint::State&, const uint8_t*) {
    return nullptr;
}

// Builds the memory image, the hash rows and the interpreter in the order they depend on each
// other: segments are written before they are hashed, and rows are installed before the microcode
// is loaded. The rows hold spans over the candidate member and the interpreter holds a pointer to
// state, so a scene must stay at one address.
struct BenchScene {
    BenchScene() {
        Glint::GBITableBuilders builders;
        builders.familyTables[static_cast<std::size_t>(Glint::GBIFamily::S2DEX2)] = [](Glint::GBI& gbi) {
            // The fill comes first because it covers 0xB8 too; the other way round, the end
            // handler would be overwritten.
            gbi.handlers.fill(nothing);
            gbi.handlers[0xB8] = endList;
        };
        interpreter = std::make_unique<Glint::Interpreter>(builders);
        interpreter->setState(&state);
        for (uint32_t i = 0; i < kCommands; i++) {
            // The remainder keeps opcodes in 0 to 0xAF, so 0xB8 turns up at the last command and
            // nowhere sooner. For example, i = 25 gives 175 (0xAF) and i = 26 wraps to 182 - 176 =
            // 6. As 7 and 176 share no factor, the walk visits all 176 opcodes before repeating.
            const uint32_t op = i + 1 == kCommands ? 0xB8 : (i * 7) % 0xB0;
            // The fixture's setters are given the address with its top bit set, whereas base()
            // offsets and loadUCodeGBI take the bare one.
            rdram.set_u32(0x80000000 | (kList + 8 * i), op << 24);
            rdram.set_u32(0x80000000 | (kList + 8 * i + 4), i);
        }
        for (uint32_t i = 0; i < kTextSize; i += 4) {
            // The product wraps at 32 bits, which is well defined for unsigned values and gives
            // the same bytes in each run. ExtendedScene repeats this formula and reuses the hashes
            // taken here, so the two must change together.
            rdram.set_u32(0x80000000 | (kText + i), i * 2654435761u);
        }
        for (uint32_t i = 0; i < kDataSize; i += 4) {
            rdram.set_u32(0x80000000 | (kData + i), i * 40503u);
        }
        for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
            if (std::strcmp(d.name, "S2DEX2.fifo 2.08") == 0) {
                // Keeps a pointer into the descriptor table, not a copy, so the table must outlive
                // the scene. Without a row of this name the candidate stays null.
                candidate = &d;
            }
        }
        // Shorter rows first, as in the built-in table, so the stream is
        // extended row by row up to the full prefix.
        const uint8_t* base = rdram.base();
        // Flipping the hash's low bit makes this row miss on purpose. Recognition then has to go
        // on for the remaining 16 bytes, from 0x18C0 to 0x18D0, before the second row can match.
        textRows[0] = {0x18C0, XXH3_64bits(base + kText, 0x18C0) ^ 1, std::span(&candidate, 1)};
        textRows[1] = {kTextSize, XXH3_64bits(base + kText, kTextSize), std::span(&candidate, 1)};
        dataRow = {kDataSize, XXH3_64bits(base + kData, kDataSize), std::span(&candidate, 1)};
        Glint::test::GBIManagerRows::install(interpreter->gbiManager(), textRows, std::span(&dataRow, 1));
        QuietStderr quiet;
        interpreter->loadUCodeGBI(kText, kData, true);
    }
    // Declaration order matters: the initialiser of state takes the addresses of rdram and
    // miInterrupt, so both come before it. The interpreter comes after state and is therefore
    // destroyed first.
    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    Glint::State state{rdram.base(), &miInterrupt, nullptr};
    std::unique_ptr<Glint::Interpreter> interpreter;
    const Glint::GBIDescriptor* candidate = nullptr;
    Glint::UCodeHashRow textRows[2]{};
    Glint::UCodeHashRow dataRow{};
};

// The scene is built on the first call, by whichever benchmark gets there first, and shared from
// then on. Callers fetch it before their timed loop so that the construction is not measured.
BenchScene& scene() {
    static BenchScene s;
    return s;
}

void BM_GlintDispatchPlainLoop(benchmark::State& state) {
    const uint8_t* list = scene().rdram.base() + kList;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kCommands; i++) {
            uint32_t w0, w1;
            std::memcpy(&w0, list + 8 * i, 4);
            std::memcpy(&w1, list + 8 * i + 4, 4);
            // Opcode and operand both enter the sum, so neither load can be dropped; the sum may
            // wrap, as its value is of no interest.
            sum += (w0 >> 24) + w1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCommands);
}
BENCHMARK(BM_GlintDispatchPlainLoop);

// Each command's handler through a flat table, with no bounds, count or end:
// the call and return alone, unrolled as the walk is.
void BM_GlintDispatchBareCalls(benchmark::State& state) {
    BenchScene& s = scene();
    std::array<Glint::GBIHandler, 256> table;
    // Slot 0xB8 gets the plain handler as well. With endList there, the last command would return
    // null and the loop would add 8 to it.
    table.fill(nothing);
    const uint8_t* list = s.rdram.base() + kList;
    for (auto _ : state) {
        const uint8_t* p = list;
#pragma GCC unroll 8
        for (uint32_t i = 0; i < kCommands; i++) {
            // The next address comes out of the handler's return value, so one call has to finish
            // before the next command can be read. The shift leaves 0 to 255, which fits the 256
            // slots without a check.
            p = table[Glint::GBI::w0(p) >> 24](s.state, p) + 8;
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCommands);
}
BENCHMARK(BM_GlintDispatchBareCalls);

void BM_GlintDispatchInterpreter(benchmark::State& state) {
    BenchScene& s = scene();
    // With no microcode recognised there is no handler table to walk, so the run is reported as
    // skipped rather than timed.
    if (s.interpreter->currentGBI() == nullptr) {
        state.SkipWithError("the synthetic microcode was not recognised");
        return;
    }
    for (auto _ : state) {
        // The same list is passed twice, as an RDRAM address and as a host pointer, and the two
        // must agree. No length goes with them: the 0xB8 command is what ends the walk.
        s.interpreter->processDisplayLists(kList, s.rdram.base() + kList);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCommands);
}
BENCHMARK(BM_GlintDispatchInterpreter);

void BM_GlintRecognitionOneShotHash(benchmark::State& state) {
    const uint8_t* base = scene().rdram.base();
    for (auto _ : state) {
        benchmark::DoNotOptimize(XXH3_64bits(base + kText, kTextSize));
        benchmark::DoNotOptimize(XXH3_64bits(base + kData, kDataSize));
    }
    // Text and data come to 6352 + 912 = 7264 bytes per iteration. BM_GlintRecognition reports the
    // same figure, so the two byte rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kTextSize + kDataSize));
}
BENCHMARK(BM_GlintRecognitionOneShotHash);

void BM_GlintRecognition(benchmark::State& state) {
    BenchScene& s = scene();
    Glint::GBIManager& manager = s.interpreter->gbiManager();
    QuietStderr quiet;
    for (auto _ : state) {
        // Asks the manager directly, so the cost is that of finding the table, without whatever
        // else loadUCodeGBI does with the result.
        benchmark::DoNotOptimize(manager.getGBIForUCode(s.rdram.base(), kText, kData));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kTextSize + kDataSize));
}
BENCHMARK(BM_GlintRecognition);

// The real tables with a synthetic F3DEX build: a list of no-ops and a list
// that chooses an extended opcode and runs as many extended commands.
constexpr uint32_t kExtendedCount = 1000;
// Each list holds 1,002 commands, or 8,016 bytes, so neither reaches the next region.
constexpr uint32_t kNoOpList = 0x200000;
constexpr uint32_t kExtendedList = 0x300000;

// Like BenchScene, but with the built-in handler tables, and with state and interpreter pointing
// at each other, so it cannot be moved either. It brings its own memory and borrows nothing but
// the hashes from the shared scene.
struct ExtendedScene {
    ExtendedScene() {
        namespace dl = display_list;
        interpreter.setState(&state);
        state.external.interpreter = &interpreter;
        for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
            if (std::strcmp(d.name, "F3DEX 1.23") == 0) {
                candidate = &d;
            }
        }
        BenchScene& base = scene(); // the same synthetic segments
        // Takes the second row's hash because the first one is spoilt on purpose. It fits as long
        // as the loops below write the same bytes as BenchScene does; otherwise the load finds no
        // match and the benchmark is skipped.
        textRow = {kTextSize, base.textRows[1].hash, std::span(&candidate, 1)};
        dataRow = {kDataSize, base.dataRow.hash, std::span(&candidate, 1)};
        Glint::test::GBIManagerRows::install(interpreter.gbiManager(), std::span(&textRow, 1), std::span(&dataRow, 1));
        for (uint32_t i = 0; i < 0x18D0; i += 4) {
            rdram.set_u32(0x80000000 | (kText + i), i * 2654435761u);
        }
        for (uint32_t i = 0; i < kDataSize; i += 4) {
            rdram.set_u32(0x80000000 | (kData + i), i * 40503u);
        }
        QuietStderr quiet;
        interpreter.loadUCodeGBI(kText, kData, true);
        // Setters of per-workload settings: the dispatch is what is measured.
        constexpr uint32_t kIndices[4] = {dl::kExtGameFramerate, dl::kExtDitherNoise, dl::kExtExtendedCoordinates,
                                          dl::kExtRectangleFlag};
        // The opcode chosen here, 0x64, must be the one passed to extended() below, and this
        // command must come first in the list, before the commands that use it.
        const dl::CommandWords choose = dl::extended_control(dl::kExtendedSlotF3d, dl::kExtendedSetOpcode, 0x64);
        put(kExtendedList, choose);
        // Stands opposite the choosing command, so that both lists have 1 + 1,000 + 1 commands and
        // differ in their handlers, not their length.
        put(kNoOpList, {0, 0});
        for (uint32_t i = 1; i <= kExtendedCount; i++) {
            // The index cycles through the four settings, 250 commands for each, starting with the
            // second as i starts at 1.
            put(kExtendedList + 8 * i, dl::extended(0x64, kIndices[i % 4], i));
            put(kNoOpList + 8 * i, {0, i});
        }
        put(kExtendedList + 8 * (kExtendedCount + 1), {0xB8000000, 0});
        put(kNoOpList + 8 * (kExtendedCount + 1), {0xB8000000, 0});
    }
    // Writes one 8-byte command, w0 first. The address is given without the top bit, which is
    // added here.
    void put(uint32_t address, display_list::CommandWords c) {
        rdram.set_u32(0x80000000 | address, c.w0);
        rdram.set_u32(0x80000000 | (address + 4), c.w1);
    }
    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    Glint::State state{rdram.base(), &miInterrupt, nullptr};
    Glint::Interpreter interpreter{Glint::gbiTableBuilders()};
    const Glint::GBIDescriptor* candidate = nullptr;
    Glint::UCodeHashRow textRow{};
    Glint::UCodeHashRow dataRow{};
};

// Times one whole walk with two clock readings, so their cost is spread over the list's 1,002
// commands.
double nanosecondsOf(Glint::Interpreter& interpreter, const uint8_t* rdram, uint32_t list) {
    const auto start = std::chrono::steady_clock::now();
    interpreter.processDisplayLists(list, rdram + list);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_GlintExtendedCommandsAgainstNoOps(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles on an
    // iteration count, and the scene should be built once.
    static ExtendedScene s;
    if (s.interpreter.currentGBI() == nullptr) {
        state.SkipWithError("the synthetic microcode was not recognised");
        return;
    }
    double extendedNs = 0, noOpNs = 0;
    for (auto _ : state) {
        // The two lists take turns within an iteration, so a change in clock speed during the run
        // bears on both sides of the ratio.
        noOpNs += nanosecondsOf(s.interpreter, s.rdram.base(), kNoOpList);
        extendedNs += nanosecondsOf(s.interpreter, s.rdram.base(), kExtendedList);
    }
    const double n = double(state.iterations());
    state.counters["extended_ns"] = extendedNs / n;
    state.counters["noop_ns"] = noOpNs / n;
    state.counters["extended_vs_noop"] = extendedNs / noOpNs;
}
BENCHMARK(BM_GlintExtendedCommandsAgainstNoOps);

} // namespace
