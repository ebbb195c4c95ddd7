#!/usr/bin/env bash
# BRX_AUTOBOOT as a new user would set it: the ROM it names is checked before
# the runtime starts; one that is refused ends the program with status 1 and
# the check's result code, and the launcher hook is never registered.
. "$(dirname "$0")/lib.sh"
start_in_portable_folder

# Runs the program with BRX_AUTOBOOT=$1; the status goes to $status.
run_autoboot() {
  status=0
  BRX_AUTOBOOT=$1 timeout 60 "$program" >stdout.txt 2>stderr.txt || status=$?
}

# value, the path the message names, the result code
cases=(
  "|brx.z64|1"
  "1|brx.z64|1"
  "0|0|1"
  "11|11|1"
  "missing.z64|missing.z64|1"
)
for c in "${cases[@]}"; do
  IFS='|' read -r value path code <<<"$c"
  run_autoboot "$value"
  [ "$status" -eq 1 ] || fail "BRX_AUTOBOOT='$value': status $status, $(cat stderr.txt)"
  grep -q -F -x "BRX_AUTOBOOT ROM validation failed (err=$code) for $path." stderr.txt ||
    fail "BRX_AUTOBOOT='$value': $(cat stderr.txt)"
  ! grep -q -F "[brx] launcher hook registered" stderr.txt || fail "hook registered with BRX_AUTOBOOT='$value'"
  ! grep -q -F "[brx] calling xlate::start..." stderr.txt || fail "the runtime started with BRX_AUTOBOOT='$value'"
done

# "brx.z64" is read from the current folder: a file there that is no ROM is
# read and refused as such (err=2), not reported missing.
printf 'not a cartridge image' >brx.z64
run_autoboot ""
[ "$status" -eq 1 ] || fail "status $status"
grep -q -F -x "BRX_AUTOBOOT ROM validation failed (err=2) for brx.z64." stderr.txt || fail "$(cat stderr.txt)"
echo "autoboot: ok"
