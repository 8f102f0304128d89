#!/usr/bin/env bash
# The program's real window under Xvfb shows the screen that stakko-snapshot renders,
# and keeps drawing, stretched, through a resize, a minimise and a restore.
#   window_screen_test.sh BINARY_DIR SOURCE_DIR
# The board is seeded from the clock, so the comparison leaves out the board's rectangle:
# backdrop, panel and title must match.
set -euo pipefail

binary_dir=$(realpath "$1")
source_dir=$(realpath "$2")
program=$binary_dir/stakko
. "$source_dir/tests/app/window_session.sh"

for tool in import compare convert identify xprop xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

start_xvfb
cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
(cd "$work" && cp run/bluewindow.bmp . && "$binary_dir/stakko-snapshot" --seed 1 --out snapshot.png) ||
  fail "stakko-snapshot failed"
start_program
wait_for_window

resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }

# The board's rectangle (with a margin for its edges) is painted out of both images.
masked() { convert "$1" -resize '384x361!' -fill magenta -draw 'rectangle 30,66 254,348' "$2"; }
differing_pixels() { compare -metric AE -fuzz 12% "$1" "$2" null: 2>&1 || true; }
# shows NAME WxH LIMIT: a screenshot NAME.png of the window is WxH and differs from the
# snapshot in at most LIMIT pixels outside the board; else 1, with `why` set.
shows() {
  import -window "$window" "$work/$1.png" 2>/dev/null || { why="cannot take a screenshot"; return 1; }
  local size diff
  size=$(identify -format '%wx%h' "$work/$1.png")
  [ "$size" = "$2" ] || { why="$1: the window is $size, not $2"; return 1; }
  masked "$work/$1.png" "$work/$1-masked.png"
  diff=$(differing_pixels "$work/$1-masked.png" "$work/snapshot-masked.png")
  [ "${diff%%.*}" -le "$3" ] || { why="$1: $diff pixels outside the board differ from the snapshot"; return 1; }
}
# await_shows NAME WxH LIMIT: what the window shows, once the program has drawn it.
await_shows() { await 10 shows "$@" || fail "$why"; }

masked "$work/snapshot.png" "$work/snapshot-masked.png"
await_shows window 384x361 300
rss_before=$(resident_kb)

# Larger: the frame is stretched to the new client area (resampling moves glyph edges).
xdotool windowsize "$window" 576 542
await_shows resized 576x542 5000

# Minimise and restore. Xvfb has no window manager, and a minimise request goes to the
# window manager, so nothing would happen; what one does on minimising is unmap the
# window and mark it hidden, and on restoring map it again, and that is done here. SDL
# reports the unmap as the window minimised and the map as restored.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
xdotool windowunmap --sync "$window"
xprop -id "$window" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
[ "$(xwininfo -id "$window" | sed -n 's/^ *Map State: //p')" = "IsUnMapped" ] || fail "the window could not be minimised"
ticks_before=$(cpu_ticks)
# Still looping while minimised: not blocked on a window that shows nothing.
looped() { [ $(( $(cpu_ticks) - ticks_before )) -gt 0 ]; }
await 10 looped
running || fail "the program ended while minimised"
looped || fail "the program did nothing while minimised"
xprop -id "$window" -remove _NET_WM_STATE
xdotool windowmap --sync "$window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
# An unmapped window keeps no pixels: what shows now was drawn after the restore.
await_shows unminimised 576x542 5000

# A few more resizes: the program goes on and holds its memory.
for size in 300x300 700x500 384x361; do
  xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  # Drawn at the new size: the backdrop fills the window.
  wait_for_screen "${size%x*}" "${size#*x}" "$window"
done
running || fail "the program ended during the resizes"
rss_after=$(resident_kb)
[ $((rss_after - rss_before)) -le 4096 ] || fail "resident memory grew from ${rss_before} kB to ${rss_after} kB"
await_shows restored 384x361 300

xdotool key --window "$window" Escape
wait_for_exit 10
[ "$status" -eq 0 ] || fail "exit code $status"
check_full_run_log
[ "$frames" -gt 60 ] || fail "the log counts only $frames frames"
echo "window screen test passed: $frames frames, ${rss_before}->${rss_after} kB"
