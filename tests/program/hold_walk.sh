#!/usr/bin/env bash
# The league walk's first match, where pad 1's participant walks into reach
# of pad 2's and locks up with it, and the lock-up leads into a hold, under
# the routine trace (BRX_TRACE_ROUTINES).
# - The lock-up: D-right with Z walks pad 1's participant from its start
#   toward pad 2's, 120 to its right; A, the test game's high strike, then
#   swings the charged strike (0x800AD724), whose blow reaches the standing
#   opponent and locks the two up: the leader's and the held side's routines
#   (0x800AD74C, 0x800AD774) are entered.
# - The hold: pad 1 gives the lock-up no command, so its timer breaks it and
#   knocks the leader down, where it can be taken; pad 2 then presses C-down,
#   the command bit 0x0004 alone, and the standing handler's first start
#   check (0x800B9DA0) starts the side placement (0x800ACDDC, 0x800ACE04)
#   on the opponent lying within reach, which ends in the hold: the holder's
#   and the held one's routines (0x800ACE2C, 0x800ACE54). The other holds'
#   routines (the drag hold, the worn-down hold, the walking and the paired
#   hold) are counted and shown.
# The pads count frames on the wall clock, so the walk, the strike and
# pad 2's presses come again every four seconds; a lock-up or a hold that a
# late frame misses is started by a later round. The menus need pad 2's
# presses up to the entrances, so pad 2's match presses start once the match
# has long run (frame 3000, where the participants' release comes at about
# 2400), as pad 1's do. Z is the controller's left stick button and C-down
# its B button in the program's bindings.
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
game=$2
match_pending=$3
pak_tool=$4
start_in_portable_folder
cp "$game" test_game.z64
"$pak_tool" write formatted "$save_file" || fail "no formatted pak could be written"

pads_end=2880
match_steps=3000
# The lock-up's two routines; the side placement's two and the hold's two.
lock_up="800AD74C 800AD774"
placement="800ACDDC 800ACE04"
hold="800ACE2C 800ACE54"
# The other holds' routines: the drag hold, the worn-down hold, the walking
# hold and the paired hold.
other_holds="800ACECC 800ACEF4 800ACF1C 800ACF44 800AF230 800AF258 800AF280 800AF2A8"
# The control loop's frame, the standing handler and its first start check,
# the charged strike's entry, the movement handler, the knock-down's actions
# (sent down into 0x13, down 0x28).
road="800B4178 800A7EE4 800B9DA0 800AD724 800A888C 800A9F84 800ABEB4"
entries="$road $lock_up $placement $hold $other_holds"
list=${entries// /,}
running_frames=${HOLD_WALK_FRAMES:-240}
pads=$(hold_walk_pads "$(league_pads)" "$match_steps")
run_until_counted BRX_AUTOBOOT=test_game.z64 BRX_VPADS="$pads" BRX_TRACE_ROUTINES="$list"
check_ended_in_match "$match_pending"
grep -q -F "[brx][trace] tracing the $(wc -w <<<"$entries") entries of BRX_TRACE_ROUTINES" stderr.txt ||
  fail "the trace did not take its list: $(grep -F '[brx][trace]' stderr.txt)"

counts=""
for entry in $entries; do
  counts="$counts 0x$entry: $(required_count "$entry")"
done
for entry in $lock_up; do
  [ "$(required_count "$entry")" -ge 1 ] || fail "no lock-up reached 0x$entry:$counts"
done
for entry in $placement $hold; do
  [ "$(required_count "$entry")" -ge 1 ] || fail "no hold reached 0x$entry:$counts"
done
echo "hold_walk: ok, a lock-up and a hold from the side placement;$counts"
