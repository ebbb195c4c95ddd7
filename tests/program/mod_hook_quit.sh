#!/usr/bin/env bash
# BRX_AUTOBOOT with a code mod whose hook of the audio library's open spins
# forever: the game thread hangs and the game makes no more frames, yet a
# quit request still shows the quit prompt, whose Quit ends the program
# within five seconds, leaving the settings files as they were.
# Arguments: the program, the test game, the folder of the built test mods.
. "$(dirname "$0")/lib.sh"
game=$2
built=$3
require_tools xwd convert compare xdotool
start_in_portable_folder
cp "$game" test_game.z64
mkdir mods
cp "$built/hook_spin_flat.xlm" mods/
printf '{"enabled_mods": ["test.hook_spin"], "latest_game_mode": "", "mod_order": ["test.hook_spin"]}\n' >mods.json

BRX_AUTOBOOT=test_game.z64 setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
stop() { kill -KILL -- "-$pid" 2>/dev/null || true; }
trap 'stop; cleanup' EXIT
info=$(wait_for_window "$title") || fail "no window appeared: $(tail -5 stderr.txt)"
window=$(echo "$info" | awk '/Window id:/ { print $4 }')
hooked=0
for _ in $(seq 600); do
  grep -q -F "[brx] mods: hooked game functions translated again with their hooks: 1" stderr.txt && hooked=1 && break
  sleep 0.1
done
[ "$hooked" -eq 1 ] || fail "the open was not translated again: $(cat stderr.txt)"
# The boot reaches the open soon after the load, and stays in its hook.
sleep 2
the_end=$front_end_map
! grep -q -F "$the_end" stderr.txt || fail "the boot went past the hook: $(cat stderr.txt)"

settings() { find . -type f ! -name 'std*.txt' ! -name '*.png' ! -name '*.z64' -exec sha256sum {} + | sort; }
before=$(settings)
snap() { xwd -silent -id "$window" | convert xwd:- "png:$1.png" || fail "no screenshot $1"; }
changed_from() {
  local differing
  snap now
  # Large counts come in exponent form (1.2288e+06).
  differing=$(compare -metric AE -fuzz 3% "$1.png" now.png null: 2>&1 || true)
  [[ "$differing" =~ ^[0-9.e+]+$ ]] && awk -v n="$differing" 'BEGIN { exit !(n + 0 > 5000) }'
}
key() {
  focus_window "$window"
  xdotool key --clearmodifiers "$1"
  sleep 0.3
}

# SDL turns SIGTERM into a quit request, as it does a closed window.
snap hung
kill -TERM "$pid"
drawn=0
for _ in $(seq 50); do
  changed_from hung && drawn=1 && break
  sleep 0.1
done
[ "$drawn" -eq 1 ] || fail "the quit prompt was not drawn while the game hangs"
kill -0 "$pid" 2>/dev/null || fail "the program ended without asking: $(tail -5 stderr.txt)"

# The first key focuses Cancel; Left moves to Quit, which Return presses.
key Return
key Left
pressed=$(date +%s%N)
key Return
ended=0
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || { ended=1; break; }
  sleep 0.1
done
[ "$ended" -eq 1 ] || fail "the program did not end within 5 s of Quit: $(tail -5 stderr.txt)"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the quit ended with status $status: $(tail -5 stderr.txt)"
[ "$(settings)" = "$before" ] || fail "the settings files changed: $(diff <(echo "$before") <(settings))"
echo "mod_hook_quit: ok (ended $(( ($(date +%s%N) - pressed) / 1000000 )) ms after Quit)"
