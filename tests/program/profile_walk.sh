#!/usr/bin/env bash
# The test game booted twice over one save file. The first run is the menu
# walk's: its title press finds no note on the formatted pak and the D-down
# between the presses of A creates it. The second run presses START every two
# seconds: it leaves the title and the match's sequence, loads the set-up on
# the title screen and passes the dialog that confirms the found note, and
# does nothing on the top menu, whose one against one has no START code. The
# steps then start there: up and A open the button assignment (screen 21),
# whose leave row every column starts on, so A leaves it again; up and A load
# everything from the pak, which ends on the profile list, whose empty slot
# opens the keyboard for a new profile. "QWE" is typed along the first row of
# the keyboard's table into the first text, one character into each of the
# other two, and the third END records the match into the profile, which is
# written to the pak; B leaves its statistics. The save file then holds the
# typed name; no crash report, no routine the program lacks.
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
start_walk "$2" "$3" "$4"

run_until_ended BRX_AUTOBOOT=test_game.z64 BRX_VPADS="$(pad_script "1:a@120+3" 180 30:dpdown)"
check_ended_in_match "$match_pending"
[ "$(pak_notes)" = "note 0 company=0x354B game=0x4E515845 pages=80" ] ||
  fail "the first run did not create the game's note: $(pak_notes)"

# The game's frames (30 a second); a step waits `after` frames (30 unless
# given). START until frame 900, by when the top menu has long been reached.
script="1:start@120+3"
for frame in $(seq 180 60 900); do script="$script,1:start@$frame+3"; done
at=960
step() { script="$script,1:$1@$at+3"; at=$((at + ${2:-30})); }
step dpup
step a 45
step a 45
step dpup
step a 90
step a 60
for s in a dpright a dpright a start a dpright a start a dpright a start; do step "$s"; done
step a 60
step x
steps=$(($(tr -cd ',' <<<"$script" | wc -c) + 1))

BRX_AUTOBOOT=test_game.z64 BRX_VPADS=$script setsid "$program" >stdout.txt 2>stderr.txt &
pid=$!
# The script's frames (up to 300 s) and a few seconds for the saving
# thread, which writes the file once the pak's writes have gone quiet.
for _ in $(seq 3000); do
  kill -0 "$pid" 2>/dev/null || break
  grep -q -F "$pads_ended" stderr.txt && sleep 5 && break
  sleep 0.1
done
ran=yes
kill -0 "$pid" 2>/dev/null || ran=no
kill -KILL -- "-$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

grep -q -F "[brx] virtual pads follow a script of $steps steps" stderr.txt ||
  fail "the script was not taken: $(cat stderr.txt)"
! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(grep -A 30 -F "unhandled exception" stderr.txt)"
[ "$ran" = yes ] || fail "the program ended before the script did: $(tail -n 40 stderr.txt)"
[ -z "$(ended_by)" ] || fail "the run met a routine the program does not have: $(grep -m1 -F "$(ended_by)" stderr.txt)"
[ "$(grep -c -F -- "$front_end_map" stderr.txt)" -ge 2 ] || fail "the front end did not come back after the sequence"
grep -q -F "QWE" "$save_file" || fail "the profile typed on the keyboard is not on the pak: $(pak_notes; tail -n 40 stderr.txt)"
echo "profile_walk: ok, the typed profile is on the pak"
