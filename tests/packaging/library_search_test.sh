#!/usr/bin/env bash
# Where the program looks for its libraries: only in folders named absolutely or from its own place. An
# empty or relative entry makes the loader look in the folder the program starts in, the user's working
# folder, and load whatever library lies there.
# Usage: library_search_test.sh PROGRAM...
source "$(dirname "$0")/check.sh"

for program in "$@"; do
  readelf -d "$program" | sed -nE 's/.*\((RUNPATH|RPATH)\).*\[(.*)\]$/\2/p' >"$tmp/paths"
  # One entry per line, empty ones too.
  while IFS= read -r entry; do
    case $entry in
      /* | '$ORIGIN' | '$ORIGIN/'*) ;;
      *) fail "$(basename "$program"): search path entry '$entry' in '$(cat "$tmp/paths")'" ;;
    esac
  done < <(tr ':' '\n' <"$tmp/paths")
done
finish
