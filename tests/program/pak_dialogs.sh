#!/usr/bin/env bash
# The Controller Pak dialogs of the test game's front end, a run each, with
# the pads of the menu walk (A every two seconds on pads 1 and 2, a D-down
# on pad 1 between them), every run ending in the match chosen in the menus
# at a row of the match's pending list, with no crash report.
# The note manager: START held while the front end's first frame runs opens
# it over the title, on a formatted pak holding another game's note. The VI
# trace shows the display mode at every second, 2 while the manager runs;
# START moves the cursor to the exit row and A leaves the manager there,
# whose closing fade puts the display mode back to 0 (A on the note's row
# would ask whether to delete it instead). The other game's note is left as
# it was; the title's press later creates the game's own note beside it.
# No Controller Pak: the port always has an accessory, so the run gives it a
# pak whose identity copies all fail their checks; the opening finds the
# identity area damaged, the probe that follows finds a Rumble Pak (the
# port's accessory turns into one for it), and the title's press ends with
# the status of a Rumble Pak where a Controller Pak was expected: the status
# dialog shows the text of no Controller Pak and asks whether to go on
# without saving; the D-down picks "go on", which returns to the menus (A
# alone answers no and stays on the title screen) and writes nothing to the
# pak.
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
game=$2
match_pending=$3
pak_tool=$4
start_in_portable_folder
cp "$game" test_game.z64

# START held from the boot on opens the note manager.
"$pak_tool" write foreign-note "$save_file" || fail "no pak with another game's note could be written"
manager="1:start@0+300,1:start@330+3,1:a@360+3"
run_until_ended BRX_AUTOBOOT=test_game.z64 BRX_VI_LOG=1 BRX_VPADS="$(pad_script "$manager" 420 30:dpdown)"
check_ended_in_match "$match_pending"
modes=$(sed -n 's/^\[brx\]\[vi\] tick [0-9]*: gamemode=\(0x[0-9A-F]*\) .*/\1/p' stderr.txt | uniq | tr '\n' ' ')
[[ "$modes" == *"0x2 0x0 "* ]] || fail "the note manager was not opened and left by its exit row: display modes $modes"
expected="note 0 company=0x3738 game=0x4E465245 pages=2
note 1 company=0x354B game=0x4E515845 pages=80"
[ "$(pak_notes)" = "$expected" ] || fail "the notes after the manager: $(pak_notes)"

"$pak_tool" write damaged-id "$save_file" || fail "no pak with a damaged identity area could be written"
cp "$save_file" damaged.bin
run_until_ended BRX_AUTOBOOT=test_game.z64 BRX_VPADS="$(pad_script "1:a@120+3" 180 30:dpdown)"
check_ended_in_match "$match_pending"
cmp -s "$save_file" damaged.bin || fail "going on without saving changed the pak"
echo "pak_dialogs: ok, the note manager and the run without a Controller Pak went on to the match"
