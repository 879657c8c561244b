#!/usr/bin/env bash
# The program's command line on a terminal with no display at all (no DISPLAY, WAYLAND_DISPLAY or
# QT_QPA_PLATFORM): --help, --version and a refused option answer there, with the exit codes below.
# Usage: command_line_test.sh PROGRAM
set -uo pipefail
program=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/folder"
cd "$work/folder" || exit 1  # no GlimmerFetch.conf here: a window would stop at "config file not exist."

# arguments | exit code | stdout holds | stderr holds
cases=(
  "--version|0|GlimmerFetch 1.|"
  "-v|0|GlimmerFetch 1.|"
  "--help|0|Usage:|"
  "-h|0|[address]|"
  "--no-such-option|1||Unknown option 'no-such-option'"
  "-x http://www.youtube.com/watch?v=abcdefghijk|1||Unknown option 'x'"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want_code want_out want_err <<<"$c"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  timeout 20 "$program" $args >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq "$want_code" ] || fail "'$args' exited $code, not $want_code: $(cat "$work/err")"
  [[ -z $want_out || $(cat "$work/out") == *"$want_out"* ]] || fail "'$args' printed: $(cat "$work/out")"
  [[ -z $want_err || $(cat "$work/err") == *"$want_err"* ]] || fail "'$args' said: $(cat "$work/err")"
  [[ $(cat "$work/err") != *"display"* ]] || fail "'$args' looked for a display: $(cat "$work/err")"
done
[ -z "$(ls -A "$work/folder")" ] || fail "the working folder got files: $(ls -A "$work/folder")"

[ "$failures" -eq 0 ] && echo "command line: all checks passed"
exit "$failures"
