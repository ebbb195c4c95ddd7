#!/usr/bin/env bash
# The test game's road to a tag match, under the routine trace: the pads of
# the menu walk (A every two seconds on pads 1 and 2, a D-down on pad 1
# between them for the title's pak dialog), a D-left on pad 1 after each
# D-down, and A on pads 3 and 4 with those of pads 1 and 2. The D-left moves
# no cursor on the top menu, so its A takes one against one; on the class
# screen it moves to the second class, whose A takes two against two. The
# controller count's sides, a record on each grid for every position (the
# D-left stops on the first cell), the option page and the levels follow.
# The shell reports a controller on every port, pads or not, so the front
# end counts four usable controllers, the count page gives each side two
# and each position gets a port of its own: on the participant control
# screen every port confirms the level of its position, and with pads 1
# and 2 alone the screen waits for ports 3 and 4, as the game does with
# four controllers plugged in and two players. The front end hands over a
# match of two sides of two, whose four participants go from their
# entrances into the match and run their standing handler and its start
# checks, with no crash report (or the match ends at a routine
# the program does not have yet, a row of the match's pending list).
# The corner exchange's routines are traced: the corner test and the
# exchange test (called from the start checks on the edge with the edge
# button pressed) and the exchange's three routines, which the action table
# enters (the hand-over is called inside their file, where the trace does
# not see it). Their counts are printed: every waiting partner runs the
# corner wait (0x800DE680) once the entrances are over, but the pads press
# no stick, so nobody walks to the corner and the exchange does not start
# (corner_tag_walk.sh tags there).
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
start_walk "$2" "$3" "$4"

# Frames of the set-up, the entrances and the start, at most.
before_start=300
# The standing handler, the control loop's frame, the start checks, the
# corner test, the exchange test and the exchange's three routines.
exchange="800DD970 800DDF9C 800DE680 800DE938 800DEB40"
running_frames=1700
# What else the pads' A leads the participants through: the charged strike,
# the lock-up's two sides, the exchange's two and the hold's two (the test
# game's move 0 ends the exchange in a hold).
busy="800AD724 800AD74C 800AD774 800AD7EC 800ADA38 800ACF1C 800ACF44"
run_traced "$(tag_pads)" "800A7EE4 800B4178 800B9DA0 $busy $exchange"

counts=""
for entry in $busy $exchange; do
  counts="$counts 0x$entry: $(required_count "$entry")"
done
frames=$(required_count 800B4178)
standing=$(required_count 800A7EE4)
checks=$(required_count 800B9DA0)
[ "$frames" -gt "$before_start" ] || fail "the control loop ran $frames frames only"
[ "$standing" -ge "$checks" ] || fail "the start checks ran outside the standing handler"
# The pads' A, pressed every two seconds on all four, is the high strike in
# the match (and a command in any lock-up it leads to), so the participants
# spend part of the match in the strike and what may follow it, the
# lock-up, the exchange and the hold; with the standing handler, which the
# partners waiting on the edge zone run too, those routines run for more
# than two participants a frame on average, which only a match of four gives.
in_match=$standing
for entry in $busy; do in_match=$((in_match + $(required_count "$entry"))); done
[ "$in_match" -gt $((2 * (frames - before_start))) ] ||
  fail "the participants' routines ran $in_match times in $frames frames ($standing standing), for two participants at most;$counts"
ran=$(ended_by)
echo "tag_walk: ok, the tag match ran ${ran:+to }${ran:-on past its entrances} ($frames frames, $checks start checks);$counts"
