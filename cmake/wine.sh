#!/usr/bin/env bash
# Runs Windows programs of the build tree under Wine; CTest's emulator for the windows preset.
#
#   wine.sh STATE run PROGRAM [ARGS...]   run one program, with its exit code
#   wine.sh STATE start                   begin a session: a virtual display and a wineserver
#                                         kept running, shared by every run until stop
#   wine.sh STATE stop                    end the session; no Xvfb or Wine process is left
#   wine.sh STATE show PROGRAM [ARGS...]  run one program on the display in $DISPLAY (the
#                                         user's own, for ./run), with its exit code
#
# STATE is a folder of the build tree holding the Wine prefix (never ~/.wine), created once
# under a lock so that tests started in parallel do not race to make it. The Russian locale
# gives Wine the ANSI code page 1251 of the desktop program. A run outside a session gets a
# display of its own for its lifetime, so every program can make windows either way.
set -euo pipefail

state=$(mkdir -p "$1" && cd "$1" && pwd)
command=$2
shift 2

export WINEPREFIX="$state/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer at prefix creation, and no menu entries written to the home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8

lock="$state/lock"
session="$state/session"  # the session's display and its Xvfb's pid

# Creates the prefix when it is missing or a creation was cut short. Holds the lock meanwhile.
ensure_prefix() {
  exec {lock_fd}>"$lock"
  flock "$lock_fd"
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    rm -rf "$WINEPREFIX"
    if ! { wine wineboot --init && wineserver --wait; } >"$state/wineboot.log" 2>&1; then
      echo "wine.sh: could not create the Wine prefix; see $state/wineboot.log" >&2
      exit 1
    fi
    touch "$WINEPREFIX/.ready"
  fi
  flock --unlock "$lock_fd"
  exec {lock_fd}>&-
}

# Runs the rest of a subshell without the descriptors this script inherited. CTest takes a test
# as finished only when every copy of its output pipes is closed, so a process that outlives
# the test (Xvfb, wineserver, Wine's own services) must hold none of them.
close_inherited_descriptors() {
  local fd
  for fd in /proc/$BASHPID/fd/*; do
    fd=${fd##*/}
    if ((fd > 2)); then eval "exec $fd>&-"; fi
  done
  exec </dev/null >/dev/null 2>&1
}

# Starts an Xvfb on a free display; sets xvfb_pid and xvfb_display. Its pid is recorded in the
# state folder so that stop can end it even if whoever started it was killed.
start_xvfb() {
  local ready="$state/xvfb.$$.display"
  rm -f "$ready"
  (
    close_inherited_descriptors
    exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready"
  ) &
  xvfb_pid=$!
  echo "$xvfb_pid" >"$state/xvfb.$xvfb_pid.pid"
  for _ in $(seq 100); do
    if [ -s "$ready" ]; then break; fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.05
  done
  xvfb_display=$(tr -dc '0-9' <"$ready")
  rm -f "$ready"
  if [ -z "$xvfb_display" ]; then
    stop_xvfb "$xvfb_pid"
    echo "wine.sh: Xvfb did not start" >&2
    exit 1
  fi
}

stop_xvfb() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  rm -f "$state/xvfb.$1.pid"
}

# Ends the session and every Xvfb and Wine process of this prefix, whoever started them.
end_session() {
  rm -f "$session"
  if [ -d "$WINEPREFIX" ]; then
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
  fi
  local pidfile pid
  for pidfile in "$state"/xvfb.*.pid; do
    [ -e "$pidfile" ] || continue
    pid=$(<"$pidfile")
    # Only an Xvfb this script started is ended.
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then kill "$pid" 2>/dev/null || true; fi
    rm -f "$pidfile"
  done
}

case "$command" in
  run)
    ensure_prefix
    if [ -f "$session" ]; then
      read -r display pid <"$session"
      if kill -0 "$pid" 2>/dev/null; then
        export DISPLAY=$display
        exec wine "$@"
      fi
    fi
    start_xvfb
    trap 'stop_xvfb "$xvfb_pid"' EXIT
    export DISPLAY=":$xvfb_display"
    status=0
    wine "$@" || status=$?
    exit "$status"
    ;;
  start)
    ensure_prefix
    # What an interrupted run left (a session, or a wineserver still winding down) goes first.
    end_session
    start_xvfb
    export DISPLAY=":$xvfb_display"
    # The wineserver started here stays, and so do the services and the desktop process that
    # rundll32 brings up, so each test program starts in a fraction of a second and none of
    # them spawns a process that outlives it.
    (
      close_inherited_descriptors
      wineserver --persistent
      wine rundll32.exe
    )
    echo "$DISPLAY $xvfb_pid" >"$session"
    ;;
  show)
    ensure_prefix
    exec wine "$@"
    ;;
  stop)
    end_session
    ;;
  *)
    echo "usage: wine.sh STATE run PROGRAM [ARGS...] | start | stop | show PROGRAM [ARGS...]" >&2
    exit 2
    ;;
esac
