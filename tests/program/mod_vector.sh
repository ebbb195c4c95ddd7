#!/usr/bin/env bash
# BRX_AUTOBOOT with the vector mod and the mod whose export it calls: the
# library open, translated again with the mod's hooks, runs them in the
# boot's audio set-up, and their lines on standard output are those the same
# C gives under qemu-mips, for the build with jump tables, the one without,
# and the offline mod whose library has the hooks written by hand. The
# factor setting comes from the mod's stored configuration. The entry hook
# writes a voice count into the open's configuration record and the mod
# replaces the library's list insert: the open makes and links that many
# voices, the boot goes on through the lists the replacement built, and the
# return hook prints the count. Disabled, the boot prints none of them.
# Arguments: the program, the test game, the folder of the built test mods,
# the mod's C built with its driver for qemu-mips.
. "$(dirname "$0")/lib.sh"
game=$2
built=$3
driver=$4
require_tools qemu-mips
start_in_portable_folder
cp "$game" test_game.z64
the_end=$match_map
factor=5

qemu-mips -cpu 24Kf "$driver" "$factor" >driver.txt || fail "the driver failed under qemu-mips"
grep '^vector: ' driver.txt >expected.txt || true
[ "$(grep -c '^vector: ' expected.txt)" -ge 15 ] && tail -1 expected.txt | grep -q '^vector: returned ' ||
  fail "the driver printed too little: $(cat driver.txt)"

mkdir mod_config
printf '{"mod_id": "test.vector", "storage": {"factor": %d}}\n' "$factor" >mod_config/test.vector.json
enable() {
  printf '{"enabled_mods": [%s], "latest_game_mode": "", "mod_order": ["test_vector_scale", "test.vector"]}\n' "$1" >mods.json
}

for variant in tables flat offline; do
  rm -rf mods
  mkdir mods
  if [ "$variant" = offline ]; then
    cp "$built/vector_flat.xlm" mods/vector.offline.xlm
    cp "$built/vector.offline.dll" mods/
    cp "$built/vector_scale_flat.xlm" mods/vector_scale.xlm
  else
    cp "$built/vector_${variant}.xlm" mods/vector.xlm
    cp "$built/vector_scale_${variant}.xlm" mods/vector_scale.xlm
  fi
  enable '"test_vector_scale", "test.vector"'
  run_until_error_text "$the_end" BRX_AUTOBOOT=test_game.z64
  ! grep -q -F "Error loading mods:" stderr.txt || fail "$variant: the mods did not load: $(cat stderr.txt)"
  grep -q -F "$the_end" stderr.txt || fail "$variant: the boot did not reach its end: $(cat stderr.txt)"
  grep '^vector: ' stdout.txt >printed.txt || true
  diff expected.txt printed.txt >difference.txt ||
    fail "$variant: the program's lines differ from qemu-mips's:$(printf '\n')$(cat difference.txt)"
  # 20 voices in place of the boot's 36.
  grep -q -F -x "vector-game: voices linked by the replaced insert during the open 00000014" stdout.txt ||
    fail "$variant: the open did not link the hooked voice count through the replacement: $(cat stdout.txt)"
done

enable ''
run_until_error_text "$the_end" BRX_AUTOBOOT=test_game.z64
grep -q -F "$the_end" stderr.txt || fail "disabled: the boot did not reach its end: $(cat stderr.txt)"
! grep -q '^vector' stdout.txt || fail "disabled: the mod printed: $(cat stdout.txt)"
echo "mod_vector: ok ($(wc -l <expected.txt) lines)"
