#!/usr/bin/env bash
# The launcher as a new user meets it: the program test build (the identity
# of a synthetic test game) started without BRX_AUTOBOOT in an empty portable
# folder. The launcher shows the logo, the four rows and the version with
# "Load ROM" focused; Return opens zenity, where the test types a file's path;
# rejected files show SDL's error box and one "[ERROR]" line, a cancel shows
# nothing, and a byte-swapped image of the test game is stored big-endian
# and turns the row into "Start Game", which boots the game. A second start
# in the same folder begins on "Start Game", opens the settings on General
# and ends at once through Exit.
# Arguments: the program, the test game, the test game of another version,
# the goldens' folder. XLATEUI_WRITE_GOLDENS=1 writes the goldens instead.
. "$(dirname "$0")/lib.sh"
game=$2
other_version=$3
goldens=$4
require_tools xwd convert compare xdotool zenity xxhsum
start_as_new_user

# The files the user picks, outside the program's folder.
picks="$work/picks"
mkdir -p "$picks"
printf 'a shopping list, not a cartridge\n' >"$picks/notes.txt"
cp "$game" "$picks/another_game.z64"
printf 'ANOTHER CARTRIDGE   ' | dd of="$picks/another_game.z64" bs=1 seek=32 conv=notrunc status=none
cp "$other_version" "$picks/other_version.z64"
dd if="$game" of="$picks/swapped.v64" conv=swab status=none

program_pid=""
main_window=""
start_program() {
  # A process group of its own, which end_program takes down whole.
  setsid "$program" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  program_pid=$!
  local info
  info=$(wait_for_window "$title") || fail "no window appeared: $(cat "$work/stderr.txt")"
  main_window=$(echo "$info" | awk '/Window id:/ { print $4 }')
  # The pointer away from the window: rows show no hover. Whether the
  # pointer's moves put the UI in mouse mode depends on when the window
  # appeared under it; a key that moves nothing ends that mode.
  xdotool mousemove 1900 1070
  sleep 0.5
  press shift
}
stop_program() {
  kill -TERM "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
}
# A booted game runs on through the front end and the match, and a quit
# request from there opens the quit prompt: the program goes at once.
end_program() {
  kill -KILL -- "-$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
}
press() {
  focus_window "$main_window"
  xdotool key --clearmodifiers "$1"
  sleep 0.3
}

# The focused row's label pulses between two theme colours, orange to light
# orange: the golden's orange pixels in the rows' band, widened by two for
# the glyphs' edges, are left out of both pictures. The rest compares as the
# window tests do: at most 64 pixels more than 3 % apart.
pulse_mask() {
  convert "$1" -separate -delete 1 -compose Minus_Src -composite -threshold 25% -fill black \
    -draw "rectangle 0,0 1279,399" -draw "rectangle 0,760 1279,959" -morphology Dilate Disk:2 "$2"
}
without_mask() { convert "$1" \( "$2" -negate \) -compose Multiply -composite "$3"; }

# Compares the window with a golden until it matches (frames keep coming).
shot() {
  local name=$1 differing=""
  local golden="$goldens/$name.png"
  if [ -z "${XLATEUI_WRITE_GOLDENS:-}" ]; then
    pulse_mask "$golden" "$work/$name-mask.png" || fail "no mask of $name"
    without_mask "$golden" "$work/$name-mask.png" "$work/$name-golden.png" || fail "no masked golden of $name"
  fi
  for _ in $(seq 100); do
    xwd -silent -id "$main_window" | convert xwd:- "png:$work/$name.png" || fail "no screenshot of $name"
    if [ -n "${XLATEUI_WRITE_GOLDENS:-}" ]; then
      sleep 1
      xwd -silent -id "$main_window" | convert xwd:- "png:$golden"
      return 0
    fi
    without_mask "$work/$name.png" "$work/$name-mask.png" "$work/$name-masked.png" || fail "no masked shot of $name"
    differing=$(compare -metric AE -fuzz 3% "$work/$name-golden.png" "$work/$name-masked.png" null: 2>&1 || true)
    [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le 64 ] && return 0
    sleep 0.2
  done
  fail "the window does not show $name ($differing pixels differ; the shot is $(keep_shot "$work/$name.png" "launcher-$name.png"))"
}

