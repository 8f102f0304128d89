#!/usr/bin/env bash
# The program's CPU share in a real window under Xvfb at 60 Hz, over 10 s, from
# /proc/PID/stat.  Usage: tools/window_cpu.sh [build/stakko]
set -euo pipefail
bin=$(realpath "${1:-build/stakko}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xp=$!
ap=""
trap 'kill $xp 2>/dev/null || true; [ -n "$ap" ] && kill $ap 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
cp "$source_dir/assets/bluewindow.bmp" "$work/"
(cd "$work" && exec "$bin") &
ap=$!
sleep 2
hz=$(getconf CLK_TCK)
t0=$(awk '{print $14+$15}' /proc/$ap/stat)
sleep 10
t1=$(awk '{print $14+$15}' /proc/$ap/stat)
echo "cpu: $(( (t1 - t0) * 100 / (10 * hz) ))% of one core over 10 s (ticks $((t1-t0)) at $hz Hz)"
xdotool search --name 'Project Stakko DX' key Escape
wait $ap || true
grep -a 'Average FPS' "$work/log.txt"
