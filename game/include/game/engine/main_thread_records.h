// The game's main thread: its thread record and stack, the word of the
// game's data that keeps it from starting, and the two overlay descriptors
// it loads and runs in turn.
#pragma once

#include <cstdint>

#include "kestrel/os_records.h"
#include "xlate/record.h"

namespace brx::engine {

inline constexpr xlate::Block<kestrel::OSThread, 0x80058820> kMainThreadBlock{};
inline constexpr uint32_t kMainThread = kMainThreadBlock.address;
inline constexpr int32_t kMainThreadId = 6;
inline constexpr int32_t kMainThreadPriority = 8;
inline constexpr uint32_t kMainThreadEntry = 0x80011134;
// The stack grows down from here to the end of the thread record.
inline constexpr uint32_t kMainThreadStackTop = 0x8005C9D0;
static_assert(kMainThreadBlock.end <= kMainThreadStackTop);

// `OverlayDescriptor`, nine words of the game's data, passed by value to the
// overlay load and run.
struct OverlayDescriptor {
    static constexpr uint32_t size = 36;
    static constexpr uint32_t words = 9;
    static constexpr xlate::Field<uint32_t, 0x00> rom_start{};
    static constexpr xlate::Field<uint32_t, 0x04> rom_end{};
    static constexpr xlate::Field<uint32_t, 0x08> ram{};
    static constexpr xlate::Field<uint32_t, 0x0C> text_start{};
    static constexpr xlate::Field<uint32_t, 0x10> text_end{};
    static constexpr xlate::Field<uint32_t, 0x14> data_start{};
    static constexpr xlate::Field<uint32_t, 0x18> data_end{};
    static constexpr xlate::Field<uint32_t, 0x1C> bss_start{};
    static constexpr xlate::Field<uint32_t, 0x20> bss_end{};
};
static_assert(OverlayDescriptor::bss_end.end == OverlayDescriptor::size);
static_assert(OverlayDescriptor::words * 4 == OverlayDescriptor::size);

} // namespace brx::engine