# Opens the dialog from the focused start row and picks the file (or, for
# an empty path, presses Escape in it).
pick() {
  local path=$1 dialog=""
  press Return
  for _ in $(seq 200); do
    dialog=$(xdotool search --onlyvisible --class zenity 2>/dev/null | head -1) && [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "no file dialog appeared: $(tail -5 "$work/stderr.txt")"
  # GTK takes keys only once the dialog has mapped its widgets, and under
  # load it can still drop a key or give Return to the completion popup:
  # while the dialog stays open the keys go again.
  sleep 1
  for _ in 1 2 3; do
    focus_window "$dialog"
    if [ -z "$path" ]; then
      xdotool key --clearmodifiers Escape
    else
      xdotool key --clearmodifiers ctrl+l
      sleep 0.3
      xdotool key --clearmodifiers ctrl+a
      xdotool type --delay 20 "$path"
      sleep 0.5
      # A first Return may only close GTK's list of completions.
      xdotool key --clearmodifiers Return
      sleep 0.3
      # Only to the dialog: the program's error box is a zenity window too.
      if xdotool search --onlyvisible --class zenity 2>/dev/null | grep -qx "$dialog"; then
        xdotool key --clearmodifiers Return
      fi
    fi
    for _ in $(seq 100); do
      xdotool search --onlyvisible --class zenity >/dev/null 2>&1 || return 0
      sleep 0.1
    done
  done
  fail "the file dialog stayed open"
}

# A rejected file: the box appears (shot, closed with Return), then the line.
rejected() {
  local path=$1 message=$2 name=$3 box
  local lines_before
  lines_before=$(grep -c -F "[ERROR]" "$work/stdout.txt" || true)
  pick "$path"
  box=$(wait_for_box) || fail "no error box for $path: $(tail -5 "$work/stderr.txt")"
  sleep 0.5
  xwd -silent -id "$box" | convert xwd:- "png:$work/box-$name.png" || fail "no screenshot of the box"
  close_box "$box" || fail "the error box for $path stayed open"
  [ "$(grep -c -F "[ERROR]" "$work/stdout.txt")" -eq "$((lines_before + 1))" ] || fail "not one [ERROR] line for $path"
  python3 -c 'import sys; sys.exit(("[ERROR] " + sys.argv[1] + "\n") not in open(sys.argv[2]).read())' \
    "$message" "$work/stdout.txt" || fail "no '$message' on standard output: $(cat "$work/stdout.txt")"
  ! grep -q -F "the error box could not be shown" "$work/stderr.txt" || fail "SDL showed no box: $(cat "$work/stderr.txt")"
  shot launcher_load_rom
}

# 1. The first start: logo, rows, version, "Load ROM" focused.
start_program
shot launcher_load_rom

# 2. and 3. Files that are refused, and a cancelled dialog.
rejected "$picks/notes.txt" "This is not a valid ROM file." notes
rejected "$picks/another_game.z64" "This ROM is not the correct game." another_game
rejected "$picks/other_version.z64" $'This ROM is the correct game, but the wrong version.\nThis project requires the NTSC-U N64 version of the game.' other_version
errors=$(grep -c -F "[ERROR]" "$work/stdout.txt")
pick ""
sleep 0.5
[ "$(grep -c -F "[ERROR]" "$work/stdout.txt")" -eq "$errors" ] || fail "a cancelled dialog showed an error"
shot launcher_load_rom

# 4. The byte-swapped image of the test game is accepted and stored big-endian.
pick "$picks/swapped.v64"
shot launcher_start_game
[ -f brx.vtq.circuit.us.z64 ] || fail "no stored ROM: $(ls)"
want=$(xxhsum -H3 "$game" | awk '{ print $NF }')
got=$(xxhsum -H3 brx.vtq.circuit.us.z64 | awk '{ print $NF }')
[ "$want" = "$got" ] || fail "the stored ROM's digest is $got, the big-endian image's $want"

# 5. Down and Up move the focus; Return on "Start Game" boots the game.
press Down
shot launcher_controls_focused
press Up
shot launcher_start_game
press Return
for _ in $(seq 600); do
  kill -0 "$program_pid" 2>/dev/null || break
  grep -q -F "[brx][thread] id=1 entry=0x800004AC" "$work/stderr.txt" && sleep 0.5 && break
  sleep 0.1
done
line_of() { grep -n -F -m1 -- "$1" "$work/stderr.txt" | cut -d: -f1; }
entry_read=$(line_of "off=0x1000 nbytes=0x100000 rom.size=$(printf '0x%X' "$(stat -c %s "$game")") ")
idle_thread=$(line_of "[brx][thread] id=1 entry=0x800004AC pri=8")
[ -n "$entry_read" ] || fail "no read of the image's entry segment: $(tail -20 "$work/stderr.txt")"
[ -n "$idle_thread" ] && [ "$entry_read" -lt "$idle_thread" ] || fail "the boot did not start its first thread"
! grep -q -F "<<< OUT OF RANGE" "$work/stderr.txt" || fail "a ROM read left the image"
# The test game runs its set-ups and the front end, which hands over to the
# match (autoboot_game.sh follows the run further): the match overlay's
# mapping and no crash report, where the run is ended.
the_end="$match_map"
for _ in $(seq 900); do
  kill -0 "$program_pid" 2>/dev/null || break
  grep -q -F -- "$the_end" "$work/stderr.txt" && break
  sleep 0.1
done
! grep -q -F "==== [brx] unhandled exception" "$work/stderr.txt" ||
  fail "the boot run crashed: $(grep -A12 -F "==== [brx] unhandled exception" "$work/stderr.txt")"
kill -0 "$program_pid" 2>/dev/null || fail "the boot run ended before the match: $(tail -20 "$work/stderr.txt")"
end_program
grep -q -F -- "$the_end" "$work/stderr.txt" || fail "the boot run did not reach the match: $(tail -20 "$work/stderr.txt")"
! grep -q -F "Failed to find function" "$work/stderr.txt" ||
  fail "the boot run met a missing routine: $(tail -20 "$work/stderr.txt")"

# The second start: the stored ROM is valid.
start_program
shot launcher_second_start
press Down
shot launcher_controls_focused
press Down
shot launcher_settings_focused
press Return
shot launcher_settings_general
press Escape
shot launcher_second_start
# The column wraps: Up from the first row reaches Exit.
press Up
shot launcher_exit_focused
press Return
status=0
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && { stop_program; fail "Exit did not end the program: $(tail -20 "$work/stderr.txt")"; }
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "Exit ended the program with status $status: $(tail -20 "$work/stderr.txt")"
echo "launcher: ok"
