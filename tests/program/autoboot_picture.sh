#!/usr/bin/env bash
# The autoboot test game's frames on the screen: once the title scene's
# frames have been swapped thirty times, the window shows the menus' first
# screen (the autoboot_title golden) as the test game's data draws it, the
# static lists of its overlays ending at once: the title's layers cover the
# frame in white. The run has no crash report and no list named a microcode
# the renderer lacks.
# Arguments: the program, the test game and the goldens' folder.
# XLATEUI_WRITE_GOLDENS=1 writes the golden instead.
. "$(dirname "$0")/lib.sh"
game=$2
goldens=$3
require_tools xwd convert compare
start_in_portable_folder
cp "$game" test_game.z64

env BRX_AUTOBOOT=test_game.z64 setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
ended() { kill -KILL -- "-$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
failed() {
  ended
  fail "$@"
}

for _ in $(seq 1200); do
  grep -q -F "[brx][viswap#30]" stderr.txt && break
  kill -0 "$pid" 2>/dev/null || failed "the program ended before its frames: $(tail -5 stderr.txt)"
  sleep 0.1
done
grep -q -F "[brx][viswap#30]" stderr.txt || failed "the title's frames were not swapped: $(tail -5 stderr.txt)"
window=$(wait_for_window "$title" | awk '/Window id:/ { print $4 }') || failed "no window"
window_shows autoboot_title 30 || failed "the window does not show the title ($shown)"
ended

! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(cat stderr.txt)"
! grep -q -F "Unable to find a matching GBI" stderr.txt || fail "a list named a microcode the renderer lacks"
echo "autoboot_picture: ok"
