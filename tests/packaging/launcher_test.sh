#!/usr/bin/env bash
# The installed launcher: on first start it makes the per-user working folder with the default
# configuration and help file, never replaces the user's configuration or list, brings the help file
# up to date after an upgrade, and starts the program there with every argument as given.
# Usage: launcher_test.sh LAUNCHER
source "$(dirname "$0")/check.sh"
launcher=$1

# An installed prefix whose program records where it ran and what it was given.
prefix=$tmp/prefix
mkdir -p "$prefix/bin" "$prefix/libexec/glimmerfetch" "$prefix/share/glimmerfetch"
cp "$launcher" "$prefix/bin/glimmerfetch"
chmod +x "$prefix/bin/glimmerfetch"
cat >"$prefix/libexec/glimmerfetch/glimmerfetch" <<'PROGRAM'
#!/bin/sh
pwd >"$RECORD"
for arg in "$@"; do printf '%s\n' "$arg" >>"$RECORD"; done
exit "${EXIT_CODE:-0}"
PROGRAM
chmod +x "$prefix/libexec/glimmerfetch/glimmerfetch"
printf 'using_proxy = false\r\n' >"$prefix/share/glimmerfetch/GlimmerFetch.conf"
printf 'ITSF help' >"$prefix/share/glimmerfetch/gh.chm"
export RECORD=$tmp/record

run() {  # XDG_DATA_HOME HOME args...: runs the launcher with that environment
  local data_home=$1 home=$2
  shift 2
  env -u XDG_DATA_HOME ${data_home:+XDG_DATA_HOME="$data_home"} HOME="$home" "$prefix/bin/glimmerfetch" "$@"
}

# First start: the folder is made, both files are copied, the program runs there with the arguments.
work=$tmp/data/glimmerfetch
expect "first start runs" run "$tmp/data" "$tmp/home" "http://www.youtube.com/watch?v=hB7c2LmQx4A&t=1" "two words" ""
expect "configuration copied" cmp -s "$prefix/share/glimmerfetch/GlimmerFetch.conf" "$work/GlimmerFetch.conf"
expect "help copied" cmp -s "$prefix/share/glimmerfetch/gh.chm" "$work/gh.chm"
expect_equal "working folder and arguments" "$(cat "$RECORD")" \
  "$(printf '%s\n' "$work" "http://www.youtube.com/watch?v=hB7c2LmQx4A&t=1" "two words" "")"
expect_equal "no temporary files left" "$(ls -A "$work")" "$(printf '%s\n' GlimmerFetch.conf gh.chm)"

# Later starts: the user's configuration stays as it is; only a missing file comes back.
printf 'using_proxy = true\r\n' >"$work/GlimmerFetch.conf"
rm "$work/gh.chm"
expect "second start runs" run "$tmp/data" "$tmp/home"
expect_equal "user's configuration kept" "$(cat "$work/GlimmerFetch.conf")" "$(printf 'using_proxy = true\r')"
expect "missing help copied again" cmp -s "$prefix/share/glimmerfetch/gh.chm" "$work/gh.chm"
# A dangling link counts as the user's file too.
rm "$work/gh.chm"
ln -s "$tmp/nowhere" "$work/gh.chm"
expect "start with a dangling link runs" run "$tmp/data" "$tmp/home"
expect "dangling link kept" test -L "$work/gh.chm"

# An upgrade brings another help file. Each case: the working folder's gh.chm before the start, then
# what it must be after. The configuration and the list stay as the user left them in every case.
packaged=$prefix/share/glimmerfetch/gh.chm
printf 'ITSF help, next release' >"$packaged"
printf '1/Old title/Done/1.00 MB\r\n' >"$work/glimmerfetch.lst"
printf 'my notes' >"$tmp/notes"
for before in older identical link; do
  rm -f "$work/gh.chm"
  case $before in
    older) printf 'ITSF help' >"$work/gh.chm" ;;
    identical) cp "$packaged" "$work/gh.chm" ;;
    link) ln -s "$tmp/notes" "$work/gh.chm" ;;  # the user's own choice, perhaps a shared copy
  esac
  inode=$(stat -c %i "$work/gh.chm")
  expect "start with $before help runs" run "$tmp/data" "$tmp/home"
  case $before in
    older)
      expect "older help replaced" cmp -s "$packaged" "$work/gh.chm"
      expect_equal "replaced help readable by all" "$(stat -c %a "$work/gh.chm")" 644
      ;;
    identical) expect_equal "identical help left as it is" "$(stat -c %i "$work/gh.chm")" "$inode" ;;
    link)
      expect "link kept" test -L "$work/gh.chm"
      expect_equal "file behind the link untouched" "$(cat "$tmp/notes")" "my notes"
      ;;
  esac
  expect_equal "configuration kept ($before help)" "$(cat "$work/GlimmerFetch.conf")" "$(printf 'using_proxy = true\r')"
  expect_equal "list kept ($before help)" "$(cat "$work/glimmerfetch.lst")" "$(printf '1/Old title/Done/1.00 MB\r')"
  expect_equal "no temporary files left ($before help)" "$(ls -A "$work")" \
    "$(printf '%s\n' GlimmerFetch.conf gh.chm glimmerfetch.lst)"
done

# Without XDG_DATA_HOME, or with a relative one (which is invalid), the folder is under HOME, and the
# launcher works when started through a link, as from a folder on PATH.
ln -s "$prefix/bin/glimmerfetch" "$tmp/linked"
for data_home in "" "relative/path"; do
  rm -rf "${tmp:?}/home"
  expect "start with XDG_DATA_HOME='$data_home'" env -u XDG_DATA_HOME ${data_home:+XDG_DATA_HOME="$data_home"} \
    HOME="$tmp/home" "$tmp/linked"
  expect_equal "folder under HOME (XDG_DATA_HOME='$data_home')" "$(head -n 1 "$RECORD")" \
    "$tmp/home/.local/share/glimmerfetch"
  expect "configuration under HOME" test -f "$tmp/home/.local/share/glimmerfetch/GlimmerFetch.conf"
done

# The program's exit status is the launcher's.
EXIT_CODE=3 run "$tmp/data" "$tmp/home"
expect_equal "exit status passed on" "$?" 3

finish
