#!/usr/bin/env bash
# Keys as the user's layout makes them: the program ends when the key that produces
# Escape is let go, wherever that key sits, and not for the key that sits where Esc does
# but produces something else. Keys are pressed through the X server (XTEST), by what
# they produce under the layout set, so that each reaches the program as that physical key.
#   keyboard_layout_test.sh PROGRAM SOURCE_DIR CASE
#   swapescape          caps:swapescape on X11: the Esc key (now Caps Lock) pressed and
#                       released changes nothing; the Caps Lock key (now Escape), held
#                       with auto-repeat, does nothing until it is let go, and then ends it
#   swapescape-elsewhere the same two keys pressed while another window has the keyboard
#                       and released in ours: the Esc key changes nothing, the Caps Lock
#                       key ends it
#   de, fr              a German or French layout: Esc held does nothing, let go ends it
#   wayland-swapescape  caps:swapescape on native Wayland (weston takes the X server's
#                       layout): the Esc key changes nothing, the Caps Lock key ends it
# Each checks the exit code 0 and the whole run log.
set -euo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
case_name=$3
. "$source_dir/tests/app/window_session.sh"

start_xvfb
layout=(-layout us -option "" -option caps:swapescape)
case "$case_name" in
  de | fr) layout=(-layout "$case_name" -option "") ;;
esac
setxkbmap "${layout[@]}" || fail "setxkbmap ${layout[*]} failed"
# The X server's keymap as it is now: which keysym the Esc and Caps Lock keys produce.
keymap=$(xkbcomp -xkb "$DISPLAY" - 2>/dev/null)
produced() { sed -n "s/^ *key *<$1> *{ *\[ *\([A-Za-z_]*\).*/\1/p" <<<"$keymap"; }
esc_key=$(produced ESC)
caps_key=$(produced CAPS)
case "$case_name" in
  de | fr) [ "$esc_key" = Escape ] || fail "under $case_name the Esc key produces \"$esc_key\"" ;;
  *) [ "$esc_key/$caps_key" = Caps_Lock/Escape ] ||
       fail "caps:swapescape left the Esc key producing \"$esc_key\" and Caps Lock \"$caps_key\"" ;;
esac

cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
if [ "$case_name" = wayland-swapescape ]; then
  start_weston
  start_program env -u DISPLAY
  wait_for_start
  # weston takes its input from its X window once the pointer has been in it; the
  # program's window has had the keyboard since it was shown.
  xdotool mousemove 1000 740 && sleep 0.2 && xdotool mousemove 400 300 && sleep 0.2
else
  start_program
  wait_for_window
  wait_for_screen 384 361 "$window"
  xdotool windowfocus --sync "$window"
fi

root_window() { xwininfo -root 2>/dev/null | awk '/Window id/ {print $4}'; }

# still_running WHAT: the program has not ended a moment after WHAT.
still_running() {
  sleep 0.7
  running || { wait_for_exit 1; fail "$1 ended the program (exit code $status)"; }
}

case "$case_name" in
  swapescape | wayland-swapescape | de | fr)
    if [ "$case_name" != de ] && [ "$case_name" != fr ]; then
      xdotool key Caps_Lock
      still_running "the Esc key, producing Caps Lock,"
    fi
    xdotool keydown Escape
    # Long enough for the server's auto-repeat to start: held, the key must do nothing.
    sleep 1.5
    running || { xdotool keyup Escape; fail "the program ended while the key producing Escape was held"; }
    xdotool keyup Escape
    ;;
  swapescape-elsewhere)
    xdotool windowfocus --sync "$(root_window)"
    xdotool keydown Caps_Lock
    sleep 0.3
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool keyup Caps_Lock
    still_running "the Esc key, producing Caps Lock, pressed elsewhere and released here,"
    xdotool windowfocus --sync "$(root_window)"
    xdotool keydown Escape
    sleep 0.3
    running || fail "the key producing Escape, pressed elsewhere, ended the program"
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool keyup Escape
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac

wait_for_exit 10
[ "$status" -eq 0 ] || fail "$case_name: exit code $status, not 0"
check_full_run_log
echo "ok: $case_name: the Esc key produced $esc_key, the Caps Lock key $caps_key; the key producing Escape ended the program (exit code 0, $frames frames)"
