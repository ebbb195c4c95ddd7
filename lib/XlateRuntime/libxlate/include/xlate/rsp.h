// The program's RSP microcode lookup, handed to the runtime at start.
#pragma once

#include <cstdint>

namespace xlate::rsp {

// A translated RSP microcode: runs over DMEM and RDRAM and returns its exit reason.
using RspUcodeFunc = uint32_t(uint8_t* rdram, uint32_t ucode_addr);

struct callbacks {
    // The microcode for the task at this N64 address, or null.
    RspUcodeFunc* (*get_rsp_microcode)(uint8_t* rdram, uint32_t task_addr) = nullptr;
};

void set_callbacks(const callbacks& cb);
const callbacks& get_callbacks();

} // namespace xlate::rsp
