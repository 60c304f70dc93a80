#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Scrivolt needs to build, test and run.
# Idempotent: returns at once when every package is already installed.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-translations-l10n zlib1g-dev
  libjpeg62-turbo-dev libpng-dev
  fonts-dejavu-core fonts-liberation
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool xclip
  openbox x11-utils strace libx11-dev libxtst-dev
  universal-ctags bash-completion mandoc
  dpkg-dev
)
if [ "${SCRIVOLT_WITH_CLANG:-0}" = 1 ]; then
  packages+=(clang libclang-rt-dev)
fi

exec "$(dirname "$0")/ensure-packages.sh" "${packages[@]}"
