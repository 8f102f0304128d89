# Sourced by the real-window test scripts: a scratch folder, an X server of the script's
# own (Xvfb), a Wayland compositor in it when asked (weston), the program started there,
# and the checks of its run log.
# The sourcing script sets `program` (the path of build/stakko) and `source_dir` first.

# In a sanitized build, what system libraries keep until exit is not the program's leak,
# and the list of what was suppressed is not the program's output.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$source_dir/tests/app/lsan.supp}:print_suppressions=0"

work=$(mktemp -d /tmp/stakko-session-XXXXXX)
. "$source_dir/tests/support/servers.sh"
app_pid=""
status=""

fail() {
  echo "FAIL: $*" >&2
  for f in stdout stderr log.txt; do
    [ -f "$work/run/$f" ] && { echo "--- $f" >&2; cat -A "$work/run/$f" >&2; }
  done
  exit 1
}

session_cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -KILL "$app_pid" 2>/dev/null || true
  fi
  stop_servers
  chmod -R u+rwX "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap session_cleanup EXIT

# The program's working folder; stdout and stderr are kept beside what it writes.
mkdir "$work/run"

# start_xvfb [WxH [DEPTH]]: the screen is 1024x768 at 24 bits a pixel unless told.
start_xvfb() {
  local screen=${1:-1024x768} depth=${2:-24}
  command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps.sh installs it)"
  start_xvfb_server "${screen}x${depth}" || fail "no X server"
  unset SDL_VIDEODRIVER
  xdotool getdisplaygeometry >/dev/null 2>&1 || fail "cannot talk to the X server on $DISPLAY"
}

# start_weston [SCALE]: a Wayland compositor as users without a GPU have it (weston, its pixman
# renderer) in a window of the script's X server, with an input seat (SDL 2.26 crashes on
# a compositor without one). Sets WAYLAND_DISPLAY and SDL_VIDEODRIVER for the program;
# run it with `start_program env -u DISPLAY` so that it cannot reach the X server.
# With SCALE, its output has that scale (and the X server must hold 700x550 times it).
start_weston() {
  local size=(--width=800 --height=600)
  [ -n "${1:-}" ] && size=(--width=700 --height=550 "--scale=$1")
  start_weston_server stakko-test "${size[@]}" || fail "no Wayland compositor"
  export WAYLAND_DISPLAY=stakko-test SDL_VIDEODRIVER=wayland
  # What SDL's Wayland driver and libdecor keep is theirs (see the file). Their libraries
  # have no frame pointers: only the slow unwinder sees the whole stack to match.
  export LSAN_OPTIONS="suppressions=$source_dir/tests/app/lsan_wayland.supp:print_suppressions=0"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
}

# start_program [COMMAND PREFIX...]: the program in $work/run, in the background.
start_program() {
  ( cd "$work/run" && exec "$@" "$program" >"$work/run/stdout" 2>"$work/run/stderr" ) &
  app_pid=$!
}

