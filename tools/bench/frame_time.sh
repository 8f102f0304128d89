#!/usr/bin/env bash
# The time of one frame of the program as a whole, for a build that has no Google
# Benchmark (the page's, under Node) and, by the same measure, for the native one beside
# it: stakko-snapshot run for 1 frame and for 1 + FRAMES frames (offscreen presents never
# wait), the difference over FRAMES; the median of 5 such pairs. It holds the loop, the
# frame (what BM_Frame times) and the copy of the presented frame.
#   frame_time.sh NAME SNAPSHOT-COMMAND...   (run in a folder holding bluewindow.bmp)
set -euo pipefail
name=$1
shift
frames=${FRAMES:-3000}
out=$(mktemp --suffix=.png)
trap 'rm -f "$out"' EXIT
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" --seed 1 --out "$out" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}
results=()
for _ in 1 2 3 4 5; do
  one=$(seconds "$@" --frames 1)
  many=$(seconds "$@" --frames $((frames + 1)))
  results+=($(((many - one) / frames)))
done
median=$(printf '%s\n' "${results[@]}" | sort -n | sed -n 3p)
printf '%s: %d.%03d ms a frame (median of 5, %d frames each; runs: %s ns)\n' "$name" \
  $((median / 1000000)) $((median / 1000 % 1000)) "$frames" "${results[*]}"
