#!/usr/bin/env bash
# The manual page glimmerfetch(1): man renders it without a warning, it carries the release, and it
# names every option the program's --help lists, the address argument, the files of the working folder,
# the environment and the exit status.
# Usage: man_page_test.sh PAGE_GZ PROGRAM VERSION DATE
source "$(dirname "$0")/check.sh"
page=$1 program=$2 version=$3 date=$4

expect "compressed" gzip -t "$page"
for locale in C C.UTF-8; do
  LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$tmp/warnings"
  expect_equal "man exits ($locale)" "$?" 0
  expect_equal "warnings ($locale)" "$(cat "$tmp/warnings")" ""
done
text=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null)
[ -n "$text" ] || fail "nothing rendered"

expect "version and date in the footer" grep -qE "GlimmerFetch $version +$date +GLIMMERFETCH\(1\)" <<<"$text"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
  expect "section $heading" grep -qx "$heading" <<<"$text"
done
# What the program itself offers on its command line must be in the page, so the two cannot drift.
options=$(QT_QPA_PLATFORM=offscreen "$program" --help 2>/dev/null | grep -oE '^ +-[^ ].*' | grep -oE -- '--?[a-z][a-z-]*')
[ -n "$options" ] || fail "no options read from --help"
for option in $options address; do
  expect "$option described" grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$text"
done
for word in GlimmerFetch.conf glimmerfetch.lst log.htm gh.chm XDG_DATA_HOME HOME XDG_DOCUMENTS_DIR TMPDIR \
  DISPLAY; do
  expect "$word mentioned" grep -qw -- "$word" <<<"$text"
done

finish
