#!/usr/bin/env bash
# scripts/check-leftovers over folders of its own: what a folder gained is
# named with its folder, hidden names too, and a folder that only lost or
# kept names passes.
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/a/kept" "$work/a/gone" "$work/b"
a_before=$(ls -A "$work/a")
"$check" "$work/a" "$a_before" "$work/b" "" >"$work/out.txt" 2>&1 ||
  fail "unchanged folders failed the check: $(cat "$work/out.txt")"
rmdir "$work/a/gone"
"$check" "$work/a" "$a_before" >"$work/out.txt" 2>&1 ||
  fail "a folder that only lost a name failed the check: $(cat "$work/out.txt")"

touch "$work/a/brx-left-1" "$work/b/.hidden"
mkdir "$work/a/kept/inside"
if "$check" "$work/a" "$a_before" "$work/b" "" >"$work/out.txt" 2>&1; then
  fail "leftovers passed the check: $(cat "$work/out.txt")"
fi
for left in "$work/a/brx-left-1" "$work/b/.hidden"; do
  grep -qx "$left" "$work/out.txt" || fail "$left is not named: $(cat "$work/out.txt")"
done
grep -q "kept" "$work/out.txt" && fail "a folder that was there before was named: $(cat "$work/out.txt")"
echo "check_leftovers: ok"
