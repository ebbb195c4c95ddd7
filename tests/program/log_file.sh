#!/usr/bin/env bash
# With standard output and error closed, everything goes to the log file in
# the portable folder, emptied at every start.
. "$(dirname "$0")/lib.sh"
start_xvfb
cd "$work"
touch portable.txt

run_closed() {
  "$program" >&- 2>&- &
  local pid=$!
  wait_for_window "BRX vs. VTQ Circuit: Transcoded" >/dev/null || fail "no window appeared"
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
}

run_closed
[ -f BRXTranscoded.log ] || fail "no log file"
grep -q -x "\[brx\] main start" BRXTranscoded.log || fail "log lacks the start line"
grep -q -x "SDL Video Driver: x11" BRXTranscoded.log || fail "standard output did not reach the log"
grep -q -x "\[brx\] xlate::start returned" BRXTranscoded.log || fail "log lacks the last line"

run_closed
count=$(grep -c -x "\[brx\] main start" BRXTranscoded.log)
[ "$count" -eq 1 ] || fail "log was not emptied at the second start ($count start lines)"
echo "log_file: ok"
