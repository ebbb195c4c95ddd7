// The objects participants pick up, carry and drop: four records, each
// driving the effect slot of its index, and the record each participant
// carries. Owned by the carried objects' routines.
#pragma once

#include <cstdint>

#include "game/match/participant_records.h"
#include "xlate/record.h"

namespace brx::match {

inline constexpr uint32_t kCarriedObjects = 4;

enum class CarriedObjectFlags : uint8_t { falling = 0x1 };

struct CarriedObjectRecord {
    static constexpr uint32_t size = 32;
    static constexpr xlate::Field<int8_t, 0x00> kind{};       // 0..3, -1 free
    static constexpr xlate::Field<int8_t, 0x01> shown_kind{}; // what the slot shows, -1 nothing
    static constexpr xlate::Field<int8_t, 0x02> owner{};      // participant index, -1 not carried
    static constexpr xlate::Field<uint8_t, 0x03> flags{};     // CarriedObjectFlags
    // The six words handed to the slot every frame, and a seventh copied
    // from the slot with them.
    static constexpr xlate::ArrayField<uint32_t, 0x04, 7> words{};
    static constexpr xlate::Field<float, 0x08> height{}; // while falling
};
static_assert(CarriedObjectRecord::words.end == CarriedObjectRecord::size);
inline constexpr uint32_t kHandedWords = 6;

inline constexpr xlate::Block<CarriedObjectRecord, 0x800F1C20, kCarriedObjects> kCarriedObjectRecords{};

// The record participant i carries; meaningful only while its flags A say
// it carries one.
struct CarriedObjectIndex {
    static constexpr uint32_t size = 1;
    static constexpr xlate::Field<int8_t, 0> record{};
};
inline constexpr xlate::Block<CarriedObjectIndex, 0x800F1CA0, kParticipants> kCarriedObjectOf{};

} // namespace brx::match
