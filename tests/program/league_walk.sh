#!/usr/bin/env bash
# The test game's league of three, entered from the top menu with the pads
# of the menu walk: A every two seconds on pads 1 and 2, and on pad 1 a
# D-down and a D-right between them. The title's press finds no note on the
# formatted pak, and the D-down picks the dialog's first answer, which
# creates it. On the top menu the D-right moves from one against one to the
# league, whose code sets up a league: its class, its entry count of three
# from the count page's element, the controllers per entry; three records on
# the roster grids (whose fill says that the page holds more than it
# shows); then the league screen, whose first element completes the line-up
# and puts the cursor on the table with its first pairing, and whose table
# (the D-pad moves its cell, never onto the diagonal) starts the pairing.
# The levels of participant control follow and the front end hands over: the
# main loop loads the league's first match, whose entrances the pads' presses
# cut short and whose participants then go into the match, which runs on (or
# until it calls a routine the program does not have yet, a row of the
# match's pending list), with no crash report. The D-right turns the road of one against one away
# at its first class, so only the league's reaches a match.
# Arguments: the program, the test game, the match's pending list, the test
# pak tool.
. "$(dirname "$0")/lib.sh"
start_walk "$2" "$3" "$4"

run_until_ended BRX_AUTOBOOT=test_game.z64 BRX_VPADS="$(league_pads)"
check_ended_in_match "$match_pending"
back=$(grep -n -F -- "$front_end_map" stderr.txt | sed -n 2p | cut -d: -f1)
grid=$(grep -n -F "[brx] roster grid: page 0 has more than 16 records to show" stderr.txt | cut -d: -f1)
[ -n "$grid" ] && [ "$back" -lt "$grid" ] || fail "the roster grid was not filled: $(tail -n 40 stderr.txt)"
[ "$(pak_notes)" = "note 0 company=0x354B game=0x4E515845 pages=80" ] ||
  fail "the title's press did not create the game's note: $(pak_notes)"
ran=$(ended_by)
echo "league_walk: ok, the league's first match ran ${ran:+to }${ran:-on past its entrances}"
