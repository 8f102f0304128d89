#!/usr/bin/env bash
# The program with no display to open its window on: one short line on stderr saying why,
# then the start-up failure line, nothing on stdout, a log ending with the statistics of a
# run that never started, and exit code 1, in bounded time. For each case:
#   unset        DISPLAY and WAYLAND_DISPLAY both unset
#   empty        both set to the empty string
#   unreachable  DISPLAY naming a server that is not there
#   no_display_test.sh PROGRAM SOURCE_DIR
set -euo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
. "$source_dir/tests/app/window_session.sh"


# A display number no server of this machine answers on.
unused=""
for n in $(seq 9000 9100); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    unused=$n
    break
  fi
done
[ -n "$unused" ] || fail "no unused display number between 9000 and 9100"

for case in unset empty unreachable; do
  rm -rf "$work/run"
  mkdir "$work/run"
  cp "$source_dir/assets/bluewindow.bmp" "$work/run/"
  # Whatever the caller's session has: no display, no driver chosen for SDL.
  environment=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
  case "$case" in
    unset)
      why="cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
      ;;
    empty)
      environment+=(DISPLAY= WAYLAND_DISPLAY=)
      why="cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
      ;;
    unreachable)
      environment+=(DISPLAY=":$unused")
      why="cannot open a window: cannot connect to the display DISPLAY=:$unused ("
      ;;
  esac

  start_program timeout -s KILL 30 "${environment[@]}"
  wait_for_exit 40
  [ "$status" -ne 137 ] || fail "$case: the program hung and was killed after 30 seconds"
  [ "$status" -eq 1 ] || fail "$case: exit code $status, not 1"

  [ ! -s "$work/run/stdout" ] || fail "$case: the program wrote to stdout"
  # Exactly two lines, each ended: why, and where to look.
  mapfile -t said <"$work/run/stderr"
  [ "$(tail -c 1 "$work/run/stderr" | od -An -c | tr -d ' ')" = '\n' ] \
    || fail "$case: stderr does not end with a line end"
  [ "${#said[@]}" -eq 2 ] || fail "$case: stderr holds ${#said[@]} lines, not 2"
  if [[ "$why" == *"(" ]]; then
    [[ "${said[0]}" == "$why"*")" ]] || fail "$case: the first line is \"${said[0]}\""
  else
    [ "${said[0]}" = "$why" ] || fail "$case: the first line is \"${said[0]}\""
  fi
  [ "${#said[0]}" -le 120 ] || fail "$case: the first line is ${#said[0]} characters long"
  [ "${said[1]}" = "start-up failed; see log.txt" ] || fail "$case: the second line is \"${said[1]}\""

  # The log: the device step and its failure, then the statistics, all zero.
  log=$work/run/log.txt
  [ -f "$log" ] || fail "$case: no log.txt"
  mapfile -t lines < <(sed 's/\r$//' "$log")
  [ "$(grep -c $'\r$' "$log")" -eq "${#lines[@]}" ] || fail "$case: a log line does not end in CR LF"
  [ "${#lines[@]}" -ge 10 ] || fail "$case: the log has only ${#lines[@]} lines"
  [ "${lines[0]}" = "InitialiseD3D Started..." ] || fail "$case: the log begins with \"${lines[0]}\""
  grep -q 'Finished OK' "$log" && fail "$case: a start-up step finished"
  expected=("Statistics:" $'\tStart Time (ms): 0' $'\tEnd Time (ms): 0' $'\tDuration (s): 0'
            $'\tTotal Frame Count: 0' $'\tAverage FPS: 0' $'\tTotal Polygons: 0'
            $'\tAverage Polygons per Frame: 0')
  first=$(( ${#lines[@]} - 8 ))
  for i in "${!expected[@]}"; do
    [ "${lines[$((first + i))]}" = "${expected[$i]}" ] \
      || fail "$case: statistics line $((i + 1)) is \"${lines[$((first + i))]}\", not \"${expected[$i]}\""
  done
  [ "${lines[$((first - 1))]}" = $'\tUnable to create device.' ] \
    || fail "$case: the line before the statistics is \"${lines[$((first - 1))]}\""
  echo "ok: $case: exit code 1, stderr \"${said[0]}\" and the start-up failure, the log ends with zero statistics"
done
