#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two Debian packages, scrivolt-cli and scrivolt, in BUILD_DIR: a build of its own
# with Debian's flags alone and hardening as far as Debian 12 goes, then `cpack -G DEB`.
# Usage: packaging/build-deb.sh BUILD_DIR [extra cmake options...]
# DEB_BUILD_OPTIONS is honoured as Debian's build helpers do (noopt, for one, gives -O0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift

# dpkg-buildflags' flags with every hardening feature, plus what GCC 12 offers beyond Debian 12's
# defaults: fortify level 3 (it sees the sizes of buffers level 2 cannot), stack clash protection
# and control-flow protection (Debian 13's defaults).
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all \
  DEB_CPPFLAGS_MAINT_APPEND='-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3' \
  DEB_CXXFLAGS_MAINT_APPEND='-fstack-clash-protection -fcf-protection' \
  dpkg-buildflags --export=sh)"

# Build type None adds no flags of its own (Release would put -O3 after the flags' -O2), as
# Debian's cmake helper does. The flags are given as cache values, so that they hold in a folder
# configured before as well.
generator=()
[ -f "$dir/build.ninja" ] || generator=(-G Ninja)
cmake -S "$root" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DSCRIVOLT_BUILD_TESTS=OFF -DSCRIVOLT_BUILD_BENCHMARKS=OFF "$@"
cmake --build "$dir"

rm -f "$dir"/scrivolt_*.deb "$dir"/scrivolt-cli_*.deb
(cd "$dir" && cpack -G DEB)
