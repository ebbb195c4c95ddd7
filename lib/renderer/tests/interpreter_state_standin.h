// A stand-in for the display-list State, enough for the interpreter: the
// display-list stack, the RDP-list fields, the list address and counter and
// a count of the other calls. The interpreter's tests, fuzz target and
// benchmark use it until the real State exists.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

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
    int checkFramebufferRAMCalls = 0;
    int flushCalls = 0;
    const GBI* rspGBI = nullptr;
    double timerTotalMs = 0.0;
    std::chrono::steady_clock::time_point timerStart{};
    // Free for the handlers of a test: offsets of the commands they saw.
    std::vector<uint32_t> trace;
};

} // namespace Glint
