# Sourced by the real-window test scripts: a scratch folder, an X server of the script's
# own (Xvfb), a Wayland compositor in it when asked (weston), the program started there,
# and the checks of its run log.
# The sourcing script sets `program` (the path of build/stakko) and `source_dir` first.

# In a sanitized build, what system libraries keep until exit is not the program's leak,
# and the list of what was suppressed is not the program's output.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$source_dir/tests/app/lsan.supp}:print_suppressions=0"

work=$(mktemp -d /tmp/stakko-session-XXXXXX)
xvfb_pid=""
weston_pid=""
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
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  chmod -R u+rwX "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap session_cleanup EXIT

# The program's working folder; stdout and stderr are kept beside what it writes.
mkdir "$work/run"

# await_server NAME PID LOG COMMAND...: runs COMMAND every 0.1 s, for up to 10 s, until it
# succeeds (0) or gives up (1); fails the test, with the server's LOG, if the server PID
# dies first.
await_server() {
  local name=$1 pid=$2 log=$3
  shift 3
  for _ in $(seq 100); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "$name did not start: $(cat "$log")"
    sleep 0.1
  done
  return 1
}

# start_xvfb [WxH [DEPTH]]: the screen is 1024x768 at 24 bits a pixel unless told.
start_xvfb() {
  local screen=${1:-1024x768} depth=${2:-24}
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
  done
  # Xvfb picks a free display number itself and writes it once it accepts connections.
  # -noreset: what a test puts on the server (the resources) outlives its own connection.
  Xvfb -displayfd 3 -screen 0 "${screen}x${depth}" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  await_server Xvfb "$xvfb_pid" "$work/xvfb.log" test -s "$work/display" || fail "Xvfb gave no display number"
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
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
  command -v weston >/dev/null || fail "weston is not installed (scripts/install-deps.sh installs it)"
  export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME"
  weston --backend=x11-backend.so --use-pixman --socket=stakko-test "${size[@]}" \
    >"$work/weston.log" 2>&1 &
  weston_pid=$!
  await_server weston "$weston_pid" "$work/weston.log" test -S "$XDG_RUNTIME_DIR/stakko-test" ||
    fail "weston made no socket"
  # Its output drawn once: the desktop's background and panel.
  sleep 1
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

# Sets `window` to the program's visible main window, or fails.
wait_for_window() {
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Project Stakko DX$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && return 0
    running || break
    sleep 0.1
  done
  if ! running; then
    wait_for_exit 1
    fail "the program ended with exit code $status before showing its window"
  fi
  fail "no window titled \"Project Stakko DX\" was shown within 20 seconds"
}

# wait_for_start: waits for the log to say the start-up finished, and a moment more for
# the window to be drawn (on Wayland there is no xdotool to find it); fails if the
# program ends first.
wait_for_start() {
  for _ in $(seq 200); do
    grep -q "InitialiseGame Finished OK" "$work/run/log.txt" 2>/dev/null && break
    running || { wait_for_exit 1; fail "the program ended with exit code $status during its start-up"; }
    sleep 0.1
  done
  grep -q "InitialiseGame Finished OK" "$work/run/log.txt" 2>/dev/null || fail "no start-up within 20 seconds"
  sleep 1
}

# find_backdrop SHOT.png: sets `client` to the geometry (WxH+X+Y) of what in a screenshot
# of the X server's root is blue like the backdrop: the window's drawing area, since the
# backdrop fills it and nothing of weston's desktop is that blue.
find_backdrop() {
  client=$(convert "$1" -fx 'b - r > 0.2 && b > 0.5 ? 1 : 0' -threshold 50% -format '%@' info: 2>/dev/null || true)
  [[ "$client" =~ ^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$ ]] || fail "no backdrop in the screenshot $1 (\"$client\")"
}

# wait_for_exit SECONDS: sets `status` to the exit code, or fails if it runs on.
wait_for_exit() {
  for _ in $(seq $(( $1 * 10 ))); do
    running || break
    sleep 0.1
  done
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
