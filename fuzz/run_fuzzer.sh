#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one libFuzzer target for SCRIVOLT_FUZZ_SECONDS (default 60), seeded from the tests'
# fixtures and fuzz/seeds whose names end in one of the given extensions. A crash, a leak or a
# sanitizer report fails the run; the input that caused it is kept in ARTIFACT_DIR.
# Usage: run_fuzzer.sh FUZZER ARTIFACT_DIR EXTENSION...   (ctest runs it, see fuzz/CMakeLists.txt)
set -euo pipefail
fuzzer=$1
artifacts=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${SCRIVOLT_FUZZ_SECONDS:-60}
name=$(basename "$fuzzer")

corpus=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$corpus" "$log"' EXIT
patterns=()
for extension in "$@"; do
  [ ${#patterns[@]} -eq 0 ] || patterns+=(-o)
  patterns+=(-iname "*.$extension")
done
find "$root/tests" "$root/fuzz/seeds" \( -path '*/data/*' -o -path '*/seeds/*' \) -type f \
  \( "${patterns[@]}" \) -size -2M -exec cp {} "$corpus/" \;

mkdir -p "$artifacts"
echo "== $name ($seconds s, $(find "$corpus" -type f | wc -l) seeds) =="
"$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$artifacts/$name-" "$corpus" 2>"$log" || { tail -n 60 "$log"; exit 1; }
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log"
