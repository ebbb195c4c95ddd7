#!/usr/bin/env bash
# The test game booted with a BRX_VPADS script whose pads 1 and 2 press A
# every two seconds. The test game starts in the title scene, which takes A
# from its 77th frame and leaves early, with no participant chosen; the main
# loop loads the match, whose sequence without participants ends on a held
# button; the front end comes back in the menu screens, where every screen
# on the way to a match opens on the element that leads on, so each press
# takes the menus one step whenever it comes: one against one, a side for
# each of the two ports on the controller count, a record on each roster
# grid (whose fill says that the page holds more than it shows), the option
# page, and the levels, each port its own. The front end hands over and the
# main loop loads the chosen match, which runs until it calls a routine the
# program does not have yet: its function lookup's line must name a row of
# the match's pending list, with no crash report.
# Arguments: the program, the test game, the front end's pending list (the
# match's sits beside it).
. "$(dirname "$0")/lib.sh"
game=$2
pending_list=$3
start_in_portable_folder
cp "$game" test_game.z64

# Frames of 1/60 s from the pads' attachment.
script="1:a@240+6"
for frame in $(seq 360 120 6000); do script="$script,1:a@$frame+6,2:a@$frame+6"; done
steps=$(($(tr -cd ',' <<<"$script" | wc -c) + 1))

BRX_AUTOBOOT=test_game.z64 BRX_VPADS=$script setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
missing() { grep -o -m1 -E 'Failed to find function at 0x[0-9A-F]*|the game cannot go on' stderr.txt || true; }
for _ in $(seq 1500); do
  kill -0 "$pid" 2>/dev/null || break
  [ -n "$(missing)" ] && sleep 0.5 && break
  sleep 0.1
done
kill -KILL -- "-$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
ended=$(missing)

grep -q -F "[brx] virtual pads follow a script of $steps steps" stderr.txt ||
  fail "the script was not taken: $(cat stderr.txt)"
grep -q -F "[brx] virtual pad 1 attached" stderr.txt || fail "pad 1 was not attached: $(cat stderr.txt)"
grep -q -F "[brx] virtual pad 2 attached" stderr.txt || fail "pad 2 was not attached: $(cat stderr.txt)"
! grep -q -F "[brx] virtual pad 3 attached" stderr.txt || fail "a pad the script does not name was attached"
! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(cat stderr.txt)"
[ -n "$ended" ] || fail "the run did not reach a routine the program does not have: $(tail -n 40 stderr.txt)"
[ "$ended" != "the game cannot go on" ] || fail "the test game's data ran out: $(grep -m1 -F "$ended" stderr.txt)"

# The overlays in turn: the front end, the match's sequence, the front end
# again (whose grid fill wrote its line), and the match chosen there.
lines_of() { grep -n -F -- "$1" stderr.txt | cut -d: -f1 || true; }
first=$(lines_of "$front_end_map" | sed -n 1p)
back=$(lines_of "$front_end_map" | sed -n 2p)
sequence=$(lines_of "$match_map" | sed -n 1p)
chosen=$(lines_of "$match_map" | sed -n 2p)
grid=$(lines_of "[brx] roster grid: page 1 has more than 16 records to show" | sed -n 1p)
end=$(lines_of "$ended" | sed -n 1p)
[ -n "$first" ] && [ -n "$sequence" ] && [ -n "$back" ] && [ "$first" -lt "$sequence" ] && [ "$sequence" -lt "$back" ] ||
  fail "the front end did not come back after the sequence: $(tail -n 40 stderr.txt)"
[ -n "$grid" ] && [ "$back" -lt "$grid" ] || fail "the roster grid was not filled: $(tail -n 40 stderr.txt)"
[ -n "$chosen" ] && [ "$grid" -lt "$chosen" ] && [ "$chosen" -lt "$end" ] ||
  fail "the chosen match was not loaded before the run ended: $(tail -n 40 stderr.txt)"
address=${ended##*0x}
match_pending="$(dirname "$pending_list")/../match/pending_routines.h"
grep -q -E "^ *X\($address, " "$match_pending" || fail "the run ended at 0x$address, which is no pending row of the match"

# The presses shortened the title and the sequence, each a graphics task a
# frame: the title runs 329 frames and the sequence over 560 when left
# alone, and the tasks' totals line (about two a second) shows far fewer.
gfx_at() { sed -n "${1}p" stderr.txt | sed -n 's/^\[brx\]\[sp\] task totals: gfx=\([0-9]*\) .*/\1/p'; }
totals=$(grep -n -F "[brx][sp] task totals: gfx=" stderr.txt | cut -d: -f1)
title_end=$(awk -v m="$sequence" '$1 > m' <<<"$totals" | head -n 1)
sequence_start=$(awk -v m="$sequence" '$1 < m' <<<"$totals" | tail -n 1)
sequence_end=$(awk -v b="$back" '$1 > b' <<<"$totals" | head -n 1)
[ -n "$title_end" ] && [ -n "$sequence_start" ] && [ -n "$sequence_end" ] ||
  fail "no task totals around the sequence: $(cat stderr.txt)"
[ "$(gfx_at "$title_end")" -lt 250 ] || fail "the title ran its $(gfx_at "$title_end") frames: A did not leave it"
frames=$(($(gfx_at "$sequence_end") - $(gfx_at "$sequence_start")))
[ "$frames" -lt 400 ] || fail "the sequence ran $frames frames: A did not end it"
echo "menu_walk: ok, the chosen match ran to its pending routine 0x$address"
