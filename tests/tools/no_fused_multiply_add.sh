#!/usr/bin/env bash
# The build's rule of arithmetic, held where it ends up: no fused multiply-add in the
# program's machine code. GCC fuses a*b+c wherever the processor can (arm64's fmadd and
# fmla, x86's vfmadd with FMA enabled); a fused one rounds once where the written
# expression rounds twice, and a picture could then differ between processors by a
# rounding that no seed happens to show.
#   no_fused_multiply_add.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift
mnemonic=$'\t(fn?m(add|sub)|fml[as]|vfn?m(add|sub)[0-9a-z]*|vfm(addsub|subadd)[0-9a-z]*)([ \t.]|$)'
status=0
for program in "$@"; do
  found=$("$objdump" -d --no-show-raw-insn "$program" | grep -E "$mnemonic" || true)
  if [ -n "$found" ]; then
    echo "FAIL: $(wc -l <<<"$found") fused multiply-adds in $program, the first:" >&2
    head -5 <<<"$found" >&2
    status=1
  else
    echo "$program: no fused multiply-add"
  fi
done
exit $status
