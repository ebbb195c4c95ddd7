// The game's 64-byte RSP task record, as the OS layer copies it out of RDRAM:
// sixteen words in N64 order, each host-endian like RDRAM words.
#pragma once

#include <cstdint>

namespace kestrel {

struct OSTask {
    uint32_t type;
    uint32_t flags;
    uint32_t ucode_boot;
    uint32_t ucode_boot_size;
    uint32_t ucode;
    uint32_t ucode_size;
    uint32_t ucode_data;
    uint32_t ucode_data_size;
    uint32_t dram_stack;
    uint32_t dram_stack_size;
    uint32_t output_buff;
    uint32_t output_buff_size;
    uint32_t data_ptr;
    uint32_t data_size;
    uint32_t yield_data_ptr;
    uint32_t yield_data_size;
};
static_assert(sizeof(OSTask) == 64);

inline constexpr uint32_t kTaskTypeGraphics = 1;
inline constexpr uint32_t kTaskTypeAudio = 2;

} // namespace kestrel
