#!/usr/bin/env bash
# The program installed as a user installs it, and started as the menu starts it:
#   install_test.sh BINARY_DIR SOURCE_DIR VERSION APP_ID LISTENER
# `cmake --install` into a scratch prefix (with a space in its path: any prefix must work)
# installs exactly the expected files, and they validate. Then the desktop entry's Exec
# line, run from a fresh home folder on an X server of the test's own, opens the window
# with the backdrop, ends on the release of Esc, and leaves log.txt with the statistics
# in the state folder and nothing else anywhere in the home folder:
#   1. XDG_STATE_HOME unset: the state folder is ~/.local/state/stakko;
#   2. XDG_STATE_HOME set: the state folder is $XDG_STATE_HOME/stakko;
#   3. `stakko` in a terminal, through a link on PATH, with a relative XDG_STATE_HOME
#      (ignored): the folder of run 1, where the player has put a picture of their own,
#      which is kept and shown;
#   4. with neither HOME nor XDG_STATE_HOME, the launcher says so and starts nothing;
#   5. one run per state folder: three starts at once make one run, whose log is whole,
#      and the two others say that Stakko is already running and end; a start while it
#      runs leaves it and its log untouched, asks its window to the front and completes
#      its own startup notification; killed, it leaves no lock behind;
#   6. a state folder that cannot be written: the launcher says so, and the program runs
#      without a log, saying that too.
set -euo pipefail

binary_dir=$(realpath "$1")
source_dir=$(realpath "$2")
version=$3
app_id=$4
# tests/app/startup_listener.cpp: what a launcher showing startup notification hears.
listener=$(realpath "$5")
program=/nonexistent  # window_session.sh's own start_program is not used here
. "$source_dir/tests/app/window_session.sh"

for tool in desktop-file-validate appstreamcli groff import compare convert identify; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

# The launcher's output, as well as the program's files.
out=""
fail() {
  echo "FAIL: $*" >&2
  for f in "$out.stdout" "$out.stderr" "$work/run/log.txt"; do
    [ -n "$out" ] && [ -f "$f" ] && { echo "--- $f" >&2; cat -A "$f" >&2; }
  done
  exit 1
}

prefix="$work/pre fix"
cmake --install "$binary_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# The installed files: these and no others (no tests, no benchmarks).
sizes=(16 22 24 32 48 64 128 256)
expected=(
  games/stakko
  lib/games/stakko/stakko
  lib/games/stakko/stakko-raise
  bin/stakko-snapshot
  share/stakko/bluewindow.bmp
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  share/man/man6/stakko.6.gz
  share/man/man1/stakko-snapshot.1.gz
  share/doc/stakko/copyright
  share/doc/stakko/changelog.gz
)
for size in "${sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
actual=$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
[ "$actual" = "$wanted" ] ||
  fail "the installed files differ from the expected ones:"$'\n'"$(diff <(echo "$wanted") <(echo "$actual") || true)"
for f in games/stakko lib/games/stakko/stakko lib/games/stakko/stakko-raise bin/stakko-snapshot; do
  [ -x "$prefix/$f" ] || fail "$f is not executable"
done
cmp -s "$prefix/share/stakko/bluewindow.bmp" "$source_dir/assets/bluewindow.bmp" ||
  fail "the installed backdrop is not assets/bluewindow.bmp"

# They validate, and carry the one version.
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$desktop" >"$work/validate.log" 2>&1 && [ ! -s "$work/validate.log" ] ||
  fail "desktop-file-validate: $(cat "$work/validate.log")"
appstreamcli validate --no-net "$metainfo" >"$work/validate.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/validate.log")"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"
# The running window is the entry's by its class (the program sets it, and completes the
# startup notification: tests/app/desktop_entry_test.sh).
grep -qx "StartupWMClass=$app_id" "$desktop" || fail "the desktop entry's window class is not $app_id"
grep -qx "StartupNotify=true" "$desktop" || fail "the desktop entry asks for no startup notification"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metadata's ID is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $app_id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
  fail "the metadata has no release entry for $version"
grep -q "<image>https://[^<]*/docs/screen.png</image>" "$metainfo" ||
  fail "the metadata's screenshot is not the README's docs/screen.png"
