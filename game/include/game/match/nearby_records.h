// The nearby-participant list that the body-box code builds in a caller's
// buffer of four entries: the others nearest first, an entry of index -1
// empty.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::match {

struct NearbyEntry {
    static constexpr uint32_t size = 12;
    static constexpr xlate::Field<int8_t, 0x0> index{}; // -1 empty
    static constexpr xlate::Field<float, 0x4> distance{};
    static constexpr xlate::Field<int32_t, 0x8> heading{}; // 4096 per turn, 0 = +z
};
struct NearbyList {
    static constexpr uint32_t size = 4 * NearbyEntry::size;
    static constexpr xlate::RecordAt<NearbyEntry, 0, 4> entries{};
};

} // namespace brx::match
