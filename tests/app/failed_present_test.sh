#!/usr/bin/env bash
# A window whose frames cannot be shown: an X screen of 8 bits a pixel, for which SDL has no
# window surface. The program still starts, says once on stderr why nothing is shown, goes
# on at the display's pace rather than spinning, and ends on Esc with its statistics.
#   failed_present_test.sh PROGRAM SOURCE_DIR
set -euo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
. "$source_dir/tests/app/window_session.sh"

start_xvfb 1024x768 8
cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
start_program env --default-signal=TERM
wait_for_window
said_once() { grep -q '^nothing is shown in the window: ' "$work/run/stderr"; }
await 20 said_once
# The frame rate is taken over whole seconds: a run of more than two of them measures it.
sleep 2
running || { wait_for_exit 1; fail "the program ended (exit code $status) when its frames could not be shown"; }
xdotool keydown --window "$window" Escape
xdotool keyup --window "$window" Escape
wait_for_exit 20
[ "$status" -eq 0 ] || fail "exit code $status after Esc, not 0"
check_full_run_log

said=$(grep -c '^nothing is shown in the window: ' "$work/run/stderr" || true)
[ "$said" -eq 1 ] || fail "the reason nothing is shown was said $said times, not once"
other=$(grep -vc '^nothing is shown in the window: ' "$work/run/stderr" || true)
[ "$other" -eq 0 ] || fail "stderr holds other lines too"

# Paced: a loop that spins on the failed present draws thousands of frames a second. The
# bound is far above any display's refresh, so a slow machine cannot fail it.
fps=$(sed -n 's/^\tAverage FPS: \([0-9]*\)\r$/\1/p' "$work/run/log.txt")
[ -n "$fps" ] || fail "no average frame rate in the log"
[ "$fps" -le 300 ] || fail "$fps frames a second: the loop does not wait when its present fails"
echo "ok: nothing shown said once, $frames frames at $fps a second, ended on Esc"
