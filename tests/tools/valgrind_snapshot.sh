#!/usr/bin/env bash
# valgrind over a short snapshot run: no memory error, nothing definitely lost.
set -euo pipefail
binary_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/assets/bluewindow.bmp" "$work/"
cd "$work"
valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --suppressions="$source_dir/tests/tools/valgrind.supp" \
  "$binary_dir/stakko-snapshot" --seed 1 --frames 20 --out snap.png
test -s snap.png
grep -q $'\tTotal Frame Count: 20\r$' log.txt
