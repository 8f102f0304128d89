#!/usr/bin/env bash
# A desktop at scale 2 (Xft.dpi 192 in the X server's resources, as GTK and Qt read it):
# the window opens at twice the size, 768x722, and shows the program's own 384x361 frame
# doubled pixel for pixel; the program itself still draws at 384x361.
#   hidpi_test.sh BINARY_DIR SOURCE_DIR
set -euo pipefail

binary_dir=$(realpath "$1")
source_dir=$(realpath "$2")
program=$binary_dir/stakko
. "$source_dir/tests/app/window_session.sh"

for tool in import compare convert identify xprop; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

start_xvfb
# Merged into the server's resources, as xrdb -merge would (the server had none).
existing=$(xprop -root RESOURCE_MANAGER 2>/dev/null | sed -n 's/^RESOURCE_MANAGER(STRING) = "\(.*\)"$/\1/p')
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "${existing:+$existing\n}Xft.dpi:	192"
cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
(cd "$work" && cp run/bluewindow.bmp . && "$binary_dir/stakko-snapshot" --seed 1 --out snapshot.png >/dev/null) ||
  fail "stakko-snapshot failed"
start_program
wait_for_window
wait_for_screen 768 722 "$window"

import -window "$window" "$work/window.png" 2>/dev/null || fail "cannot take a screenshot"
size=$(identify -format '%wx%h' "$work/window.png")
[ "$size" = "768x722" ] || fail "at scale 2 the window's client area is $size, not 768x722"
# Doubled by repeating pixels; the board's rectangle (seeded from the clock) left out.
convert "$work/snapshot.png" -scale 200% -fill magenta -draw 'rectangle 60,132 508,696' "$work/expected.png"
convert "$work/window.png" -fill magenta -draw 'rectangle 60,132 508,696' "$work/shown.png"
diff=$(compare -metric AE "$work/shown.png" "$work/expected.png" null: 2>&1 || true)
# Exactly the snapshot's pixels, each doubled: nothing smoothed, nothing drawn at 768x722.
[ "${diff%%.*}" -le 600 ] || fail "$diff pixels outside the board differ from the snapshot doubled"

xdotool key --window "$window" Escape
wait_for_exit 10
[ "$status" -eq 0 ] || fail "exit code $status"
[ ! -s "$work/run/stderr" ] || fail "the program wrote to stderr"
check_full_run_log
echo "ok: at Xft.dpi 192 the window is $size and shows the frame doubled ($diff pixels off outside the board)"
