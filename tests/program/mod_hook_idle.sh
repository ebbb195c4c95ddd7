#!/usr/bin/env bash
# BRX_AUTOBOOT with a code mod hooking the entry of the audio library's open,
# which the boot reaches: a hook that spins forever keeps a game thread busy
# on a core, while a hook of `j .`, the console's idle loop, waits in the
# runtime without using the host's CPU. Both hang the boot before its end.
# The CPU time is read from the game threads' own counters over two seconds.
# Arguments: the program, the test game, the folder of the built test mods.
. "$(dirname "$0")/lib.sh"
game=$2
built=$3
start_in_portable_folder
cp "$game" test_game.z64
# The front end's mapping follows the audio set-up: a boot held in the hook
# never gets there.
the_end="$front_end_map"

# Clock ticks used by the program's game threads so far.
game_ticks() {
  local total=0 task
  for task in /proc/"$1"/task/*; do
    [ "$(cat "$task/comm" 2>/dev/null)" = "game" ] || continue
    total=$((total + $(awk '{ print $14 + $15 }' "$task/stat")))
  done
  echo "$total"
}

# Prints the ticks the game threads used in two seconds once the hook runs.
ticks_in_hook() {
  local mod=$1 id=$2
  rm -rf mods
  mkdir mods
  cp "$built/${mod}_flat.xlm" mods/
  printf '{"enabled_mods": ["%s"], "latest_game_mode": "", "mod_order": ["%s"]}\n' "$id" "$id" >mods.json
  BRX_AUTOBOOT=test_game.z64 setsid "$program" >stdout.txt 2>stderr.txt &
  local pid=$! found=0
  for _ in $(seq 600); do
    grep -q -F "[brx] mods: hooked game functions translated again with their hooks: 1" stderr.txt && found=1 && break
    sleep 0.1
  done
  # The boot reaches the open soon after the load.
  sleep 2
  local first second
  first=$(game_ticks "$pid")
  sleep 2
  second=$(game_ticks "$pid")
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$found" -eq 1 ] || fail "$mod: the open was not translated again: $(cat stderr.txt)"
  ! grep -q -F "$the_end" stderr.txt || fail "$mod: the boot went past the hook: $(cat stderr.txt)"
  echo $((second - first))
}

hz=$(getconf CLK_TCK)
spin=$(ticks_in_hook hook_spin test.hook_spin)
idle=$(ticks_in_hook hook_idle test.hook_idle)
# A spinning thread takes most of two seconds even on a busy machine; the
# idle loop leaves the other game threads' own work (a few ticks at rest,
# more when the machine is loaded), far from a core.
[ "$spin" -ge "$hz" ] || fail "the spinning hook used $spin of $((2 * hz)) ticks: it did not run"
[ "$idle" -le "$((hz / 2))" ] && [ "$((4 * idle))" -le "$spin" ] ||
  fail "the idle hook used $idle of $((2 * hz)) ticks (the spinning one $spin)"
echo "mod_hook_idle: ok (spinning $spin ticks, idle $idle)"
