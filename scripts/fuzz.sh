#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs each for a while, seeded
# from the tests' fixtures. A crash, a leak or a sanitizer report fails the run; the input that
# caused it is kept in BUILD_DIR/artifacts.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${SCRIVOLT_FUZZ_DIR:-$root/build-fuzz}
SCRIVOLT_WITH_CLANG=1 "$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIVOLT_SANITIZE=ON -DSCRIVOLT_BUILD_FUZZERS=ON \
    -DSCRIVOLT_BUILD_TESTS=OFF -DSCRIVOLT_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" --target fuzz_picture fuzz_any_picture fuzz_text fuzz_cli_options

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

mkdir -p "$build/artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seeds TARGET PATTERN...: copies the tests' fixtures matching the patterns into a fresh corpus.
seeds() {
  local corpus=$work/$1
  shift
  mkdir -p "$corpus"
  find "$root/tests" "$root/fuzz/seeds" \( -path '*/data/*' -o -path '*/seeds/*' \) -type f \( "$@" \) \
    -size -2M -exec cp {} "$corpus/" \;
  echo "$corpus"
}

run() {
  local target=$1 corpus=$2
  echo "== $target ($seconds s) =="
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$corpus" \
    2>"$work/$target.log" || { tail -n 60 "$work/$target.log"; return 1; }
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/$target.log"
}

run fuzz_picture "$(seeds picture -iname '*.bmp' -o -iname '*.png')"
run fuzz_any_picture "$(seeds any-picture -iname '*.bmp' -o -iname '*.png' -o -iname '*.gif' \
  -o -iname '*.jpg' -o -iname '*.ico' -o -iname '*.ppm' -o -iname '*.xbm' -o -iname '*.xpm')"
run fuzz_text "$(seeds text -iname '*.txt')"
run fuzz_cli_options "$(seeds cli -iname '*.args')"
