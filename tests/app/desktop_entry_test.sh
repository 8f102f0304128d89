#!/usr/bin/env bash
# The window belongs to its menu entry, on an X server of the test's own and in weston:
#   desktop_entry_test.sh PROGRAM LISTENER SOURCE_DIR APP_ID ICON.png
# X11, for each startup ID a launcher may pass (one of many 20-byte pieces, one to be
# quoted in the protocol's message), and none:
#   - WM_CLASS's class (and name) is APP_ID, the desktop entry's ID;
#   - _NET_WM_ICON is the installed icon ICON.png, pixel for pixel;
#   - the window carries the startup ID (_NET_STARTUP_ID), and the program sends the
#     root window the one "remove" message that completes the start, once its window is
#     on screen (LISTENER hears it); without an ID nothing is sent.
# Wayland (WAYLAND_DEBUG=1), in weston and in sway (headless, pixman): the toplevel's
# app_id is APP_ID, and the launcher's activation token is handed to the compositor with
# the window's surface where the compositor offers xdg_activation_v1 (sway does, weston 10
# does not).
set -euo pipefail

program=$(realpath "$1")
listener=$(realpath "$2")
source_dir=$(realpath "$3")
app_id=$4
icon=$(realpath "$5")
. "$source_dir/tests/app/window_session.sh"

for tool in xprop convert od; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done
start_xvfb
cp "$source_dir/assets/bluewindow.bmp" "$work/run/"

# The icon as _NET_WM_ICON holds it: width, height, then each pixel as 0xAARRGGBB, in
# xprop's decimal.
expected_icon=$(
  {
    identify -format '%w, %h' "$icon"
    convert "$icon" -depth 8 rgba:- | od -An -v -tu1 |
      awk '{ for (i = 1; i <= NF; i++) { v[n++] = $i; if (n == 4) { printf ", %.0f", v[3] * 16777216 + v[0] * 65536 + v[1] * 256 + v[2]; n = 0 } } }'
  }
)

