#!/usr/bin/env bash
# The program's CPU share in a real window at 60 Hz, over 10 s, from /proc/PID/stat.
#   tools/window_cpu.sh [PROGRAM] [--size WxH] [--wayland] [--dpi N]
# X11: an Xvfb of its own (3840x2160, so that any size fits), the window resized to WxH
# (default: as the program opens it, 384x361). --dpi sets Xft.dpi (192: scale 2).
# --wayland: weston with its pixman renderer (no GPU) inside that Xvfb, the program on
# SDL's wayland driver; --size does not apply there.
set -euo pipefail
bin=build/stakko
size=""
wayland=0
dpi=""
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --wayland) wayland=1; shift ;;
    --dpi) dpi=$2; shift 2 ;;
    *) bin=$1; shift ;;
  esac
done
bin=$(realpath "$bin")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
. "$source_dir/tests/support/servers.sh"
ap=""
cleanup() {
  [ -n "$ap" ] && kill "$ap" 2>/dev/null || true
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb_server 3840x2160x24 || exit 1
if [ -n "$dpi" ]; then
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
fi
cp "$source_dir/assets/bluewindow.bmp" "$work/"
if [ "$wayland" -eq 1 ]; then
  start_weston_server stakko-cpu --width=1024 --height=768 || exit 1
  (cd "$work" && exec env -u DISPLAY WAYLAND_DISPLAY=stakko-cpu SDL_VIDEODRIVER=wayland "$bin") &
  ap=$!
else
  (cd "$work" && exec "$bin") &
  ap=$!
  shown() {
    window=$(xdotool search --onlyvisible --name '^Project Stakko DX$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ]
  }
  poll 5 shown || { echo "window_cpu.sh: no window was shown" >&2; exit 1; }
  if [ -n "$size" ]; then
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  fi
fi
# The start-up's own work done before the count begins.
sleep 2
hz=$(getconf CLK_TCK)
t0=$(awk '{print $14+$15}' /proc/$ap/stat)
sleep 10
t1=$(awk '{print $14+$15}' /proc/$ap/stat)
where="X11 (Xvfb)"
[ "$wayland" -eq 1 ] && where="Wayland (weston, pixman)"
shown=""
[ "$wayland" -eq 0 ] && shown=" at $(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')"
echo "cpu: $(( (t1 - t0) * 1000 / (10 * hz) / 10 )).$(( (t1 - t0) * 1000 / (10 * hz) % 10 ))% of one core over 10 s on $where$shown (ticks $((t1-t0)) at $hz Hz)"
kill -TERM "$ap"
wait "$ap" || true
ap=""
grep -a 'Average FPS' "$work/log.txt"
