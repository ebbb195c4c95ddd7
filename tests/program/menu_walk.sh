#!/usr/bin/env bash
# The test game booted twice over one save file, with a BRX_VPADS script
# whose pads 1 and 2 press A every two seconds. The test game starts in the
# title scene, which takes A from its 77th frame and leaves early, with no
# participant chosen; the main loop loads the match, whose sequence without
# participants ends on a held button; the front end comes back on its title
# screen, whose press loads the set-up from the Controller Pak.
# The first run's pak is formatted and empty: the load finds no note of the
# game, the status dialog asks whether to create it, and a D-down pressed
# between the presses of A picks the first answer, so the note is created
# (A alone answers no to it and to going on without saving, and the reload
# that follows fails: back to the title screen, over and over). The second
# run's pak holds that note:
# the load finds it and the dialog only confirms, so A alone passes it.
# Both then take the menus to a match: on the top menu, where every screen on
# the way opens on the element that leads on, each press takes the menus one
# step whenever it comes: one against one, the first class, a side for each
# of the two ports on the controller count, a record on each roster grid
# (whose fill says that the page holds more than it shows), the option page,
# and the levels, each port its own. The front end hands over and the main
# loop loads the chosen match, which runs until it calls a routine the
# program does not have yet: its function lookup's line must name a row of
# the match's pending list, with no crash report.
# Arguments: the program, the test game, the front end's pending list (the
# match's sits beside it), the test pak tool.
. "$(dirname "$0")/lib.sh"
start_walk "$2" "$(dirname "$3")/../match/pending_routines.h" "$4"

creating=$(pad_script "1:a@120+3" 180 30:dpdown)
run_until_ended BRX_AUTOBOOT=test_game.z64 BRX_VPADS="$creating"
check_ended_in_match "$match_pending"
note="company=0x354B game=0x4E515845 pages=80"
[ "$(pak_notes)" = "note 0 $note" ] || fail "the first run did not leave the game's note alone on the pak: $(pak_notes)"
cp "$save_file" created.bin

script=$(pad_script "1:a@120+3" 180)
steps=$(($(tr -cd ',' <<<"$script" | wc -c) + 1))
run_until_ended BRX_AUTOBOOT=test_game.z64 BRX_VPADS="$script"
ended=$(ended_by)
grep -q -F "[brx] virtual pads follow a script of $steps steps" stderr.txt ||
  fail "the script was not taken: $(cat stderr.txt)"
grep -q -F "[brx] virtual pad 1 attached" stderr.txt || fail "pad 1 was not attached: $(cat stderr.txt)"
grep -q -F "[brx] virtual pad 2 attached" stderr.txt || fail "pad 2 was not attached: $(cat stderr.txt)"
! grep -q -F "[brx] virtual pad 3 attached" stderr.txt || fail "a pad the script does not name was attached"
check_ended_in_match "$match_pending"
# Found and read, the note needed no repair: the pak is as the first run left it.
cmp -s "$save_file" created.bin || fail "the second run changed the pak: $(pak_notes)"

# The overlays in turn: the front end, the match's sequence, the front end
# again (whose grid fill wrote its line), and the match chosen there.
lines_of() { grep -n -F -- "$1" stderr.txt | cut -d: -f1 || true; }
first=$(lines_of "$front_end_map" | sed -n 1p)
back=$(lines_of "$front_end_map" | sed -n 2p)
sequence=$(lines_of "$match_map" | sed -n 1p)
chosen=$(lines_of "$match_map" | sed -n 2p)
grid=$(lines_of "[brx] roster grid: page 0 has more than 16 records to show" | sed -n 1p)
[ -n "$first" ] && [ -n "$sequence" ] && [ -n "$back" ] && [ "$first" -lt "$sequence" ] && [ "$sequence" -lt "$back" ] ||
  fail "the front end did not come back after the sequence: $(tail -n 40 stderr.txt)"
[ -n "$grid" ] && [ "$back" -lt "$grid" ] && [ "$grid" -lt "$chosen" ] ||
  fail "the roster grid was not filled: $(tail -n 40 stderr.txt)"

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
echo "menu_walk: ok, the note made by the first run let the second pass the pak's load, and its match ran to $ended"
