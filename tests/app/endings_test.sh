#!/usr/bin/env bash
# Every way a run can end keeps its statistics: one case of the table a run.
#   endings_test.sh PROGRAM SOURCE_DIR CASE
#   sighup              the terminal went away: ends as SIGTERM does, exit code 0
#   sigterm-at-startup  SIGTERM while the start-up is still under way (held at its first
#                       write of log.txt, a FIFO): the run still starts, then ends, 0
#   sigint-ignored      SIGINT inherited as ignored (a background job) stays ignored;
#                       SIGTERM then ends the run, 0
#   x-server-killed     the X server dies under the window: exit code 1, one line
#   compositor-killed   the Wayland compositor (weston) dies under the window: 1, one line
# In each: the program ends within bounded time, and log.txt holds the whole statistics.
set -euo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
case_name=$3
. "$source_dir/tests/app/window_session.sh"

start_xvfb
cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
expected_status=0
said=""

case "$case_name" in
  sighup)
    start_program env --default-signal=HUP,TERM
    wait_for_window
    wait_for_screen 384 361 "$window"
    kill -HUP "$app_pid"
    ;;
  sigterm-at-startup)
    # The program's first write of the log waits for a reader of the FIFO, so until the
    # test opens it the start-up cannot go further: the signal comes in the middle of it,
    # after the window (hidden) was made.
    mkfifo "$work/run/log.txt"
    start_program env --default-signal=TERM
    window_made() { xdotool search --name '^Project Stakko DX$' >/dev/null 2>&1; }
    await 20 window_made || fail "the hidden window was never made"
    running || fail "the program ended before its start-up"
    kill -TERM "$app_pid"
    await 10 signal_taken TERM
    running || fail "SIGTERM during the start-up killed the program"
    signal_taken TERM || fail "SIGTERM was never taken during the start-up"
    # Read and write: the FIFO keeps what is written while this end stays open.
    exec 4<>"$work/run/log.txt"
    ;;
  sigint-ignored)
    # Started in the background by a shell without job control: SIGINT comes ignored.
    start_program env --ignore-signal=INT --default-signal=TERM
    wait_for_window
    wait_for_screen 384 361 "$window"
    kill -INT "$app_pid"
    # An ignored signal is dropped when sent, so there is nothing to wait for: time for a
    # program that took it to close its window and end.
    sleep 1
    running || { wait_for_exit 1; fail "an ignored SIGINT ended the program (exit code $status)"; }
    kill -TERM "$app_pid"
    ;;
  x-server-killed)
    start_program
    wait_for_window
    wait_for_screen 384 361 "$window"
    kill -KILL "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    expected_status=1
    said="the display was lost (the X server closed the connection); shutting down"
    ;;
  compositor-killed)
    start_weston
    start_program env -u DISPLAY
    wait_for_start
    wait_for_screen 384 361
    kill -KILL "$weston_pid"
    wait "$weston_pid" 2>/dev/null || true
    weston_pid=""
    expected_status=1
    said="the display was lost (the Wayland compositor closed the connection); shutting down"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac

wait_for_exit 10
[ "$status" -eq "$expected_status" ] || fail "$case_name: exit code $status, not $expected_status"
if [ -z "$said" ]; then
  [ ! -s "$work/run/stderr" ] || fail "$case_name: the program wrote to stderr"
else
  [ "$(cat "$work/run/stderr")" = "$said" ] || fail "$case_name: stderr is not the one line \"$said\""
fi
if [ "$case_name" = sigterm-at-startup ]; then
  # The program has ended: a reader of our own, then this end closed, leaves what it
  # wrote to be read up to the end of the FIFO.
  exec 5<"$work/run/log.txt"
  exec 4<&-
  cat <&5 >"$work/run/log.captured"
  exec 5<&-
  rm "$work/run/log.txt"
  mv "$work/run/log.captured" "$work/run/log.txt"
  check_full_run_log any-frames
else
  check_full_run_log
fi
echo "ok: $case_name: exit code $status, the statistics of $frames frames in the log"
