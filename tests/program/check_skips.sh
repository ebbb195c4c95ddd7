#!/usr/bin/env bash
# scripts/check-skips over a small ctest project of its own: a skipped test
# labelled vulkan or window fails the check and is named, a skipped test
# without those labels and a labelled one that ran do not.
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Writes a project whose tests are "name label outcome" lines.
project() {
  local dir=$1
  shift
  mkdir -p "$dir"
  {
    echo 'cmake_minimum_required(VERSION 3.20)'
    echo 'project(skips NONE)'
    echo 'enable_testing()'
    for test in "$@"; do
      read -r name label outcome <<<"$test"
      echo "add_test(NAME $name COMMAND sh -c \"echo '[  $outcome ] $name'\")"
      echo "set_tests_properties($name PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\" LABELS \"$label\")"
    done
  } >"$dir/CMakeLists.txt"
  cmake -S "$dir" -B "$dir/build" >/dev/null
  (cd "$dir/build" && ctest >"$dir/output.txt") || true
}

project "$work/skipped" "vk.Skips vulkan SKIPPED" "other.Skips plain SKIPPED" "window.Runs window OK"
grep -q "vk.Skips (Skipped)" "$work/skipped/output.txt" || fail "ctest did not show the skip: $(cat "$work/skipped/output.txt")"
if "$check" "$work/skipped/build" "$work/skipped/output.txt" >"$work/out.txt" 2>&1; then
  fail "a skipped Vulkan test passed the check: $(cat "$work/out.txt")"
fi
grep -qx "vk.Skips" "$work/out.txt" || fail "the skipped test is not named: $(cat "$work/out.txt")"
grep -q "other.Skips" "$work/out.txt" && fail "an unlabelled test was named: $(cat "$work/out.txt")"

project "$work/clean" "other.Skips plain SKIPPED" "window.Runs window OK" "both.Runs vulkan;window OK"
"$check" "$work/clean/build" "$work/clean/output.txt" >"$work/out.txt" 2>&1 ||
  fail "only an unlabelled test skipped, yet the check failed: $(cat "$work/out.txt")"
echo "check_skips: ok"
