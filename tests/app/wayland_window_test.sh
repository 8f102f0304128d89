#!/usr/bin/env bash
# The program in a native Wayland window: weston (pixman renderer, no GPU) in a window of
# the test's own X server, the program with SDL_VIDEODRIVER=wayland and no DISPLAY.
#   wayland_window_test.sh PROGRAM SNAPSHOT SOURCE_DIR MODE
#   esc        Esc pressed and released ends it
#   close-box  a click on the close box of its title bar (libdecor's) ends it
#   sigterm    SIGTERM ends it in order
#   resize     its corner dragged, the window shows the frame stretched to its new size;
#              SIGTERM ends it
#   drag-storm its corner dragged with 2 x 500 moves in one burst: the program stays
#              connected, the window follows to the last move and shows the frame
#              stretched to it (how long after the burst is said); Esc ends it
#   scale2     on an output of scale 2 the window shows the frame doubled pixel for
#              pixel (768x722 of the screen's pixels); SIGTERM ends it
# Each first checks that the screen is shown (the root of the X server holds, in a
# decorated window, the picture stakko-snapshot renders) with libdecor's title bar above
# it, though the program starts as soon as the compositor is up; and at the end that
# nothing was said on stderr.
set -euo pipefail

program=$(realpath "$1")
snapshot=$(realpath "$2")
source_dir=$(realpath "$3")
mode=$4
. "$source_dir/tests/app/window_session.sh"

for tool in import compare convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

scale=1
if [ "$mode" = scale2 ]; then
  scale=2
  start_xvfb 1600x1200
  start_weston 2
else
  start_xvfb
  start_weston
fi
cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
(cd "$work" && cp run/bluewindow.bmp . && "$snapshot" --seed 1 --out snapshot.png >/dev/null) ||
  fail "stakko-snapshot failed"
start_program env -u DISPLAY
wait_for_start
wait_for_screen $((384 * scale)) $((361 * scale))

import -window root "$work/root.png" 2>/dev/null || fail "cannot take a screenshot of the X server's root"
find_backdrop "$work/root.png"
[ "${client%%+*}" = "$((384 * scale))x$((361 * scale))" ] || fail "the drawing area shown is $client, not 384x361 times $scale"
# The picture, the board's rectangle left out (it is seeded from the clock); at scale 2,
# the snapshot with each pixel doubled.
board="rectangle $((30 * scale)),$((66 * scale)) $((255 * scale - 1)),$((349 * scale - 1))"
convert "$work/root.png" -crop "$client" +repage -fill magenta -draw "$board" "$work/shown.png"
convert "$work/snapshot.png" -scale "$((100 * scale))%" -fill magenta -draw "$board" "$work/expected.png"
diff=$(compare -metric AE -fuzz 12% "$work/shown.png" "$work/expected.png" null: 2>&1 || true)
[ "${diff%%.*}" -le $((300 * scale * scale)) ] || fail "$diff pixels outside the board differ from the snapshot"
IFS='x+' read -r width height left top <<<"$client"
# libdecor's title bar, dark with the title in white, right above the drawing area: the
# program started as soon as the compositor was up, and the decorations show all the
# same (they are subsurfaces, shown only with a commit of the window's own surface).
title_bar=$(convert "$work/root.png" -crop "${width}x$((20 * scale))+${left}+$((top - 24 * scale))" -colorspace gray \
  -format '%[fx:mean]' info: 2>/dev/null || echo 1)
awk -v mean="$title_bar" 'BEGIN { exit !(mean < 0.3) }' ||
  fail "no title bar above the drawing area (the band there is $title_bar bright, weston's background about 0.5)"

# check_stretched: the last screenshot (resized.png) shows, at the drawing area's new size,
# the snapshot stretched by nearest pixels, the board left out.
check_stretched() {
  stretched_board="rectangle $((30 * new_width / 384)),$((66 * new_height / 361)) $((255 * new_width / 384)),$((349 * new_height / 361))"
  convert "$work/resized.png" -crop "$client" +repage -fill magenta -draw "$stretched_board" "$work/shown.png"
  convert "$work/snapshot.png" -sample "${new_width}x${new_height}!" -fill magenta -draw "$stretched_board" "$work/expected.png"
  diff=$(compare -metric AE -fuzz 12% "$work/shown.png" "$work/expected.png" null: 2>&1 || true)
  [ "${diff%%.*}" -le 1500 ] || fail "after the resize $diff pixels outside the board differ from the snapshot stretched"
}
running || fail "the program ended by itself"

