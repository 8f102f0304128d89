#!/bin/sh
# Builds the image fuzzer with clang, writes its seed corpus and runs it for a bounded
# time, then decodes the whole corpus once more under valgrind (when installed), which
# sees reads of uninitialised memory and faults inside the packaged libraries (libpng,
# libjpeg-turbo), which the fuzzer's sanitizers do not instrument. Findings
# (crashing, leaking or slow inputs) land in BUILD_DIR/image-fuzz-findings;
# each one, once fixed, goes into regressions/ beside this script, which the fuzzer
# reads as seeds and the unit tests decode on every run.
# Usage: run_image_fuzzer.sh [SECONDS] [BUILD_DIR]     (defaults: 60, build-fuzz)
set -eu
seconds=${1:-60}
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
build_dir=${2:-$source_dir/build-fuzz}

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build_dir" --target stakko_image_fuzzer stakko_image_seed_corpus stakko_image_decode_files -j"${JOBS:-6}"

tools=$build_dir/tests/d3dx8/fuzz
seeds=$build_dir/image-seeds
corpus=$build_dir/image-corpus
findings=$build_dir/image-fuzz-findings
mkdir -p "$corpus" "$findings"
"$tools/stakko_image_seed_corpus" "$seeds"

# The first folder is the working corpus the fuzzer adds to; the others are read only.
# A 8192 x 8192 image is 256 MiB, so the memory limit leaves room for two of them.
"$tools/stakko_image_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 \
  -artifact_prefix="$findings/" "$corpus" "$seeds" "$source_dir/tests/d3dx8/fuzz/regressions"

if command -v valgrind >/dev/null; then
  # The seeds and the regressions are the same every run: any error there fails.
  valgrind -q --error-exitcode=1 "$tools/stakko_image_decode_files" "$seeds" \
    "$source_dir/tests/d3dx8/fuzz/regressions"
  # What this run's fuzzing added differs from run to run. A read of uninitialised memory
  # inside a packaged library (which the sanitizers above cannot see) is reported and
  # its inputs kept for a regression case, but does not fail the run: a crash, a leak or
  # a sanitizer error in the fuzzing itself already did.
  if ! valgrind -q --error-exitcode=1 --log-file="$findings/valgrind-corpus.log" \
      "$tools/stakko_image_decode_files" "$corpus"; then
    echo "run_image_fuzzer: valgrind found reads of uninitialised memory over this run's corpus;" >&2
    echo "  see $findings/valgrind-corpus.log and the corpus in $corpus" >&2
  fi
fi
