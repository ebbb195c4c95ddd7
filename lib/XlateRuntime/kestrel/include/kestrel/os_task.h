// The game's 64-byte RSP task record. OSTask is the copy the OS layer takes
// out of RDRAM (sixteen words in N64 order, each host-endian like RDRAM
// words); OSTaskRecord names the same fields in RDRAM for code that reads and
// writes the record in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xlate/record.h"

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

// Values of OSTask::type.
inline constexpr uint32_t kTaskTypeGraphics = 1;
inline constexpr uint32_t kTaskTypeAudio = 2;

struct OSTaskRecord {
    static constexpr uint32_t size = sizeof(OSTask);
    static constexpr xlate::Field<uint32_t, 0x00> type{};
    static constexpr xlate::Field<uint32_t, 0x04> flags{};
    static constexpr xlate::Field<uint32_t, 0x08> ucode_boot{};
    static constexpr xlate::Field<uint32_t, 0x0C> ucode_boot_size{};
    static constexpr xlate::Field<uint32_t, 0x10> ucode{};
    static constexpr xlate::Field<uint32_t, 0x14> ucode_size{};
    static constexpr xlate::Field<uint32_t, 0x18> ucode_data{};
    static constexpr xlate::Field<uint32_t, 0x1C> ucode_data_size{};
    static constexpr xlate::Field<uint32_t, 0x20> dram_stack{};
    static constexpr xlate::Field<uint32_t, 0x24> dram_stack_size{};
    static constexpr xlate::Field<uint32_t, 0x28> output_buff{};
    // The address of the 64-bit word that receives the end of the output.
    static constexpr xlate::Field<uint32_t, 0x2C> output_buff_size{};
    static constexpr xlate::Field<uint32_t, 0x30> data_ptr{};
    static constexpr xlate::Field<uint32_t, 0x34> data_size{};
    static constexpr xlate::Field<uint32_t, 0x38> yield_data_ptr{};
    static constexpr xlate::Field<uint32_t, 0x3C> yield_data_size{};
};

// One layout for both views.
static_assert(OSTaskRecord::type.offset == offsetof(OSTask, type));
static_assert(OSTaskRecord::flags.offset == offsetof(OSTask, flags));
static_assert(OSTaskRecord::ucode_boot.offset == offsetof(OSTask, ucode_boot));
static_assert(OSTaskRecord::ucode_boot_size.offset == offsetof(OSTask, ucode_boot_size));
static_assert(OSTaskRecord::ucode.offset == offsetof(OSTask, ucode));
static_assert(OSTaskRecord::ucode_size.offset == offsetof(OSTask, ucode_size));
static_assert(OSTaskRecord::ucode_data.offset == offsetof(OSTask, ucode_data));
static_assert(OSTaskRecord::ucode_data_size.offset == offsetof(OSTask, ucode_data_size));
static_assert(OSTaskRecord::dram_stack.offset == offsetof(OSTask, dram_stack));
static_assert(OSTaskRecord::dram_stack_size.offset == offsetof(OSTask, dram_stack_size));
static_assert(OSTaskRecord::output_buff.offset == offsetof(OSTask, output_buff));
static_assert(OSTaskRecord::output_buff_size.offset == offsetof(OSTask, output_buff_size));
static_assert(OSTaskRecord::data_ptr.offset == offsetof(OSTask, data_ptr));
static_assert(OSTaskRecord::data_size.offset == offsetof(OSTask, data_size));
static_assert(OSTaskRecord::yield_data_ptr.offset == offsetof(OSTask, yield_data_ptr));
static_assert(OSTaskRecord::yield_data_size.offset == offsetof(OSTask, yield_data_size));

} // namespace kestrel
