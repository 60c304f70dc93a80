# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the benchmark scripts that time scrivolt-cli.

# prepare_cli_bench CLI PACKAGE...: ends with status 2 unless CLI is a program; sets cli to its
# absolute path, installs the packages that are missing and moves into a temporary folder, work,
# removed on exit.
prepare_cli_bench() {
  cli=$1
  shift
  if [ ! -x "$cli" ]; then
    echo "scrivolt-cli introuvable : $cli (construisez-le, ou donnez son chemin)" >&2
    exit 2
  fi
  cli=$(realpath "$cli")
  "$(dirname "$0")/../scripts/ensure-packages.sh" "$@"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit 1
}

# ratio A B: A / B with one decimal.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

# time_runs COMMAND...: runs the command $runs times in the
# current folder, its output to out.txt and its errors to err.txt; sets best_ms (the fastest
# run, in microseconds) and peak_kib (the largest resident peak over the runs).
time_runs() {
  best_ms=
  peak_kib=0
  for ((i = 0; i < runs; i++)); do
    local start end ms kib
    start=$(date +%s%N)
    /usr/bin/time -f %M -o mem.txt "$@" > out.txt 2> err.txt
    end=$(date +%s%N)
    ms=$(((end - start) / 1000))
    kib=$(tail -n 1 mem.txt)
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    if [ "$kib" -gt "$peak_kib" ]; then peak_kib=$kib; fi
  done
}

# measure NAME COMMAND...: times the command (time_runs) and prints one line: its name, the best
# time, the peak memory and the shape of what it printed (lines, and columns of the first).
measure() {
  local name=$1
  shift
  time_runs "$@"
  local shape=
  if [ -s out.txt ]; then
    shape="($(wc -l < out.txt) lignes, $(($(head -n 1 out.txt | tr -d '\r' | wc -m) - 1)) colonnes)"
  fi
  printf '  %-44s %9.1f ms %8.1f Mio   %s\n' "$name" \
    "$(awk -v u="$best_ms" 'BEGIN { print u / 1000 }')" \
    "$(awk -v k="$peak_kib" 'BEGIN { print k / 1024 }')" "$shape"
}
