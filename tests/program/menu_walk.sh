#!/usr/bin/env bash
# The test game booted with a BRX_VPADS script on pad 1 that presses through
# the menus' first choices: A on the top menu's single match (code 0x402), A
# on its first class, D-down and A on the controller count, then D-right, C-up
# and A on the first roster grid. The program attaches the script's pad from
# its main loop and the game runs until the first routine the program does not
# have yet, whose function lookup's line must name a row of the front end's
# pending list, or of the match's once the front end has handed over and the
# match overlay is mapped, or until the test game's data runs out (the heap's
# line ends the game); either way with no crash report. How far the presses
# get depends on that: the test game starts in the title scene, where a press
# leaves the title as its timer does, and the main loop loads the match
# before the menus' screens.
# Arguments: the program, the test game, the front end's pending list (the
# match's sits beside it).
. "$(dirname "$0")/lib.sh"
game=$2
pending_list=$3
start_in_portable_folder
cp "$game" test_game.z64

# Frames of 1/60 s from the pads' attachment: the boot and the front end's
# set-up take the first few seconds.
script="1:a@300+6,1:a@360+6,1:dpdown@420+6,1:a@480+6,1:dpright@540+6,1:rightstick@600+6,1:a@660+6"
steps=$(($(tr -cd ',' <<<"$script" | wc -c) + 1))

BRX_AUTOBOOT=test_game.z64 BRX_VPADS=$script setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
missing() { grep -o -m1 -E 'Failed to find function at 0x[0-9A-F]*|the game cannot go on' stderr.txt || true; }
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  [ -n "$(missing)" ] && sleep 0.5 && break
  sleep 0.1
done
kill -KILL -- "-$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
ended=$(missing)

grep -q -F "[brx] virtual pads follow a script of $steps steps" stderr.txt ||
  fail "the script was not taken: $(cat stderr.txt)"
grep -q -F "[brx] virtual pad 1 attached" stderr.txt || fail "no pad attached: $(cat stderr.txt)"
! grep -q -F "[brx] virtual pad 2 attached" stderr.txt || fail "a pad the script does not name was attached"
[ -n "$ended" ] || fail "the run did not end at a missing routine or the data's end: $(tail -n 40 stderr.txt)"
! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(cat stderr.txt)"
if [ "$ended" = "the game cannot go on" ]; then
  echo "menu_walk: ok, ended where the test game's data runs out: $(grep -m1 -F "$ended" stderr.txt)"
  exit 0
fi
address=${ended##*0x}
if grep -q -E "^ *X\($address, " "$pending_list"; then
  echo "menu_walk: ok, ended at the front end's pending routine 0x$address"
  exit 0
fi
match_pending="$(dirname "$pending_list")/../match/pending_routines.h"
grep -q -E "^ *X\($address, " "$match_pending" || fail "the run ended at 0x$address, which is no pending row"
grep -q -F "[brx][ovl] map overlay rom=0xA69570 -> 0x80090000 size=0x55F70" stderr.txt ||
  fail "the run ended at the match's 0x$address with no match overlay mapped"
echo "menu_walk: ok, ended at the match's pending routine 0x$address"
