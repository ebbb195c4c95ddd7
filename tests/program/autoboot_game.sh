#!/usr/bin/env bash
# BRX_AUTOBOOT with a ROM the build accepts: the program test build carries
# the identity of a synthetic test game. The ROM is stored before the runtime
# starts, start_game follows the callback records by at least 250 ms, and the
# Game Start Thread boots the game, whose first ROM reads come from the image.
# No overlay is translated, so the run ends where the main thread enters the
# front end; only the lines before that are checked.
# Arguments: the program, the test game, the test game of another version.
. "$(dirname "$0")/lib.sh"
game=$2
other_version=$3
start_xvfb
cd "$work"
touch portable.txt
cp "$game" test_game.z64
cp "$other_version" other_version.z64

# Line number of the first line holding the text, or "" when none does.
line_of() { grep -n -F -m1 -- "$1" stderr.txt | cut -d: -f1; }

# Runs the program until it ends or its boot has made its first ROM read.
BRX_AUTOBOOT=test_game.z64 "$program" >stdout.txt 2>stderr.txt &
pid=$!
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  grep -q -F "[brx][thread] id=1 entry=0x800004AC" stderr.txt && sleep 0.5 && break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

stored=$(line_of '[brx] autoboot: ROM "test_game.z64" stored')
started=$(line_of "[brx] calling xlate::start...")
start_game=$(line_of "[brx] autoboot: start_game ")
entry_read=$(line_of "off=0x1000 nbytes=0x100000 rom.size=0x200000 ")
idle_thread=$(line_of "[brx][thread] id=1 entry=0x800004AC pri=8")
[ -n "$stored" ] || fail "the ROM was not stored: $(cat stderr.txt)"
[ -n "$started" ] && [ "$stored" -lt "$started" ] || fail "the ROM was stored after the runtime started"
[ -n "$start_game" ] && [ "$started" -lt "$start_game" ] || fail "no start_game after the start: $(cat stderr.txt)"
[ -n "$entry_read" ] && [ "$start_game" -lt "$entry_read" ] || fail "no read of the image's entry segment"
[ -n "$idle_thread" ] && [ "$entry_read" -lt "$idle_thread" ] || fail "the boot did not start its first thread"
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
