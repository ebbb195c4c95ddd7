// The display-list interpreter's costs, each against a baseline in the same
// run: dispatch of a 100,000-command list with empty handlers against a
// plain loop reading the same words, and recognition of a 0x18D0-byte text
// prefix (plus its data prefix) against one-shot XXH3-64 of the same bytes.
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "quiet_stderr.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"

namespace {

constexpr uint32_t kList = 0x100000;
constexpr uint32_t kCommands = 100000;
constexpr uint32_t kText = 0x400000;
constexpr uint32_t kData = 0x500000;
constexpr uint32_t kTextSize = 0x18D0;
constexpr uint32_t kDataSize = 0x390;

void nothing(Glint::State&, const uint8_t*&) {}
void endList(Glint::State&, const uint8_t*& command) {
    command = nullptr;
}

struct BenchScene {
    BenchScene() {
        Glint::GBITableBuilders builders;
        builders.familyTables[static_cast<std::size_t>(Glint::GBIFamily::S2DEX2)] = [](Glint::GBI& gbi) {
            gbi.handlers.fill(nothing);
            gbi.handlers[0xB8] = endList;
        };
        interpreter = std::make_unique<Glint::Interpreter>(builders);
        interpreter->setState(&state);
        for (uint32_t i = 0; i < kCommands; i++) {
            const uint32_t op = i + 1 == kCommands ? 0xB8 : (i * 7) % 0xB0;
            rdram.set_u32(0x80000000 | (kList + 8 * i), op << 24);
            rdram.set_u32(0x80000000 | (kList + 8 * i + 4), i);
        }
        for (uint32_t i = 0; i < kTextSize; i += 4) {
            rdram.set_u32(0x80000000 | (kText + i), i * 2654435761u);
        }
        for (uint32_t i = 0; i < kDataSize; i += 4) {
            rdram.set_u32(0x80000000 | (kData + i), i * 40503u);
        }
        for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
            if (std::strcmp(d.name, "S2DEX2.fifo 2.08") == 0) {
                candidate = &d;
            }
        }
        // Shorter rows first, as in the built-in table, so the stream is
        // extended row by row up to the full prefix.
        const uint8_t* base = rdram.base();
        textRows[0] = {0x18C0, XXH3_64bits(base + kText, 0x18C0) ^ 1, std::span(&candidate, 1)};
        textRows[1] = {kTextSize, XXH3_64bits(base + kText, kTextSize), std::span(&candidate, 1)};
        dataRow = {kDataSize, XXH3_64bits(base + kData, kDataSize), std::span(&candidate, 1)};
        Glint::test::GBIManagerRows::install(interpreter->gbiManager(), textRows, std::span(&dataRow, 1));
        QuietStderr quiet;
        interpreter->loadUCodeGBI(kText, kData, true);
    }
    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    Glint::State state{rdram.base(), &miInterrupt, nullptr};
    std::unique_ptr<Glint::Interpreter> interpreter;
    const Glint::GBIDescriptor* candidate = nullptr;
    Glint::UCodeHashRow textRows[2]{};
    Glint::UCodeHashRow dataRow{};
};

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
            sum += (w0 >> 24) + w1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCommands);
}
BENCHMARK(BM_GlintDispatchPlainLoop);

void BM_GlintDispatchInterpreter(benchmark::State& state) {
    BenchScene& s = scene();
    if (s.interpreter->currentGBI() == nullptr) {
        state.SkipWithError("the synthetic microcode was not recognised");
        return;
    }
    for (auto _ : state) {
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kTextSize + kDataSize));
}
BENCHMARK(BM_GlintRecognitionOneShotHash);

void BM_GlintRecognition(benchmark::State& state) {
    BenchScene& s = scene();
    Glint::GBIManager& manager = s.interpreter->gbiManager();
    QuietStderr quiet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.getGBIForUCode(s.rdram.base(), kText, kData));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kTextSize + kDataSize));
}
BENCHMARK(BM_GlintRecognition);

} // namespace
