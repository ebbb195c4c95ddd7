#!/usr/bin/env bash
# A tag at the corner in the tag walk's match, under the routine trace. The
# menus are the tag walk's, their presses ending at frame 1260, whose A cuts
# the last entrance short; the match releases its participants at about
# 1280 and nobody strikes. Pad 2's participant, the waiting partner of the
# side whose corner is at -x -z, stands after its corner wait on the edge
# zone behind side 2, at its middle (0, -105); the side's active member,
# pad 1's, stands inside at (-13.5, -42.8), in front of that strip.
# - From frame 1380 D-right walks pad 2's participant along the strip to
#   x 45, where at frame 1420 D-up and C-up (as below) ask the exchange
#   test, which finds the partner out of reach along the side, and then
#   the corner test (0x800DD970), which finds the participant outside the
#   corner's quadrant: nothing starts.
# - From frame 1450 D-left walks it back along its strip into the corner's
#   quadrant (x below -20), where its partner stands within the along-side
#   distance of a tag and 80 across. Both distances are the body points',
#   which swing with the animations: the press lands where they are in reach.
# - D-up, back in across side 2, pushes it against the strip's inner edge,
#   and C-up, the edge move (the test game's command bit 0x0008), makes the
#   start check on the edge ask the exchange test (0x800DDF9C), which starts
#   the exchange: the one coming in plays 0x71 (0x800DE938) and the one
#   going out 0x72 (0x800DEB40, its path toward the partner), each to the
#   end of its 32-frame animation, where the hand-over gives pad 2's
#   participant the active flag. A second press 40 frames later finds both
#   in the exchange.
# The corner wait (0x800DE680), which every waiting partner runs first, is
# counted too. No crash report, no pending row.
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
start_walk "$2" "$3" "$4"

pads_end=1270
early="2:dpright@1380+15,2:dpup@1420+15,2:y@1425+3"
along="2:dpleft@1450+35"
tags="2:dpup@1500+20,2:y@1506+3,2:dpup@1540+20,2:y@1546+3"
# The control loop's frame, the exchange test, the corner test, the corner
# wait and the exchange's two routines.
entries="800B4178 800DDF9C 800DD970 800DE680 800DE938 800DEB40"
running_frames=700
run_traced "$(tag_pads),$early,$along,$tags" "$entries"

counts=""
for entry in $entries; do
  counts="$counts 0x$entry: $(required_count "$entry")"
done
[ "$(required_count 800DE680)" -ge 1 ] || fail "no waiting partner ran its corner wait:$counts"
[ "$(required_count 800DDF9C)" -ge 2 ] || fail "the edge moves asked the exchange test less than twice:$counts"
[ "$(required_count 800DD970)" -ge 1 ] || fail "the edge move out of reach asked no corner test:$counts"
# One frame to start each animation, then one a frame until it runs out and
# the hand-over ends the exchange; a routine that never handed over would
# run on for the rest of the match.
animation_frames=32
for entry in 800DE938 800DEB40; do
  n=$(required_count "$entry")
  [ "$n" -ge $((animation_frames + 1)) ] || fail "the exchange's 0x$entry ran $n frames, short of its animation:$counts"
  [ "$n" -le $((2 * animation_frames + 2)) ] || fail "the exchange's 0x$entry ran on for $n frames:$counts"
done
echo "corner_tag_walk: ok, the waiting partner tags its partner at the corner;$counts"
