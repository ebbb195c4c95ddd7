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
# game's menu globals start in the title scene, whose every frame runs the
# menus' handler and hands a frame to the graphics thread; with no input the
# title's timer runs out, the front end's run ends and the main loop loads
# the match overlay (section 3, from its descriptor), whose loop ends the run
# at the first routine the program does not have yet: its lookup's line
# names a row of the match's pending list, with no crash report.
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

# Runs the program until it ends or a function lookup has failed.
the_end="Failed to find function at 0x"
run_until_error_text "$the_end" BRX_AUTOBOOT=test_game.z64

size=$(printf '0x%X' "$(stat -c %s test_game.z64)")
# The match overlay's descriptor (at ROM 0x337C4) gives section 3, ROM
# 0xA69570 to 0xABF4E0, and the image reaches its end.
match_section=$(od -A n -t x1 -j $((0x337C4)) -N 8 test_game.z64 | tr -d ' \n')
[ "$match_section" = "00a6957000abf4e0" ] || fail "the match descriptor gives $match_section"
[ "$((size))" -ge $((0xABF4E0)) ] || fail "the image ends at $size, inside section 3"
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
mapped=$(line_of "[brx][ovl] map overlay rom=0xA21750 -> 0x80090000 size=0x33BC0")
# The title's frames reach the screen: the first three swaps show the test
# game's three framebuffers in turn.
first_swap=$(line_of "[brx][viswap#1] fb=0x80150000")
third_swap=$(line_of "[brx][viswap#3] fb=0x801C0800")
match=$(line_of "[brx][ovl] map overlay rom=0xA69570 -> 0x80090000 size=0x55F70")
ended=$(line_of "$the_end")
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
for step in graphics audio controllers file_table mapped first_swap third_swap match ended; do
  at=${!step}
  [ -n "$at" ] && [ "$previous" -lt "$at" ] || fail "no $step step after the one before: $(cat stderr.txt)"
  previous=$at
done
! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(cat stderr.txt)"
# The scene's entities found their records and the heap did not run out.
! grep -q -F "has no variant record" stderr.txt || fail "an entity found no variant record: $(cat stderr.txt)"
! grep -q -F "the game cannot go on" stderr.txt || fail "the game ended on its own: $(cat stderr.txt)"
address=$(sed -n "${ended}s/^Failed to find function at 0x\([0-9A-F]*\)$/\1/p" stderr.txt)
match_pending="$(dirname "$0")/../../game/src/match/pending_routines.h"
[ -n "$address" ] && grep -q -E "^ *X\($address, " "$match_pending" ||
  fail "the run ended at $(sed -n "${ended}p" stderr.txt), which is no pending row of the match"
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
