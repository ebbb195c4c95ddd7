// RSP task dispatch: the signal processor's data memory, the two tables of
// its reciprocal instructions, and running a translated microcode on a task.
#pragma once

#include <array>
#include <cstdint>

#include "kestrel/os_task.h"

namespace xlate::rsp {

// A translated RSP microcode: runs over DMEM and RDRAM and returns its exit
// reason; 1 means it finished normally.
using RspUcodeFunc = uint32_t(uint8_t* rdram, uint32_t ucode_addr);

inline constexpr uint32_t kExitNormal = 1;
inline constexpr std::size_t kDmemSize = 0x1000;
inline constexpr uint32_t kDmemTaskOffset = 0xFC0;
inline constexpr std::size_t kDmemUcodeDataSize = 0xF80;

struct callbacks {
    // The microcode for this task, or null.
    RspUcodeFunc* (*get_rsp_microcode)(const kestrel::OSTask* task) = nullptr;
};

void set_callbacks(const callbacks& cb);
const callbacks& get_callbacks();

// Data memory, in RDRAM's word layout (bytes at address ^ 3). Only the
// "SP Task Thread" touches it, one task at a time.
uint8_t* dmem();
// Reads and writes in DMEM's layout; addresses wrap at 4 KiB.
uint32_t dmem_u32(uint32_t addr);
uint16_t dmem_u16(uint32_t addr);
uint8_t dmem_u8(uint32_t addr);
void dmem_set_u32(uint32_t addr, uint32_t v);
void dmem_set_u16(uint32_t addr, uint16_t v);
void dmem_set_u8(uint32_t addr, uint8_t v);

const std::array<uint16_t, 512>& reciprocal_table();
const std::array<uint16_t, 512>& inverse_sqrt_table();

// Fills the two tables; called once before any task runs.
void constants_init();
// Loads the task and its microcode data into DMEM and runs the microcode.
bool run_task(uint8_t* rdram, const kestrel::OSTask* task);

} // namespace xlate::rsp
