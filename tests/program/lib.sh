# Shared by the program tests: a scratch folder and a private X server.
set -euo pipefail
program=$1
work=$(mktemp -d)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

start_xvfb() {
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
      done
      kill "$xvfb_pid" 2>/dev/null || true
    fi
  done
  fail "no X server could be started"
}

# Waits until a window with this exact title exists; prints its xwininfo.
wait_for_window() {
  local title=$1
  for _ in $(seq 100); do
    if info=$(xwininfo -name "$title" 2>/dev/null); then
      echo "$info"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
