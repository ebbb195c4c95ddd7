#!/usr/bin/env bash
# The test game booted with a BRX_VPADS script on pad 1. The test game starts
# in the title scene, which takes A from its 77th frame and leaves early,
# with no participant chosen; the main loop loads the match, whose sequence
# without participants ends on a held button; the front end comes back in
# the menu screens (the title left for them), where the script's last steps
# press on: D-down and A, D-right, C-up and A. A is pressed every two seconds
# until then, so each of the three takes it whenever it comes, and the
# menus' first screen has no choice that A alone takes further than the
# next screen. The program attaches the script's pad from its main loop; the
# run goes on for ten seconds after the front end is back and past the
# script's last step, or ends earlier
# at a routine the program does not have yet (whose function lookup's line
# must name a row of the front end's or the match's pending list) or where
# the test game's data runs out (the heap's line); in every case with no
# crash report.
# Arguments: the program, the test game, the front end's pending list (the
# match's sits beside it).
. "$(dirname "$0")/lib.sh"
game=$2
pending_list=$3
start_in_portable_folder
cp "$game" test_game.z64

# Frames of 1/60 s from the pads' attachment.
script="1:a@240+6"
for frame in $(seq 360 120 1800); do script="$script,1:a@$frame+6"; done
script="$script,1:dpdown@1860+6,1:a@1920+6,1:dpright@1980+6,1:rightstick@2040+6,1:a@2100+6"
steps=$(($(tr -cd ',' <<<"$script" | wc -c) + 1))
front_end_map="[brx][ovl] map overlay rom=0xA21750 -> 0x80090000 size=0x33BC0"
match_map="[brx][ovl] map overlay rom=0xA69570 -> 0x80090000 size=0x55F70"

BRX_AUTOBOOT=test_game.z64 BRX_VPADS=$script setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
missing() { grep -o -m1 -E 'Failed to find function at 0x[0-9A-F]*|the game cannot go on' stderr.txt || true; }
back_for=0
for tenth in $(seq 1500); do
  kill -0 "$pid" 2>/dev/null || break
  [ -n "$(missing)" ] && sleep 0.5 && break
  if [ "$(grep -c -F -- "$front_end_map" stderr.txt)" -ge 2 ]; then
    back_for=$((back_for + 1))
    # Ten seconds back, and past the script's last step.
    [ "$back_for" -ge 100 ] && [ "$tenth" -ge 400 ] && break
  fi
  sleep 0.1
done
kill -KILL -- "-$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
ended=$(missing)

grep -q -F "[brx] virtual pads follow a script of $steps steps" stderr.txt ||
  fail "the script was not taken: $(cat stderr.txt)"
grep -q -F "[brx] virtual pad 1 attached" stderr.txt || fail "no pad attached: $(cat stderr.txt)"
! grep -q -F "[brx] virtual pad 2 attached" stderr.txt || fail "a pad the script does not name was attached"
! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(cat stderr.txt)"
if [ "$ended" = "the game cannot go on" ]; then
  echo "menu_walk: ok, ended where the test game's data runs out: $(grep -m1 -F "$ended" stderr.txt)"
  exit 0
fi
if [ -n "$ended" ]; then
  address=${ended##*0x}
  if grep -q -E "^ *X\($address, " "$pending_list"; then
    echo "menu_walk: ok, ended at the front end's pending routine 0x$address"
    exit 0
  fi
  match_pending="$(dirname "$pending_list")/../match/pending_routines.h"
  grep -q -E "^ *X\($address, " "$match_pending" || fail "the run ended at 0x$address, which is no pending row"
  grep -q -F -- "$match_map" stderr.txt || fail "the run ended at the match's 0x$address with no match overlay mapped"
  echo "menu_walk: ok, ended at the match's pending routine 0x$address"
  exit 0
fi

# The presses shortened the title and the sequence, each a graphics task a
# frame: the title runs 329 frames and the sequence over 560 when left
# alone, and the tasks' totals line (about two a second) shows far fewer.
line_of() { grep -n -F -m1 -- "$1" stderr.txt | cut -d: -f1 || true; }
first=$(line_of "$front_end_map")
match=$(line_of "$match_map")
back=$(grep -n -F -- "$front_end_map" stderr.txt | sed -n 2p | cut -d: -f1)
[ -n "$first" ] && [ -n "$match" ] && [ "$first" -lt "$match" ] && [ -n "$back" ] && [ "$match" -lt "$back" ] ||
  fail "the front end did not come back after the match: $(tail -n 40 stderr.txt)"
gfx_at() { sed -n "${1}p" stderr.txt | sed -n 's/^\[brx\]\[sp\] task totals: gfx=\([0-9]*\) .*/\1/p'; }
totals=$(grep -n -F "[brx][sp] task totals: gfx=" stderr.txt | cut -d: -f1)
title_end=$(awk -v m="$match" '$1 > m' <<<"$totals" | head -n 1)
sequence_start=$(awk -v m="$match" '$1 < m' <<<"$totals" | tail -n 1)
sequence_end=$(awk -v b="$back" '$1 > b' <<<"$totals" | head -n 1)
[ -n "$title_end" ] && [ -n "$sequence_start" ] && [ -n "$sequence_end" ] ||
  fail "no task totals around the match: $(cat stderr.txt)"
[ "$(gfx_at "$title_end")" -lt 250 ] || fail "the title ran its $(gfx_at "$title_end") frames: A did not leave it"
sequence=$(($(gfx_at "$sequence_end") - $(gfx_at "$sequence_start")))
[ "$sequence" -lt 400 ] || fail "the sequence ran $sequence frames: A did not end it"
! grep -q -F "Failed to find function" stderr.txt || fail "a routine was missing: $(cat stderr.txt)"
echo "menu_walk: ok, the front end's menus ran on the script's pad after the match"
