#!/usr/bin/env bash
# The league walk's run into its first match with the routine trace on
# (BRX_TRACE_ROUTINES): the counts, printed at a quit request after the match
# has run on, show which of the match's routines the program reaches.
# - The HUD: its set-up (0x800952EC) and its frame draw (0x80095AF4), which
#   runs every frame, with no crash report.
# - The standing handler (0x800A7EE4) for both participants once the
#   entrances are over: its start checks (0x800B9DA0, run past the start
#   gate only) come on more than one per control-loop frame (0x800B4178)
#   after the frames of the set-up, the entrances and the start.
# - Pad 1 alone once the match runs (pad 2 stops pressing, so its
#   participant stands): A, the test game's high strike, reaches the charged
#   strike (0x800C56DC) through its action's entry (0x800AD724); D-right with
#   Z, the walk and the low strike, reaches the movement handler
#   (0x800A888C), its walk step (0x800B7A60) and, on the move, a strike
#   routine (0x800CC204-0x800CE280, the strikes' file). The walk's
#   animation carries the test game's camera code 8, so the match camera
#   asks both participants for their camera codes (0x800A7AD0) when a walk
#   begins.
# - The routines further down the road (the CPU opponents'): their counts
#   are shown; both participants are players.
# The menus need pad 2's presses up to the entrances, so pad 2 stops and
# pad 1's match steps start once the match has long run (frame 1500, where
# the participants' release comes at about 1200). Z is the controller's
# left stick button in the program's bindings.
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
start_walk "$2" "$3" "$4"

# Frames of the set-up, the entrances and the start, at most.
before_start=300
# Where pad 2's presses end and pad 1's match steps start.
pads_end=1440
match_steps=1500
# The movement handler, its walk step, the charged strike's entry and
# routine, the strike routines, the camera code.
reached="800A888C 800B7A60 800AD724 800C56DC 800CC204-800CE280 800A7AD0"
# The CPU entry and state routines.
shown="800B5780 800DF9E8-800E53BC"
running_frames=2560
pads=$(first_pad_script "$(league_pads)" "$match_steps" 0:a 45:dpright 45:leftstick)
run_traced "$pads" "800952EC 80095AF4 800A7EE4 800B4178 800B9DA0 $reached $shown"

frames=$(required_count 800B4178)
set_up=$(required_count 800952EC)
drawn=$(required_count 80095AF4)
standing=$(required_count 800A7EE4)
checks=$(required_count 800B9DA0)
[ "$frames" -gt "$before_start" ] || fail "the control loop ran $frames frames only"
[ "$set_up" -ge 1 ] || fail "the HUD was not set up"
[ "$drawn" -ge "$frames" ] || fail "the HUD's frame draw ran $drawn times in $frames frames"
[ "$standing" -ge "$checks" ] || fail "the start checks ran outside the standing handler"
[ "$checks" -gt $((frames - before_start)) ] ||
  fail "the standing handler ran its start checks $checks times in $frames frames, not for both participants"
for entry in $reached; do
  [ "$(required_count "$entry")" -ge 1 ] || fail "pad 1 did not reach 0x${entry/-/-0x}: $(grep -F '[brx][trace]' stderr.txt)"
done
further=""
for entry in $reached $shown; do
  n=$(required_count "$entry")
  further="$further 0x${entry/-/-0x}: $n"
done
echo "match_trace: ok, $frames frames: the HUD, the standing handler for both participants ($checks start checks), pad 1's walk and strikes, the camera codes;$further"
