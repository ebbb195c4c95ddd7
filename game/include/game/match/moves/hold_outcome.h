// The outcome word of a hold: the holder's +0x350, which the holder and the
// participant it holds both write. The holder chooses its follow-up by it.
// The walking and paired holds keep their leader's signals there too.
#pragma once

#include <cstdint>

namespace brx::match::moves {

enum class HoldOutcome : uint16_t {
    release = 0x1,        // the holder lets go on request (holder); a walking or paired hold's finish (leader)
    broke_free = 0x2,     // the held one's struggle counter ran out (held)
    noticed = 0x4,        // the held one's notice was shown (held)
    walk_over = 0x4,      // the same bit: the walking hold is over (leader)
    leader_hit = 0x4,     // the same bit: a third participant breaks a paired hold on its leader (contact)
    held_won = 0x8,       // the held one is out of the match, or won its struggle
    start_failed = 0x8,   // the same bit: a paired hold's grip did not take (leader)
    forced = 0x10,        // the forcing mode's end (holder)
    partner_hit = 0x10,   // the same bit: a third participant breaks a paired hold on its partner (contact)
    chosen = 0x20,        // the follow-up is chosen; the held one follows
    stick = 0x100,        // the held one's stick is pushed this frame
    won_outright = 0x200, // the held one of a drag hold won it outright
};

} // namespace brx::match::moves
