// The draw-call preset library per draw call over 10,000 draw calls of
// varied keys, once every key is cached: filling the key and finding its
// matches with empty collections against XXH3 of 88 bytes plus one
// unordered_map lookup alone, and the same with 100 draw-call presets, whose
// ratio to the empty case stays near 1 because cached keys never scan them.
// All three loops run in the same iterations.
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "presets/preset_library.h"
#include "workload/workload.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kCalls = 10000;
constexpr uint32_t kPresets = 100;
constexpr uint32_t kMaterials = 10;

// Each step can be undone (a shift folded in by xor, a multiplication by an odd number), so
// different inputs give different results. Zero maps to zero.
uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return x;
}

// Calls refer to their tiles by index and count into the workload's shared array, so calls and
// workload belong together.
struct Frame {
    Glint::Workload workload;
    std::vector<Glint::DrawCall> calls;

    Frame() {
        for (uint32_t i = 0; i < kCalls; i++) {
            Glint::DrawCall call;
            // The 64 mixed bits are split over the two combiner words. As mix gives no value
            // twice, no two of the 10,000 calls share the pair.
            call.ccL = static_cast<uint32_t>(mix(i));
            call.ccH = static_cast<uint32_t>(mix(i) >> 32);
            // Bits 10 and 11 of i change every 1,024 calls, so this word varies slowly while the
            // fields below change from call to call.
            call.omL = 0x30 | (i & 0xC00);
            call.omH = (i % 4) << 20;
            call.geometryMode = i % 7;
            // Must be read before this call's tiles are pushed. Calls 0, 1 and 2 have 1, 2 and 3
            // tiles and so start at 0, 1 and 3.
            call.tileIndex = static_cast<uint32_t>(workload.drawData.callTiles.size());
            call.tileCount = 1 + i % 3;
            for (uint32_t t = 0; t < call.tileCount; t++) {
                Glint::DrawCallTile tile;
                // A stride of 8 with at most three tiles keeps the inputs apart: call 0 uses 1,
                // call 1 uses 9 and 10. The + 1 avoids input 0, whose hash would be 0.
                tile.textureHash = mix(i * 8 + t + 1);
                workload.drawData.callTiles.push_back(tile);
            }
            calls.push_back(call);
        }
    }
};

// One pass over the frame, in milliseconds. The match count is added to the caller's total, which
// gives the lookups a visible result the compiler has to keep.
double timeLibrary(Glint::PresetDrawCallLibrary& library, const Frame& frame, const Glint::MaterialPresetMap& materials,
                   uint64_t& matches) {
    const Clock::time_point start = Clock::now();
    Glint::DrawCallKey key;
    for (const Glint::DrawCall& call : frame.calls) {
        Glint::PresetDrawCallLibrary::fillDrawCallKey(key, call, frame.workload);
        matches += library.findMatches(key, materials).size();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_PresetMatchingAgainstHashLookup(benchmark::State& state) {
    const Frame frame;

    // The baseline: the hash of each call's ready key and one lookup.
    std::vector<Glint::DrawCallKey> keys(kCalls);
    std::unordered_map<uint64_t, std::vector<uint32_t>> baselineMap;
    for (uint32_t i = 0; i < kCalls; i++) {
        Glint::PresetDrawCallLibrary::fillDrawCallKey(keys[i], frame.calls[i], frame.workload);
        // The subscript alone inserts an empty vector under the hash, so the timed lookups find
        // their entry.
        baselineMap[XXH3_64bits(&keys[i], sizeof(keys[i]))];
    }

    const Glint::MaterialPresetMap noMaterials;
    Glint::PresetDrawCallLibrary empty;

    Glint::MaterialPresetMap materials;
    for (uint32_t m = 0; m < kMaterials; m++) {
        Glint::PresetMaterial material;
        material.material.enabledAttributes = 1u << 4;
        material.material.roughnessFactor = static_cast<float>(m);
        materials["material " + std::to_string(m)] = material;
    }
    Glint::PresetDrawCallLibrary withPresets;
    for (uint32_t p = 0; p < kPresets; p++) {
        Glint::PresetDrawCall preset;
        preset.key.combineL = frame.calls[p * (kCalls / kPresets)].ccL;
        // The low word is borrowed from call 100 * p, the high word is its complement. Preset 0
        // has 0 and 0xFFFFFFFF, for instance, while call 0 has 0 in both.
        preset.key.combineH = ~preset.key.combineL;
        preset.mask.attribute = 1ull << 7;
        // Ten presets share each material: presets 3, 13 and 23 all name "material 3", which has
        // to exist in the map built above.
        preset.materialPresetName = "material " + std::to_string(p % kMaterials);
        withPresets.presets["preset " + std::to_string(p)] = preset;
    }

    // Every key evaluated once before timing.
    uint64_t matches = 0;
    timeLibrary(empty, frame, noMaterials, matches);
    timeLibrary(withPresets, frame, materials, matches);

    double baselineMs = 0;
    double emptyMs = 0;
    double presetsMs = 0;
    uint64_t found = 0;
    // Drops the matches of the two warm-up passes. From here the total covers the timed passes of
    // both libraries, and matches_per_frame is their sum.
    matches = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const Glint::DrawCallKey& key : keys) {
            const auto it = baselineMap.find(XXH3_64bits(&key, sizeof(key)));
            // The 1 counts the hit itself, since the stored vectors are empty; reading the size
            // makes the loop touch the entry it found.
            found += it != baselineMap.end() ? 1 + it->second.size() : 0;
        }
        benchmark::DoNotOptimize(found);
        baselineMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        emptyMs += timeLibrary(empty, frame, noMaterials, matches);
        presetsMs += timeLibrary(withPresets, frame, materials, matches);
        benchmark::DoNotOptimize(matches);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["empty_over_baseline"] = baselineMs > 0 ? emptyMs / baselineMs : 0.0;
    state.counters["presets_over_empty"] = emptyMs > 0 ? presetsMs / emptyMs : 0.0;
    // Milliseconds to nanoseconds, then per call: 2 ms an iteration would be 2,000,000 / 10,000 =
    // 200 ns.
    state.counters["ns_per_call_empty"] = emptyMs * 1e6 / (iterations * kCalls);
    state.counters["matches_per_frame"] = static_cast<double>(matches) / iterations;
}
BENCHMARK(BM_PresetMatchingAgainstHashLookup)->Unit(benchmark::kMillisecond);

} // namespace
