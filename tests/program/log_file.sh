#!/usr/bin/env bash
# With standard output and error closed, everything goes to the log file in
# the portable folder, emptied at every start.
. "$(dirname "$0")/lib.sh"
start_in_portable_folder

quit_at_window
[ -f BRXTranscoded.log ] || fail "no log file"
grep -q -x "\[brx\] main start" BRXTranscoded.log || fail "log lacks the start line"
grep -q -x "SDL Video Driver: x11" BRXTranscoded.log || fail "standard output did not reach the log"
grep -q -x "\[brx\] xlate::start returned" BRXTranscoded.log || fail "log lacks the last line"

quit_at_window
count=$(grep -c -x "\[brx\] main start" BRXTranscoded.log)
[ "$count" -eq 1 ] || fail "log was not emptied at the second start ($count start lines)"
echo "log_file: ok"
