#!/usr/bin/env bash
# BRX_AUTOBOOT with hostile code mods, one at a time beside a good mod, both
# enabled in "mods.json": the game start refuses each with its line under
# "Error loading mods:" in the error box and on standard error (with the
# translator's reason for code it refuses), the game stays idle (its boot
# never starts a thread), the program ends normally once asked to, and
# neither "mods.json" nor the other mod's file changes. A mod whose id climbs
# out of the mods folder is not opened at all: the scan says so and the game
# boots with the good mod alone.
# Arguments: the program, the test game, the folder of the built test mods,
# mod_hostile.py.
. "$(dirname "$0")/lib.sh"
game=$2
built=$3
maker=$4
require_tools xdotool xwininfo python3
start_in_portable_folder
cp "$game" test_game.z64
mkdir hostile
python3 "$maker" "$built/hostile_base_flat.xlm" test_game.z64 hostile || fail "the hostile mods were not made"
cp "$built"/hostile_{opcode,jump,store}_flat.xlm hostile/

good=test.hostile_base
# What "mods.json" says, whatever the layout: the program writes it back in
# its own at the scan.
settings() {
  python3 -c 'import json, sys; d = json.load(open("mods.json")); d["enabled_mods"].sort(); print(json.dumps(d, sort_keys=True))'
  sha256sum mods/good.xlm
}
# Runs the program with the good mod and the hostile one; checks the refusal.
refused() {
  local file=$1 id=$2 want=$3 why=$4
  rm -rf mods
  mkdir mods
  cp "$built/hostile_base_flat.xlm" mods/good.xlm
  cp "hostile/$file" mods/
  printf '{"enabled_mods": ["%s", "%s"], "latest_game_mode": "", "mod_order": ["%s", "%s"]}\n' \
    "$good" "$id" "$good" "$id" >mods.json
  local before
  before=$(settings)

  BRX_AUTOBOOT=test_game.z64 "$program" >stdout.txt 2>stderr.txt &
  local pid=$!
  local info
  info=$(wait_for_window "$title") || fail "$file: no window appeared: $(cat stderr.txt)"
  main_window=$(echo "$info" | awk '/Window id:/ { print $4 }')
  local box
  box=$(wait_for_box) || fail "$file: no error box: $(cat stderr.txt)"
  close_box "$box" || fail "$file: the error box stayed open"
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "$file: the program ended by itself: $(cat stderr.txt)"
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$file: exit status $status: $(cat stderr.txt)"

  grep -q -F -x "Loading mod $id" stdout.txt || fail "$file: the mod was not loaded: $(cat stdout.txt)"
  local at
  at=$(grep -n -F -x -m1 "Error loading mods:" stderr.txt | cut -d: -f1)
  [ -n "$at" ] || fail "$file: no error text: $(cat stderr.txt)"
  [ "$(sed -n "$((at + 1))p" stderr.txt)" = "" ] || fail "$file: no blank line after the heading: $(cat stderr.txt)"
  [ "$(sed -n "$((at + 2))p" stderr.txt)" = "$want" ] || fail "$file: the mod's line is not '$want': $(cat stderr.txt)"
  # The good mod has no line of its own.
  [ "$(sed -n "$((at + 3))p" stderr.txt)" = "" ] || fail "$file: more than the one line: $(cat stderr.txt)"
  [ -z "$why" ] || grep -q -F -- "$why" stderr.txt || fail "$file: no '$why': $(cat stderr.txt)"
  ! grep -q -F "[brx][thread] id=1 entry=" stderr.txt || fail "$file: the game started: $(cat stderr.txt)"
  [ "$(settings)" = "$before" ] || fail "$file: mods.json or the good mod changed: $(cat mods.json)"
}

# file|id|the line under the heading|the translator's reason on standard error
while IFS='|' read -r file id want why; do
  refused "$file" "$id" "$want" "$why"
done <<'EOF'
truncated_syms.xlm|test.hostile_truncated_syms|Truncated symbols: Failed to load mod code (Failed to parse mod symbol file:Malformed mod symbol file)
section_past_binary.xlm|test.hostile_section_past_binary|Section past binary: Failed to load mod code (Failed to parse mod symbol file:Mod code lies beyond the end of the binary file)
reloc_outside.xlm|test.hostile_reloc_outside|Reloc outside: Failed to load mod code (Failed to parse mod symbol file:Malformed mod symbol file)
fixed_outside.xlm|test.hostile_fixed_outside|Fixed outside: Failed to load mod code (Failed to parse mod symbol file:section 0 at 0xA0000000 with 0x60 bytes lies outside RDRAM's read-write part)
hostile_opcode_flat.xlm|test.hostile_opcode|Unknown opcode: Failed to load mod code (Failed to transcode mod:function 0 of 1)|Unhandled instruction: 
hostile_jump_flat.xlm|test.hostile_jump|Jump out: Failed to load mod code (Failed to transcode mod:function 1 of 2)|at 0x80400014 to 0x80400008
hostile_store_flat.xlm|test.hostile_store|Own code store: Failed to load mod code (Failed to transcode mod:function 1 of 2)|Self-modifying store in 
wrong_source.xlm|test.hostile_wrong_source|Wrong source: Invalid ROM patch (the patch is for another ROM)
EOF

# The climbing id: not opened, so the game start loads the good mod alone.
rm -rf mods
mkdir mods
cp "$built/hostile_base_flat.xlm" mods/good.xlm
cp hostile/climbing_id.xlm mods/
printf '{"enabled_mods": ["%s"], "latest_game_mode": "", "mod_order": ["%s"]}\n' "$good" "$good" >mods.json
before=$(settings)
run_until_error_text "[brx][thread] id=1 entry=" BRX_AUTOBOOT=test_game.z64
grep -q -F "climbing_id.xlm: Incorrect type for field in mod.json (id)" stdout.txt ||
  fail "no scan message for the climbing id: $(cat stdout.txt)"
! grep -q -F "Loading mod ../x" stdout.txt || fail "the climbing id was loaded: $(cat stdout.txt)"
grep -q -F -x "Loading mod $good" stdout.txt || fail "the good mod was not loaded: $(cat stdout.txt)"
! grep -q -F "Error loading mods:" stderr.txt || fail "the good mod did not load: $(cat stderr.txt)"
grep -q -F "[brx][thread] id=1 entry=" stderr.txt || fail "the game did not start: $(cat stderr.txt)"
[ "$(settings)" = "$before" ] || fail "mods.json or the good mod changed: $(cat mods.json)"
echo "mod_hostile: ok"
