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

# The test game's two overlays as the log shows them mapped.
front_end_map="[brx][ovl] map overlay rom=0xA21750 -> 0x80090000 size=0x33BC0"
match_map="[brx][ovl] map overlay rom=0xA69570 -> 0x80090000 size=0x55F70"

# A failing comparison keeps its screenshot in the folder the test was started
# in (the build tree), never in a shared temporary folder; prints where.
started_in=$PWD
keep_shot() {
  local kept="$started_in/$2"
  cp "$1" "$kept" 2>/dev/null || true
  echo "$kept"
}

# The program's window title.
title="BRX vs. VTQ Circuit: Transcoded"

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps)"
  done
}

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

# Gives the window the keyboard. Without a window manager the focus may never
# be seen to change, and xdotool's wait for it has no end of its own.
focus_window() {
  timeout 5 xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
}

# A private X server and a portable folder in "$work" as the working folder.
start_in_portable_folder() {
  start_xvfb
  cd "$work"
  touch portable.txt
}

# A walk of the test game: a portable folder holding the game ($1) and a
# formatted pak written by the test pak tool ($3); $2 is the match's pending
# list, which check_ended_in_match reads.
start_walk() {
  match_pending=$2 pak_tool=$3
  start_in_portable_folder
  cp "$1" test_game.z64
  "$pak_tool" write formatted "$save_file" || fail "no formatted pak could be written"
}

# As a new user meets the program: a private X server, an empty home and a
# portable install in "$work/run" (the working folder) that holds the
# program's assets beside portable.txt and nothing else.
start_as_new_user() {
  start_xvfb
  export HOME="$work/home" NO_AT_BRIDGE=1 LANG=C.UTF-8
  mkdir -p "$HOME" "$work/run"
  cd "$work/run"
  ln -s "$(dirname "$program")/assets" assets
  touch portable.txt
}

# Another window with the program's title than $main_window: SDL's error box
# (it names itself only through the window manager's UTF-8 name, which
# xdotool does not read).
wait_for_box() {
  local id
  for _ in $(seq 300); do
    for id in $(xwininfo -root -tree | awk -v t="\"$title\":" 'index($0, t) { print $1 }'); do
      [ "$((id))" -ne "$((main_window))" ] && echo "$id" && return 0
    done
    sleep 0.1
  done
  return 1
}

