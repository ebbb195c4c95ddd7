#!/usr/bin/env bash
# BRX_AUTOBOOT with a code mod that hooks the entry and the return of the
# audio library's open, a routine the boot's audio set-up runs, whose MIPS
# code the test game holds at its ROM offset. Enabled in "mods.json", the
# game start loads it: the open is translated again from those words with
# the hooks built in, and the boot goes on through the audio set-up and the
# front end until the front end hands over to the match, as it does without
# mods (a load that cannot regenerate the routine fails with "Error loading
# mods:" and keeps the game idle instead). Disabled, the same boot runs
# without loading it.
# Arguments: the program, the test game, the mod.
. "$(dirname "$0")/lib.sh"
game=$2
mod=$3
start_in_portable_folder
cp "$game" test_game.z64
mkdir mods
cp "$mod" mods/boot_hook.xlm

the_end="$match_map"
line_of() { grep -n -F -m1 -- "$1" stderr.txt | cut -d: -f1; }

# Runs the boot until the match overlay is mapped (autoboot_game.sh follows
# the run further) and checks its steps come in order after the audio set-up.
run_boot() {
  run_until_error_text "$the_end" BRX_AUTOBOOT=test_game.z64
  ! grep -q -F "Error loading mods:" stderr.txt || fail "$1: the mods did not load: $(cat stderr.txt)"
  ! grep -q -F "unhandled exception" stderr.txt || fail "$1: the program crashed: $(cat stderr.txt)"
  ! grep -q -F "Failed to find function" stderr.txt || fail "$1: a routine was missing: $(cat stderr.txt)"
  local previous=0 at
  for step in "[brx][thread] id=11 entry=0x80004078 pri=6" "[brx][pak] identity -> RUMBLE PAK" \
    "off=0x7C1A78 nbytes=0x2000 " "$front_end_map" "$the_end"; do
    at=$(line_of "$step")
    [ -n "$at" ] && [ "$previous" -lt "$at" ] || fail "$1: no '$step' after the step before: $(cat stderr.txt)"
    previous=$at
  done
}

printf '{"enabled_mods": ["test.boot_hook"], "latest_game_mode": "", "mod_order": ["test.boot_hook"]}\n' >mods.json
run_boot enabled
grep -q -F -x "Loading mod test.boot_hook" stdout.txt || fail "the mod was not loaded: $(cat stdout.txt)"
regenerated=$(line_of "[brx] mods: hooked game functions translated again with their hooks: 1")
[ -n "$regenerated" ] && [ "$regenerated" -lt "$(line_of "[brx][thread] id=11 ")" ] ||
  fail "the library open was not translated again before the audio set-up: $(cat stderr.txt)"

printf '{"enabled_mods": [], "latest_game_mode": "", "mod_order": ["test.boot_hook"]}\n' >mods.json
run_boot disabled
! grep -q -F "Loading mod test.boot_hook" stdout.txt || fail "the disabled mod was loaded: $(cat stdout.txt)"
! grep -q -F "translated again" stderr.txt || fail "a function was translated again: $(cat stderr.txt)"
echo "mod_hook_boot: ok"
