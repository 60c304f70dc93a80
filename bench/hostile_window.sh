#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each row of the window's hostile-input test (tests/hostile/hostile_window_test.cpp) as a
# process of its own, offscreen, and reports its outcome, wall time and peak memory (maximum
# resident set). Each row builds the window, loads a normal mask or types a text, gives it the
# hostile input and converts once more afterwards; the "empty_file" rows show what the window
# takes without any large input. The test writes its large files piece by piece, so the peak is
# the window's. Usage: bench/hostile_window.sh [BUILD_DIR]   (default: build-tests)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
test=${1:-$root/build-tests}/tests/hostile/hostile_window_test
[ -x "$test" ] || { echo "hostile_window_test introuvable : $test (construisez d'abord)" >&2; exit 1; }
"$root/scripts/ensure-packages.sh" time
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-16s %-30s %-8s %9s %10s\n' "commande" "cas" "issue" "secondes" "pic (Mio)"
"$test" -datatags 2>/dev/null | while read -r _ function row; do
  status=0
  /usr/bin/time -f '%e %M' -o "$work/time" "$test" "$function:$row" >"$work/out" 2>&1 || status=$?
  read -r seconds kib < <(tail -n 1 "$work/time")
  if grep -q "^SKIP   : .*($row)" "$work/out"; then
    outcome=ignoré
  elif [ "$status" -eq 0 ]; then
    outcome=réussi
  else
    outcome=ÉCHEC
  fi
  printf '%-16s %-30s %-8s %9s %10s\n' "$function" "$row" "$outcome" "$seconds" "$((kib / 1024))"
done
