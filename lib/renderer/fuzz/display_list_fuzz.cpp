// Random display lists and RDP spans through the interpreter over the real
// guarded RDRAM reservation. The input is placed so that it ends exactly at
// the end of the read-write window: a walk that leaves RDRAM touches the
// no-access pages and crashes. The handlers call, branch, end and consume
// like a family's would, to any target a command names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include <xxhash.h>

#include "fuzz_state.h"
#include "glint/interpreter.h"
#include "interpreter/ucode_database.h"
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

void call(State& state, const uint8_t*& command) {
    if (GBI::bitsW0(command, 16, 1) == 0 && !state.displayListStack.push(command)) {
        return;
    }
    command = state.rdram + GBI::w1(command) - 8; // any 32-bit offset
}

void end(State& state, const uint8_t*& command) {
    command = state.popReturnAddress();
}

void consume(State&, const uint8_t*& command) {
    command += 8 * GBI::bitsW0(command, 0, 3);
}

void setExtended(State&, const uint8_t*& command);

// Reads every byte of the command its length names.
void readWhole(State& state, const uint8_t*& command) {
    const uint32_t op = (GBI::w0(command) >> 24) & 0x3F;
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < 8u * state.rdp.commandLength[op]; i++) {
        sink = sink + command[i];
    }
}

Interpreter* interpreter = nullptr;

void setExtended(State&, const uint8_t*& command) {
    interpreter->setExtendedOpcode(static_cast<uint8_t>(GBI::w1(command)));
}

GBITableBuilders builders() {
    GBITableBuilders b;
    b.familyTables[static_cast<std::size_t>(GBIFamily::F3DEX)] = [](GBI& gbi) {
        gbi.handlers[0x06] = call;
        gbi.handlers[0xB8] = end;
        gbi.handlers[0x04] = consume;
        gbi.handlers[0xBC] = setExtended;
    };
    b.rdpCommands = [](GBI& gbi, bool rdpList) {
        for (std::size_t op = 0; op < (rdpList ? 64 : 256); op++) {
            gbi.handlers[op] = rdpList ? readWhole : nullptr;
        }
    };
    b.extendedCommands = [](ExtendedCommandTable& table) {
        table[0] = call;
        table[1] = end;
    };
    return b;
}

struct World {
    World() {
        if (!reservation.reserve()) {
            std::abort();
        }
        static State s(reservation.base());
        state = &s;
        static Interpreter i(builders());
        interpreter = &i;
        i.setState(state);
        recogniseSyntheticMicrocode(i);
    }
    // A made-up segment pair registered as "F3DEX 1.23", so that the walk
    // has the family table above.
    void recogniseSyntheticMicrocode(Interpreter& i) {
        constexpr uint32_t text = 0x100000, data = 0x180000, bytes = 0x100;
        for (uint32_t k = 0; k < bytes; k++) {
            reservation.base()[text + k] = static_cast<uint8_t>(k * 7 + 1);
            reservation.base()[data + k] = static_cast<uint8_t>(k * 13 + 5);
        }
        for (const GBIDescriptor& d : ucodeDescriptors()) {
            if (std::strcmp(d.name, "F3DEX 1.23") == 0) {
                candidate = &d;
            }
        }
        textRow = {bytes, XXH3_64bits(reservation.base() + text, bytes), std::span(&candidate, 1)};
        dataRow = {bytes, XXH3_64bits(reservation.base() + data, bytes), std::span(&candidate, 1)};
        GBIManagerRows::install(i.gbiManager(), std::span(&textRow, 1), std::span(&dataRow, 1));
        i.loadUCodeGBI(text, data, true);
        if (i.currentGBI() == nullptr) {
            std::abort();
        }
    }
    xlate::RdramReservation reservation;
    State* state = nullptr;
    const GBIDescriptor* candidate = nullptr;
    UCodeHashRow textRow{}, dataRow{};
};

World& world() {
    static World w;
    return w;
}

} // namespace

} // namespace Glint::test

// libFuzzer's entry: C linkage, so the namespace does not change its name.
// Byte 0: bit 0 RDP-list mode, bits 1..7 the number of spans (RDP mode).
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
    if ((data[0] & 1) == 0) {
        interpreter->processDisplayLists(start, at);
    } else {
        const uint32_t spans = 1 + (data[0] >> 1) % 4;
        const uint8_t* first = at;
        for (uint32_t s = 0; s < spans; s++) {
            const uint8_t* last = s + 1 == spans ? at + bytes : first + (bytes / spans);
            interpreter->processRDPLists(start, first, last);
            first = last;
        }
    }
    // Stale carries or extended opcodes may follow into the next input, as
    // they would between spans of one run.
    interpreter->clearExtendedOpcode();
    return 0;
}
