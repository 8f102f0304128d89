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
shoot() { import -window "$window" "$1" 2>/dev/null || fail "cannot take a screenshot"; }

# compare_with_snapshot NAME LIMIT: the screenshot NAME.png against the snapshot.
compare_with_snapshot() {
  masked "$work/$1.png" "$work/$1-masked.png"
  local diff
  diff=$(differing_pixels "$work/$1-masked.png" "$work/snapshot-masked.png")
  [ "${diff%%.*}" -le "$2" ] || fail "$1: $diff pixels outside the board differ from the snapshot"
}

masked "$work/snapshot.png" "$work/snapshot-masked.png"
sleep 1
shoot "$work/window.png"
size=$(identify -format '%wx%h' "$work/window.png")
[ "$size" = "384x361" ] || fail "the window's client area is $size, not 384x361"
compare_with_snapshot window 300
rss_before=$(resident_kb)

# Larger: the frame is stretched to the new client area (resampling moves glyph edges).
xdotool windowsize "$window" 576 542
sleep 1
shoot "$work/resized.png"
size=$(identify -format '%wx%h' "$work/resized.png")
[ "$size" = "576x542" ] || fail "after the resize the window is $size"
compare_with_snapshot resized 5000

# Minimise and restore. Xvfb has no window manager, and a minimise request goes to the
# window manager, so nothing would happen; what one does on minimising is unmap the
# window and mark it hidden, and on restoring map it again, and that is done here. SDL
# reports the unmap as the window minimised and the map as restored.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
xdotool windowunmap --sync "$window"
xprop -id "$window" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
[ "$(xwininfo -id "$window" | sed -n 's/^ *Map State: //p')" = "IsUnMapped" ] || fail "the window could not be minimised"
ticks_before=$(cpu_ticks)
sleep 1
running || fail "the program ended while minimised"
# Still looping while minimised: not blocked on a window that shows nothing.
[ $(( $(cpu_ticks) - ticks_before )) -gt 0 ] || fail "the program did nothing while minimised"
xprop -id "$window" -remove _NET_WM_STATE
xdotool windowmap --sync "$window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
# An unmapped window keeps no pixels: what shows now was drawn after the restore.
shoot "$work/unminimised.png"
size=$(identify -format '%wx%h' "$work/unminimised.png")
[ "$size" = "576x542" ] || fail "after the restore the window is $size"
compare_with_snapshot unminimised 5000

# A few more resizes: the program goes on and holds its memory.
for size in "300 300" "700 500" "384 361"; do
  xdotool windowsize "$window" $size
  sleep 0.4
done
sleep 1
running || fail "the program ended during the resizes"
rss_after=$(resident_kb)
[ $((rss_after - rss_before)) -le 4096 ] || fail "resident memory grew from ${rss_before} kB to ${rss_after} kB"
shoot "$work/restored.png"
compare_with_snapshot restored 300

xdotool key --window "$window" Escape
wait_for_exit 10
[ "$status" -eq 0 ] || fail "exit code $status"
check_full_run_log
[ "$frames" -gt 60 ] || fail "the log counts only $frames frames"
echo "window screen test passed: $frames frames, ${rss_before}->${rss_after} kB"
