#!/usr/bin/env bash
# A build of a program target alone brings every file the program loads at
# start: the commands ninja would run for the target from nothing write the
# controller database and the UI's assets beside it.
# Arguments: ninja, the build folder, then each program target and its file.
set -euo pipefail
ninja=$1 build=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }
while [ "$#" -ge 2 ]; do
  target=$1 folder=$(dirname "$2")
  shift 2
  commands=$("$ninja" -C "$build" -t commands "$target") || fail "ninja knows no target $target"
  for file in xlatecontrollerdb.txt assets; do
    grep -q -F -- "$folder/$file" <<<"$commands" || fail "building $target alone writes no $folder/$file"
  done
done
echo "ok"
