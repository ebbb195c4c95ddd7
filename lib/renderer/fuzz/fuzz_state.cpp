/*
 * Gives the interpreter its State functions as plain reads and writes of the record's fields, with
 * the framebuffer check and the flush left empty.
 */
#include "fuzz_state.h"

namespace Glint {

uint8_t* stateRDRAM(State& state) {
    return state.rdram;
}
DisplayListStack& stateDisplayListStack(State& state) {
    return state.displayListStack;
}
RDPListState& stateRDPListState(State& state) {
    return state.rdp;
}
void stateStartProfiling(State& state) {
    state.timerStart = std::chrono::steady_clock::now();
}
double stateEndProfiling(State& state) {
    const auto elapsed = std::chrono::steady_clock::now() - state.timerStart;
    // Adds to a running total, so the result covers all spans so far: 2 ms and then 3 ms returns
    // 5.
    state.timerTotalMs += std::chrono::duration<double, std::milli>(elapsed).count();
    return state.timerTotalMs;
}
void stateBeginDisplayList(State& state, uint32_t listAddress) {
    state.displayListAddress = listAddress;
    state.displayListCounter++;
}
// No framebuffers and no draw calls: the walk is what is fuzzed.
void stateCheckFramebufferRAM(State&) {}
void stateFlush(State&) {}
void stateSetRSPGBI(State& state, const GBI& gbi) {
    state.rspGBI = &gbi;
}

} // namespace Glint
