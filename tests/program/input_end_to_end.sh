#!/usr/bin/env bash
# Keys through the X server and a virtual pad reach the game's pad reading:
# the program under test runs the scenario itself and names what failed.
. "$(dirname "$0")/lib.sh"
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps)"
start_in_portable_folder

status=0
timeout 120 "$program" >stdout.txt 2>stderr.txt || status=$?
cat stdout.txt
[ "$status" -eq 0 ] || fail "exit status $status: $(cat stderr.txt)"
grep -q "^Auto-assigned controller to player 1$" stdout.txt || fail "the pad was not assigned"
grep -q "^Controller removed: " stdout.txt || fail "the pad's removal was not reported"
echo "input_end_to_end: ok"
