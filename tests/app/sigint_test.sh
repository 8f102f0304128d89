#!/usr/bin/env bash
# Ctrl+C while the program runs in a real window (on an X server of the script's own):
# the same orderly shutdown as the close box, the statistics in the log, exit code 0.
#   sigint_test.sh PROGRAM SOURCE_DIR
set -euo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
. "$source_dir/tests/app/window_session.sh"

start_xvfb
cp "$source_dir/assets/bluewindow.bmp" "$work/run/"

# A job started in the background by a shell without job control inherits SIGINT ignored,
# and a program rightly leaves an ignored SIGINT ignored. A user at a terminal presses
# Ctrl+C at a program that has SIGINT at its default: give it that.
start_program env --default-signal=INT
wait_for_window
# Frames drawn, so the run has frames of its own.
wait_for_screen 384 361 "$window"
running || fail "the program ended by itself"

kill -INT "$app_pid"
wait_for_exit 10
[ "$status" -eq 0 ] || fail "exit code $status after SIGINT, not 0 (a signal's default action would be 130)"

# Nothing was said: an ordinary end, no leak report, no complaint.
[ ! -s "$work/run/stderr" ] || fail "the program wrote to stderr"
check_full_run_log
echo "ok: SIGINT ended the program in order with exit code 0 after $frames frames"
