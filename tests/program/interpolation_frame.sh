#!/usr/bin/env bash
# Frame interpolation through the program (interpolation_frame.cpp): game
# frames at 30 a second, the renderer at a "Manual" refresh rate of 60. Run
# twice: interpolated, the program presents clearly more frames than the game
# draws and some screenshots show the triangle half a step between two game
# frames' places; with BRX_NO_INTERP, and at the "Original" refresh rate, it
# presents each game frame about once and no screenshot shows it between
# them. The validation layers stay silent.
# Arguments: the program, then the least presents a game frame when
# interpolated.
. "$(dirname "$0")/lib.sh"
least=$2
label="[interpolation frame]"
require_tools xwd convert xdotool
start_in_portable_folder
export TMPDIR="$work"
export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
export BRX_PRESENT_LOG=1

# The game frames' places are 32 + 16 k pixels of the 320-wide image; prints
# the part of a step (0 to 99) by which the triangle's left edge on the
# picture's middle row is past one, or nothing when the shot shows no
# picture or no triangle.
place_in_step() {
  local shot=$1 height row
  height=$(convert "$shot" -format %h info:)
  row=$((height / 2))
  convert "$shot" -crop "x1+0+$row" +repage -depth 8 txt:- | awk '
    /^#/ { next }
    { split($1, xy, /[,:]/); x = xy[1]
      red = ($2 ~ /^\(2[0-9][0-9],[0-9],[0-9][,)]/); green = ($2 ~ /^\([0-9],2[0-9][0-9],[0-9][,)]/)
      if ((red || green) && left == "") left = x
      if (red || green) right = x
      if (green && edge == "") edge = x }
    END {
      if (left == "" || edge == "") exit
      scale = (right - left + 1) / 320
      steps = ((edge - left) / scale - 32) / 16
      part = steps - int(steps)
      printf "%d\n", part * 100 + 0.5 }'
}

# One run: the counts of its five seconds and the places of 30 shots.
run() {
  setsid "$program" "$@" >stdout.txt 2>stderr.txt &
  pid=$!
  for _ in $(seq 300); do
    grep -q -F "$label the task ran" stdout.txt && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(tail -5 stderr.txt)"
    sleep 0.1
  done
  grep -q -F "$label the task ran" stdout.txt || fail "the program never finished its count: $(tail -5 stderr.txt)"
  window=$(wait_for_window "$title" | awk '/Window id:/ { print $4 }') || fail "no window"
  places=()
  for i in $(seq 30); do
    xwd -silent -id "$window" | convert xwd:- "png:$work/shot.png" || fail "no screenshot"
    places+=("$(place_in_step "$work/shot.png")")
    sleep 0.05
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if grep -E "Validation (Error|Warning)|VUID-" stdout.txt stderr.txt; then
    fail "the validation layers reported the lines above"
  fi
  read -r frames presents < <(sed -n "s/^.*5 s: \([0-9]*\) game frames, \([0-9]*\) presents.*$/\1 \2/p" stdout.txt)
  [ -n "$frames" ] || fail "the program printed no count"
  [ "$frames" -ge 120 ] || fail "$frames game frames in 5 s, not about 150"
  between=0
  for p in "${places[@]}"; do
    [ -n "$p" ] && [ "$p" -ge 30 ] && [ "$p" -le 70 ] && between=$((between + 1))
  done
  echo "$frames game frames, $presents presents, $between of 30 shots between two game frames"
}

run
[ "$presents" -ge "$(awk -v f="$frames" -v l="$least" 'BEGIN { printf "%d", f * l }')" ] ||
  fail "$presents presents for $frames game frames, fewer than $least a frame"
[ "$between" -ge 1 ] || fail "no screenshot shows the triangle between two game frames: ${places[*]}"

# Within a twentieth either way: the count window may cut a game frame's
# presents; an in-between frame for every game frame would double it.
once_a_frame() {
  [ "$presents" -ge "$((frames * 95 / 100))" ] && [ "$presents" -le "$((frames * 105 / 100))" ] ||
    fail "$1: $presents presents for $frames game frames"
  [ "$between" -eq 0 ] || fail "$1: shots show the triangle between game frames: ${places[*]}"
}
run Original
once_a_frame "at the Original refresh rate"

export BRX_NO_INTERP=1
run
once_a_frame "without interpolation"
echo "interpolation_frame: ok"
