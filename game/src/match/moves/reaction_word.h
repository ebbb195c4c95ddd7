// The reaction word (+0x28) as the hit reaction and its action read and
// write it: masks of its bits, tests and additions.
#pragma once

#include <cstdint>

#include "game/match/participant_records.h"
#include "xlate/record.h"

namespace brx::match::moves {

template <typename... B>
constexpr uint32_t reaction_mask(B... b) {
    return (xlate::bits(b) | ...);
}

inline uint32_t reaction_word(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, ParticipantRecord::hit_descriptor);
}
inline bool has_any_reaction(const uint8_t* rdram, uint32_t record, uint32_t bits) {
    return (reaction_word(rdram, record) & bits) != 0;
}
inline bool has_reaction(const uint8_t* rdram, uint32_t record, HitDescriptor bit) {
    return has_any_reaction(rdram, record, xlate::bits(bit));
}
inline void add_reaction(uint8_t* rdram, uint32_t record, uint32_t bits) {
    xlate::write(rdram, record, ParticipantRecord::hit_descriptor, reaction_word(rdram, record) | bits);
}
inline void add_reaction(uint8_t* rdram, uint32_t record, HitDescriptor bit) {
    add_reaction(rdram, record, xlate::bits(bit));
}

} // namespace brx::match::moves
