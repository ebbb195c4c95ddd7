#!/usr/bin/env bash
# The test game booted with a BRX_VPADS script that goes to the player
# profiles. B (the pad's X) leaves the title and the match's sequence and
# does nothing on the first menu screen, so the script's own steps start
# wherever the menus are by then, before the first screen's idle time runs
# out: down and A open the button assignment (screen 21), whose leave row
# every column starts on, so A leaves it again; down and A load everything
# from the Controller Pak, whose blank note the status dialog offers to
# create (up and A); the profile list opens on its empty slot 1, whose A
# opens the keyboard for a new profile. "QWE" is typed along the first row
# of the keyboard's table into the first text, one character into each of
# the other two, and the third END records the match into the profile,
# which is written to the pak; B leaves its statistics. The save file then
# holds the typed name; no crash report, no routine the program lacks.
# Arguments: the program, the test game.
. "$(dirname "$0")/lib.sh"
game=$2
start_in_portable_folder
cp "$game" test_game.z64

# Frames of 1/60 s from the pads' attachment; a step waits `after` frames.
script="1:x@90+6"
for frame in $(seq 120 30 780); do script="$script,1:x@$frame+6"; done
at=840
step() { script="$script,1:$1@$at+6"; at=$((at + ${2:-60})); }
step dpdown
step a
step a
step dpdown
step a 150
step dpup
step a 180
step a 120
for s in a dpright a dpright a start a dpright a start a dpright a start; do step "$s"; done
step a 120
step x
steps=$(($(tr -cd ',' <<<"$script" | wc -c) + 1))

BRX_AUTOBOOT=test_game.z64 BRX_VPADS=$script setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
for _ in $(seq $((at / 6 + 60))); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null || fail "the program ended before the script did: $(tail -n 40 stderr.txt)"
# The saving thread writes the file once the pak's writes have gone quiet.
kill -KILL -- "-$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

grep -q -F "[brx] virtual pads follow a script of $steps steps" stderr.txt ||
  fail "the script was not taken: $(cat stderr.txt)"
! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(grep -A 30 -F "unhandled exception" stderr.txt)"
! grep -q -E 'Failed to find function at 0x[0-9A-F]*|the game cannot go on' stderr.txt ||
  fail "the run met a routine the program does not have: $(grep -m1 -E 'Failed to find function|cannot go on' stderr.txt)"
[ "$(grep -c -F "$front_end_map" stderr.txt)" -ge 2 ] || fail "the front end did not come back after the sequence"
save=$(find saves -type f -name '*.bin' | head -n 1)
[ -n "$save" ] || fail "no save file was written: $(ls -R)"
grep -q -F "QWE" "$save" || fail "the profile typed on the keyboard is not on the pak: $(tail -n 40 stderr.txt)"
echo "profile_walk: ok, the typed profile is on the pak"
