// The library's timer records: a ring of timers behind a head record, each
// holding its delay after the timer in front of it.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::syslib {

// `Timer`: ring links, the interval (0 for a one-shot timer), the delay
// left, and the message sent on expiry.
struct Timer {
    static constexpr uint32_t size = 0x20;
    static constexpr xlate::Field<uint32_t, 0x00> next{};
    static constexpr xlate::Field<uint32_t, 0x04> prev{};
    static constexpr xlate::Field<uint64_t, 0x08> interval{};
    static constexpr xlate::Field<uint64_t, 0x10> remaining{};
    static constexpr xlate::Field<uint32_t, 0x18> queue{};
    static constexpr xlate::Field<uint32_t, 0x1C> message{};
};
static_assert(Timer::message.end == Timer::size);

// The word pointing at the ring's head record.
inline constexpr xlate::Global<uint32_t, 0x80033AB0> kTimerList{};

} // namespace brx::syslib
