// What the match's routines ask of the participant records and the rules:
// the record of an index, its flag bits, whether it takes part and the rule
// bits of the match.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/engine/hand_over_records.h"
#include "game/match/participant_records.h"
#include "xlate/record.h"

namespace brx::match {

// The status bits of a slot's entry byte +6 as the match takes and hands
// them back: flag A's carried status and flag B's special condition.
inline constexpr uint8_t kEntryCarriedStatus = 0x2;
inline constexpr uint8_t kEntrySpecialCondition = 0x1;

// A code of the records (an action, a move, a situation) among the listed ones.
inline bool one_of(int16_t code, std::initializer_list<int16_t> codes) {
    for (const int16_t k : codes) {
        if (k == code) {
            return true;
        }
    }
    return false;
}

inline uint32_t record_of(uint32_t index) {
    return kParticipantRecords.at(index);
}

// The record's own index byte, as the routines that index tables by it read it.
inline uint32_t index_of(const uint8_t* rdram, uint32_t record) {
    return static_cast<uint8_t>(xlate::read(rdram, record, ParticipantRecord::index));
}

inline bool has_flag(const uint8_t* rdram, uint32_t record, FlagsA flag) {
    return (xlate::read(rdram, record, ParticipantRecord::flags_a) & xlate::bits(flag)) != 0;
}

inline bool has_flag(const uint8_t* rdram, uint32_t record, FlagsB flag) {
    return (xlate::read(rdram, record, ParticipantRecord::flags_b) & xlate::bits(flag)) != 0;
}

inline bool has_flag(const uint8_t* rdram, uint32_t record, MovementIntent bit) {
    return (xlate::read(rdram, record, ParticipantRecord::movement_intent) & xlate::bits(bit)) != 0;
}

// The ability word of the participant's profile block.
inline uint32_t abilities(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, xlate::read(rdram, record, ParticipantRecord::profile), ProfileBlock::abilities);
}

inline bool has_ability(const uint8_t* rdram, uint32_t record, Abilities bit) {
    return (abilities(rdram, record) & xlate::bits(bit)) != 0;
}

inline void change_flags_a(uint8_t* rdram, uint32_t record, uint32_t clear, uint32_t set) {
    const uint32_t a = xlate::read(rdram, record, ParticipantRecord::flags_a);
    xlate::write(rdram, record, ParticipantRecord::flags_a, (a & ~clear) | set);
}

inline void change_flags_b(uint8_t* rdram, uint32_t record, uint32_t clear, uint32_t set) {
    const uint32_t b = xlate::read(rdram, record, ParticipantRecord::flags_b);
    xlate::write(rdram, record, ParticipantRecord::flags_b, (b & ~clear) | set);
}

// A record whose slot code is -1 is empty: nobody takes part in that slot.
inline bool present(const uint8_t* rdram, uint32_t index) {
    return xlate::read(rdram, record_of(index), ParticipantRecord::slot_code) != -1;
}

inline bool rule_a(const uint8_t* rdram, engine::MatchTypeA bit) {
    return (xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::type_a) & xlate::bits(bit)) != 0;
}

inline bool rule_b(const uint8_t* rdram, engine::MatchTypeB bit) {
    return (xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::type_b) & xlate::bits(bit)) != 0;
}

// The teams rule with partners taking turns: teams, and not all four active.
inline bool teams_rule(const uint8_t* rdram) {
    return rule_a(rdram, engine::MatchTypeA::teams) && !rule_b(rdram, engine::MatchTypeB::all_four_active);
}

} // namespace brx::match
