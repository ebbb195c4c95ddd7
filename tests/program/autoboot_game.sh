#!/usr/bin/env bash
# BRX_AUTOBOOT with a ROM the build accepts: the program test build carries
# the identity of a synthetic test game. The ROM is stored before the runtime
# starts, start_game follows the callback records by at least 250 ms, and the
# Game Start Thread boots the game, whose first ROM reads come from the image.
# The main thread then makes its five set-ups (graphics, audio, controllers,
# file table, sound effects) and loads the front-end overlay, whose image is
# section 2's size: the load maps the program's front-end routines, the main
# loop enters the overlay at 0x80090000, and its first run's set-up (the
# Controller Pak save image built, the camera held still, the screens set up
# over the tables the test game carries, the scene's entities built from its
# character tables, models and images) goes through to the frames. The test
# game's menu globals start in the title scene (display mode 0), whose every
# frame runs the menus' handler and hands a frame to the graphics thread;
# with no input the title's timer runs out, the front end's run ends with
# no participant chosen and the main loop loads the match overlay (section
# 3 and its data, from its descriptor). Its entry plays the sequence
# without participants: the scene set-up builds the arena, effects,
# characters and HUD from the match's data and the test game's files, the
# scripted scenes run their frames to the closing fade, and the main loop
# loads the front end again, where the run is ended; no routine is missing
# on the way and there is no crash report.
# Arguments: the program, the test game, the test game of another version.
. "$(dirname "$0")/lib.sh"
game=$2
other_version=$3
start_in_portable_folder
cp "$game" test_game.z64
cp "$other_version" other_version.z64

# Line number of the first line holding the text, or "" when none does
# (which the step checks report, rather than ending the script here).
line_of() { grep -n -F -m1 -- "$1" stderr.txt | cut -d: -f1 || true; }

# Runs the program until it ends or has mapped the front end a second time
# and drawn there long enough for a task totals line; the load takes a
# while on a busy machine.
totals_after_return() {
  awk -v map="$front_end_map" 'index($0, map) { n++ } n >= 2 && /^\[brx\]\[sp\] task totals/ { seen = 1 }
    END { exit !seen }' stderr.txt
}
run_until totals_after_return BRX_AUTOBOOT=test_game.z64

size=$(printf '0x%X' "$(stat -c %s test_game.z64)")
# The match overlay's descriptor (at ROM 0x337C4) gives section 3 with its
# data, ROM 0xA69570 to 0xAC2970, and the image reaches its end.
match_section=$(od -A n -t x1 -j $((0x337C4)) -N 8 test_game.z64 | tr -d ' \n')
[ "$match_section" = "00a6957000ac2970" ] || fail "the match descriptor gives $match_section"
[ "$((size))" -ge $((0xAC2970)) ] || fail "the image ends at $size, inside the match overlay"
stored=$(line_of '[brx] autoboot: ROM "test_game.z64" stored')
started=$(line_of "[brx] calling xlate::start...")
start_game=$(line_of "[brx] autoboot: start_game ")
entry_read=$(line_of "off=0x1000 nbytes=0x100000 rom.size=$size ")
idle_thread=$(line_of "[brx][thread] id=1 entry=0x800004AC pri=8")
main_thread=$(line_of "[brx][thread] id=6 entry=0x80011134 pri=8")
graphics=$(line_of "[brx][thread] id=3 entry=0x80003450 pri=99")
audio=$(line_of "[brx][thread] id=11 entry=0x80004078 pri=6")
controllers=$(line_of "[brx][pak] identity -> RUMBLE PAK")
file_table=$(line_of "off=0x7C1A78 nbytes=0x2000 ")
mapped=$(line_of "$front_end_map")
# The title's frames reach the screen: the first three swaps show the test
# game's three framebuffers in turn.
first_swap=$(line_of "[brx][viswap#1] fb=0x80150000")
third_swap=$(line_of "[brx][viswap#3] fb=0x801C0800")
match=$(line_of "$match_map")
back=$(grep -n -F -- "$front_end_map" stderr.txt | sed -n 2p | cut -d: -f1)
[ -n "$stored" ] || fail "the ROM was not stored: $(cat stderr.txt)"
[ -n "$started" ] && [ "$stored" -lt "$started" ] || fail "the ROM was stored after the runtime started"
[ -n "$start_game" ] && [ "$started" -lt "$start_game" ] || fail "no start_game after the start: $(cat stderr.txt)"
[ -n "$entry_read" ] && [ "$start_game" -lt "$entry_read" ] || fail "no read of the image's entry segment"
[ -n "$idle_thread" ] && [ "$entry_read" -lt "$idle_thread" ] || fail "the boot did not start its first thread"
[ -n "$main_thread" ] && [ "$idle_thread" -lt "$main_thread" ] || fail "the idle thread did not create the main thread"
# Each set-up after the one before it; the sound effects' leaves no line
# (nor do the overlay's reads: the ROM reads' log ends with the file table's
# size words), the overlay's mapping comes after it.
previous=$main_thread
for step in graphics audio controllers file_table mapped first_swap third_swap match back; do
  at=${!step}
  [ -n "$at" ] && [ "$previous" -lt "$at" ] || fail "no $step step after the one before: $(cat stderr.txt)"
  previous=$at
