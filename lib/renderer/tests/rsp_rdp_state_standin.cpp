/*
 * Accessors reach into the State they are given and copy no model or workload: callers change them
 * in place, and a flush is only counted.
 */
#include "rsp_rdp_state_standin.h"

namespace Glint {

uint8_t* stateRDRAM(State& state) {
    return state.rdram;
}
void stateFlush(State& state) {
    state.flushCalls++;
}
Workload& stateWorkload(State& state) {
    return state.workload;
}
RDP& stateRDP(State& state) {
    return state.rdp;
}
void stateUpdateDrawStatus(State& state, DrawAttribute attribute) {
    state.drawStatus.set(attribute);
}
bool stateExtendedRDRAM(State& state) {
    return state.extendedRDRAM;
}

} // namespace Glint
