#!/usr/bin/env bash
# make run: installs what is missing, builds the program, and starts it in the run
# folder, where it reads bluewindow.bmp and writes log.txt. With no display at all it
# renders the screen offscreen with stakko-snapshot instead and says where the picture is.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
build_dir=${BUILD_DIR:-build}
run_dir=${RUN_DIR:-run}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}

scripts/install-deps.sh
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir"
fi
cmake --build "$build_dir" --parallel "$jobs" --target stakko stakko-snapshot

mkdir -p "$run_dir"
if [ -f assets/bluewindow.bmp ]; then
  cp assets/bluewindow.bmp "$run_dir/"
fi
case $build_dir in
  /*) bin=$build_dir ;;
  *) bin=$root/$build_dir ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: there is no display (DISPLAY and WAYLAND_DISPLAY are both unset), so no window can open."
  if [ ! -x "$bin/stakko-snapshot" ]; then
    exit 1
  fi
  (cd "$run_dir" && "$bin/stakko-snapshot" --out stakko.png)
  echo "make run: the screen was rendered offscreen instead, to $(cd "$run_dir" && pwd)/stakko.png (run log: $run_dir/log.txt)"
  exit 0
fi

status=0
(cd "$run_dir" && "$bin/stakko") || status=$?
echo "make run: the run log is $run_dir/log.txt"
exit $status
