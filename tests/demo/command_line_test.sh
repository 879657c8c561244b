#!/usr/bin/env bash
# The program's command line on a terminal with no display at all (no DISPLAY, WAYLAND_DISPLAY or
# QT_QPA_PLATFORM): --help, --version and a refused option answer there, with the exit codes below.
# Usage: command_line_test.sh PROGRAM
set -uo pipefail
program=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM LANGUAGE LC_MESSAGES LANG
export LC_ALL=C.UTF-8  # the English texts, whatever the desktop's language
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
# The user's language, as the system locale gives it; the texts as written under English, "C" and a
# language without a translation. Qt's own words come in the same language.
english="Downloads videos from the video service into a folder"
languages=(
  "LANG=de_DE.UTF-8|Lädt Videos vom Videodienst in einen Ordner|Aufruf:|Zeigt Hilfe zu den"
  "LANG=de_DE.UTF-8 LC_ALL=es_ES.UTF-8|Descarga vídeos del servicio|Uso:|Muestra la ayuda de las"
  "LANG=fr_FR.UTF-8 LANGUAGE=fr:es:de|Descarga vídeos del servicio|Uso:|"
  "LANG=de_DE.UTF-8 LANGUAGE=en:de|$english|Usage:|Displays help on"
  "LANG=fr_FR.UTF-8|$english|Usage:|Displays help on"
  "LANG=C LANGUAGE=de|$english|Usage:|Displays help on"
)
for c in "${languages[@]}"; do
  IFS='|' read -r settings want_description want_usage want_option <<<"$c"
  # shellcheck disable=SC2086  # the settings are split on purpose
  out=$(env -u LC_ALL $settings timeout 20 "$program" --help 2>&1)
  for want in "$want_description" "$want_usage" "$want_option"; do
    [[ $out == *"$want"* ]] || fail "--help under $settings lacks '$want': $out"
  done
done

[ -z "$(ls -A "$work/folder")" ] || fail "the working folder got files: $(ls -A "$work/folder")"

[ "$failures" -eq 0 ] && echo "command line: all checks passed"
exit "$failures"
