// A stand-in for the display-list State, enough for the RSP and RDP models:
// RDRAM, one workload with one framebuffer pair, both models, the draw-status
// mask and the extended-addressing flag. The models' tests use it until the
// real State exists.
#pragma once

#include <cstdint>

#include "glint/model_state.h"
#include "glint/rdp.h"
#include "glint/rsp.h"
#include "glint/workload.h"

namespace Glint {

class State {
public:
    explicit State(uint8_t* rdram) : rdram(rdram), rdp(this), rsp(this) {
        workload.begin(1);
        workload.addFramebufferPair(0, 0, 0, 0, 0);
        drawStatus.clear();
    }

    uint8_t* rdram;
    Workload workload;
    RDP rdp;
    RSP rsp;
    DrawStatus drawStatus;
    bool extendedRDRAM = false;
    int flushCalls = 0;
};

} // namespace Glint
