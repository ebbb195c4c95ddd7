// The audio library's list link: the first member of almost every record it
// threads (physical voices, event nodes, voice states, sample cache lines).
// A list head is a link that is not itself an element: its next is the first
// element and its previous stays 0.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::audiolib {

struct ListLink {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint32_t, 0x0> next{};     // 0 = none
    static constexpr xlate::Field<uint32_t, 0x4> previous{}; // 0 = none
};

} // namespace brx::audiolib