for page in man6/stakko.6.gz man1/stakko-snapshot.1.gz; do
  zcat "$prefix/share/man/$page" >"$work/page"
  grep -q "^\.TH .* \"stakko $version\"" "$work/page" || fail "$page does not carry version $version"
  warnings=$(groff -man -ww -z -Tutf8 "$work/page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
# The backdrop's path in the manual page is where it was installed.
zcat "$prefix/share/man/man6/stakko.6.gz" | groff -man -Tutf8 2>/dev/null | col -b |
  grep -qF "$prefix/share/stakko/bluewindow.bmp" || fail "stakko(6) does not name the installed backdrop"
zcat "$prefix/share/doc/stakko/changelog.gz" | head -n 1 | grep -q "^stakko ($version) " ||
  fail "the changelog's entry is not for $version"
# The copyright file is LICENSE in Debian's format.
copyright=$prefix/share/doc/stakko/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx "Copyright: 2026 The Stakko developers" "$copyright" || fail "the copyright file names no holder"
diff <(sed -n '/^ Permission is hereby granted/,$p' "$copyright" | sed 's/^ \.$//; s/^ //') \
     <(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE") >/dev/null ||
  fail "the licence in the copyright file is not LICENSE's"
for size in "${sizes[@]}"; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x${size}" ] || fail "the ${size} pixel icon is $(identify "$icon")"
done
colours=$(identify -format '%k' "$prefix/share/icons/hicolor/256x256/apps/$app_id.png")
[ "$colours" -ge 8 ] || fail "the icon has only $colours colours: it is no picture of the board"

# Started as the menu starts it.

# The Exec line, split as desktop entries split it (double quotes, no
# field codes here); it must name the installed launcher.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
eval "set -- $exec_line"
entry=("$@")
[ "${#entry[@]}" -eq 1 ] && [ "${entry[0]}" = "$prefix/games/stakko" ] ||
  fail "the desktop entry runs \"$exec_line\", not the installed launcher"

start_xvfb
# The screen the window must show: the installed snapshot tool with the installed backdrop.
mkdir "$work/snap"
cp "$prefix/share/stakko/bluewindow.bmp" "$work/snap/"
(cd "$work/snap" && "$prefix/bin/stakko-snapshot" --seed 1 --out snapshot.png >/dev/null) ||
  fail "the installed stakko-snapshot failed"
# The board is seeded from the clock, so the comparison leaves out its rectangle.
masked() { convert "$1" -fill magenta -draw 'rectangle 30,66 254,348' "$2"; }
masked "$work/snap/snapshot.png" "$work/snapshot-masked.png"

runs=0
# launch HOME COMMAND...: COMMAND in HOME as the session starts it, XDG_STATE_HOME and
# HOME as the caller put them in `launch_env`.
launch() {
  local home=$1
  shift
  runs=$((runs + 1))
  out=$work/launch.$runs
  ( cd "$home" && exec env -u XDG_STATE_HOME "${launch_env[@]}" "$@" >"$out.stdout" 2>"$out.stderr" ) &
  app_pid=$!
}

# shows_backdrop: the window matches the snapshot outside the board, once the program
# has drawn it.
matches_snapshot() {
  import -window "$window" "$work/window.png" 2>/dev/null || { why="cannot take a screenshot"; return 1; }
  masked "$work/window.png" "$work/window-masked.png"
  local diff
  diff=$(compare -metric AE -fuzz 12% "$work/window-masked.png" "$work/snapshot-masked.png" null: 2>&1 || true)
  [ "${diff%%.*}" -le 300 ] || { why="run $runs: $diff pixels outside the board differ from the snapshot"; return 1; }
}
shows_backdrop() { await 10 matches_snapshot || fail "$why"; }

# ends_on_esc_release STATE_DIR: held, Esc does nothing; released, the program ends well
# and its log in STATE_DIR holds the statistics.
ends_on_esc_release() {
  xdotool keydown --window "$window" Escape
  sleep 0.8
  running || { xdotool keyup --window "$window" Escape; fail "run $runs: the program ended while Esc was held"; }
  xdotool keyup --window "$window" Escape
  wait_for_exit 10
  [ "$status" -eq 0 ] || fail "run $runs: exit code $status"
  # check_full_run_log reads $work/run/log.txt.
  rm -rf "$work/run"
  ln -s "$1" "$work/run"
  check_full_run_log
}

# folder_holds DIR ENTRY...: DIR holds exactly these (relative paths, folders included).
folder_holds() {
  local dir=$1
  shift
  local have want
  have=$(cd "$dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
  want=$( ([ $# -eq 0 ] || printf '%s\n' "$@") | LC_ALL=C sort)
  [ "$have" = "$want" ] || fail "run $runs: $dir holds"$'\n'"$have"$'\n'"instead of"$'\n'"$want"
}

# 1. XDG_STATE_HOME unset.
home1=$work/home1
mkdir "$home1"
launch_env=(HOME="$home1")
launch "$home1" "${entry[@]}"
wait_for_window
state1=$home1/.local/state/stakko
cmp -s "$state1/bluewindow.bmp" "$prefix/share/stakko/bluewindow.bmp" ||
  fail "run 1: the state folder did not get the installed backdrop"
[ "$(stat -c %a "$state1")" = 700 ] || fail "run 1: the state folder is open to others ($(stat -c %a "$state1"))"
shows_backdrop
ends_on_esc_release "$state1"
folder_holds "$home1" .local .local/state .local/state/stakko \
  .local/state/stakko/bluewindow.bmp .local/state/stakko/log.txt .local/state/stakko/lock

# 2. XDG_STATE_HOME set; the home folder stays empty.
home2=$work/home2
mkdir "$home2"
launch_env=(HOME="$home2" XDG_STATE_HOME="$work/xdg state")
launch "$home2" "${entry[@]}"
wait_for_window
shows_backdrop
ends_on_esc_release "$work/xdg state/stakko"
folder_holds "$home2"
folder_holds "$work/xdg state" stakko stakko/bluewindow.bmp stakko/log.txt stakko/lock

# 3. The player's own backdrop, plain red, in the folder of run 1; `stakko` typed in a
#    terminal through a link in ~/bin.
convert -size 64x64 xc:'rgb(220,20,20)' -type truecolor BMP3:"$state1/bluewindow.bmp"
cp "$state1/bluewindow.bmp" "$work/own.bmp"
mkdir "$home1/bin"
ln -s "$prefix/games/stakko" "$home1/bin/stakko"
launch_env=(HOME="$home1" XDG_STATE_HOME=state PATH="$home1/bin:$PATH")
launch "$home1" stakko
wait_for_window
# A corner of the backdrop, clear of the board and the panel, once the program has drawn it.
red_corners() {
  import -window "$window" "$work/window.png" 2>/dev/null || { why="cannot take a screenshot"; return 1; }
  local at rgb r g b
  for at in 10,355 375,355; do
    rgb=$(convert "$work/window.png" -format "%[fx:int(255*p{$at}.r)] %[fx:int(255*p{$at}.g)] %[fx:int(255*p{$at}.b)]" info:)
    read -r r g b <<<"$rgb"
    [ "$r" -ge 150 ] && [ "$g" -le 90 ] && [ "$b" -le 90 ] ||
      { why="run 3: the backdrop at $at is rgb($r,$g,$b), not the player's red picture"; return 1; }
  done
}
await 10 red_corners || fail "$why"
ends_on_esc_release "$state1"
cmp -s "$state1/bluewindow.bmp" "$work/own.bmp" || fail "run 3: the player's own bluewindow.bmp was replaced"
folder_holds "$home1" bin bin/stakko .local .local/state .local/state/stakko \
  .local/state/stakko/bluewindow.bmp .local/state/stakko/log.txt .local/state/stakko/lock

# 4. Nowhere to keep the log: a message, exit code 1, no program.
runs=$((runs + 1))
out=$work/launch.$runs
status=0
(cd "$work" && env -u HOME -u XDG_STATE_HOME timeout 20 "${entry[@]}" >"$out.stdout" 2>"$out.stderr") || status=$?
[ "$status" -eq 1 ] || fail "run 4: with neither HOME nor XDG_STATE_HOME the launcher exited with $status"
grep -q "^stakko: .*HOME" "$out.stderr" || fail "run 4: the launcher did not say why it cannot start"

# A launcher that was turned away: it ended with 1 and said why, within a few seconds.
# already_running PID OUT
already_running() {
  local pid=$1 result=0
  poll 10 eval "! kill -0 $pid 2>/dev/null" || true
  kill -0 "$pid" 2>/dev/null && fail "a second start did not end while the first one runs"
  wait "$pid" || result=$?
  [ "$result" -eq 1 ] || fail "a second start ended with $result, not 1"
  [ "$(cat "$2.stderr")" = "stakko: Stakko is already running; its log is $state1/log.txt" ] ||
    fail "a second start said \"$(cat "$2.stderr")\""
}

# whole_log: the state folder's log is one run's: its eleven start-up lines, once, and
# one set of statistics.
whole_log() {
  [ "$(grep -c '^InitialiseD3D Started' "$state1/log.txt")" -eq 1 ] &&
    [ "$(grep -c '^Statistics:' "$state1/log.txt")" -eq 1 ] &&
    [ "$(wc -l <"$state1/log.txt")" -eq 19 ] || fail "run $runs: the log is not one whole run's"
}

# 5. Three starts at once from the menu.
launch_env=(HOME="$home1")
pids=()
outs=()
for _ in 1 2 3; do
  launch "$home1" "${entry[@]}"
  pids+=("$app_pid")
  outs+=("$out")
done
# at_most_one_left: sets `alive` to the starts still running; true once one is left.
at_most_one_left() {
  alive=()
  for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null && alive+=("$pid")
  done
  [ "${#alive[@]}" -le 1 ]
}
poll 10 at_most_one_left || true
[ "${#alive[@]}" -eq 1 ] || fail "three starts at once left ${#alive[@]} running"
for i in 0 1 2; do
  if [ "${pids[$i]}" = "${alive[0]}" ]; then
    app_pid=${pids[$i]}
    out=${outs[$i]}
  else
    already_running "${pids[$i]}" "${outs[$i]}"
  fi
done
wait_for_window
[ "$(xdotool search --name '^Project Stakko DX$' | wc -l)" -eq 1 ] || fail "three starts at once opened more than one window"
# Another start while it runs leaves it and its log as they are.
poll 5 grep -q "InitialiseGame Finished OK" "$state1/log.txt" || fail "run $runs: the start-up did not finish"
cp "$state1/log.txt" "$work/log-before"
first=$app_pid
first_out=$out
"$listener" 30 >"$work/heard" 2>"$work/listener.err" &
listener_pid=$!
poll 5 grep -q '^listening$' "$work/heard" || fail "the listener did not start: $(cat "$work/listener.err")"
launch_env=(HOME="$home1" DESKTOP_STARTUP_ID=second-start_TIME4242)
launch "$home1" "${entry[@]}"
already_running "$app_pid" "$out"
launch_env=(HOME="$home1")
app_pid=$first
out=$first_out
poll 5 grep -q 'remove: ID=' "$work/heard" || true
kill "$listener_pid" 2>/dev/null || true
wait "$listener_pid" 2>/dev/null || true
grep -qx "$(printf '%x' "$window")"$'\tactivate\t4242' "$work/heard" ||
  fail "a second start did not ask the running window $(printf '%x' "$window") to the front: $(cat "$work/heard")"
[ "$(grep -c $'\tremove: ID=second-start_TIME4242$' "$work/heard")" -eq 1 ] ||
  fail "a second start did not complete its startup notification: $(cat "$work/heard")"
cmp -s "$state1/log.txt" "$work/log-before" || fail "a second start changed the running program's log"
running || fail "a second start ended the running program"
ends_on_esc_release "$state1"
whole_log
# Killed, the run takes its lock with it: the next start runs.
launch "$home1" "${entry[@]}"
wait_for_window
kill -KILL "$app_pid"
wait_for_exit 5
launch "$home1" "${entry[@]}"
wait_for_window
ends_on_esc_release "$state1"
whole_log

# 6. A state folder that cannot be written (run as nobody when root, for whom the
#    permission bits mean nothing).
home6=$work/home6
mkdir -p "$home6/.local/state/stakko"
cp "$prefix/share/stakko/bluewindow.bmp" "$home6/.local/state/stakko/"
chmod 0555 "$home6/.local/state/stakko"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 0755 "$work"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
launch_env=(HOME="$home6")
launch "$home6" "${as_user[@]}" "${entry[@]}"
wait_for_window
xdotool key --window "$window" Escape
wait_for_exit 10
[ "$status" -eq 0 ] || fail "run $runs: exit code $status"
said=$'stakko: cannot write in '"$home6"$'/.local/state/stakko (Permission denied); this run keeps no log\ncannot open the run log log.txt: Permission denied'
[ "$(cat "$out.stderr")" = "$said" ] || fail "run $runs: stderr is not"$'\n'"$said"
chmod 0755 "$home6/.local/state/stakko"
folder_holds "$home6/.local/state/stakko" bluewindow.bmp

echo "install test passed: $(echo "$actual" | wc -l) files under the prefix; $runs starts"
