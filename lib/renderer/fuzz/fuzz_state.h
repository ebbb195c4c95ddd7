// The fuzz target is built by clang from the interpreter's sources alone,
// without the render interface the real State needs, so it defines the
// interpreter's State functions over this record of its own: the
// display-list stack, the RDP-list fields, the list address and counter.
#pragma once

#include <chrono>
#include <cstdint>

#include "glint/interpreter_state.h"

namespace Glint {

class State {
public:
    explicit State(uint8_t* rdram) : rdram(rdram) {}

    void pushReturnAddress(const uint8_t* command) { displayListStack.push(command); }
    const uint8_t* popReturnAddress() { return displayListStack.pop(); }
    // The host address of RDRAM offset address.
    const uint8_t* fromRDRAM(uint32_t address) const { return rdram + address; }

    uint8_t* rdram;
    DisplayListStack displayListStack;
    RDPListState rdp;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    const GBI* rspGBI = nullptr;
    double timerTotalMs = 0.0;
    std::chrono::steady_clock::time_point timerStart{};
};

} // namespace Glint
