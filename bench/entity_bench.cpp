// Creating and destroying one entity (23 parts with their images, the 19
// shadow blobs, boxes, scale and sounds) against 23 bare model loads of the
// same files in the same run. The counter "entity_over_loads" is the ratio of
// the two mean times; "entity_us" and "loads_us" are the means.
#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "character_fixture.h"
#include "file_rom_fixture.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/heap_records.h"
#include "game/engine/model_binding.h"
#include "game/engine/models.h"
#include "game/engine/scene_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kEntity = 1;
constexpr uint16_t kCode = 0x0203;
constexpr uint32_t kPool = 0x80500000;
constexpr uint32_t kNode = 0x80700000, kRecord = 0x80700100;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Each round creates and destroys one entity, then loads the same models one by one. Both sides
// are timed by hand, because the library's own figure covers the whole round, including the steps
// between loads.
void BM_EntityCreateDestroyAgainstModelLoads(benchmark::State& state) {
    xlate::test::Rdram ram;
    const brx::test::CharacterTables tables = brx::test::test_characters();
    brx::test::place_character_tables(ram, tables);
    brx::test::FileTableWriter files;
    brx::test::add_character_files(files, tables);
    brx::test::load_file_rom(ram, files);
    ram.set_u32(kDrawRecordPoolWord, kPool);
    for (uint32_t c = 0; c < 8; c++) {
        ram.set_f32(brx::rom::kSizeClassScales.address + 4 * c, 1.0f);
    }
    for (uint32_t j = 1; j <= 19; j++) {
        // Gives the 19 entries modes from 1 to 4 in rotation: j = 1 stores 2, j = 3 stores 4 and j
        // = 4 stores 1.
        ram.set_u8(brx::rom::kShadowModes.address + j - 1, static_cast<uint8_t>(1 + j % 4));
    }
    // The 23 models variant 0 is built from.
    const std::vector<int16_t>& part_models = tables.part_models.at(3);
    std::vector<int16_t> ids(part_models.begin(), part_models.end());
    // Keeps the first 19 part models; the four ids added next bring the list to 23.
    ids.resize(19);
    ids.insert(ids.end(), {1150, 1151, 1152, 1100});

    CallArgs create = regs(kEntity, kCode, 0, 0);
    create.stack = {0, 0, 0};
    CallArgs init = regs(kNode, kRecord, 4, 0);
    init.stack = {0, 0};
    // Taken after all the setup, so it is the level each round has to return to.
    const int32_t blocks = ram.s32(kHeapBlocksInUse);
    double entity_total = 0, loads_total = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        // A fresh record pool and draw list, as each scene starts with.
        xlate::write(ram, kDrawRecordPoolCount, 0);
        xlate::write(ram, kDrawListCount, 0);
        const auto t0 = std::chrono::steady_clock::now();
        call(func_8000C854, ram, create);
        call(func_8000CB8C, ram, regs(kEntity));
        const auto t1 = std::chrono::steady_clock::now();
        double loads = 0;
        for (const int16_t id : ids) {
            call(func_80005F5C, ram, init);
            // Only the load itself is timed. The call that prepares the node and record before it
            // and the one that follows it stay outside, whereas the entity's time includes its
            // destruction.
            const auto l0 = std::chrono::steady_clock::now();
            call(func_80005E7C, ram, regs(kRecord, sx(static_cast<uint32_t>(id))));
            loads += seconds(std::chrono::steady_clock::now() - l0);
            call(func_80006788, ram, regs(kNode, kRecord));
        }
        // Checked after both halves of the round. Blocks left behind would pile up over the
        // iterations and make later rounds run on a different heap from the first.
        if (ram.s32(kHeapBlocksInUse) != blocks) {
            state.SkipWithError("a round did not give back the heap blocks it took");
            return;
        }
        entity_total += seconds(t1 - t0);
        loads_total += loads;
        rounds++;
    }
    // Seconds per round turned into microseconds: 0.002 s over 10 rounds is 200. The ratio below
    // needs no division by rounds, as both totals cover the same ones.
    state.counters["entity_us"] = entity_total / static_cast<double>(rounds) * 1e6;
    state.counters["loads_us"] = loads_total / static_cast<double>(rounds) * 1e6;
    state.counters["entity_over_loads"] = entity_total / loads_total;
}
BENCHMARK(BM_EntityCreateDestroyAgainstModelLoads)->Unit(benchmark::kMicrosecond);

} // namespace
