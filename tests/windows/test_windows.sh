#!/usr/bin/env bash
# make test-windows: the Windows program under Wine, in a throwaway prefix, on a test X
# server of 800 by 600 (Wine offers only the X screen's own mode, and the program asks
# for 800 by 600).
#
#   test_windows.sh WINDOWS_BUILD LINUX_BUILD
#
# Checks, each reported on its own line:
#   - the header check: the constants and struct layouts printed by the same generated
#     program built against the platform's headers (run under Wine) and against ours;
#   - our D3DX8 for Windows on the platform's Direct3D 8 (d3dx8_test.cpp);
#   - the program's start-up (the log's lines), its window showing the screen (kept for
#     a failure with STAKKO_TEST_KEEP=folder), which
#     equals stakko-snapshot of the same seed outside the text and is within the
#     measured tolerance in it, the release of Esc ending it with 0 and the statistics,
#     and log.txt ending every line in exactly CR LF;
#   - the zip of make windows-package.
set -euo pipefail

windows_build=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
# The board's seed; the reference picture is stakko-snapshot --seed of it.
seed=${STAKKO_TEST_SEED:-20261222}
# The share of the text boxes' pixels that may differ: GDI's DejaVu Sans against
# FreeType's differs in about 5% of them (edge pixels, a mean difference of about 1.5 of 255).
max_text_share=0.10

