#!/usr/bin/env bash
# The program in a real X11 window, on an X server of its own (Xvfb):
#   real_window_test.sh PROGRAM SOURCE_DIR esc        Esc held, then released, ends it
#   real_window_test.sh PROGRAM SOURCE_DIR sigterm    SIGTERM shuts it down in order
#   real_window_test.sh PROGRAM SOURCE_DIR focus      Esc held while the window loses the
#                                                     keyboard does not close it; a later
#                                                     press and release does
#   real_window_test.sh PROGRAM SOURCE_DIR esc-from-elsewhere
#                                                     Esc pressed while another window has
#                                                     the keyboard and released in ours
#                                                     ends it, as on the platform
# Each checks that the program ended in bounded time, its exit code, and log.txt.
set -euo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
mode=$3
. "$source_dir/tests/app/window_session.sh"

start_xvfb
cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
start_program env --default-signal=TERM
# The window is shown only after a successful start-up.
wait_for_window

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = "384x361" ] || fail "client area is $geometry, not 384x361"
# A windowed program leaves the compositor on: no request to bypass it.
bypass=$(xprop -id "$window" _NET_WM_BYPASS_COMPOSITOR 2>&1 || true)
[[ "$bypass" != *" = "* ]] || fail "the window asks the compositor to be bypassed: $bypass"

wait_for_screen 384 361 "$window"
running || fail "the program ended by itself"

root_window() {
  local root
  root=$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1 || true)
  [ -n "$root" ] || root=$(xwininfo -root 2>/dev/null | awk '/Window id/ {print $4}')
  echo "$root"
}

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
    xdotool windowfocus --sync "$window"
    xdotool keydown --window "$window" Escape
    xdotool windowfocus --sync "$(root_window)"
    xdotool keyup Escape
    # Nothing to wait for: time for a program that took the lost keyboard for Esc
    # released to end.
    sleep 0.5
    running || fail "the program ended when its window lost the keyboard with Esc held"
    xdotool windowfocus --sync "$window"
    xdotool key --window "$window" Escape
    ;;
  esc-from-elsewhere)
    xdotool windowfocus --sync "$(root_window)"
    xdotool keydown Escape
    # Time for a program that took the press elsewhere for its own to end.
    sleep 0.3
    running || fail "an Esc pressed elsewhere ended the program"
    xdotool windowfocus --sync "$window"
    # The program learns that Esc is down when it takes the keyboard back, from the
    # server's key map: the release must come after that, and nothing tells when it was.
    sleep 0.3
    xdotool keyup Escape
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac

wait_for_exit 10
[ "$status" -eq 0 ] || fail "exit code $status, not 0"
check_full_run_log
echo "ok: $mode ended the program with exit code 0 after $frames frames"
