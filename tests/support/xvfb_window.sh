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
# it already runs under one, and has Qt draw on that display.
run_under_xvfb() {
  if [ -z "${SCRIVOLT_UNDER_XVFB:-}" ]; then
    export SCRIVOLT_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
  fi
  export QT_QPA_PLATFORM=xcb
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