scratch=$(mktemp -d "${TMPDIR:-/tmp}/stakko-windows.XXXXXX")
work=$scratch
. "$source_dir/tests/support/servers.sh"
program_pid=""
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
  fi
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
  fi
  stop_servers
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
pass() { echo "test-windows: ok: $*"; }
fail() {
  echo "test-windows: FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- The test X server, and a prefix of our own.
start_xvfb_server 800x600x24 || { fail "no X server"; exit 1; }
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
# No .NET or HTML engine: nothing here uses them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot --init >"$scratch/wineboot.log" 2>&1
wine regedit /S "$(winepath -w "$here/prefix.reg" 2>/dev/null)" >>"$scratch/wineboot.log" 2>&1
# The metrics are read when the prefix's first process starts: start afresh.
wineserver -w
pass "prefix made (window metrics, Verdana as DejaVu Sans, csmt off)"

# --- The header check's constants, the platform's against ours.
wine "$windows_build/stakko-header-constants.exe" 2>/dev/null | tr -d '\r' >"$scratch/constants-windows.txt"
"$linux_build/stakko-header-constants" >"$scratch/constants-linux.txt"
constant_lines=$(wc -l <"$scratch/constants-linux.txt")
if [ "$constant_lines" -gt 0 ] && diff "$scratch/constants-windows.txt" "$scratch/constants-linux.txt" >"$scratch/constants.diff"; then
  pass "header constants and layouts: $constant_lines lines, the platform's equal ours"
else
  fail "header constants and layouts differ (< platform, > ours):"
  head -n 40 "$scratch/constants.diff" >&2
fi

# --- Our D3DX8 on the platform's Direct3D 8: measuring, drawing, the device's state.
if (cd "$scratch" && cp "$source_dir/assets/bluewindow.bmp" . &&
  wine "$windows_build/stakko-d3dx8-test.exe" bluewindow.bmp 2>/dev/null | tr -d '\r' >"$scratch/d3dx8.txt"); then
  pass "D3DX8 for Windows: $(grep -c '^ok:' "$scratch/d3dx8.txt") checks ($(sed -n 's/^  //p' "$scratch/d3dx8.txt" | head -n1))"
else
  fail "D3DX8 for Windows:"
  cat "$scratch/d3dx8.txt" >&2
fi

# --- The reference: the Linux build's snapshot of the same seed.
mkdir -p "$scratch/linux" "$scratch/run"
cp "$source_dir/assets/bluewindow.bmp" "$scratch/linux/"
cp "$source_dir/assets/bluewindow.bmp" "$scratch/run/"
(cd "$scratch/linux" && "$linux_build/stakko-snapshot" --seed "$seed" --out linux.png >/dev/null)
convert "$scratch/linux/linux.png" "$scratch/linux.ppm"

# --- The program.
(cd "$scratch/run" && STAKKO_TEST_CLOCK_START=$seed exec wine "$windows_build/stakko-test.exe") \
  >"$scratch/program.log" 2>&1 &
program_pid=$!
program_running() { kill -0 "$program_pid" 2>/dev/null; }
window_or_gone() {
  window=$(xdotool search --onlyvisible --name '^Project Stakko DX$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] || ! program_running
}
poll 30 window_or_gone || true
log="$scratch/run/log.txt"
if [ -z "$window" ]; then
  fail "no window \"Project Stakko DX\" appeared"
  [ -f "$log" ] && cat "$log" >&2
  exit 1
fi
# Wine may still move its window into its final size when it is first shown.
drawing_area() {
  geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$geometry" = "384x361" ]
}
poll 5 drawing_area || true
if [ "$geometry" = "384x361" ]; then
  pass "the window's drawing area is 384x361"
else
  fail "the window's drawing area is $geometry, not 384x361"
fi
# Frames drawn after the first (which has no camera yet) are the screen: the window is
# taken until it shows it, for up to 15 s on a slow machine.
shows_the_screen() {
  import -window "$window" "$scratch/windows.png"
  convert "$scratch/windows.png" "$scratch/windows.ppm"
  figures=$(python3 "$here/compare_screens.py" "$scratch/windows.ppm" "$scratch/linux.ppm" \
    --max-text-share "$max_text_share" --diff "$scratch/diff.ppm")
}
if poll 15 shows_the_screen; then
  pass "the screen against stakko-snapshot --seed $seed: $figures"
else
  fail "the screen against stakko-snapshot --seed $seed: $figures"
  if [ -n "${STAKKO_TEST_KEEP:-}" ]; then
    mkdir -p "$STAKKO_TEST_KEEP" && cp "$scratch"/*.png "$scratch/linux/linux.png" "$scratch/diff.ppm" "$STAKKO_TEST_KEEP/"
  fi
fi

# --- Esc: the press alone leaves the program running; the release ends it, with 0. Real
# key events (XTEST) to the focused window.
xdotool mousemove --sync --window "$window" 100 100
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool keydown Escape
# Long enough for a press to have closed the window, had it done so.
sleep 3
if xwininfo -id "$window" >/dev/null 2>&1 && [ -n "$(xdotool search --onlyvisible --name '^Project Stakko DX$' 2>/dev/null)" ]; then
  pass "the press of Esc alone leaves the window open"
else
  fail "the press of Esc alone closed the window"
fi
xdotool keyup Escape
status=""
poll 20 eval '! program_running' || true
if kill -0 "$program_pid" 2>/dev/null; then
  fail "the program was still running 20 s after Esc"
else
  status=0
  wait "$program_pid" || status=$?
  program_pid=""
  if [ "$status" = 0 ]; then
    pass "the release of Esc ended the program with 0"
  else
    fail "the program ended with $status"
  fi
fi

# --- The log: the start-up, the statistics, CR LF line ends.
if python3 - "$log" <<'PY'; then
import re, sys
data = open(sys.argv[1], "rb").read()
problems = []
if not data.endswith(b"\r\n"):
    problems.append("the last line does not end in CR LF")
for i, byte in enumerate(data):
    if byte == 10 and (i == 0 or data[i - 1] != 13):
        problems.append(f"LF without CR at byte {i}")
        break
    if byte == 13 and data[i + 1:i + 2] != b"\n":
        problems.append(f"CR not followed by LF at byte {i}")
        break
lines = data.decode("ascii", "replace").split("\r\n")[:-1]
expected = [
    r"InitialiseD3D Started\.\.\.",
    r"\t800 x 600 x 32bit back buffer format selected\. Format = 22\.",
    r"\t(32|24)bit depth buffer selected",
    r"InitialiseD3D Finished OK",
    r"InitialiseLights Started\.\.\.",
    r"\tSetLight OK",
    r"\tLightEnable OK",
    r"\tSetRenderState: D3DRS_LIGHTING OK",
    r"\tSetRenderState: D3DRS_AMBIENT OK",
    r"InitialiseLights Finished OK",
    r"InitialiseGame Finished OK",
    r"Statistics:",
    r"\tStart Time \(ms\): -?\d+",
    r"\tEnd Time \(ms\): -?\d+",
    r"\tDuration \(s\): \d+",
    r"\tTotal Frame Count: [1-9]\d*",
    r"\tAverage FPS: \d+",
    r"\tTotal Polygons: [1-9]\d*",
    r"\tAverage Polygons per Frame: [1-9]\d*",
]
if len(lines) != len(expected):
    problems.append(f"{len(lines)} lines, not {len(expected)}")
for number, (line, pattern) in enumerate(zip(lines, expected), 1):
    if not re.fullmatch(pattern, line):
        problems.append(f"line {number} is {line!r}")
for p in problems:
    print("  " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
  pass "log.txt: the start-up ($(sed -n 3p "$log" | tr -d '\t\r')), the statistics, every line ending in CR LF"
else
  fail "log.txt is not as expected:"
  od -c "$log" | head -n 20 >&2
fi

# --- The zip of make windows-package.
zip_file=$(ls "$windows_build"/stakko-*-windows-x86_64.zip 2>/dev/null | head -n1 || true)
if [ -z "$zip_file" ]; then
  fail "no stakko-<version>-windows-x86_64.zip in $windows_build"
elif python3 - "$zip_file" "$windows_build/stakko.exe" "$source_dir/assets/bluewindow.bmp" <<'PY'; then
import sys, zipfile
archive, exe, bmp = sys.argv[1:4]
problems = []
with zipfile.ZipFile(archive) as z:
    names = sorted(z.namelist())
    if names != sorted(["stakko.exe", "bluewindow.bmp", "LICENSE.txt", "README.txt"]):
        problems.append(f"holds {names}")
    else:
        if z.read("stakko.exe") != open(exe, "rb").read():
            problems.append("stakko.exe is not the build's")
        if z.read("bluewindow.bmp") != open(bmp, "rb").read():
            problems.append("bluewindow.bmp is not the asset")
        for text in ("README.txt", "LICENSE.txt"):
            data = z.read(text)
            if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n") or \
               data.count(b"\r") != data.count(b"\r\n"):
                problems.append(f"{text} does not end every line in CR LF")
        if b"MIT" not in z.read("LICENSE.txt"):
            problems.append("LICENSE.txt is not the MIT licence")
for p in problems:
    print("  " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
  pass "$(basename "$zip_file"): stakko.exe, bluewindow.bmp, LICENSE.txt, README.txt (CR LF)"
else
  fail "$(basename "$zip_file") is not as expected"
fi

if [ "$failures" -ne 0 ]; then
  echo "test-windows: $failures check(s) failed" >&2
  exit 1
fi
echo "test-windows: all checks passed"
