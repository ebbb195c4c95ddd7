#!/usr/bin/env bash
# The test game's road to one against one with the computer on the first
# side, under the routine trace: A every three seconds on pads 1 and 2, a
# D-down on pad 1 between them for the title's pak dialog, then a D-right
# and a D-left on pad 1 before the next A (cpu_pads). The
# pair moves and comes back on the way (the top menu's one against one and
# the league, the two classes, the grids' first two cells); on the controller
# count's sides it moves the cursor from the second side's selector to the
# first side's, steps that one from its controller to none and moves back,
# whose A then takes the first side for the computer. Pad 1 picks both
# records on the grids and, on the participant control screen, the levels
# of its own position and then of the computer's. The front end hands over
# a match whose first participant is the computer's (controller word 0):
# the CPU entry (0x800B5780) runs for it on every control-loop frame
# (0x800B4178) once the set-up and the entrances are over, and calls its
# state routines (0x800DF9E8-0x800E53BC) through the CPU routine table,
# with no crash report (or the match ends at a routine the program does
# not have yet, a row of the match's pending list).
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
start_walk "$2" "$3" "$4"

# Frames of the set-up, the entrances and the start, at most.
before_start=300
# The control loop's frame, the CPU entry, the CPU state routines.
states="800DF9E8-800E53BC"
running_frames=1700
run_traced "$(cpu_pads)" "800B4178 800B5780 $states"

frames=$(required_count 800B4178)
entries=$(required_count 800B5780)
routines=$(required_count "$states")
[ "$frames" -gt "$before_start" ] || fail "the control loop ran $frames frames only"
[ "$entries" -ge $((frames - before_start)) ] ||
  fail "the CPU entry ran $entries times in $frames frames, not on every frame after the entrances"
[ "$routines" -ge 1 ] || fail "the CPU entry called no state routine in $frames frames"
ran=$(ended_by)
echo "cpu_walk: ok, the match against the computer ran ${ran:+to }${ran:-on past its entrances} ($frames frames, $entries CPU entries, $routines state routine entries)"
