#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window program's start-up to its first paint beside a bare Qt window's, as whole
# processes (each ends at its window's first paint): the median of many runs, the two programs
# taking turns, on Qt's offscreen platform and on xcb under Xvfb.
#
# Usage: bench/window_startup.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a build with the benchmarks (default: build); build it in Release to measure
#   RUNS       runs of each program on each platform (default: 41)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${2:-41}
scrivolt=$build/bench/window_startup_scrivolt
bare=$build/bench/window_startup_bare
for program in "$scrivolt" "$bare"; do
  if [ ! -x "$program" ]; then
    echo "programme de mesure introuvable : $program (construisez les benchmarks)" >&2
    exit 2
  fi
done

# If not already under a display of its own, runs again under Xvfb for the xcb runs.
if [ -z "${SCRIVOLT_UNDER_XVFB:-}" ]; then
  export SCRIVOLT_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$runs"
fi

# Qt's dialogs keep their state in the run's own folder; nothing of the user's is read.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home

# median_ms FILE: the median of the microseconds in FILE, one a line, in milliseconds.
median_ms() { sort -n "$1" | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'; }

# time_once PROGRAM: appends the microseconds of one whole run of PROGRAM to PROGRAM's file.
time_once() {
  local start end
  start=$(date +%s%N)
  "$1" > /dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000)) >> "$home/$(basename "$1").times"
}

echo "Démarrage de la fenêtre jusqu'au premier affichage (médiane de $runs processus) :"
for platform in offscreen xcb; do
  export QT_QPA_PLATFORM=$platform
  rm -f "$home"/*.times
  time_once "$bare"  # warms the caches of both
  time_once "$scrivolt"
  rm -f "$home"/*.times
  for ((i = 0; i < runs; i++)); do
    time_once "$scrivolt"
    time_once "$bare"
  done
  window=$(median_ms "$home/$(basename "$scrivolt").times")
  floor=$(median_ms "$home/$(basename "$bare").times")
  echo "  $platform : $window ms / fenêtre Qt nue $floor ms =" \
    "$(awk -v a="$window" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"
done
