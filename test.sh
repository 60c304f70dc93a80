#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Scrivolt with its tests and runs every test through ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${SCRIVOLT_BUILD_DIR:-$root/build-tests}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" "$@"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
