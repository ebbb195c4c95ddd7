#!/usr/bin/env bash
# A new user's first start: no settings, no ROM, no standard streams. The
# renderer is made on the program's window (the log names it and the
# software device) with its stream workers, the frames before any game show
# the launcher, and closing the window ends the program with status 0.
. "$(dirname "$0")/lib.sh"
command -v xwd >/dev/null || fail "xwd is not installed (scripts/install-deps)"
command -v convert >/dev/null || fail "ImageMagick is not installed (scripts/install-deps)"
start_xvfb
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
cd "$work"
log="$XDG_DATA_HOME/BRXTranscoded/BRXTranscoded.log"

# Asks the window to close as a window manager's close button does.
close_window() {
  python3 - "$1" <<'EOF' || fail "the close request could not be sent"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1], 0)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
if x.XSendEvent(display, window, 0, 0, ctypes.byref(event)) == 0:
    sys.exit(1)
x.XFlush(display)
x.XCloseDisplay(display)
EOF
}

# Clears the window to magenta from outside, as an expose with that
# background would: only a frame the renderer presents paints over it.
paint_window() {
  python3 - "$1" <<'EOF' || fail "the window could not be painted"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
x.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1], 0)
x.XSetWindowBackground(display, window, 0xFF00FF)
x.XClearWindow(display, window)
x.XSync(display, 0)
x.XCloseDisplay(display)
EOF
}

"$program" >&- 2>&- &
pid=$!
info=$(wait_for_window "$title") || fail "no window appeared"
id=$(echo "$info" | awk '/Window id:/ { print $4 }')

for _ in $(seq 600); do
  grep -q "^\[brx\] create_render_context done" "$log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$log" 2>/dev/null)"
  sleep 0.1
done
grep -q -x "\[brx\] create_render_context (Glint)\.\.\." "$log" || fail "no renderer start line: $(cat "$log")"
grep -q "^\[brx\] create_render_context done (ctx=0x[0-9a-f]*)$" "$log" || fail "no renderer done line: $(cat "$log")"
grep -q "^Device Name: llvmpipe" "$log" || fail "no software device line: $(cat "$log")"
! grep -q "render context EXCEPTION\|render context UNKNOWN" "$log" || fail "the renderer failed: $(cat "$log")"
# The texture cache's stream workers: a quarter of the processors the program
# counts (all online ones, whatever this test's affinity), at least one, each
# below normal: ten steps of niceness above the program's own.
workers=$(( $(getconf _NPROCESSORS_ONLN) / 4 ))
[ "$workers" -ge 1 ] || workers=1
nice_of() { awk '{ sub(/^.*\) /, ""); print $17 }' "$1"; }
expected_nice=$(( $(nice_of "/proc/$pid/stat") + 10 ))
[ "$expected_nice" -le 19 ] || expected_nice=19
streams=0
for _ in $(seq 100); do
  streams=0
  for task in /proc/"$pid"/task/*; do
    [ "$(cat "$task/comm" 2>/dev/null)" = "Glint Stream" ] || continue
    streams=$((streams + 1))
    niceness=$(nice_of "$task/stat")
    [ "$niceness" -eq "$expected_nice" ] || fail "a Glint Stream thread has niceness $niceness, not $expected_nice"
  done
  [ "$streams" -eq "$workers" ] && break
  sleep 0.1
done
[ "$streams" -eq "$workers" ] || fail "$streams Glint Stream threads, not $workers"
# The context tells the graphics settings once whether the device can
# multisample (lavapipe has no programmable sample positions).
reports=$(grep -c "^\[brx\]\[ui\] multisampling reported: " "$log" || true)
[ "$reports" -eq 1 ] || fail "multisampling reported $reports times: $(cat "$log")"

# The whole 1280 x 960 window shows the launcher's background in its four
# corners and nothing of the magenta it was painted with: a window nothing
# presents to stays as it was painted.
paint_window "$id"
launcher='^1280 960 (020712(FF)? ){4}0$'
got=""
for _ in $(seq 100); do
  xwd -id "$id" -silent >shot.xwd || fail "no screenshot"
  got=$(convert xwd:shot.xwd -format '%w %h %[hex:p{0,0}] %[hex:p{1279,0}] %[hex:p{0,959}] %[hex:p{1279,959}] ' info:)
  got+=$(convert xwd:shot.xwd -fill black +opaque magenta -fill white -opaque magenta -format '%[fx:int(mean*w*h+0.5)]' info:)
  [[ "$got" =~ $launcher ]] && break
  sleep 0.1
done
[[ "$got" =~ $launcher ]] || fail "the window shows '$got', not the launcher's background"

close_window "$id"
status=0
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "the program did not end after its window closed: $(tail -20 "$log")"; }
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(tail -20 "$log")"
grep -q -x "\[brx\] xlate::start returned" "$log" || fail "no clean end in the log: $(tail -20 "$log")"
echo "renderer_window: ok"
