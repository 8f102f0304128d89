#!/usr/bin/env bash
# A run log that cannot be written does not stop the program, and is said: in a real
# window (on an X server of the script's own) it starts, draws the screen, keeps drawing
# when resized, and ends with exit code 0 on Esc, having said on stderr, in one line, what
# failed and why, for each way log.txt can be out of reach:
#   directory  a directory named log.txt in the working folder
#   dangling   log.txt a symbolic link into a folder that does not exist
#   read-only  a working folder the program may not write to (run as nobody when root,
#              for whom the permission bits mean nothing)
#   full       a full disk: log.txt a link to /dev/full, which takes no byte
#   fills      the disk fills during the run: the start-up lines are written, the
#              statistics at the end are not
#   unwritable_log_test.sh PROGRAM SNAPSHOT_TOOL SOURCE_DIR
set -euo pipefail

program=$(realpath "$1")
snapshot=$(realpath "$2")
source_dir=$(realpath "$3")
. "$source_dir/tests/app/window_session.sh"

for tool in import compare convert identify; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done
start_xvfb

# What the screen must look like: the snapshot tool's frame. The board is seeded from the
# clock in the program, so its rectangle (with a margin for its edges) is left out of the
# comparison; backdrop, panel and title must match.
mkdir "$work/reference"
cp "$source_dir/assets/bluewindow.bmp" "$work/reference/"
(cd "$work/reference" && "$snapshot" --seed 1 --out snapshot.png >/dev/null 2>&1) \
  || fail "stakko-snapshot failed"
board_mask=(-fill magenta -draw 'rectangle 30,66 254,348')
convert "$work/reference/snapshot.png" "${board_mask[@]}" "$work/reference/masked.png"

# shows_the_screen WIDTH HEIGHT LIMIT: the window's content is, once the program has drawn
# it, the screen stretched to WIDTH by HEIGHT, differing from the snapshot in at most
# LIMIT pixels outside the board.
screen_is() {
  local shot=$work/shot.png
  import -window "$window" "$shot" 2>/dev/null || { why="cannot take a screenshot"; return 1; }
  local size
  size=$(identify -format '%wx%h' "$shot")
  [ "$size" = "$1x$2" ] || { why="$case: the window's client area is $size, not $1x$2"; return 1; }
  convert "$shot" -resize '384x361!' "${board_mask[@]}" "$work/shot-masked.png"
  local diff
  diff=$(compare -metric AE -fuzz 12% "$work/shot-masked.png" "$work/reference/masked.png" null: 2>&1 || true)
  [ "${diff%%.*}" -le "$3" ] ||
    { why="$case: the window differs from the screen in $diff pixels outside the board"; return 1; }
}
shows_the_screen() { await 10 screen_is "$@" || fail "$why"; }

for case in directory dangling read-only full fills; do
  rm -rf "$work/run"
  mkdir "$work/run"
  cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
  prefix=()
  case "$case" in
    directory)
      mkdir "$work/run/log.txt"
      ;;
    dangling)
      ln -s "$work/no-such-folder/log.txt" "$work/run/log.txt"
      ;;
    full)
      ln -s /dev/full "$work/run/log.txt"
      ;;
    read-only)
      # stdout and stderr are opened by this script before the program starts.
      : >"$work/run/stdout"
      : >"$work/run/stderr"
      chmod 0666 "$work/run/stdout" "$work/run/stderr"
      chmod 0555 "$work/run"
      if [ "$(id -u)" -eq 0 ]; then
        # As nobody, from copies in the scratch folder: the build and source folders may
        # be out of nobody's reach.
        chmod 0755 "$work"
        cp "$program" "$work/stakko"
        cp "$source_dir/tests/app/lsan.supp" "$work/lsan.supp"
        chmod 0644 "$work/lsan.supp"
        # A user has a cache folder of their own; nobody's home does not exist, and a
        # system font cache older than the fonts (a package installed since) would have
        # fontconfig say on stderr that it has nowhere to write one.
        mkdir -p "$work/nobody-cache"
        chown 65534:65534 "$work/nobody-cache"
        prefix=(env "LSAN_OPTIONS=suppressions=$work/lsan.supp:print_suppressions=0"
                "XDG_CACHE_HOME=$work/nobody-cache"
                setpriv --reuid=65534 --regid=65534 --clear-groups --)
        program_as_given=$program
        program=$work/stakko
      fi
      ;;
  esac

  start_program "${prefix[@]}"
  wait_for_window
  shows_the_screen 384 361 300
  running || fail "$case: the program ended by itself"
  if [ "$case" = fills ]; then
    [ ! -s "$work/run/stderr" ] || fail "$case: the program said something while its log could be written"
    grep -q "InitialiseGame Finished OK" "$work/run/log.txt" || fail "$case: the start-up lines are not in the log"
    ln -sf /dev/full "$work/run/log.txt"
  fi
  # Still drawing: a resize is answered with the frame stretched to the new size.
  xdotool windowsize "$window" 576 542
  shows_the_screen 576 542 5000

  xdotool key --window "$window" Escape
  wait_for_exit 10
  [ "$status" -eq 0 ] || fail "$case: exit code $status, not 0"
  case "$case" in
    directory) said="cannot open the run log log.txt: Is a directory" ;;
    dangling) said="cannot open the run log log.txt: No such file or directory" ;;
    read-only) said="cannot open the run log log.txt: Permission denied" ;;
    full | fills) said="cannot write the run log log.txt: No space left on device" ;;
  esac
  [ "$(cat "$work/run/stderr")" = "$said" ] ||
    fail "$case: stderr is not the one line \"$said\""
  case "$case" in
    directory)
      [ -d "$work/run/log.txt" ] && [ -z "$(ls -A "$work/run/log.txt")" ] \
        || fail "$case: the directory named log.txt was changed"
      ;;
    dangling)
      [ -L "$work/run/log.txt" ] && [ ! -e "$work/no-such-folder" ] \
        || fail "$case: the dangling link was changed"
      ;;
    read-only)
      [ ! -e "$work/run/log.txt" ] || fail "$case: a log.txt appeared in a folder it could not be made in"
      chmod 0755 "$work/run"
      program=${program_as_given:-$program}
      ;;
    full | fills)
      [ -L "$work/run/log.txt" ] || fail "$case: the link to /dev/full was replaced"
      ;;
  esac
  echo "ok: $case: started, drew, resized and ended on Esc with exit code 0, and said: $said"
done
