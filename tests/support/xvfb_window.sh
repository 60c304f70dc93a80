# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that drive the real program under Xvfb (bash, set -euo pipefail):
# running the script again under a display of its own, starting the program and waiting for its
# window, and ending with a message.

# Prints "<script>: message" to stderr and ends the script with status 1.
fail() {
  echo "$(basename "$0" .sh): $*" >&2
  exit 1
}

# Runs the calling script again, with its arguments, under a virtual X display of its own unless
# it already runs under one, and has Qt draw on that display. Xvfb chooses a free display number
# itself and tells it once it accepts clients: scripts started side by side never share a display
# (choosing the number beforehand, as xvfb-run -a does, races between them).
run_under_xvfb() {
  if [ -n "${SCRIVOLT_UNDER_XVFB:-}" ]; then
    export QT_QPA_PLATFORM=xcb
    return
  fi
  export SCRIVOLT_UNDER_XVFB=1
  local told server status=0 _
  told=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$told" >/dev/null 2>&1 &
  server=$!
  # shellcheck disable=SC2064 # the server's id is known now
  trap "kill $server 2>/dev/null; rm -f '$told'" EXIT
  for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$told" 2>/dev/null && break
    kill -0 "$server" 2>/dev/null || fail "Xvfb did not start"
    sleep 0.1
  done
  grep -q '^[0-9][0-9]*$' "$told" || fail "Xvfb gave no display in 30 seconds"
  DISPLAY=:$(head -n 1 "$told") "$0" "$@" || status=$?
  exit "$status"
}

# Starts PROGRAM in the background, with the arguments in the array window_arguments if the
# caller set one, and waits up to 20 seconds for its main window, resizes it to WIDTH x HEIGHT
# when given, then gives it the keyboard focus. Sets pid and window; fails with a message when
# no window appears in time.
start_window() {
  "$1" "${window_arguments[@]}" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Scrivolt$' | head -n 1 || true)
  [ -n "$window" ] || fail "the window did not appear"
  if [ $# -ge 3 ]; then
    xdotool windowsize --sync "$window" "$2" "$3"
  fi
  xdotool windowfocus --sync "$window"
  sleep 0.5
}

# Ends the program start_window started, if it still runs (for an EXIT trap).
stop_window() {
  if [ -n "${pid:-}" ]; then
    kill "$pid" 2>/dev/null || true
  fi
}

# Ends the script as skipped (status 77), naming what is missing, unless every command given is
# installed.
require_commands() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$(basename "$0" .sh): $tool is missing (openbox, x11-utils, xdotool, xclip and" \
        "xvfb are Debian packages)" >&2
      exit 77
    fi
  done
}

# Starts openbox on the display and waits up to 30 seconds until it manages windows; sets
# manager_pid. A manager that ends before it manages anything (a loaded machine can make its first
# connection fail) is started once more. Fails with a message, and openbox's own words, when it
# does not come up.
start_window_manager() {
  local said attempt _
  said=$(mktemp)
  for attempt in 1 2; do
    openbox --sm-disable >"$said" 2>&1 &
    manager_pid=$!
    for _ in $(seq 300); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        rm -f "$said"
        return 0
      fi
      kill -0 "$manager_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$manager_pid" 2>/dev/null || true
    wait "$manager_pid" 2>/dev/null || true
    if [ "$attempt" = 1 ]; then
      echo "$(basename "$0" .sh): openbox did not come up ($(head -c 300 "$said" | tr '\n' ' '))," \
        "starting it again" >&2
    fi
  done
  local words
  words=$(head -c 300 "$said" | tr '\n' ' ')
  rm -f "$said"
  fail "openbox did not start: $words"
}

# Ends the window manager start_window_manager started, if it still runs (for an EXIT trap).
stop_window_manager() {
  if [ -n "${manager_pid:-}" ]; then
    kill "$manager_pid" 2>/dev/null || true
  fi
}
