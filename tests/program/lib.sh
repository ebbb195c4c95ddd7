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
  # Xvfb picks a free display itself and writes its number to the pipe, so
  # tests running side by side never share a server.
  exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  local first second
  read -r -t 20 first <&3 || fail "no X server could be started"
  read -r -t 20 second <&3 || fail "no X server could be started"
  # The pid line and the display number can come in either order.
  if [ "${first%% *}" = "pid" ]; then xvfb_pid=${first#pid }; n=$second; else xvfb_pid=${second#pid }; n=$first; fi
  export DISPLAY=":$n"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "X server :$n did not answer"
}

# Waits until a window with this exact title exists; prints its xwininfo.
# Up to 60 s: the full test run starts many programs and Vulkan tests at once.
wait_for_window() {
  local title=$1
  for _ in $(seq 600); do
    if info=$(xwininfo -name "$title" 2>/dev/null); then
      echo "$info"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
