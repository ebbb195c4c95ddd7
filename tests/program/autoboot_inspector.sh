#!/usr/bin/env bash
# The inspector over the autoboot test game: with BRX_INSPECTOR set the
# program opens it at its first frame, and once the title's frames have been
# swapped thirty times the "Game editor" window is drawn over the title
# (the autoboot_inspector golden, its Configuration tab chosen), and a
# mouse click from xdotool chooses its Debugger tab, which lists the title
# frame's draw calls and framebuffer pairs (autoboot_inspector_debugger);
# a second click gives the Configuration tab back.
# Arguments: the program, the test game and the goldens' folder.
# XLATEUI_WRITE_GOLDENS=1 writes the two goldens instead.
. "$(dirname "$0")/lib.sh"
game=$2
goldens=$3
require_tools xwd convert compare xdotool
start_in_portable_folder
cp "$game" test_game.z64

env BRX_AUTOBOOT=test_game.z64 BRX_INSPECTOR=1 setsid "$program" >stdout.txt 2>stderr.txt &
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
grep -q -F "[brx][inspector] auto-opened" stderr.txt || failed "the inspector was not opened: $(tail -5 stderr.txt)"
window=$(wait_for_window "$title" | awk '/Window id:/ { print $4 }') || failed "no window"
window_shows autoboot_inspector 30 || failed "the window does not show the Game editor ($shown)"

# The pointer enters the window from outside: SDL then gives the window the
# mouse focus through which the inspector's back end reads the position.
xdotool mousemove 0 0
sleep 0.2
xdotool mousemove --window "$window" 10 10
focus_window "$window"
xdotool mousemove --window "$window" 272 96
xdotool click 1
window_shows autoboot_inspector_debugger || failed "the Debugger tab was not chosen ($shown)"
# And back. A tab takes a press only when the frame before hovered it (or
# nothing), so the pointer rests on it for a few frames, as a hand's would.
xdotool mousemove --window "$window" 116 96
sleep 1
xdotool click 1
# The title may have moved on by now: only the tab's contents are compared
# (the pointer still lights the tab).
window_region_shows autoboot_inspector 540x560+60+125 || failed "the Configuration tab was not chosen again ($shown)"
ended

! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(cat stderr.txt)"
echo "autoboot_inspector: ok"
