#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real window under Xvfb and a window manager (openbox), given random keys, text, clicks,
# drags, wheel turns and resizes by scrivolt_monkey from a seed, its dialogs answered by random
# keys and file dialogs only with names inside a scratch folder (its home, working, temporary
# and XDG folders). The program runs under strace, so that any file it writes outside the
# scratch folder is seen. It must stay alive, answer within 10 seconds, stay under the memory
# limit, write nothing outside the scratch folder, and on SIGTERM at the end quit and leave no
# folder of its run behind.
#
# Usage: monkey_e2e.sh PROGRAM MONKEY DATA_FOLDER OUTPUT_FOLDER RSS_LIMIT_MIB
# SCRIVOLT_MONKEY_SEED (default: today's date, YYYYMMDD) and SCRIVOLT_MONKEY_SECONDS (default
# 75) replay a run or make it longer. A failure prints the seed and the last 100 actions; all
# of them are in OUTPUT_FOLDER/events.log, the program's output in OUTPUT_FOLDER/program.log and
# the screen at the failure in OUTPUT_FOLDER/failure.ppm.
set -euo pipefail
program=$(realpath "$1")
monkey=$(realpath "$2")
data=$(realpath "$3")
out=$(realpath -m "$4")
rss_limit=$5
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../../support/xvfb_window.sh"

for tool in Xvfb openbox strace; do
  if ! command -v "$tool" >/dev/null; then
    echo "monkey_e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 77
  fi
done
run_under_xvfb "$@"

seed=${SCRIVOLT_MONKEY_SEED:-$(date +%Y%m%d)}
seconds=${SCRIVOLT_MONKEY_SECONDS:-75}
[[ $seed =~ ^[0-9]+$ ]] || fail "SCRIVOLT_MONKEY_SEED must be a number, not « $seed »"
[[ $seconds =~ ^[0-9]+$ ]] || fail "SCRIVOLT_MONKEY_SECONDS must be a whole number of seconds"
echo "monkey_e2e: seed $seed, $seconds s (replay: SCRIVOLT_MONKEY_SEED=$seed" \
  "SCRIVOLT_MONKEY_SECONDS=$seconds $0 $*)"

# This test's own folder, made anew: the scratch folder, the window manager's home, the logs.
rm -rf "$out"
mkdir -p "$out/scratch" "$out/wm-home"
scratch=$(cd "$out/scratch" && pwd -P)
cp "$data/mask_1bit.bmp" "$scratch/masque.bmp"
cp "$data/MASK_CAPITALS.BMP" "$scratch/majuscules.bmp"
cp "$data/bad_text_named_bmp.bmp" "$scratch/faux.bmp"
printf 'Bonjour\r\n\xe9t\xe9 \x80 \x9c\r\n' >"$scratch/texte.txt"
mkdir -p "$scratch/dossier" "$scratch/tmp" "$scratch/run"
chmod 700 "$scratch/run"

wm_pid=
cleanup() {
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
# The window manager keeps its files in a home of its own; the monkey waits until it runs.
HOME="$out/wm-home" XDG_CONFIG_HOME="$out/wm-home/.config" XDG_CACHE_HOME="$out/wm-home/.cache" \
  openbox >"$out/openbox.log" 2>&1 &
wm_pid=$!

export HOME="$scratch" TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$scratch/.config" XDG_CACHE_HOME="$scratch/.cache"
export XDG_DATA_HOME="$scratch/.local/share" XDG_STATE_HOME="$scratch/.local/state"
# LeakSanitizer cannot run under strace; the other tests look for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
ulimit -c 0
cd "$scratch"

# Every call that can create, change or remove a file, in every thread.
traced=open,openat,openat2,creat,mkdir,mkdirat,rmdir,unlink,unlinkat,rename,renameat,renameat2
traced+=,link,linkat,symlink,symlinkat,truncate,chmod,fchmodat,chown,lchown,fchownat,mknod
traced+=,mknodat,utimensat
status=0
"$monkey" --seed "$seed" --seconds "$seconds" --scratch "$scratch" \
  --events "$out/events.log" --trace "$out/writes.trace" --program-output "$out/program.log" \
  --screenshot "$out/failure.ppm" --rss-limit-mib "$rss_limit" -- \
  strace -f -qq -y -s 4096 --seccomp-bpf -e trace="$traced" -o "$out/writes.trace" \
  "$program" || status=$?
if [ "$status" -ne 0 ]; then
  if [ -s "$out/program.log" ]; then
    echo "The program's last output lines ($out/program.log):" >&2
    tail -n 20 "$out/program.log" >&2
  fi
  fail "seed $seed failed (replay: SCRIVOLT_MONKEY_SEED=$seed SCRIVOLT_MONKEY_SECONDS=$seconds)"
fi

left=$(find "$scratch/tmp" -mindepth 1 -maxdepth 1 -name 'scrivolt-*' -printf '%f ')
[ -z "$left" ] || fail "seed $seed: the window left its run's folder after SIGTERM: $left"
echo "monkey_e2e: seed $seed passed"
