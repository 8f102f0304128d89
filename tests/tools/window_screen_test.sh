#!/usr/bin/env bash
# The program's real window under Xvfb shows the screen that stakko-snapshot renders,
# and keeps drawing, stretched, through a resize, a minimise and a restore.
#   window_screen_test.sh BINARY_DIR SOURCE_DIR
# The board is seeded from the clock, so the comparison leaves out the board's rectangle:
# backdrop, panel and title must match.
set -euo pipefail

binary_dir=$(realpath "$1")
source_dir=$(realpath "$2")

fail() {
  echo "FAIL: $*" >&2
  [ -f "${work:-/nonexistent}/stderr" ] && { echo "--- stderr" >&2; cat "$work/stderr" >&2; }
  [ -f "${work:-/nonexistent}/log.txt" ] && { echo "--- log.txt" >&2; cat -A "$work/log.txt" >&2; }
  exit 1
}

for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d /tmp/stakko-screen-XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
  sleep 0.1
done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

cp "$source_dir/assets/bluewindow.bmp" "$work/"
(cd "$work" && "$binary_dir/stakko-snapshot" --seed 1 --out snapshot.png) || fail "stakko-snapshot failed"
(cd "$work" && exec "$binary_dir/stakko" >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Project Stakko DX$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended before showing its window"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Project Stakko DX' appeared"

resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }

# The board's rectangle (with a margin for its edges) is painted out of both images.
board_mask="-fill magenta -draw 'rectangle 30,66 254,348'"
masked() { eval convert "$1" -resize "'384x361!'" "$board_mask" "$2"; }
differing_pixels() { compare -metric AE -fuzz 12% "$1" "$2" null: 2>&1 || true; }

shoot() { import -window "$window" "$1" 2>/dev/null || fail "cannot take a screenshot"; }

sleep 1
shoot "$work/window.png"
size=$(identify -format '%wx%h' "$work/window.png")
[ "$size" = "384x361" ] || fail "the window's client area is $size, not 384x361"
masked "$work/window.png" "$work/window-masked.png"
masked "$work/snapshot.png" "$work/snapshot-masked.png"
diff=$(differing_pixels "$work/window-masked.png" "$work/snapshot-masked.png")
[ "${diff%%.*}" -le 300 ] || fail "the window differs from the snapshot in $diff pixels outside the board"
rss_before=$(resident_kb)

# Larger: the frame is stretched to the new client area.
xdotool windowsize "$window" 576 542
sleep 1
shoot "$work/resized.png"
size=$(identify -format '%wx%h' "$work/resized.png")
[ "$size" = "576x542" ] || fail "after the resize the window is $size"
masked "$work/resized.png" "$work/resized-masked.png"
diff=$(differing_pixels "$work/resized-masked.png" "$work/snapshot-masked.png")
[ "${diff%%.*}" -le 5000 ] || fail "the stretched frame differs from the snapshot in $diff pixels outside the board"

# Minimise and restore, then a few more resizes: the program goes on and holds its memory.
xdotool windowminimize "$window" 2>/dev/null || true
sleep 0.5
xdotool windowmap "$window" 2>/dev/null || true
xdotool windowactivate "$window" 2>/dev/null || true
for size in "300 300" "700 500" "384 361"; do
  xdotool windowsize "$window" $size
  sleep 0.4
done
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the resizes"
rss_after=$(resident_kb)
[ $((rss_after - rss_before)) -le 4096 ] || fail "resident memory grew from ${rss_before} kB to ${rss_after} kB"
shoot "$work/restored.png"
masked "$work/restored.png" "$work/restored-masked.png"
diff=$(differing_pixels "$work/restored-masked.png" "$work/snapshot-masked.png")
[ "${diff%%.*}" -le 300 ] || fail "after the restore the window differs from the snapshot in $diff pixels"

xdotool key --window "$window" Escape
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit code $status"
frames=$(sed -n 's/^\tTotal Frame Count: \([0-9-]*\)\r$/\1/p' "$work/log.txt")
[ -n "$frames" ] && [ "$frames" -gt 60 ] || fail "the log counts ${frames:-no} frames"
echo "window screen test passed: ${frames} frames, ${rss_before}->${rss_after} kB"
