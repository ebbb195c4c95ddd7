#!/usr/bin/env bash
# A first start with two mods and a broken archive in the mods folder: both
# mods are opened, the broken one is reported, and since nothing changed no
# "mods.json" is written (a pending request would be written at the exit);
# a broken "mods.json" is moved aside for the user.
. "$(dirname "$0")/lib.sh"
start_in_portable_folder

manifest() {
  printf '{"game_id": "virudevevuviv", "id": "%s", "display_name": "%s", "version": "1.0.0", "authors": ["A"], "minimum_xlate_version": "0.1.0"}' "$1" "$1"
}
mkdir -p mods/beta staging
manifest alpha >staging/mod.json
(cd staging && zip -q ../mods/alpha.xlm mod.json) || fail "zip could not make the archive"
manifest beta >mods/beta/mod.json
echo "no archive" >mods/broken.xlm

quit_at_window stdout.txt stderr.txt

for want in "Opening mod alpha" "Opening mod beta" "Opening mod broken"; do
  grep -q -F -x -- "$want" stdout.txt || fail "missing '$want' in: $(cat stdout.txt)"
done
grep -q -x -- "Error opening mod .*/mods/broken\.xlm: Mod is an invalid zip file (.*)" stdout.txt ||
  fail "no error line for the broken archive in: $(cat stdout.txt)"
! grep -q "^Error opening mod .*\(alpha\|beta\)" stdout.txt || fail "a good mod failed: $(cat stdout.txt)"
[ ! -e mods.json ] && [ ! -e mods.json.temp ] || fail "mods.json written though nothing changed"

# A broken mod list is kept aside with a message, and still nothing is written.
printf '{"enabled_mods": [' >mods.json
quit_at_window stdout.txt stderr.txt
[ "$(cat mods.json.unreadable)" = '{"enabled_mods": [' ] || fail "the broken mod list was not kept"
grep -q -F "is not a readable mod list" stderr.txt || fail "no message for the broken mod list: $(cat stderr.txt)"
[ ! -e mods.json ] || fail "mods.json written though nothing changed"
echo "new_user_mods: ok"
