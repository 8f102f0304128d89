#!/usr/bin/env bash
# The program in a real X11 window, on an X server of its own (Xvfb):
#   real_window_test.sh PROGRAM SOURCE_DIR esc      Esc held, then released, ends it
#   real_window_test.sh PROGRAM SOURCE_DIR sigterm  SIGTERM shuts it down in order
#   real_window_test.sh PROGRAM SOURCE_DIR focus    Esc held while the window loses the
#                                                   keyboard does not close it; a later
#                                                   press and release does
# Each checks that the program ended in bounded time, its exit code, and log.txt.
set -euo pipefail

program=$(realpath "$1")
source_dir=$2
mode=$3

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ]; then
    for f in stdout stderr log.txt; do
      [ -f "$work/$f" ] && { echo "--- $f" >&2; cat -A "$work/$f" >&2; }
    done
  fi
  exit 1
}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d /tmp/stakko-window-XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -KILL "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
# In a sanitized build, what system libraries keep until exit is not the program's leak.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$source_dir/tests/app/lsan.supp}"
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "cannot talk to the X server on $DISPLAY"

if [ -f "$source_dir/assets/bluewindow.bmp" ]; then
  cp "$source_dir/assets/bluewindow.bmp" "$work/"
fi
(cd "$work" && exec "$program" >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

running() { kill -0 "$app_pid" 2>/dev/null; }

# The window is shown only after a successful start-up.
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Project Stakko DX$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  running || break
  sleep 0.1
done
if [ -z "$window" ]; then
  if ! running; then
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    fail "the program ended with exit code $status before showing its window"
  fi
  fail "no window titled \"Project Stakko DX\" was shown within 20 seconds"
fi

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = "384x361" ] || fail "client area is $geometry, not 384x361"

sleep 0.5
running || fail "the program ended by itself"

case "$mode" in
  esc)
    xdotool keydown --window "$window" Escape
    # Long enough for the server's auto-repeat to start: held, Esc must do nothing.
    sleep 1.5
    running || { xdotool keyup --window "$window" Escape; fail "the program ended while Esc was held"; }
    xdotool keyup --window "$window" Escape
    ;;
  sigterm)
    kill -TERM "$app_pid"
    ;;
  focus)
    xdotool windowfocus "$window"
    xdotool keydown --window "$window" Escape
    sleep 0.3
    root=$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1 || true)
    [ -n "$root" ] || root=$(xwininfo -root 2>/dev/null | awk '/Window id/ {print $4}')
    xdotool windowfocus "$root"
    sleep 0.5
    xdotool keyup Escape
    sleep 0.3
    running || fail "the program ended when its window lost the keyboard with Esc held"
    xdotool windowfocus "$window"
    sleep 0.2
    xdotool key --window "$window" Escape
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac

for _ in $(seq 100); do
  running || break
  sleep 0.1
done
running && fail "the program did not end within 10 seconds"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit code $status, not 0"

[ -f "$work/log.txt" ] || fail "no log.txt"
# Every line ends in CR LF; the last eight are the statistics, in order.
mapfile -t lines < <(sed 's/\r$//' "$work/log.txt")
[ "$(grep -c $'\r$' "$work/log.txt")" -eq "${#lines[@]}" ] || fail "a log line does not end in CR LF"
[ "${#lines[@]}" -ge 8 ] || fail "the log has fewer than 8 lines"
captions=("Statistics:" $'\tStart Time (ms): ' $'\tEnd Time (ms): ' $'\tDuration (s): '
          $'\tTotal Frame Count: ' $'\tAverage FPS: ' $'\tTotal Polygons: '
          $'\tAverage Polygons per Frame: ')
first=$(( ${#lines[@]} - 8 ))
for i in "${!captions[@]}"; do
  line=${lines[$((first + i))]}
  [[ "$line" == "${captions[$i]}"* ]] || fail "statistics line $((i + 1)) is \"$line\""
done
[ "${lines[$((first - 1))]}" = "InitialiseGame Finished OK" ] || fail "the start-up did not finish"
frames=${lines[$((first + 4))]#*: }
[ "$frames" -gt 0 ] || fail "no frame was counted"
echo "ok: $mode ended the program with exit code 0 after $frames frames"
