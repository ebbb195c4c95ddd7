#!/usr/bin/env bash
# A folder mod that is a texture pack, through the program: the textured
# synthetic frame runs once without mods and prints the hashes its textures
# are cached under; a mod holding "mod.json", "glint.json" and one PNG named
# by each hash is then put into the mods folder. Enabled in "mods.json", the
# game start loads it, the graphics task hands its pack to the texture cache
# and the window shows the PNGs in place of the textures (the
# texture_pack_frame golden); the same mod zipped as an ".xlm" does the
# same through the zip pack reader; disabled, the frame is texture_frame's
# again.
# Arguments: the program and the goldens' folder.
. "$(dirname "$0")/lib.sh"
goldens=$2
frame="$(dirname "$0")/synthetic_frame.sh"
require_tools convert zip
export FRAME_LABEL="[texture frame]"

"$frame" "$program" "$goldens" texture_frame 120 "$work/plain.txt" || fail "the frame without mods"
mapfile -t hashes < <(awk '/\[texture frame\] cached texture/ { print $NF }' "$work/plain.txt")
[ "${#hashes[@]}" -gt 0 ] || fail "the program printed no cached texture: $(cat "$work/plain.txt")"

pack="$work/setup/mods/test_texture_pack"
mkdir -p "$pack"
cat >"$pack/mod.json" <<'JSON'
{"game_id": "virudevevuviv", "id": "test.texture_pack", "display_name": "Texture Pack", "version": "1.0.0",
 "authors": ["Tests"], "minimum_xlate_version": "0.1.0"}
JSON
entries=""
colours=("rgb(255,0,255)" "rgb(0,255,255)" "rgb(255,128,0)" "rgb(128,0,255)")
for i in "${!hashes[@]}"; do
  entries+="${entries:+, }{\"hashes\": {\"glint\": \"${hashes[$i]}\"}, \"operation\": \"stall\"}"
  convert -size 32x32 "xc:${colours[$((i % 4))]}" "$pack/${hashes[$i]}.png"
done
printf '{"configuration": {"configurationVersion": 3, "hashVersion": 5}, "textures": [%s]}\n' "$entries" >"$pack/glint.json"

export BRX_TEST_MODS="$work/setup"
printf '{"enabled_mods": ["test.texture_pack"], "latest_game_mode": "", "mod_order": ["test.texture_pack"]}\n' \
  >"$work/setup/mods.json"
"$frame" "$program" "$goldens" texture_pack_frame 120 "$work/packed.txt" || fail "the frame with the pack"
grep -q -F -x "Loading mod test.texture_pack" "$work/packed.txt" || fail "the mod was not loaded: $(cat "$work/packed.txt")"

mv "$pack" "$work/folder_mod"
(cd "$work/folder_mod" && zip -q -X -r "$pack.xlm" .) || fail "the mod could not be zipped"
"$frame" "$program" "$goldens" texture_pack_frame 120 "$work/zipped.txt" || fail "the frame with the zipped pack"
grep -q -F -x "Loading mod test.texture_pack" "$work/zipped.txt" || fail "the zipped mod was not loaded"

printf '{"enabled_mods": [], "latest_game_mode": "", "mod_order": ["test.texture_pack"]}\n' >"$work/setup/mods.json"
"$frame" "$program" "$goldens" texture_frame 120 "$work/disabled.txt" || fail "the frame with the pack disabled"
! grep -q -F "Loading mod test.texture_pack" "$work/disabled.txt" || fail "the disabled mod was loaded"
echo "texture_pack_frame: ok"
