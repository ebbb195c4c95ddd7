#!/usr/bin/env bash
# Started where no display answers, the program ends with status 1 and one
# clear line, instead of running on a headless video driver whose renderer
# cannot start and whose error box crashes.
. "$(dirname "$0")/lib.sh"
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
status=0
timeout 60 "$program" >stdout.txt 2>stderr.txt || status=$?
[ "$status" -eq 1 ] || fail "exit status $status: $(cat stdout.txt stderr.txt)"
grep -q "^Failed to initialize SDL2: no display could be opened (x11: " stderr.txt ||
  fail "no display line in: $(cat stderr.txt)"
if grep -q "create_render_context\|unhandled exception\|std::terminate" stdout.txt stderr.txt; then
  fail "the program went on without a display: $(cat stdout.txt stderr.txt)"
fi
echo "ok"
