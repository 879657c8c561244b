#!/usr/bin/env bash
# The program's command line: --version and --help answer on the terminal and open no window (there is
# no display here at all), and an unknown option is refused.
# Usage: command_line_test.sh PROGRAM
set -uo pipefail
program=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1  # no GlimmerFetch.conf here: a window would stop at "config file not exist."

out=$(timeout 20 "$program" --version 2>&1) || fail "--version exited $?"
[[ $out == *"GlimmerFetch 1."* ]] || fail "--version printed: $out"

out=$(timeout 20 "$program" --help 2>&1) || fail "--help exited $?"
for want in "Usage:" "--version" "address"; do
  [[ $out == *"$want"* ]] || fail "--help lacks '$want': $out"
done

if timeout 20 "$program" --no-such-option >/dev/null 2>&1; then fail "an unknown option was accepted"; fi

[ "$failures" -eq 0 ] && echo "command line: all checks passed"
exit "$failures"
