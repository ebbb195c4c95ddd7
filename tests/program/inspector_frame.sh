#!/usr/bin/env bash
# The inspector over the textured synthetic frame, through the program under
# the validation layers, with developer mode on in its graphics settings
# (the program's "developer" argument): the picture alone is texture_frame's;
# F1 from xdotool opens the inspector, whose "Game editor" window is drawn
# over the picture (the inspector_frame golden), its Debugger tab chosen by a
# click and then its Configuration tab again; a right click on the texture
# rectangle loaded as a block lists its call, above the fill's, in the call
# popup (the inspector_frame_popup golden); F1 again closes it and the
# picture is texture_frame's again.
# Arguments: the program and the goldens' folder.
# XLATEUI_WRITE_GOLDENS=1 writes the four inspector goldens instead.
. "$(dirname "$0")/lib.sh"
goldens=$2
require_tools xwd convert compare xdotool
layers=(/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json)
[ -f "${layers[0]}" ] || fail "the Vulkan validation layers are not installed (scripts/install-deps)"
start_in_portable_folder
# The program is killed, so its scratch folder goes with "$work".
export TMPDIR="$work"

export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
setsid "$program" developer >stdout.txt 2>stderr.txt &
pid=$!
ended() { kill -KILL -- "-$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
failed() {
  ended
  fail "$@"
}

for _ in $(seq 600); do
  grep -q -F "[texture frame] the task ran" stdout.txt && break
  kill -0 "$pid" 2>/dev/null || failed "the program ended before its task ran: $(tail -5 stderr.txt)"
  sleep 0.1
done
grep -q -F "[texture frame] the task ran" stdout.txt || failed "the task did not run: $(tail -5 stderr.txt)"
window=$(wait_for_window "$title" | awk '/Window id:/ { print $4 }') || failed "no window"

# Frames keep coming: the window is compared until it shows the golden, for
# at most ten seconds.
shows() {
  local name=$1 differing=""
  for _ in $(seq 50); do
    xwd -silent -id "$window" | convert xwd:- "png:$work/shot.png" || failed "no screenshot"
    if [ -n "${XLATEUI_WRITE_GOLDENS:-}" ] && [ "$name" != texture_frame ]; then
      sleep 1
      xwd -silent -id "$window" | convert xwd:- "png:$goldens/$name.png"
      echo "$name: golden written"
      return 0
    fi
    differing=$(compare -metric AE -fuzz 3% "$goldens/$name.png" "$work/shot.png" null: 2>&1 || true)
    [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -eq 0 ] && return 0
    sleep 0.2
  done
  failed "the window does not show $name ($differing pixels differ; the shot is $(keep_shot "$work/shot.png" "$name.png"))"
}

shows texture_frame
# The pointer enters the window from outside: SDL then gives the window the
# mouse focus through which the inspector's back end reads the position.
xdotool mousemove 0 0
sleep 0.2
xdotool mousemove --window "$window" 10 10
focus_window "$window"
xdotool key --window "$window" F1
shows inspector_frame
# The Game editor's tabs by mouse clicks: "Debugger" (the
# inspector_frame_debugger golden), then "Configuration" again, now in a
# focused window (inspector_frame_configuration).
xdotool mousemove --window "$window" 272 96
xdotool click 1
shows inspector_frame_debugger
# A tab takes a press only when the frame before hovered it (or nothing),
# so the pointer rests on it first, as a hand's would.
xdotool mousemove --window "$window" 118 96
sleep 1
xdotool click 1
shows inspector_frame_configuration
# Over the texture rectangle at (140, 40)-(172, 72) of the 320 x 240 screen,
# four window pixels a screen pixel, right of the Game editor window (a click
# over an inspector window picks nothing). The click goes through XTEST: a
# click sent to the window carries no pointer position.
xdotool mousemove --window "$window" 670 220
xdotool click 3
shows inspector_frame_popup
xdotool key --window "$window" F1
shows texture_frame
ended

! grep -q -F "Inspector is not available" stdout.txt || fail "the inspector was refused: developer mode is off"
if grep -E "Validation (Error|Warning)|VUID-" stdout.txt stderr.txt; then
  fail "the validation layers reported the lines above"
fi
echo "inspector_frame: ok"
