#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of scrivolt-cli, run by bash itself with bash-completion's helpers loaded:
# each case sets the line as bash hands it to a completion function (COMP_WORDS, COMP_CWORD,
# COMP_LINE, COMP_POINT), calls the function the completion registers, and compares what the
# user would be offered: with "-o filenames" on, names escaped as readline inserts them and
# folders ending in "/".
# Usage: completion_test.sh COMPLETION_FILE SCRIVOLT_CLI
# (BASH_COMPLETION_HELPERS names bash-completion's main file where it is not the Debian one.)
set -uo pipefail
completion=$(realpath "$1")
program=$2
helpers=${BASH_COMPLETION_HELPERS:-/usr/share/bash-completion/bash_completion}

if [[ ! -r $helpers ]]; then
  echo "FAIL: $helpers is missing: install bash-completion (Debian package bash-completion)" >&2
  exit 1
fi
# shellcheck source=/dev/null
source "$helpers"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Loaded as a package installs it: named after the command, in a completions folder that
# bash-completion reads when the command's name is first completed.
mkdir -p "$scratch/share/completions" "$scratch/files"
ln -s "$completion" "$scratch/share/completions/scrivolt-cli"
BASH_COMPLETION_USER_DIR=$scratch/share _completion_loader scrivolt-cli
registered=$(complete -p scrivolt-cli 2> /dev/null)
function=${registered#*-F }
function=${function%% *}
if [[ $registered != *"-F "* || $function == _minimal ]] || ! declare -F "$function" > /dev/null; then
  echo "FAIL: $completion registers no completion function for scrivolt-cli" >&2
  exit 1
fi

# compopt only works while bash runs a completion from the keyboard: record what is asked.
compopt_options=()
compopt() {
  compopt_options+=("$@")
}
# The font families, with spaces, the same on every machine.
fc-list() {
  printf '%s\n' 'DejaVu Sans,DejaVu Sans Book' 'DejaVu Sans Mono' 'DejaVu Sans'
}

cd "$scratch/files" || exit 1
mkdir 'd e'
touch 'a b.png' c.txt -- -x.png h.Png

# The line typed so far, split into words as bash does: at unescaped spaces, and "=" a word of
# its own (it is in COMP_WORDBREAKS); the words keep their backslashes.
split_line() {
  local line=$1 word='' at char
  words=()
  for ((at = 0; at < ${#line}; ++at)); do
    char=${line:at:1}
    if [[ $char == "\\" ]]; then
      word+=${line:at:2}
      ((++at))
    elif [[ $char == ' ' ]]; then
      [[ -n $word ]] && words+=("$word")
      word=
    elif [[ $char == '=' ]]; then
      [[ -n $word ]] && words+=("$word")
      words+=('=')
      word=
    else
      word+=$char
    fi
  done
  words+=("$word")
}

# What the user is offered for the line: the replies as readline shows them, sorted, joined by
# spaces.
offered() {
  local words reply shown=() filenames=false
  split_line "scrivolt-cli $1"
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE="scrivolt-cli $1"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  compopt_options=()
  "$function" scrivolt-cli "${words[-1]}" "${words[-2]}"
  [[ " ${compopt_options[*]} " == *" -o filenames "* ]] && filenames=true
  for reply in "${COMPREPLY[@]}"; do
    if $filenames; then
      [[ -d $reply ]] && reply="$(printf '%q' "$reply")/" || reply=$(printf '%q' "$reply")
    fi
    shown+=("$reply")
  done
  printf '%s\n' "${shown[@]}" | LC_ALL=C sort | paste -sd ' '
}

failures=0
check() {
  local line=$1 expected=$2 got
  got=$(offered "$line")
  if [[ $got != "$expected" ]]; then
    printf 'FAIL: scrivolt-cli %s<TAB>\n  expected: %s\n  offered:  %s\n' \
      "$line" "$expected" "$got" >&2
    ((++failures))
  fi
}

pictures='-x.png a\ b.png d\ e/ h.Png'
files='-x.png a\ b.png c.txt d\ e/ h.Png'
# The line before the cursor | what is offered.
while IFS='|' read -r line expected; do
  check "$line" "$expected"
done << CASES
--mask a|a\ b.png
--mask d|d\ e/
--mask |$pictures
--mask=a|a\ b.png
--mask -|-x.png
--text-file=|$files
-o |$files
--output=c|c.txt
--output-dir |d\ e/
--output-dir=d|d\ e/
--mask a\ b.png |$pictures
--seed 3 --mask a\ b.png |$pictures
--text-file c.txt -v |$files
Bonjour |$files
-- -|-x.png
--align=|center left right
--align c|center
--format=s|svg
--format |html png svg text
--width |auto
--height=|auto
--font DejaVu\ S|DejaVu\ Sans DejaVu\ Sans\ Mono
--png-font=DejaVu\ Sans\ M|DejaVu\ Sans\ Mono
--seed |
--chars=|
--size 1|
--wi|--width
--ver|--verbose --version
-o|-o
-v|-v
-h|-h
CASES

# For a lone dash, every option the program's help names, and nothing else.
help_options=$("$program" --help | grep -E '^  -' | grep -oE '(^|[ ,])--?[a-z][a-z-]*' |
  tr -d ' ,' | LC_ALL=C sort -u | paste -sd ' ')
if [[ -z $help_options ]]; then
  echo "FAIL: $program --help names no option" >&2
  ((++failures))
else
  check - "$help_options"
fi

if ((failures > 0)); then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every completion case passed"
