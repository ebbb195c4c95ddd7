// Random display lists and RDP spans through the interpreter with the real
// command tables of every family over the real State (not set up) and the
// guarded RDRAM reservation. The input is placed so that it ends exactly at
// the end of the read-write window: a walk or a handler that reads past
// RDRAM touches the no-access pages and crashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include <xxhash.h>

#include "commands/gbi_tables.h"
#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "workload/workload.h"
#include "xlate/rdram.h"

namespace Glint::test {

// The test-only way to give a manager rows of its own.
struct GBIManagerRows {
    static void install(GBIManager& manager, std::span<const UCodeHashRow> text, std::span<const UCodeHashRow> data) {
        manager.textRows_ = text;
        manager.dataRows_ = data;
    }
};

namespace {

constexpr uint32_t kSegmentBytes = 0x100;
constexpr uint32_t kSegmentsAt = 0x100000;

// One made-up microcode pair per family, so that an input can pick any
// family's table.
struct World {
    World() {
        if (!reservation.reserve()) {
            std::abort();
        }
        uint8_t* base = reservation.base();
        state = std::make_unique<State>(base, &miInterrupt, nullptr);
        interpreter = std::make_unique<Interpreter>(gbiTableBuilders());
        interpreter->setState(state.get());
        state->external.interpreter = interpreter.get();
        for (const GBIDescriptor& d : ucodeDescriptors()) {
            const auto f = static_cast<std::size_t>(d.family);
            if (d.family != GBIFamily::Unsupported && d.family != GBIFamily::RDPOnly && candidates[f] == nullptr) {
                candidates[f] = &d;
            }
        }
        for (std::size_t f = 0; f < kGBIFamilyCount; f++) {
            if (candidates[f] == nullptr) {
                continue;
            }
            const uint32_t text = kSegmentsAt + 2 * kSegmentBytes * uint32_t(f), data = text + kSegmentBytes;
            for (uint32_t k = 0; k < kSegmentBytes; k++) {
                base[text + k] = static_cast<uint8_t>(k * 7 + 1 + f);
                base[data + k] = static_cast<uint8_t>(k * 13 + 5 + f);
            }
            textRows[rowCount] = {kSegmentBytes, XXH3_64bits(base + text, kSegmentBytes), std::span(&candidates[f], 1)};
            dataRows[rowCount] = {kSegmentBytes, XXH3_64bits(base + data, kSegmentBytes), std::span(&candidates[f], 1)};
            families[rowCount++] = static_cast<uint32_t>(f);
        }
        GBIManagerRows::install(interpreter->gbiManager(), std::span(textRows.data(), rowCount),
                                std::span(dataRows.data(), rowCount));
    }

    // A task of family row `row`: the models and the workload start over.
    void startTask(uint32_t row) {
        state->rsp->reset();
        state->beginWorkload(state->recordingWorkload());
        const uint32_t text = kSegmentsAt + 2 * kSegmentBytes * families[row % rowCount];
        interpreter->loadUCodeGBI(text, text + kSegmentBytes, true);
        if (interpreter->currentGBI() == nullptr) {
            std::abort();
        }
    }

    xlate::RdramReservation reservation;
    uint32_t miInterrupt = 0;
    std::unique_ptr<State> state;
    std::unique_ptr<Interpreter> interpreter;
    std::array<const GBIDescriptor*, kGBIFamilyCount> candidates{};
    std::array<UCodeHashRow, kGBIFamilyCount> textRows{}, dataRows{};
    std::array<uint32_t, kGBIFamilyCount> families{};
    uint32_t rowCount = 0;
};

World& world() {
    static World w;
    return w;
}

} // namespace

} // namespace Glint::test

// libFuzzer's entry: C linkage, so the namespace does not change its name.
// Byte 0: bit 0 RDP-list mode, bits 1..7 the family (display lists) or the
// number of spans (RDP lists).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace Glint;
    using namespace Glint::test;
    if (size < 9 || size > 0x10000) {
        return 0;
    }
    World& w = world();
    const std::size_t bytes = (size - 1) & ~std::size_t{7};
    const uint32_t start = static_cast<uint32_t>(xlate::kRdramWindowSize - bytes);
    uint8_t* at = w.reservation.base() + start;
    std::memcpy(at, data + 1, bytes);
    w.startTask(data[0] >> 1);
    if ((data[0] & 1) == 0) {
        w.interpreter->processDisplayLists(start, at);
    } else {
        const uint32_t spans = 1 + (data[0] >> 1) % 4;
        const uint8_t* first = at;
        for (uint32_t s = 0; s < spans; s++) {
            const uint8_t* last = s + 1 == spans ? at + bytes : first + (bytes / spans);
            w.interpreter->processRDPLists(start, first, last);
            first = last;
        }
    }
    w.state->flush();
    // Stale carries or extended opcodes may follow into the next input, as
    // they would between spans of one run.
    w.interpreter->clearExtendedOpcode();
    return 0;
}
