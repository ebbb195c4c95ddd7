#!/usr/bin/env bash
# BRX_AUTOBOOT with a code mod in the mods folder whose load fails (it imports
# a name the program does not export): the game start shows the problems in
# an error box and on standard error, the game stays idle (its boot never
# starts a thread), and the program ends normally once asked to.
# Arguments: the program, the test game, the failing mod.
. "$(dirname "$0")/lib.sh"
game=$2
mod=$3
require_tools xdotool xwininfo
start_in_portable_folder
cp "$game" test_game.z64
mkdir mods
cp "$mod" mods/bad_import.xlm

BRX_AUTOBOOT=test_game.z64 "$program" >stdout.txt 2>stderr.txt &
pid=$!
info=$(wait_for_window "$title") || fail "no window appeared: $(cat stderr.txt)"
main_window=$(echo "$info" | awk '/Window id:/ { print $4 }')
box=$(wait_for_box) || fail "no error box: $(cat stderr.txt)"
close_box "$box" || fail "the error box stayed open"
# Idle: the launcher's loop runs on, and a while later the boot has still
# started nothing.
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself: $(cat stderr.txt)"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat stderr.txt)"

grep -q -F -x "Loading mod test.bad_import" stdout.txt || fail "the mod was not loaded: $(cat stdout.txt)"
at=$(grep -n -F -x -m1 "Error loading mods:" stderr.txt | cut -d: -f1)
[ -n "$at" ] || fail "no error text: $(cat stderr.txt)"
want="Bad import: Failed to load mod code (Imported function not found:*:no_such_export)"
[ "$(sed -n "$((at + 1))p" stderr.txt)" = "" ] || fail "no blank line after the heading: $(cat stderr.txt)"
[ "$(sed -n "$((at + 2))p" stderr.txt)" = "$want" ] || fail "the mod's line is not '$want': $(cat stderr.txt)"
! grep -q -F "[brx][thread] id=1 entry=" stderr.txt || fail "the game started: $(cat stderr.txt)"
echo "mod_load_error: ok"