running() { [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; }

# await SECONDS COMMAND...: polls COMMAND while the program runs, for up to SECONDS; 0 once
# it succeeded, 1 if it never did or the program ended first.
await() {
  local seconds=$1
  shift
  succeeded_or_ended() { "$@" || ! running; }
  poll "$seconds" succeeded_or_ended "$@"
  "$@"
}

# Sets `window` to the program's visible main window, or fails.
visible_window() {
  window=$(xdotool search --onlyvisible --name '^Project Stakko DX$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ]
}
wait_for_window() {
  await 20 visible_window && return 0
  if ! running; then
    wait_for_exit 1
    fail "the program ended with exit code $status before showing its window"
  fi
  fail "no window titled \"Project Stakko DX\" was shown within 20 seconds"
}

# wait_for_start: waits for the log to say the start-up finished (on Wayland there is no
# xdotool to find the window); fails if the program ends first.
started() { grep -q "InitialiseGame Finished OK" "$work/run/log.txt" 2>/dev/null; }
wait_for_start() {
  await 20 started && return 0
  running || { wait_for_exit 1; fail "the program ended with exit code $status during its start-up"; }
  fail "no start-up within 20 seconds"
}

# backdrop_box SHOT.png: the geometry (WxH+X+Y) of what in a screenshot is blue like the
# backdrop (blue above 0.5 and above red by more than 0.2), or nothing.
backdrop_box() {
  convert "$1" -alpha off -separate -delete 1 \
    \( -clone 1 -clone 0 -compose MinusSrc -composite -threshold 20% \) \( -clone 1 -threshold 50% \) \
    -delete 0,1 -compose Multiply -composite -format '%@' info: 2>/dev/null || true
}

# find_backdrop SHOT.png: sets `client` to the geometry of the backdrop in a screenshot of
# the X server's root: the window's drawing area, since the backdrop fills it and nothing
# of weston's desktop is that blue.
find_backdrop() {
  client=$(backdrop_box "$1")
  [[ "$client" =~ ^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$ ]] || fail "no backdrop in the screenshot $1 (\"$client\")"
}

# wait_for_screen WIDTH HEIGHT [WINDOW]: waits until a screenshot of WINDOW (the X server's
# root unless given) holds the backdrop over WIDTH by HEIGHT pixels: the screen, which the
# frames after the first show (the first has no backdrop, and its board is smaller). Sets
# `client`; fails if the program ends or 20 seconds pass first.
screen_shown() {
  import -window "$3" "$work/screen-poll.png" 2>/dev/null || return 1
  client=$(backdrop_box "$work/screen-poll.png")
  [[ "$client" == "$1x$2+"* ]]
}
wait_for_screen() {
  await 20 screen_shown "$1" "$2" "${3:-root}" && return 0
  running || { wait_for_exit 1; fail "the program ended with exit code $status before showing the screen"; }
  fail "the screen was not shown within 20 seconds (the backdrop covers \"$client\")"
}

# signal_taken NAME: the signal NAME sent to the program is pending no more: delivered to
# its handler, or its default action taken.
signal_taken() {
  local bit=$(( 1 << ($(kill -l "$1") - 1) )) field mask
  [ -r "/proc/$app_pid/status" ] || return 0
  while read -r field mask; do
    case $field in
      SigPnd: | ShdPnd:) (( 0x$mask & bit )) && return 1 ;;
    esac
  done <"/proc/$app_pid/status"
  return 0
}

# wait_for_exit SECONDS: sets `status` to the exit code, or fails if it runs on.
wait_for_exit() {
  poll "$1" eval '! running'
  running && fail "the program did not end within $1 seconds"
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
}

# The log of a run that started fully: every line ends in CR LF, the start-up finished,
# and the last eight lines are the statistics, in order, with frames counted and an end
# time taken. Sets `frames`. With "any-frames", a run that ended before its first frame
# passes too, as long as its loop ran.
check_full_run_log() {
  local frames_needed=1
  [ "${1:-}" = "any-frames" ] && frames_needed=0
  local log=$work/run/log.txt
  [ -f "$log" ] || fail "no log.txt"
  local -a lines
  mapfile -t lines < <(sed 's/\r$//' "$log")
  [ "$(grep -c $'\r$' "$log")" -eq "${#lines[@]}" ] || fail "a log line does not end in CR LF"
  [ "${#lines[@]}" -ge 9 ] || fail "the log has only ${#lines[@]} lines"
  local captions=("Statistics:" $'\tStart Time (ms): ' $'\tEnd Time (ms): ' $'\tDuration (s): '
                  $'\tTotal Frame Count: ' $'\tAverage FPS: ' $'\tTotal Polygons: '
                  $'\tAverage Polygons per Frame: ')
  local first=$(( ${#lines[@]} - 8 )) i line
  for i in "${!captions[@]}"; do
    line=${lines[$((first + i))]}
    [[ "$line" == "${captions[$i]}"* ]] || fail "statistics line $((i + 1)) is \"$line\""
    [ "$i" -eq 0 ] || [[ "${line#*: }" =~ ^-?[0-9]+$ ]] || fail "statistics line $((i + 1)) holds no number: \"$line\""
  done
  [ "${lines[$((first - 1))]}" = "InitialiseGame Finished OK" ] || fail "the start-up did not finish"
  frames=${lines[$((first + 4))]#*: }
  [ "${lines[$((first + 2))]#*: }" != "0" ] || fail "no end time was taken: the loop never ran"
  [ "$frames_needed" -eq 0 ] && return 0
  [ "$frames" -gt 0 ] || fail "no frame was counted"
  [ "${lines[$((first + 6))]#*: }" != "0" ] || fail "no polygon was counted"
}
