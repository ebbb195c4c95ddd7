#!/usr/bin/env bash
# The program opens its 1280 x 960 resizable window, prints its start-up lines
# in order, none of them about a Windows API, and ends with status 0 on a
# quit request.
. "$(dirname "$0")/lib.sh"
start_in_portable_folder

"$program" >stdout.txt 2>stderr.txt &
pid=$!
info=$(wait_for_window "$title") || fail "no window appeared"
echo "$info" | grep -q "Width: 1280" || fail "window width: $info"
echo "$info" | grep -q "Height: 960" || fail "window height: $info"
id=$(echo "$info" | awk '/Window id:/ { print $4 }')
hints=$(xprop -id "$id" WM_NORMAL_HINTS)
if echo "$hints" | grep -q "program specified maximum size"; then
  min=$(echo "$hints" | awk '/minimum size/ { print $NF }')
  max=$(echo "$hints" | awk '/maximum size/ { print $NF }')
  [ "$min" != "$max" ] || fail "window is not resizable: $hints"
fi

# SDL turns SIGTERM into a quit request.
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"

expected=(
  "[brx] main start"
  "[brx] calling xlate::start..."
  "[brx] create_window"
  "[brx] xlate::start returned"
)
line=0
for want in "${expected[@]}"; do
  found=$(grep -n -F -x -- "$want" stderr.txt | head -1 | cut -d: -f1)
  [ -n "$found" ] || fail "missing line '$want' in: $(cat stderr.txt)"
  [ "$found" -gt "$line" ] || fail "line '$want' out of order"
  line=$found
done
# Linux has neither Direct3D nor the Windows display calls: no attempt, no fallback.
windows_lines=$(grep -i -E "D3D|DXGI|Direct3D|EnumDisplay|GetMonitorInfo|WASAPI|Win32" stdout.txt stderr.txt || true)
[ -z "$windows_lines" ] || fail "the log names Windows APIs: $windows_lines"
grep -q "^SDL Video Driver: x11$" stdout.txt || fail "video driver line: $(cat stdout.txt)"
! grep -q "Failed to load controller mappings" stderr.txt || fail "the mapping database beside the program: $(cat stderr.txt)"
[ -d mods ] && [ -d mod_config ] || fail "mods folders were not created"
echo "window_and_quit: ok"
