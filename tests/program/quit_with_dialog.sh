#!/usr/bin/env bash
# A quit while the ROM dialog is open: the window keeps being drawn while
# zenity is up (Down moves the launcher's focus), and on SIGTERM the program
# ends with status 0 and takes the dialog with it.
# Arguments: the program test build.
. "$(dirname "$0")/lib.sh"
require_tools xwd convert compare xdotool zenity
start_as_new_user

"$program" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
stop() { kill -KILL "$pid" 2>/dev/null || true; }
trap 'stop; cleanup' EXIT
info=$(wait_for_window "$title") || fail "no window appeared: $(tail -5 "$work/stderr.txt")"
window=$(echo "$info" | awk '/Window id:/ { print $4 }')
xdotool mousemove 1900 1070
sleep 1
key() {
  focus_window "$window"
  xdotool key --clearmodifiers "$1"
  sleep 0.5
}
snap() { xwd -silent -id "$window" | convert xwd:- "png:$work/$1.png" || fail "no screenshot $1"; }
dialog_up() { xdotool search --onlyvisible --class zenity 2>/dev/null | head -1; }

# "Load ROM" is focused on a first start; Return opens the dialog.
key shift
key Return
dialog=""
for _ in $(seq 200); do
  dialog=$(dialog_up) && [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "no file dialog appeared: $(tail -5 "$work/stderr.txt")"
sleep 1

# With the dialog up the launcher still takes its keys and draws them.
snap before
key Down
moved=0
for _ in $(seq 50); do
  snap after
  differing=$(compare -metric AE -fuzz 3% "$work/before.png" "$work/after.png" null: 2>&1 || true)
  [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -gt 10000 ] && moved=1 && break
  sleep 0.2
done
[ "$moved" -eq 1 ] || fail "the window was not drawn again while the dialog was open ($differing pixels changed)"
[ -n "$(dialog_up)" ] || fail "the dialog went away by itself"

# SDL turns SIGTERM into a quit request.
kill -TERM "$pid"
ended=0
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || { ended=1; break; }
  sleep 0.1
done
[ "$ended" -eq 1 ] || fail "the program did not end with the dialog open: $(tail -5 "$work/stderr.txt")"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the quit ended with status $status: $(tail -5 "$work/stderr.txt")"
for _ in $(seq 50); do
  [ -z "$(dialog_up)" ] && break
  sleep 0.1
done
[ -z "$(dialog_up)" ] || fail "the file dialog outlived the program"
echo "quit_with_dialog: ok"
