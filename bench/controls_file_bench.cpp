// The controls file with 64 profiles and 64 controllers: its load (read, the
// backup-aware parse, every profile and entry entered) against nlohmann's
// parse of the same text, ratio "load_over_parse"; its save (the document
// built, dumped and written through the safe write with its flushes) against
// nlohmann's dump of the same document, ratio "save_over_dump", and the
// save's in-memory part alone, ratio "document_over_dump".
#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "testsupport/files.h"
#include "xlateui/input_controls_file.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_profiles.h"

namespace {

using xlateinput::ControlsStores;
using xlateinput::InputDevice;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Stores {
    // Must stay declared before profiles, which is constructed from it: members are initialised in
    // declaration order.
    xlateinput::DefaultBindings defaults;
    xlateinput::ProfileList profiles{defaults};
    xlateinput::ControllerList controllers;
    ControlsStores view() { return {profiles, controllers, defaults}; }
};

// The single-player profiles, 62 more with bindings in every slot, and one
// controller entry per profile index up to 64.
struct Sample {
    std::filesystem::path file = xlate::test::fresh_dir("controls-bench") / xlateinput::kControlsFileName;
    Stores stores;
    std::string text;
    nlohmann::json document;

    // Loads into empty stores first, from a fresh directory, then fills them up, saves them and
    // reads the result back. The file, text and document therefore all describe the same contents,
    // which the ratios depend on.
    Sample() {
        xlateinput::load_controls_file(file, stores.view());
        // The loop ends on the number of profiles in the list, not on p, so the profiles already
        // there count towards the 64. Even p makes a keyboard profile, odd p a controller one.
        for (int p = 0; stores.profiles.profile_count() < 64; p++) {
            const bool keys = p % 2 == 0;
            const int32_t index =
                stores.profiles.add_profile("profile_" + std::to_string(p), "Profile " + std::to_string(p),
                                            keys ? InputDevice::Keyboard : InputDevice::Controller, true);
            for (std::size_t i = 0; i < xlateinput::kGameInputCount; i++) {
                for (std::size_t slot = 0; slot < xlateinput::kBindingSlots; slot++) {
                    const auto type = keys ? xlateinput::InputType::Keyboard : xlateinput::InputType::ControllerButton;
                    stores.profiles.set_binding(index, static_cast<xlateinput::GameInput>(i), slot,
                                                {type, static_cast<int32_t>(4 + i + slot * 30)});
                }
            }
        }
        for (uint32_t c = 0; c < 64; c++) {
            xlateinput::ControllerIdentity id;
            id.serial = "SN" + std::to_string(c);
            id.vendor = 0x2DC8;
            id.product = 0x3000 + c;
            id.version = 0x100;
            id.crc16 = c * 37;
            // Computed from the four fields set above, so it has to come after them. The serial,
            // product and checksum differ for each c, which keeps the 64 identities distinct.
            id.hash = xlateinput::controller_identity_hash(id.vendor, id.product, id.version, id.crc16);
            stores.controllers.set_controller_profile(id, static_cast<int32_t>(c));
        }
        xlateinput::save_controls_file(file, stores.view());
        text = xlate::test::read_text(file);
        document = nlohmann::json::parse(text);
    }
};

// Built on the first call and shared by both benchmarks. They call it before their timed loops, so
// the setup stays out of the measurements.
Sample& sample() {
    static Sample instance;
    return instance;
}

void BM_ControlsFileLoad(benchmark::State& state) {
    Sample& s = sample();
    double layer = 0;
    double library = 0;
    for (auto _ : state) {
        // New stores for each round, so every load enters its profiles into the same starting
        // state. They are constructed before t0 and do not count towards the load.
        Stores fresh;
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(xlateinput::load_controls_file(s.file, fresh.view()));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(nlohmann::json::parse(s.text));
        const auto t2 = std::chrono::steady_clock::now();
        layer += Seconds(t1 - t0);
        library += Seconds(t2 - t1);
    }
    state.counters["bytes"] = static_cast<double>(s.text.size());
    // A ratio of two sums over the same rounds, so the iteration count cancels out: 30 ms of loads
    // against 10 ms of parses gives 3.
    state.counters["load_over_parse"] = layer / library;
}
BENCHMARK(BM_ControlsFileLoad)->Unit(benchmark::kMicrosecond);

// Times the three steps back to back in each round, so slow spells of the machine tend to spread
// over all of them. The time the library reports covers the three together; the counters separate
// them.
void BM_ControlsFileSave(benchmark::State& state) {
    Sample& s = sample();
    double save = 0;
    double document = 0;
    double dump = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(xlateinput::save_controls_file(s.file, s.stores.view()));
        const auto t1 = std::chrono::steady_clock::now();
        // Builds the document and its text from the same stores as the save, but writes no file.
        // The difference between this and the save is mostly the cost of the file work.
        benchmark::DoNotOptimize(xlateinput::json_file_text(xlateinput::controls_document(s.stores.view())));
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(s.document.dump(4));
        const auto t3 = std::chrono::steady_clock::now();
        save += Seconds(t1 - t0);
        document += Seconds(t2 - t1);
        dump += Seconds(t3 - t2);
    }
    state.counters["save_over_dump"] = save / dump;
    state.counters["document_over_dump"] = document / dump;
}
BENCHMARK(BM_ControlsFileSave)->Unit(benchmark::kMicrosecond);

} // namespace
