#!/usr/bin/env bash
# Files dropped on the launcher's window install mods, as a file manager's
# drag would drop them: a code mod lands in the mods folder, and an ordinary
# zip that names "../evil.xlm" beside a good mod is refused whole and writes
# nothing, neither outside the mods folder nor in it, and shows its refusal.
# Arguments: the program, the folder of the built test mods, the drop tool.
. "$(dirname "$0")/lib.sh"
built=$2
dropper=$3
require_tools xwd convert compare python3
start_as_new_user
mkdir mods picks
cp "$built/boot_hook_flat.xlm" picks/boot_hook.xlm
python3 - "$built/hook_idle_flat.xlm" picks/evil.zip <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w") as z:
    z.write(sys.argv[1], "hook_idle.xlm")
    z.writestr("../evil.xlm", open(sys.argv[1], "rb").read())
EOF

setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
stop() { kill -KILL -- "-$pid" 2>/dev/null || true; }
trap 'stop; cleanup' EXIT
info=$(wait_for_window "$title") || fail "no window appeared: $(tail -5 stderr.txt)"
window=$(echo "$info" | awk '/Window id:/ { print $4 }')

# Every mod file under the scratch folder but the dropped ones.
files() { find "$work" -path "$work/run/picks" -prune -o -type f -name '*.xlm' -print | sort; }
snap() { xwd -silent -id "$window" | convert xwd:- "png:$1.png" || fail "no screenshot $1"; }
wait_for_file() {
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

"$dropper" "$window" picks/boot_hook.xlm || fail "the window took no drop: $(tail -5 stderr.txt)"
wait_for_file mods/boot_hook.xlm || fail "the dropped mod was not installed: $(tail -20 stderr.txt)"
cmp -s mods/boot_hook.xlm picks/boot_hook.xlm || fail "the installed mod differs from the dropped one"
before=$(files)
sleep 1
snap installed

"$dropper" "$window" picks/evil.zip || fail "the window took no second drop: $(tail -5 stderr.txt)"
# The refusal comes as a prompt over the mods page.
shown=0
for _ in $(seq 50); do
  snap now
  differing=$(compare -metric AE -fuzz 3% installed.png now.png null: 2>&1 || true)
  [[ "$differing" =~ ^[0-9.e+]+$ ]] && awk -v n="$differing" 'BEGIN { exit !(n + 0 > 5000) }' && shown=1 && break
  sleep 0.1
done
[ "$shown" -eq 1 ] || fail "no refusal was shown for the zip"
[ "$(files)" = "$before" ] || fail "the refused zip wrote files: $(diff <(echo "$before") <(files))"
[ ! -e "$work/run/evil.xlm" ] && [ ! -e "$work/evil.xlm" ] || fail "a file reached outside the mods folder"
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(tail -5 stderr.txt)"
echo "mod_drop_install: ok"
