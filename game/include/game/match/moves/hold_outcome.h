// The outcome word of a hold: the holder's +0x350, which the holder and the
// participant it holds both write. The holder chooses its follow-up by it.
#pragma once

#include <cstdint>

namespace brx::match::moves {

enum class HoldOutcome : uint16_t {
    release = 0x1,        // the holder lets go on request (holder)
    broke_free = 0x2,     // the held one's struggle counter ran out (held)
    noticed = 0x4,        // the held one's notice was shown (held)
    held_won = 0x8,       // the held one is out of the match, or won its struggle
    forced = 0x10,        // the forcing mode's end (holder)
    chosen = 0x20,        // the follow-up is chosen; the held one follows
    stick = 0x100,        // the held one's stick is pushed this frame
    won_outright = 0x200, // the held one of a drag hold won it outright
};

} // namespace brx::match::moves
