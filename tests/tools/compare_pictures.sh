#!/usr/bin/env bash
# One picture on every processor and compiler: stakko-snapshot of another build (arm64
# under qemu-user, clang's, the x86-64 build run as a processor without AVX2) against the
# reference build's, for several seeds, pixel for pixel.
#
#   compare_pictures.sh REFERENCE_SNAPSHOT OUT_DIR "SEEDS" COMMAND [ARGUMENT...]
#
# COMMAND [ARGUMENT...] starts the other snapshot, through its emulator if any, with
# absolute paths: each run works in a folder of its own with the backdrop, as the program
# does. The pictures are kept in OUT_DIR/SEED/, and the differing pixels marked in
# OUT_DIR/SEED/diff.png when there are any.
set -euo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 REFERENCE_SNAPSHOT OUT_DIR \"SEEDS\" COMMAND [ARGUMENT...]" >&2
  exit 2
fi
reference=$(realpath "$1")
out=$2
read -r -a seeds <<<"$3"
shift 3
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if ! command -v compare >/dev/null; then
  echo "compare_pictures: ImageMagick's compare is missing (scripts/install-deps.sh)" >&2
  exit 1
fi

# Runs a snapshot in FOLDER: snapshot FOLDER SEED PROGRAM...
snapshot() {
  local folder=$1 seed=$2
  shift 2
  mkdir -p "$folder"
  cp "$source_dir/assets/bluewindow.bmp" "$folder/"
  if ! (cd "$folder" && "$@" --seed "$seed" --out stakko.png >stderr.txt 2>&1); then
    echo "FAIL seed $seed: $* failed:" >&2
    cat "$folder/stderr.txt" >&2
    return 1
  fi
}

rm -rf "$out"
passed=0
failed=0
for seed in "${seeds[@]}"; do
  dir="$out/$seed"
  snapshot "$dir/reference" "$seed" "$reference"
  snapshot "$dir/other" "$seed" "$@"
  # The count of pixels that differ at all (no fuzz), on ImageMagick's stderr.
  differing=$(compare -metric AE "$dir/reference/stakko.png" "$dir/other/stakko.png" "$dir/diff.png" 2>&1 || true)
  if [ "$differing" = 0 ]; then
    rm -f "$dir/diff.png"
    echo "seed $seed: identical"
    passed=$((passed + 1))
  else
    echo "FAIL seed $seed: $differing pixels differ; see $dir/diff.png" >&2
    failed=$((failed + 1))
  fi
done
echo "pictures: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
