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
xp=""
wp=""
ap=""
cleanup() {
  [ -n "$ap" ] && kill "$ap" 2>/dev/null || true
  [ -n "$wp" ] && kill "$wp" 2>/dev/null || true
  [ -n "$xp" ] && kill "$xp" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xp=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
if [ -n "$dpi" ]; then
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
fi
cp "$source_dir/assets/bluewindow.bmp" "$work/"
if [ "$wayland" -eq 1 ]; then
  export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME"
  weston --backend=x11-backend.so --use-pixman --socket=stakko-cpu --width=1024 --height=768 >/dev/null 2>&1 &
  wp=$!
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/stakko-cpu" ] && break; sleep 0.1; done
  sleep 1
  (cd "$work" && exec env -u DISPLAY WAYLAND_DISPLAY=stakko-cpu SDL_VIDEODRIVER=wayland "$bin") &
  ap=$!
else
  (cd "$work" && exec "$bin") &
  ap=$!
  for _ in $(seq 50); do
    window=$(xdotool search --onlyvisible --name '^Project Stakko DX$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -n "$size" ]; then
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  fi
fi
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
