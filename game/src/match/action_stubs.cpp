// The action table's entries that only call one move routine: the move
// routine does all of the action's work on the current participant. Four
// move routines serve two entries each.
#include "game/code_sections.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/moves/carry.h"
#include "game/match/moves/catching_strike.h"
#include "game/match/moves/chain_struggle.h"
#include "game/match/moves/charged_strike.h"
#include "game/match/moves/climb_launch.h"
#include "game/match/moves/corner_exchange.h"
#include "game/match/moves/direction_hold.h"
#include "game/match/moves/drag_struggle.h"
#include "game/match/moves/edge_attacks.h"
#include "game/match/moves/edge_walks.h"
#include "game/match/moves/flying_attack.h"
#include "game/match/moves/front_back_placement.h"
#include "game/match/moves/held_struggle.h"
#include "game/match/moves/hit_reaction_action.h"
#include "game/match/moves/holds.h"
#include "game/match/moves/knocked_over.h"
#include "game/match/moves/lock_up.h"
#include "game/match/moves/paired_hold.h"
#include "game/match/moves/pose_sequence.h"
#include "game/match/moves/press_struggle.h"
#include "game/match/moves/running_carry.h"
#include "game/match/moves/side_approach.h"
#include "game/match/moves/side_placement.h"
#include "game/match/moves/stances.h"
#include "game/match/moves/strikes.h"
#include "game/match/moves/walking_hold.h"
#include "game/match/moves/zone_jumps.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"

namespace {
// Generates one small function per pair in the list below, each passing the memory and the context
// on to its move routine and registering itself under the match overlay. The context goes through
// untouched, so the move routine sees the entry's own arguments, and whatever it leaves in the
// registers is what the entry's caller gets. An entry is added or changed by its pair alone. The
// size registered for each entry is 0x28 bytes, which is also the distance between neighbours such
// as 800A9940 and 800A9968, so their ranges meet without overlap.
constexpr uint32_t kStubBytes = 0x28;
} // namespace

// X(entry, move routine), in address order.
// clang-format off
#define BRX_ACTION_STUBS(X) \
    X(800A9858, 800CC6D8) \
    X(800A9940, 800BDC60) \
    X(800A9968, 800D3560) \
    X(800A9990, 800D4514) \
    X(800A99B8, 800D5AF0) \
    X(800A99E0, 800D60BC) \
    X(800A9A08, 800D5AF0) \
    X(800A9A30, 800D60BC) \
    X(800AA5EC, 800CC3A4) \
    X(800AB148, 800CCB44) \
    X(800AB170, 800CCE78) \
    X(800AB198, 800CD3D4) \
    X(800AB1C0, 800CD688) \
    X(800AB1E8, 800CDBB0) \
    X(800AB210, 800CE280) \
    X(800AB238, 800CE4FC) \
    X(800ACD3C, 800DAF50) \
    X(800ACD64, 800DB46C) \
    X(800ACD8C, 800DA440) \
    X(800ACDB4, 800DAAF0) \
    X(800ACDDC, 800CEEB8) \
    X(800ACE04, 800CF584) \
    X(800ACE2C, 800CF860) \
    X(800ACE54, 800CFE44) \
    X(800ACE7C, 800D09BC) \
    X(800ACEA4, 800D1588) \
    X(800ACECC, 800D1DF0) \
    X(800ACEF4, 800D2338) \
    X(800ACF1C, 800CF860) \
    X(800ACF44, 800CFE44) \
    X(800AD6D4, 800BB410) \
    X(800AD6FC, 800BB7D8) \
    X(800AD724, 800C56DC) \
    X(800AD74C, 800C5F84) \
    X(800AD774, 800C6668) \
    X(800AD79C, 800C7A18) \
    X(800AD7C4, 800C7F8C) \
    X(800ADC38, 800D8AB0) \
    X(800ADC60, 800D941C) \
    X(800ADC88, 800C83F4) \
    X(800ADCB0, 800C8BC4) \
    X(800AE618, 800CDD70) \
    X(800AEC90, 800BC2C4) \
    X(800AECB8, 800C14FC) \
    X(800AECE0, 800C1A68) \
    X(800AED08, 800C1030) \
    X(800AED30, 800BF81C) \
    X(800AED58, 800BEB8C) \
    X(800AED80, 800BEFE0) \
    X(800AEDA8, 800BF268) \
    X(800AEDD0, 800BF618) \
    X(800AEDF8, 800BF43C) \
    X(800AEE20, 800BFD00) \
    X(800AEE48, 800C20E8) \
    X(800AF230, 800DB5B0) \
    X(800AF258, 800DBA6C) \
    X(800AF280, 800DC4E0) \
    X(800AF2A8, 800DCB80) \
    X(800B0210, 800D85A8) \
    X(800B0238, 800C23D0) \
    X(800B0260, 800DE938) \
    X(800B0288, 800DEB40) \
    X(800B02B0, 800DE680) \
    X(800B02D8, 800E57A0) \
    X(800B0300, 800E5AB0) \
    X(800B0328, 800C227C)
// clang-format on

extern "C" {
// The list holds bare hexadecimal digits because the entry is pasted behind func_ for a function
// name and behind 0x for the registered address. The pair 800A9858, 800CC6D8 thus becomes
// func_800A9858, which calls func_800CC6D8 and is registered at 0x800A9858. The move routine must
// be declared by an included header under just that name, or the expansion does not compile.
#define BRX_STUB(entry, move)                                                                                          \
    void func_##entry(uint8_t* rdram, xlate_context* ctx) {                                                            \
        func_##move(rdram, ctx);                                                                                       \
    }                                                                                                                  \
    XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x##entry, kStubBytes, func_##entry);
// The expansion stays inside the extern "C" block so that the names have C linkage. The entry
// addresses must differ, since a repeated one would define the same function twice; a move routine
// may repeat, as 800D5AF0 does for 800A99B8 and 800A9A08.
BRX_ACTION_STUBS(BRX_STUB)
#undef BRX_STUB
}
