// The action table: one function address per action id, called through the
// runtime's function lookup by the dispatcher func_800A7C80. Its words come
// with the match overlay's data (the catalogue in game/rom_data.h).
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::match {

struct ActionEntry {
    static constexpr uint32_t size = 4;
    static constexpr xlate::Field<uint32_t, 0> function{};
};

// The ids that the match code sets or tests run from 0x00 to 0x76.
inline constexpr uint32_t kActionCount = 0x77;
inline constexpr xlate::Block<ActionEntry, 0x800E723C, kActionCount> kActionTable{};

// Ids the set-up and most routines name.
inline constexpr int16_t kActionStart = 0x00;
inline constexpr int16_t kActionDone = 0x27;

} // namespace brx::match
