#!/usr/bin/env bash
# The program under a window manager (openbox), as on most X11 desktops: the window is
# framed with a title bar, its drawing area is 384x361 and shows the screen, it survives a
# minimise and shows the same picture after the restore, and the window manager's close
# (the close box's message, WM_DELETE_WINDOW) ends the run in order.
#   window_manager_test.sh PROGRAM SOURCE_DIR
set -euo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
. "$source_dir/tests/app/window_session.sh"

for tool in openbox wmctrl xprop xwininfo import compare convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

start_xvfb
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
trap 'kill "$wm_pid" 2>/dev/null || true; session_cleanup' EXIT
openbox_manages() { wmctrl -m 2>/dev/null | grep -q '^Name: Openbox'; }
await_server openbox "$wm_pid" "$work/openbox.log" openbox_manages || fail "openbox did not take the screen"

cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
start_program env --default-signal=TERM
wait_for_window
wait_for_screen 384 361 "$window"

# Framed by the window manager, with a title bar above the drawing area.
extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
[ -n "$extents" ] || fail "the window manager put no frame around the window"
top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
[ "$top" -gt 0 ] || fail "the frame has no title bar (extents $extents)"

geometry() {
  local info
  info=$(xwininfo -id "$window")
  local x y w h
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  echo "${w}x${h}+${x}+${y}"
}
drawn=$(geometry)
[[ "$drawn" == 384x361+* ]] || fail "the drawing area is $drawn, not 384x361"

# The backdrop reaches every edge of the drawing area (the title bar above it is the
# window manager's, which may be blue too, so the area is cut out first).
import -window root "$work/before.png" 2>/dev/null || fail "cannot take a screenshot"
convert "$work/before.png" -crop "$drawn" +repage "$work/before-client.png"
find_backdrop "$work/before-client.png"
[ "$client" = "384x361+0+0" ] || fail "the backdrop covers only $client of the drawing area $drawn"

# Minimised by the window manager (unmapped, iconic): the program goes on, and after the
# restore the drawing area shows the same picture again.
wm_state() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q "$1"; }
xdotool windowminimize "$window"
await 5 wm_state Iconic || fail "the window manager did not minimise the window"
# Nothing to wait for: time for a program that cannot stand being minimised to end.
sleep 0.5
running || { wait_for_exit 1; fail "the program ended (exit code $status) while minimised"; }
wmctrl -i -a "$window"
await 5 wm_state Normal || fail "the window was not restored"
# The same picture as before, once the program has drawn into the mapped window again.
same_as_before() {
  import -window root "$work/after.png" 2>/dev/null || return 1
  convert "$work/after.png" -crop "$drawn" +repage "$work/after-client.png"
  differ=$(compare -metric AE "$work/before-client.png" "$work/after-client.png" null: 2>&1 || true)
  [ "$differ" = "0" ]
}
await 10 same_as_before || fail "after the restore $differ pixels of the drawing area differ from before"

# The window manager's close, as its close box sends it.
wmctrl -i -c "$window"
wait_for_exit 20
[ "$status" -eq 0 ] || fail "exit code $status after the window manager's close, not 0"
check_full_run_log
[ ! -s "$work/run/stderr" ] || fail "stderr is not empty: $(cat "$work/run/stderr")"
echo "ok: framed (extents $extents), drawing area $drawn, minimised and restored, closed by the window manager, $frames frames"
