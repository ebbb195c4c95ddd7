#!/usr/bin/env bash
# A synthetic frame through the program under the validation layers: the
# program under test boots a synthetic ROM whose main thread hands graphics
# tasks to the OS layer (texture_frame: a fill, a green rectangle and two
# texture rectangles, one loaded as a block and one as a tile with its
# palette, then a textured triangle wrapping in S and mirroring in T and a
# filtered rectangle at twice the texture's size; extended_frame: the
# extended commands' probe and a rectangle aligned to the right edge, then an
# S2DEX copy background). The window must equal the golden, the colour image
# the program read back from RDRAM after its tasks must hash as the golden's
# does, every line of the golden's "_lines.txt" (when there is one) must be
# among the program's output, every "x y colour" line of its "_pixels.txt"
# (when there is one) must name a pixel of the window, the log must not say that tiles sample the
# dummy texture and the validation layers must stay silent.
# Arguments: the program, the goldens' folder, the frame's name and, for a
# program that shows its frame until the renderer has presented that many
# frames, their number: its BRX_PRESENT_LOG statistics lines (one every 60
# presents) must all be there and the last must count no draw through the
# ubershader, the shader threads having built the frame's specialised
# pipelines by then.
# A fifth argument names a file that gets a copy of the program's output.
# FRAME_LABEL names the program's label when the frame's name is not it.
# XLATEUI_WRITE_GOLDENS=1 writes the golden instead.
. "$(dirname "$0")/lib.sh"
goldens=$2
name=$3
presents=${4:-}
output_copy=${5:-}
label=${FRAME_LABEL:-"[${name//_/ }]"}
golden="$goldens/$name.png"
golden_hash="$goldens/${name}_rdram.txt"
golden_lines="$goldens/${name}_lines.txt"
golden_pixels="$goldens/${name}_pixels.txt"
require_tools xwd convert compare
layers=(/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json)
[ -f "${layers[0]}" ] || fail "the Vulkan validation layers are not installed (scripts/install-deps)"
start_in_portable_folder
# The program is killed, so its scratch folder goes with "$work".
export TMPDIR="$work"

export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
export VK_LAYER_ENABLES=VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT
[ -z "$presents" ] || export BRX_PRESENT_LOG=1
setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
ended() { kill -KILL -- "-$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }

for _ in $(seq 600); do
  grep -q -F "$label the task ran" stdout.txt && break
  kill -0 "$pid" 2>/dev/null || { ended; fail "the program ended before its task ran: $(tail -5 stderr.txt)"; }
  sleep 0.1
done
grep -q -F "$label the task ran" stdout.txt || { ended; fail "the task did not run: $(tail -5 stderr.txt)"; }
window=$(wait_for_window "$title" | awk '/Window id:/ { print $4 }') || { ended; fail "no window"; }
hash=$(awk '/colour image XXH3-64/ { print $NF }' stdout.txt)
[ -n "$hash" ] || { ended; fail "the program printed no hash of its colour image"; }

# Frames keep coming: the window is compared until it matches.
differing=""
for _ in $(seq 50); do
  xwd -silent -id "$window" | convert xwd:- "png:$work/shot.png" || { ended; fail "no screenshot"; }
  if [ -n "${XLATEUI_WRITE_GOLDENS:-}" ]; then
    # Written once the frame shows: more than the black of no picture.
    [ "$(convert "$work/shot.png" -format %k info:)" -gt 1 ] || { sleep 0.2; continue; }
    sleep 1
    xwd -silent -id "$window" | convert xwd:- "png:$golden"
    echo "$hash" >"$golden_hash"
    ended
    echo "$name: golden written"
    exit 0
  fi
  differing=$(compare -metric AE -fuzz 3% "$golden" "$work/shot.png" null: 2>&1 || true)
  [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -eq 0 ] && break
  sleep 0.2
done
ended
[ -z "$output_copy" ] || cp stdout.txt "$output_copy"
[[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -eq 0 ] ||
  fail "the window does not show the golden ($differing pixels differ; the shot is $(keep_shot "$work/shot.png" "$name.png"))"
[ "$hash" = "$(cat "$golden_hash")" ] ||
  fail "the colour image in RDRAM hashes to $hash, the golden's to $(cat "$golden_hash")"
if [ -f "$golden_lines" ]; then
  while IFS= read -r line; do
    grep -q -F -- "$line" stdout.txt || fail "the program did not print \"$line\""
  done <"$golden_lines"
fi
if [ -f "$golden_pixels" ]; then
  while read -r x y colour; do
    seen=$(convert "$work/shot.png" -format "%[pixel:p{$x,$y}]" info:)
    [ "$seen" = "$colour" ] || fail "the window's pixel ($x, $y) is $seen, not $colour"
  done <"$golden_pixels"
fi
if [ -n "$presents" ]; then
  statistics="[brx][present] last 60 presents"
  lines=$(grep -c -F "$statistics" stderr.txt || true)
  [ "$lines" -ge "$((presents / 60))" ] ||
    fail "$presents presents gave $lines statistics lines, not $((presents / 60)): $(tail -5 stderr.txt)"
  last=$(grep -F "$statistics" stderr.txt | tail -1)
  [[ "$last" == *"| uber draws=0" ]] || fail "the last presents still drew through the ubershader: $last"
fi
if grep -q -F "every tile samples the dummy texture" stderr.txt; then
  fail "tiles sample the dummy texture"
fi
if grep -E "Validation (Error|Warning)|VUID-" stdout.txt stderr.txt; then
  fail "the validation layers reported the lines above"
fi
echo "$name: ok"
