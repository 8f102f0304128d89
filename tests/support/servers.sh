# Sourced by the scripts that run the program on a display of their own (the real-window
# tests, the Wine test, tools/window_cpu.sh): a bounded poll, and an X server (Xvfb) and a
# Wayland compositor (weston) started and waited for. The sourcing script sets `work`, a
# scratch folder, first; the servers' logs go there. Each start sets the server's pid
# (`xvfb_pid`, `weston_pid`) for the script to stop, and says on stderr why it failed.

xvfb_pid=""
weston_pid=""

# poll SECONDS COMMAND...: runs COMMAND every 0.05 s until it succeeds (0), for up to
# SECONDS of the clock (then 1), however long COMMAND itself takes.
poll() {
  local deadline=$(( ${EPOCHREALTIME/./} + $1 * 1000000 ))
  shift
  while ! "$@"; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# await_server NAME PID LOG COMMAND...: polls COMMAND for up to 10 s; 1 if it never
# succeeded or the server PID died first, with the server's LOG.
await_server() {
  local name=$1 pid=$2 log=$3
  shift 3
  server_alive_and() { kill -0 "$pid" 2>/dev/null || return 0; "$@"; }
  poll 10 server_alive_and "$@"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$name did not start: $(cat "$log")" >&2
    return 1
  fi
  "$@" || { echo "$name did not come up within 10 seconds" >&2; return 1; }
}

# start_xvfb_server SCREEN [OPTION...]: an Xvfb with the screen WxHxDEPTH, on a display
# number it picks itself and writes once it accepts connections; exports DISPLAY.
# -noreset: what a script puts on the server (the resources) outlives its connection.
start_xvfb_server() {
  local screen=$1
  shift
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/install-deps.sh installs it)" >&2; return 1; }
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  await_server Xvfb "$xvfb_pid" "$work/xvfb.log" test -s "$work/display" || return 1
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  unset WAYLAND_DISPLAY
}

# start_weston_server SOCKET [OPTION...]: weston with its pixman renderer (as users without
# a GPU have it) in a window of the X server on DISPLAY, its runtime and configuration
# folders in `work`; waits for its socket. Exports XDG_RUNTIME_DIR and XDG_CONFIG_HOME.
start_weston_server() {
  local socket=$1
  shift
  command -v weston >/dev/null || { echo "weston is not installed (scripts/install-deps.sh installs it)" >&2; return 1; }
  export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME"
  weston --backend=x11-backend.so --use-pixman "--socket=$socket" "$@" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  await_server weston "$weston_pid" "$work/weston.log" test -S "$XDG_RUNTIME_DIR/$socket"
}

# stop_servers: the compositor, then the X server under it.
stop_servers() {
  local pid
  for pid in "$weston_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  weston_pid=""
  xvfb_pid=""
}
