#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs each for a while through
# ctest (fuzz/CMakeLists.txt), seeded from the tests' fixtures. A crash, a leak or a sanitizer
# report fails the run; the input that caused it is kept in BUILD_DIR/artifacts.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${SCRIVOLT_FUZZ_DIR:-$root/build-fuzz}
SCRIVOLT_WITH_CLANG=1 "$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIVOLT_SANITIZE=ON -DSCRIVOLT_BUILD_FUZZERS=ON \
  -DSCRIVOLT_BUILD_TESTS=OFF -DSCRIVOLT_BUILD_BENCHMARKS=OFF
SCRIVOLT_FUZZ_SECONDS=$seconds ctest --test-dir "$build" --output-on-failure -V -j "$(nproc)"