done
! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(cat stderr.txt)"
# The scene's entities found their records and the heap did not run out.
! grep -q -F "has no variant record" stderr.txt || fail "an entity found no variant record: $(cat stderr.txt)"
! grep -q -F "the game cannot go on" stderr.txt || fail "the game ended on its own: $(cat stderr.txt)"
# The sequence's frames were drawn: its scenes take over 560 frames, a
# graphics task each unless one is still drawn, and the tasks' totals line
# (about two a second) shows them between the match's mapping and the front
# end's.
gfx_at() { sed -n "${1}p" stderr.txt | sed -n 's/^\[brx\]\[sp\] task totals: gfx=\([0-9]*\) .*/\1/p'; }
totals=$(grep -n -F "[brx][sp] task totals: gfx=" stderr.txt | cut -d: -f1)
before=$(awk -v m="$match" '$1 < m' <<<"$totals" | tail -n 1)
after=$(awk -v b="$back" '$1 > b' <<<"$totals" | head -n 1)
[ -n "$before" ] && [ -n "$after" ] || fail "no task totals around the match: $(cat stderr.txt)"
drawn=$(($(gfx_at "$after") - $(gfx_at "$before")))
[ "$drawn" -ge 400 ] || fail "only $drawn graphics tasks during the match's sequence"
! grep -q -F "Failed to find function" stderr.txt || fail "a routine was missing: $(cat stderr.txt)"
# The lookup of the overlay's entry found it.
! grep -q -F "Failed to find function at 0x80090000" stderr.txt || fail "the front end's entry was not mapped"
! grep -q -F "[brx] launcher hook registered" stderr.txt || fail "the launcher hook was registered"
! grep -q -F "<<< OUT OF RANGE" stderr.txt || fail "a ROM read left the image"

# The wait on the high-resolution clock, as the thread measured it.
waited=$(sed -n "${start_game}s/.*start_game \([0-9]*\)\.[0-9]* ms after the callback records were filled$/\1/p" stderr.txt)
[ -n "$waited" ] || fail "unreadable start_game line: $(sed -n "${start_game}p" stderr.txt)"
[ "$waited" -ge 250 ] || fail "start_game only ${waited} ms after the callback records"

# The same game in another version: refused by its hash, named by its title.
status=0
BRX_AUTOBOOT=other_version.z64 timeout 60 "$program" >stdout.txt 2>stderr.txt || status=$?
[ "$status" -eq 1 ] || fail "other version: status $status, $(cat stderr.txt)"
grep -q -F -x "BRX_AUTOBOOT ROM validation failed (err=5) for other_version.z64." stderr.txt ||
  fail "other version: $(cat stderr.txt)"
echo "autoboot_game: ok"
