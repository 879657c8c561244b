#!/usr/bin/env bash
# scripts/demo-drive against the stand-in: a demo video downloaded through the real window ends "Done",
# the file is the stand-in's, the list remembers it, the screenshot is a picture of the window; a video
# the service refuses ends the drive with the message box's text; either way nothing it started is left.
# Usage: demo_drive_test.sh SOURCE_DIR PROGRAM STANDIN_PROGRAM
# shellcheck source=../packaging/check.sh
source "$(dirname "$0")/../packaging/check.sh"
source_dir=$1
program=$2
standin=$3
# shellcheck source=../../scripts/lib/standin.sh
source "$source_dir/scripts/lib/standin.sh"

demo=$("$source_dir/scripts/demo-folder" --build "$tmp/build" 2>/dev/null) || {
  echo "demo-folder failed" >&2
  exit 1
}
standin_start "$standin" "$demo/media" "$tmp/standin.log" || exit 1
trap 'standin_stop; rm -rf "$tmp"' EXIT
"$source_dir/scripts/demo-folder" --build "$tmp/build" --port "$STANDIN_PORT" >/dev/null 2>&1

# Nothing the driver started may still run: no program in the demo folder, no X server on its display.
left_behind() {  # driver-output
  local display pid
  display=$(sed -n 's/^demo-drive: virtual display :\([0-9]*\)$/\1/p' "$1")
  [ -n "$display" ] && [ -e "/tmp/.X$display-lock" ] && return 0
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/cwd" 2>/dev/null)" == "$demo" ] && return 0
  done
  return 1
}
nothing_left() { ! left_behind "$1"; }

# The smallest demo video keeps the test short.
video=$(find "$demo/media" -name '*.webm' -printf '%s %p\n' -o -name '*.mp4' -printf '%s %p\n' | sort -n |
  head -n 1 | cut -d ' ' -f 2-)
id=$(basename "${video%.*}")
"$source_dir/scripts/demo-drive" "$program" "$demo" "http://www.youtube.com/watch?v=$id" "$tmp/shot.png" \
  --timeout 45 >"$tmp/out" 2>&1
status=$?
cat "$tmp/out"
expect_equal "the drive's exit status" "$status" 0
saved=$(sed -n 's/^Downloaded: \(.*\) ([0-9]* bytes, .*$/\1/p' "$tmp/out")
expect "the downloaded file is named" test -n "$saved"
expect "the downloaded file is in the save folder" test "$(dirname "$saved")" == "$demo/videos"
expect "the downloaded file is the stand-in's video" cmp -s "$video" "$saved"
expect "the list remembers the task as done" grep -q "^$id/.*/done/" "$demo/glimmerfetch.lst"
expect "the screenshot's path is printed" grep -qxF "Screenshot: $tmp/shot.png" "$tmp/out"
expect_equal "the screenshot is a PNG" "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" \
  "89504e470d0a1a0a"
expect "the screenshot is larger than an empty picture" test "$(stat -c %s "$tmp/shot.png")" -gt 5000
expect "nothing left running after the download" nothing_left "$tmp/out"

"$source_dir/scripts/demo-drive" "$program" "$demo" "http://www.youtube.com/watch?v=fail0000150" \
  "$tmp/refused.png" --timeout 10 >"$tmp/refused" 2>&1
status=$?
expect_equal "the refused video's exit status" "$status" 1
expect "the reason names the message box" grep -q 'a message box said ".*" while waiting for the dialog "Select"' \
  "$tmp/refused"
expect "no screenshot of a refused video" test ! -e "$tmp/refused.png"
expect "nothing left running after the refusal" nothing_left "$tmp/refused"
[ "$failures" -eq 0 ] || cat "$tmp/refused"
finish
