#!/usr/bin/env bash
# The built help file is a Compiled HTML Help file holding every page of docs/help.
# Usage: help_file_test.sh GH_CHM HELP_SOURCE_DIR
source "$(dirname "$0")/check.sh"
chm=$1
pages=$2

expect_equal "file header" "$(head -c 4 "$chm")" "ITSF"
if command -v extract_chmLib >/dev/null; then
  expect "extracts" extract_chmLib "$chm" "$tmp/out" >/dev/null
  for page in "$pages"/*.htm; do
    expect "$(basename "$page") inside" cmp -s "$page" "$tmp/out/$(basename "$page")"
  done
  expect "contents inside" test -s "$tmp/out/toc.hhc"
else
  # Without the reader (libchm-bin), at least every page's name must be in the file's directory.
  for page in "$pages"/*.htm; do
    expect "$(basename "$page") inside" grep -qaF "/$(basename "$page")" "$chm"
  done
fi

finish
