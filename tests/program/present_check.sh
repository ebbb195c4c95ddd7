#!/usr/bin/env bash
# The swap chain presents to a real 1280 x 960 window: 300 changing frames with
# vertical sync switched off and on again, a resize asked for while they run
# (the program holds frame 150 until it arrives), and then the final colour
# fills the whole resized window. Validation stays silent throughout and the
# program ends with status 0 when told to quit.
. "$(dirname "$0")/lib.sh"
start_xvfb
cd "$work"

# Waits until a screenshot of the window is "width height colours RRGGBB":
# its size, its number of distinct colours and the colour of its first pixel.
# A present reaches the screen a little after it was queued.
expect_shot() {
  local want=$1 got=""
  for _ in $(seq 30); do
    xwd -id "$id" -silent >shot.xwd || fail "no screenshot"
    got=$(convert xwd:shot.xwd -format '%w %h %k %[hex:p{0,0}]' info:)
    # Some converters add the alpha channel to the hex colour.
    [[ "$got" == "$want"* ]] && return 0
    sleep 0.1
  done
  fail "the window shows '$got', not '$want'"
}

# Waits until standard output holds this exact line.
wait_for_line() {
  local line=$1
  for _ in $(seq 600); do
    grep -q -x -F -- "$line" stdout.txt 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before '$line': $(cat stderr.txt)"
    sleep 0.1
  done
  fail "no line '$line' in: $(cat stdout.txt) $(cat stderr.txt)"
}

line_number() { grep -n -x -F -- "$1" stdout.txt | head -1 | cut -d: -f1; }

mkfifo commands
"$program" --hold-at 150 <commands >stdout.txt 2>stderr.txt &
pid=$!
# Opening the writing end lets the program's standard input open.
exec 5>commands

wait_for_line "ready"
info=$(wait_for_window "strata present check") || fail "no window appeared"
echo "$info" | grep -q "Width: 1280" || fail "window width: $info"
echo "$info" | grep -q "Height: 960" || fail "window height: $info"
id=$(echo "$info" | awk '/Window id:/ { print $4 }')

# Frame 150 is half way round the colour circle: no red, three quarters of
# green and blue.
wait_for_line "holding 150"
expect_shot "1280 960 1 00BFBF"

echo "resize 960 720" >&5
wait_for_line "resized 960x720"
wait_for_line "frames 300"
wait_for_line "final 3399cc"
[ "$(line_number "resized 960x720")" -lt "$(line_number "frames 300")" ] || fail "the resize came after the frames"
off=$(line_number "vsync off")
on=$(line_number "vsync on")
[ -n "$off" ] && [ -n "$on" ] && [ "$off" -lt "$on" ] ||
  fail "vertical sync was not switched off and on: $(cat stdout.txt)"

expect_shot "960 720 1 3399CC"

echo quit >&5
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat stderr.txt)"
echo "present_check: ok"
