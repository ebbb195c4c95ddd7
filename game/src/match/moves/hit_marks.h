// The marks a hit leaves in the action scratch bits (+0x350) of a
// participant whose own action plays the hit out, and the hold whose
// participants a hit only marks.
#pragma once

#include <cstdint>

#include "../participant_state.h"
#include "game/match/participant_records.h"
#include "move_frame.h"
#include "xlate/record.h"

namespace brx::match::moves {

// may_reverse lets a participant in action 0x29 reverse or catch a hit.
enum class HitMark : uint16_t { may_reverse = 0x2, struck_in_66 = 0x4, struck_paired = 0x10 };

// A participant in a paired hold is only marked: a holder (0x31, 0x35, 0x37)
// in its own word, a held one (0x32, 0x36, 0x38) in its holder's, the record
// of its opponent byte.
inline bool only_marked(uint8_t* rdram, uint32_t touched) {
    const int16_t action = xlate::read(rdram, touched, ParticipantRecord::action);
    if (one_of(action, {0x31, 0x35, 0x37})) {
        raise_signal(rdram, touched, HitMark::struck_paired);
        return true;
    }
    if (one_of(action, {0x32, 0x36, 0x38})) {
        const auto holder = static_cast<uint8_t>(xlate::read(rdram, touched, ParticipantRecord::opponent));
        raise_signal(rdram, record_of(holder), HitMark::struck_paired);
        return true;
    }
    return false;
}

} // namespace brx::match::moves
