#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's copy against a real X clipboard that another program takes over: runs the
# commands test's case for it under Xvfb, where Qt speaks to a real X server.
# Usage: clipboard_takeover_e2e.sh COMMANDS_TEST
set -euo pipefail
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"
require_commands Xvfb xclip
run_under_xvfb "$@"
exec "$1" copyTakenOverByAnotherProgramIsReported
