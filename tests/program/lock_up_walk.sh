#!/usr/bin/env bash
# The league walk's first match, where the two pads' participants strike
# each other and lock up, under the routine trace (BRX_TRACE_ROUTINES).
# - The lock-up: D-right with Z walks pad 1's participant from its start
#   toward pad 2's, 120 to its right, and A, the test game's high strike,
#   swings the charged strike (0x800AD724) on both pads; a blow that reaches
#   a participant standing open, or early in its own charge, locks the two
#   up from the standing handler's start: the leader's and the held side's
#   routines (0x800AD74C, 0x800AD774) are entered, with no crash and no
#   pending row.
# - The hold: both pads press A again inside the round's lock-up, the
#   leader's command, which selects move 0, so the leader performs it
#   (0x800AD7EC) and the held side takes it (0x800ADA38); the test game's
#   move 0 is paired and answered, so the exchange ends in the hold whose
#   held side is worn down: the holder's and the held side's routines
#   (0x800ACF1C, 0x800ACF44) are entered.
# - Pad 2 presses C-down (the command bit 0x0004 alone) after each round's
#   strikes, for the side placement on a participant a broken lock-up left
#   lying; the placement's and the other holds' routines (the side
#   placement's hold, the drag hold, the walking and the paired hold) are
#   counted and shown.
# The walk and the strikes come again every four seconds, pad 2's A one
# frame later each round (up to 15), so the rounds meet each other's
# charges at every offset. The menus need pad 2's presses up to the
# entrances, so pad 2's match presses start once the match has long run
# (frame 1500, where the participants' release comes at about 1200), as
# pad 1's do. Z is the controller's left stick button and C-down its B
# button in the program's bindings; L and R stay unpressed: the test game
# has no action for a walk with them held (0x06) or for the grapple start
# (0x53).
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
start_walk "$2" "$3" "$4"

pads_end=1440
match_steps=1500
# The lock-up's two routines, and the exchange's.
lock_up="800AD74C 800AD774 800AD7EC 800ADA38"
# The hold the exchange ends in.
hold="800ACF1C 800ACF44"
# The side placement's two, its hold's two, and the other holds': the drag
# hold, the walking hold and the paired hold.
holds="800ACDDC 800ACE04 800ACE2C 800ACE54 800ACECC 800ACEF4 800AF230 800AF258 800AF280 800AF2A8"
# The control loop's frame, the standing handler and its first start check,
# the charged strike's entry, the movement handler, the knock-down's actions
# (sent down into 0x13, down 0x28).
road="800B4178 800A7EE4 800B9DA0 800AD724 800A888C 800A9F84 800ABEB4"
entries="$road $lock_up $hold $holds"
running_frames=${LOCK_UP_WALK_FRAMES:-3600}
run_traced "$(lock_up_walk_pads "$(league_pads)" "$match_steps")" "$entries"

counts=""
for entry in $entries; do
  counts="$counts 0x$entry: $(required_count "$entry")"
done
for entry in $lock_up; do
  [ "$(required_count "$entry")" -ge 1 ] || fail "no lock-up reached 0x$entry:$counts"
done
for entry in $hold; do
  [ "$(required_count "$entry")" -ge 1 ] || fail "no exchange ended in the hold at 0x$entry:$counts"
done
echo "lock_up_walk: ok, the pads' strikes lock their participants up, and their commands hold;$counts"
