// Mode descriptors: a roster page's fixed series, each fixing the mode, a
// set-up preset and up to two fixed characters.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Field;

enum class DescriptorFlags : uint16_t {
    page_5 = 0x2000,     // shows page 5; records of class 1 are excluded
    no_class_2 = 0x4000, // records of class 2 are excluded
};

// `ModeDescriptor`, 16 bytes, an array per roster page.
struct ModeDescriptor {
    static constexpr uint32_t size = 16;
    // High nibble its page (and preset - 2), low nibble its index; also the
    // completion bit 4 x page + index and the number on its button.
    static constexpr Field<uint8_t, 0x0> code{};
    static constexpr Field<uint8_t, 0x2> first_character{};
    static constexpr Field<uint8_t, 0x3> second_character{};
    static constexpr Field<uint16_t, 0x4> flags{}; // the mode's flags; DescriptorFlags
    static constexpr Field<uint16_t, 0x6> button_type{};
    static constexpr Field<uint16_t, 0x8> button_text{};
    static constexpr Field<uint32_t, 0xC> roster_word{};
};

// Completion groups of page 4.
inline constexpr uint32_t kGroupA = 0x111;
inline constexpr uint32_t kGroupB = 0x1404;

} // namespace brx::front_end
