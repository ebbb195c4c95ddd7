// The match's own random generator: a linear congruential state with an odd
// increment, both seeded from the system library's generator once a match,
// and the shuffle table its values pass through.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::match {

struct MatchGenerator {
    static constexpr uint32_t size = 0x48;
    static constexpr uint32_t slot_count = 32;
    static constexpr xlate::Field<uint32_t, 0x0> state{};
    static constexpr xlate::Field<uint32_t, 0x4> increment{};             // always odd
    static constexpr xlate::ArrayField<int16_t, 0x8, slot_count> slots{}; // values 0..999
};
static_assert(MatchGenerator::slots.end == MatchGenerator::size);

inline constexpr xlate::Block<MatchGenerator, 0x800F05C0> kMatchGenerator{};

} // namespace brx::match