# weston takes its input from its X window, and follows the pointer only after it has
# entered that window: so the pointer starts outside it (the X screen is larger), then
# moves in steps to where it is wanted. The program's window has had the keyboard since
# it was shown.
xdotool mousemove 1000 740
sleep 0.3
point_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool mousemove "$(($1 + 1))" "$2"
  sleep 0.3
}
point_at $((left + 100)) $((top + 100))
case "$mode" in
  esc)
    xdotool keydown Escape
    sleep 0.5
    running || fail "the program ended while Esc was held"
    xdotool keyup Escape
    ;;
  close-box)
    # libdecor's close box: the right end of the title bar.
    # A click in the window first: weston activates it, and its decorations then take
    # the pointer.
    xdotool click 1
    sleep 0.3
    point_at $((left + width - 18)) $((top - 13))
    xdotool click 1
    ;;
  sigterm | scale2)
    kill -TERM "$app_pid"
    ;;
  resize)
    # libdecor's resize border lies just outside the drawing area's corner.
    point_at $((left + width + 2)) $((top + height + 2))
    xdotool mousedown 1
    sleep 0.2
    for step in $(seq 10); do
      xdotool mousemove $((left + width + 3 + step * 15)) $((top + height + 3 + step * 10))
      sleep 0.1
    done
    xdotool mouseup 1
    grown() {
      import -window root "$work/resized.png" 2>/dev/null || return 1
      find_backdrop "$work/resized.png"
      IFS='x+' read -r new_width new_height _ _ <<<"$client"
      [ "$new_width" -gt $((width + 100)) ] && [ "$new_height" -gt $((height + 60)) ]
    }
    await 10 grown || fail "after dragging its corner the drawing area is $client"
    check_stretched
    kill -TERM "$app_pid"
    ;;
  drag-storm)
    # A mouse at 1000 Hz and more: 500 moves of the corner back and forth, twice over in
    # one burst, ending 250 by 60 pixels out. Each is a configure from the compositor.
    # (One sweep fills the socket of a program that reads it only as SDL dispatches in
    # about half the runs; two, in every run tried.)
    point_at $((left + width + 2)) $((top + height + 2))
    xdotool mousedown 1
    # The resize has begun once a move of 20 pixels has grown the window: the compositor
    # then takes every move of the burst as part of it. (It begins when the program has
    # asked for it, after the press: the moves go on until then.)
    nudge=0
    begun() {
      nudge=$((1 - nudge))
      xdotool mousemove $((left + width + 22 + nudge)) $((top + height + 2))
      import -window root "$work/resized.png" 2>/dev/null || return 1
      client=$(backdrop_box "$work/resized.png")
      [[ "$client" =~ ^([0-9]+)x ]] && [ "${BASH_REMATCH[1]}" -gt $((width + 10)) ]
    }
    await 10 begun || fail "the drag of the corner did not resize the window (the drawing area is \"$client\")"
    moves=()
    for step in $(seq 500); do
      wobble=$(( (step % 20) * 6 ))
      moves+=(mousemove $((left + width + 3 + step / 2 + wobble)) $((top + height + 3 + step / 8 + wobble)))
    done
    moves+=(mousemove $((left + width + 3 + 250)) $((top + height + 3 + 60)))
    started_drag=${EPOCHREALTIME/./}
    xdotool "${moves[@]}" "${moves[@]}"
    burst_ms=$(( (${EPOCHREALTIME/./} - started_drag) / 1000 ))
    xdotool mouseup 1
    ended_drag=${EPOCHREALTIME/./}
    # The window follows the pointer to the size the last move gave it (to a few pixels of
    # weston's rounding). How long it took is said, not held to: a speed is a benchmark's.
    followed() {
      import -window root "$work/resized.png" 2>/dev/null || return 1
      client=$(backdrop_box "$work/resized.png")
      IFS='x+' read -r new_width new_height _ _ <<<"$client"
      [ -n "$new_height" ] && [ "$new_width" -ge $((width + 245)) ] && [ "$new_width" -le $((width + 255)) ] &&
        [ "$new_height" -ge $((height + 55)) ] && [ "$new_height" -le $((height + 65)) ]
    }
    # A sanitized build runs several times slower: the bound grows with it.
    poll $((20 * ${STAKKO_TEST_SLOWDOWN:-1})) followed ||
      fail "after 1000 moves in $burst_ms ms the drawing area is \"$client\", not about $((width + 250))x$((height + 60))"
    followed_ms=$(( (${EPOCHREALTIME/./} - ended_drag) / 1000 ))
    running || { wait_for_exit 1; fail "the drag ended the program (exit code $status)"; }
    check_stretched
    echo "1000 moves in $burst_ms ms; the window had the last size $followed_ms ms after the last move"
    xdotool key Escape
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
wait_for_exit 10
[ "$status" -eq 0 ] || fail "$mode: exit code $status, not 0"
[ ! -s "$work/run/stderr" ] || fail "the program wrote to stderr"
check_full_run_log
echo "ok: on Wayland the screen was shown at $client ($diff pixels outside the board off the snapshot) and $mode ended it after $frames frames"