# Each case: the startup ID the launcher passes (empty for none), and the message it must
# hear.
ids=("stakko-test-$$-launcher_TIME12345" 'a "quoted" id\with a backslash' "")
messages=("remove: ID=stakko-test-$$-launcher_TIME12345" 'remove: ID="a \"quoted\" id\\with a backslash"' "")
for i in "${!ids[@]}"; do
  id=${ids[$i]}
  case="startup ID \"$id\""
  [ -n "$id" ] || case="no startup ID"
  "$listener" 30 >"$work/heard" 2>"$work/listener.err" &
  listener_pid=$!
  poll 5 grep -q '^listening$' "$work/heard" || fail "the listener did not start: $(cat "$work/listener.err")"
  if [ -n "$id" ]; then
    start_program env DESKTOP_STARTUP_ID="$id"
  else
    start_program env -u DESKTOP_STARTUP_ID
  fi
  wait_for_window

  class=$(xprop -id "$window" WM_CLASS)
  [ "$class" = "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" ] || fail "$case: $class"
  shown_icon=$(xprop -id "$window" -notype 32c _NET_WM_ICON)
  [ "${shown_icon#_NET_WM_ICON = }" = "$expected_icon" ] ||
    fail "$case: _NET_WM_ICON is not the installed icon: ${shown_icon:0:80}..."

  hex=$(printf '%x' "$window")
  if [ -n "$id" ]; then
    poll 5 grep -qv '^listening$' "$work/heard" || true
    heard=$(grep -v '^listening$' "$work/heard" || true)
    [ "$heard" = "$hex"$'\t'viewable$'\t'"${messages[$i]}" ] ||
      fail "$case: the launcher heard \"$heard\", not the window $hex, on screen, saying \"${messages[$i]}\""
    marked=$(xprop -id "$window" -notype _NET_STARTUP_ID)
    quoted=${id//\\/\\\\}
    quoted=${quoted//\"/\\\"}
    [ "$marked" = "_NET_STARTUP_ID = \"$quoted\"" ] || fail "$case: the window's $marked"
  else
    # Nothing may come: a second for it to come in.
    sleep 1
    [ "$(grep -vc '^listening$' "$work/heard")" -eq 0 ] || fail "$case: the program sent $(cat "$work/heard")"
    xprop -id "$window" _NET_STARTUP_ID | grep -q 'not found' || fail "$case: the window has a startup ID"
  fi
  kill "$listener_pid" 2>/dev/null || true
  wait "$listener_pid" 2>/dev/null || true

  xdotool key --window "$window" Escape
  wait_for_exit 10
  [ "$status" -eq 0 ] || fail "$case: exit code $status"
  echo "ok: X11, $case: class $app_id, the installed icon${id:+, the start completed once shown}"
done

# Wayland: what the program asks of the compositor, as libwayland logs it.
# wayland_run COMPOSITOR: the program started with an activation token, ended with SIGTERM.
wayland_run() {
  rm -f "$work/run/log.txt"
  token="stakko-test-token-$$-$1"
  start_program env -u DISPLAY WAYLAND_DEBUG=1 XDG_ACTIVATION_TOKEN="$token"
  wait_for_start
  kill -TERM "$app_pid"
  wait_for_exit 10
  [ "$status" -eq 0 ] || fail "$1: exit code $status"
  local log=$work/run/stderr
  grep -qE 'wl_registry@[0-9]+\.global\([0-9]+, "wl_compositor"' "$log" || fail "$1: no globals in WAYLAND_DEBUG's log"
  grep -qE "xdg_toplevel@[0-9]+\.set_app_id\(\"$app_id\"\)" "$log" ||
    fail "$1: no set_app_id(\"$app_id\"): $(grep -oE 'xdg_toplevel@[0-9]+\.set_app_id\([^)]*\)' "$log" || echo none)"
  if ! grep -qE 'wl_registry@[0-9]+\.global\([0-9]+, "xdg_activation_v1"' "$log"; then
    echo "ok: $1: app_id $app_id (the compositor offers no xdg_activation_v1, so there is no token to hand on)"
    return 0
  fi
  # The window's own surface: the one its xdg_surface was made for.
  local surface
  surface=$(grep -oE 'get_xdg_surface\(new id xdg_surface@[0-9]+, wl_surface@[0-9]+\)' "$log" | head -n 1 | grep -oE 'wl_surface@[0-9]+')
  [ -n "$surface" ] || fail "$1: no xdg_surface in WAYLAND_DEBUG's log"
  grep -qE "xdg_activation_v1@[0-9]+\.activate\(\"$token\", $surface\)" "$log" ||
    fail "$1: the compositor offers activation, but the token was not handed to it for $surface"
  echo "ok: $1: app_id $app_id, the activation token handed to the compositor for the window's surface"
}

start_weston
wayland_run weston
kill "$weston_pid" 2>/dev/null || true
wait "$weston_pid" 2>/dev/null || true
weston_pid=""

# sway refuses to run as root: as nobody then, in a runtime folder of its own.
command -v sway >/dev/null || fail "sway is not installed (scripts/install-deps.sh installs it)"
sway_pid=""
cleanup_sway() {
  [ -z "$sway_pid" ] || { kill "$sway_pid" 2>/dev/null || true; wait "$sway_pid" 2>/dev/null || true; }
  session_cleanup
}
trap cleanup_sway EXIT
sway_runtime=$work/sway
mkdir -m 700 "$sway_runtime"
printf 'xwayland disable\n' >"$sway_runtime/config"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 0755 "$work"
  chown -R 65534:65534 "$sway_runtime"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
"${as_user[@]}" env -u DISPLAY -u WAYLAND_DISPLAY HOME="$sway_runtime" XDG_RUNTIME_DIR="$sway_runtime" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$sway_runtime/config" >"$work/sway.log" 2>&1 &
sway_pid=$!
sway_socket() { compgen -G "$sway_runtime/wayland-[0-9]" >/dev/null; }
await_server sway "$sway_pid" "$work/sway.log" sway_socket || fail "sway made no socket: $(cat "$work/sway.log")"
export XDG_RUNTIME_DIR=$sway_runtime WAYLAND_DISPLAY
WAYLAND_DISPLAY=$(basename "$(compgen -G "$sway_runtime/wayland-[0-9]" | head -n 1)")
wayland_run sway