# Presses Return in the box and waits until it is gone; false when it stays.
close_box() {
  focus_window "$1"
  xdotool key --window "$1" Return
  for _ in $(seq 100); do
    xwininfo -id "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Runs the program, with the variables given as `env` takes them, in a
# process group of its own until it ends or its standard error holds the
# text, then ends the group: what the program leaves running goes with it.
# Its output goes to stdout.txt and stderr.txt.
run_until_error_text() {
  local text=$1
  shift
  run_until_seen "$text" 1 "$@"
}

# The same until the text has come `count` times; up to 150 s, as a run
# through the front end into the match and back takes half a minute alone.
run_until_seen() {
  local text=$1 count=$2
  shift 2
  text_seen() { [ "$(grep -c -F -- "$text" stderr.txt)" -ge "$count" ] && sleep 0.5; }
  run_until text_seen "$@"
}

# The same until the command `done` succeeds.
run_until() {
  local done=$1
  shift
  env "$@" setsid "$program" >stdout.txt 2>stderr.txt &
  local pid=$!
  for _ in $(seq 1500); do
    kill -0 "$pid" 2>/dev/null || break
    "$done" && break
    sleep 0.1
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Starts the program, waits for its window and asks it to quit (SIGTERM,
# which SDL turns into a quit request): it must end with status 0. Its
# standard output and error go to the two files named, or are closed when
# none are; a failure shows the standard error it kept.
quit_at_window() {
  if [ $# -eq 2 ]; then
    "$program" >"$1" 2>"$2" &
  else
    "$program" >&- 2>&- &
  fi
  local pid=$! status=0
  kept() { [ $# -eq 2 ] && echo ": $(cat "$2")" || true; }
  wait_for_window "$title" >/dev/null || fail "no window appeared$(kept "$@")"
  kill -TERM "$pid"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status$(kept "$@")"
}

# The game's save file in a portable folder; its first 32 KB are the
# Controller Pak of controller port 1.
save_file=saves/brx.vtq.circuit.us.bin

# A BRX_VPADS script, in the game's frames (30 a second): the first steps
# given, then from frame `from` on every two seconds A on pads 1 and 2 and,
# each "offset:control" given, that control on pad 1 as many frames after
# the A; up to frame `pads_end` (3000 unless set). Each press lasts 3 frames.
pad_script() {
  local script=$1 from=$2 frame step
  shift 2
  for frame in $(seq "$from" 60 "${pads_end:-3000}"); do
    script="$script,1:a@$frame+3,2:a@$frame+3"
    for step in "$@"; do script="$script,1:${step#*:}@$((frame + ${step%%:*}))+3"; done
  done
  echo "$script"
}

# The league walk's pads: A every two seconds on pads 1 and 2 from the
# title's press on, a D-down and a D-right on pad 1 between them.
league_pads() { pad_script "1:a@120+3" 180 30:dpdown 45:dpright; }

# The tag walk's pads: the same with a D-left in place of the D-right, which
# moves no cursor on the top menu and picks the second class on the class
# screen, and A on pads 3 and 4 beside pads 1 and 2 for the participant
# control screen, where every port confirms its positions' levels (the
# shell reports four controllers, so ports 3 and 4 each drive a position).
tag_pads() {
  local script frame
  script=$(pad_script "1:a@120+3" 180 30:dpdown 45:dpleft)
  for frame in $(seq 180 60 "${pads_end:-3000}"); do script="$script,3:a@$frame+3,4:a@$frame+3"; done
  echo "$script"
}

# The script given, then from frame `from` on every two seconds on pad 1
# alone each "offset:control" given, as many frames after the two seconds
# begin, for 3 frames.
first_pad_script() {
  local script=$1 from=$2 frame step
  shift 2
  for frame in $(seq "$from" 60 3000); do
    for step in "$@"; do script="$script,1:${step#*:}@$((frame + ${step%%:*}))+3"; done
  done
  echo "$script"
}

# The line that ends a run through the menus: the function lookup's for a
# routine the program does not have, or the heap's refusal.
ended_by() { grep -o -m1 -E 'Failed to find function at 0x[0-9A-F]*|the game cannot go on' stderr.txt || true; }

# The match's line when a participant's waiting pose lets it go into the
# match (its stance comes from the situation animations, and the test game's
# profiles have no body variant).
entrance_released="[brx] situation animation: a profile without a body variant takes the first"

# The game frames (its graphics tasks, one a frame) the task totals report
# after the chosen match was mapped (the match's second mapping); the
# totals come every few frames.
frames_in_chosen_match() {
  awk -v map="$match_map" 'index($0, map) { n++ }
    n >= 2 && match($0, /^\[brx\]\[sp\] task totals: gfx=[0-9]+/) {
      gfx = substr($0, RSTART + 27, RLENGTH - 27) + 0; if (first == "") first = gfx; last = gfx }
    END { print (first == "" ? 0 : last - first) }' stderr.txt
}
running_frames=840

# The line the scripted pads print once their last step is over.
pads_ended="[brx] virtual pads: the script ended at frame"

# Waits while the program runs until ended_by finds its line, or the chosen
# match has run on for `running_frames` game frames (or 300 s pass: the
# pads follow the game's frames, so a loaded machine only takes longer).
wait_until_ended() {
  local pid=$1
  for _ in $(seq 3000); do
    kill -0 "$pid" 2>/dev/null || break
    [ -n "$(ended_by)" ] && sleep 0.5 && break
    [ "$(frames_in_chosen_match)" -ge "$running_frames" ] && break
    sleep 0.1
  done
}

# Runs the program with the variables given, as `env` takes them, in a
# process group of its own until wait_until_ended returns, then ends the
# group. Its output goes to stdout.txt and stderr.txt.
run_until_ended() {
  env "$@" setsid "$program" >stdout.txt 2>stderr.txt &
  local pid=$!
  wait_until_ended "$pid"
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The same, then a quit request (SIGTERM, which SDL turns into one), at which
# the routine trace (BRX_TRACE_ROUTINES) prints its counts; the group is
# ended once they are out (or after 10 s). A run that ended on its own has
# printed them at its end.
run_until_counted() {
  env "$@" setsid "$program" >stdout.txt 2>stderr.txt &
  local pid=$!
  wait_until_ended "$pid"
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    grep -q -F "[brx][trace] counts at " stderr.txt && sleep 0.5 && break
    sleep 0.1
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# run_until_counted on the test game with the pads given and the routine
# trace on the entries given (space-separated addresses or ranges), then
# check_ended_in_match and that the trace took every entry.
run_traced() {
  local pads=$1 entries=$2
  run_until_counted BRX_AUTOBOOT=test_game.z64 BRX_VPADS="$pads" BRX_TRACE_ROUTINES="${entries// /,}"
  check_ended_in_match "$match_pending"
  grep -q -F "[brx][trace] tracing the $(wc -w <<<"$entries") entries of BRX_TRACE_ROUTINES" stderr.txt ||
    fail "the trace did not take its list: $(grep -F '[brx][trace]' stderr.txt)"
}

# How often the routine at the address (8 upper-case hex digits), or all of
# a range "first-last" of them, was entered in the last counts the trace
# printed; 0 when never, nothing when the trace printed no count of it.
traced_count() {
  local name="0x${1/-/-0x}" line
  line=$(grep -E "^\[brx\]\[trace\] $name (entered ([0-9]+ times|once)( in all)?|never entered)\$" stderr.txt |
    tail -n 1)
  line=${line% in all}
  case $line in
    "") ;;
    *" once") echo 1 ;;
    *" never entered") echo 0 ;;
    *) line=${line% times}; echo "${line##* }" ;;
  esac
}

# The count traced_count gives, failing the test when the trace printed none.
required_count() {
  local n
  n=$(traced_count "$1")
  [ -n "$n" ] || fail "the trace printed no count of $1: $(grep -F '[brx][trace]' stderr.txt)"
  echo "$n"
}

# The run went without a crash report into the match chosen in the menus
# (the match's second mapping, after the front end came back from the
# sequence), and either ended there at a row of the match's pending list, the
# file given, or let its participants go from their entrances into the match
# and ran on.
check_ended_in_match() {
  local pending=$1 ended address
  ended=$(ended_by)
  ! grep -q -F "unhandled exception" stderr.txt || fail "the program crashed: $(cat stderr.txt)"
  [ "$ended" != "the game cannot go on" ] || fail "the test game's data ran out: $(grep -m1 -F "$ended" stderr.txt)"
  local back chosen end
  back=$(grep -n -F -- "$front_end_map" stderr.txt | sed -n 2p | cut -d: -f1)
  chosen=$(grep -n -F -- "$match_map" stderr.txt | sed -n 2p | cut -d: -f1)
  if [ -z "$ended" ]; then
    [ "$(frames_in_chosen_match)" -ge "$running_frames" ] ||
      fail "the run neither reached a routine the program does not have nor ran on in the match: $(tail -n 40 stderr.txt)"
    end=$(grep -n -F -- "$entrance_released" stderr.txt | tail -n 1 | cut -d: -f1)
    [ -n "$back" ] && [ -n "$chosen" ] && [ -n "$end" ] && [ "$back" -lt "$chosen" ] && [ "$chosen" -lt "$end" ] ||
      fail "the chosen match did not let its participants go from their entrances: $(tail -n 40 stderr.txt)"
    return 0
  fi
  end=$(grep -n -F -- "$ended" stderr.txt | sed -n 1p | cut -d: -f1)
  [ -n "$back" ] && [ -n "$chosen" ] && [ "$back" -lt "$chosen" ] && [ "$chosen" -lt "$end" ] ||
    fail "the chosen match was not loaded before the run ended: $(tail -n 40 stderr.txt)"
  address=${ended##*0x}
  grep -q -E "^ *X\($address, " "$pending" || fail "the run ended at 0x$address, which is no pending row of the match"
}

# The save file's notes as the test pak tool ($pak_tool) lists them, one
# line each, and the faults of its file system.
pak_notes() { "$pak_tool" notes "$save_file" || fail "the save file holds no pak"; }

# Compares the window $window with the golden $goldens/<name>.png (3 % fuzz)
# until it shows it, five shots a second for at most `seconds` (10): frames
# keep coming. False when it never does, with `shown` saying how many pixels
# differ and where the shot was kept. XLATEUI_WRITE_GOLDENS=1 writes the
# golden instead, three seconds after the first shot.
window_shows() {
  local name=$1 seconds=${2:-10} differing=""
  for _ in $(seq $((seconds * 5))); do
    xwd -silent -id "$window" | convert xwd:- "png:$work/shot.png" || { shown="no screenshot"; return 1; }
    if [ -n "${XLATEUI_WRITE_GOLDENS:-}" ]; then
      sleep 3
      xwd -silent -id "$window" | convert xwd:- "png:$goldens/$name.png"
      echo "$name: golden written"
      return 0
    fi
    differing=$(compare -metric AE -fuzz 3% "$goldens/$name.png" "$work/shot.png" null: 2>&1 || true)
    [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -eq 0 ] && return 0
    sleep 0.2
  done
  shown="$differing pixels differ; the shot is $(keep_shot "$work/shot.png" "$name.png")"
  return 1
}

# As window_shows, over the region `geometry` (WxH+X+Y) of the shot and the
# golden only, for a window part drawn over a picture that moves on: its
# translucent background lets the picture through, hence the wider fuzz.
window_region_shows() {
  local name=$1 geometry=$2 seconds=${3:-10} differing=""
  convert "$goldens/$name.png" -crop "$geometry" +repage "png:$work/golden_region.png"
  for _ in $(seq $((seconds * 5))); do
    xwd -silent -id "$window" | convert xwd:- -crop "$geometry" +repage "png:$work/shot.png" ||
      { shown="no screenshot"; return 1; }
    differing=$(compare -metric AE -fuzz 10% "$work/golden_region.png" "$work/shot.png" null: 2>&1 || true)
    [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -eq 0 ] && return 0
    sleep 0.2
  done
  shown="$differing pixels differ; the shot is $(keep_shot "$work/shot.png" "$name.png")"
  return 1
}

# The script given, then from frame `from` on every four seconds: pad 1
# walks right (D-right with Z) for 10 frames and presses A 5 frames after;
# pad 2 presses A too, in round k k mod 16 frames after pad 1's; both press
# A again 40 and 55 frames into the round, a lock-up's leader's command;
# then pad 2 presses C-down (the controller's B) four times, 10 frames
# apart, from 75 frames after the round begins; up to frame 4500.
lock_up_walk_pads() {
  local script=$1 from=$2 frame k round=0
  for frame in $(seq "$from" 120 4500); do
    script="$script,1:dpright@$frame+10,1:leftstick@$frame+10,1:a@$((frame + 15))+3"
    script="$script,2:a@$((frame + 15 + round % 16))+3"
    for k in 40 55; do script="$script,1:a@$((frame + k))+3,2:a@$((frame + k))+3"; done
    for k in 75 85 95 105; do script="$script,2:b@$((frame + k))+3"; done
    round=$((round + 1))
  done
  echo "$script"
}

# The CPU walk's pads: A every three seconds on pads 1 and 2 from the
# title's press on, a D-down on pad 1 a second after each (the menu walk's,
# for the title's pak dialog) and late in the three seconds, once the screen
# has long settled, a D-right and a D-left on pad 1. The pair comes back
# wherever it moves the cursor; on the controller count's sides its D-left
# steps the first side's selector to no controller on the way, which hands
# that side to the computer.
cpu_pads() {
  local script="1:a@120+3" frame
  for frame in $(seq 180 90 3600); do
    script="$script,1:a@$frame+3,2:a@$frame+3,1:dpdown@$((frame + 30))+3"
    script="$script,1:dpright@$((frame + 67))+3,1:dpleft@$((frame + 75))+3"
  done
  echo "$script"
}
