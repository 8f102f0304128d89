#!/usr/bin/env bash
# valgrind over a short snapshot run: no memory error, nothing definitely or possibly
# lost. Nothing is suppressed: what FreeType, fontconfig and the font cache keep until
# exit is still reachable, which valgrind does not count as an error.
set -euo pipefail
binary_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/assets/bluewindow.bmp" "$work/"
cd "$work"
valgrind --error-exitcode=1 --leak-check=full --log-file=valgrind.txt \
  "$binary_dir/stakko-snapshot" --seed 1 --frames 20 --out snap.png || {
  cat valgrind.txt
  echo "FAIL: valgrind found errors or leaks" >&2
  exit 1
}
cat valgrind.txt
test -s snap.png
grep -q $'\tTotal Frame Count: 20\r$' log.txt
grep -q 'definitely lost: 0 bytes in 0 blocks' valgrind.txt || grep -q 'All heap blocks were freed' valgrind.txt
