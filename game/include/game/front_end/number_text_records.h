// The pairing caption's stack frame: both names copied into buffers of 64
// bytes, which the game does not bound, and the text boxes measuring them.
#pragma once

#include <cstdint>

namespace brx::front_end {

struct CaptionFrame {
    static constexpr uint32_t size = 0xC8;
    static constexpr uint32_t name_a = 0x18;
    static constexpr uint32_t name_b = 0x58;
    static constexpr uint32_t name_capacity = 64;
    static constexpr uint32_t measure_a = 0x98;
    static constexpr uint32_t measure_b = 0xB0;
};

} // namespace brx::front_end
