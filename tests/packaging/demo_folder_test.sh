#!/usr/bin/env bash
# scripts/demo-folder: the demo's working folder with a configuration pointing at the stand-in, the help
# file and demo videos that the stand-in finds by address and by search; a second run changes only the
# proxy's port and keeps what the user did.
# Usage: demo_folder_test.sh SOURCE_DIR STANDIN_PROGRAM
source "$(dirname "$0")/check.sh"
source_dir=$1
standin=$2
# shellcheck source=../../scripts/lib/standin.sh
source "$source_dir/scripts/lib/standin.sh"

build=$tmp/build
mkdir -p "$build/docs"
printf 'ITSF help' >"$build/docs/gh.chm"
demo=$("$source_dir/scripts/demo-folder" --build "$build" --port 40001)
expect_equal "prints the demo folder" "$demo" "$build/demo"
conf=$demo/GlimmerFetch.conf
for line in "using_proxy = true" "proxy = http://127.0.0.1:40001" "save_folder = $demo/videos" \
  "list_maximum = 100" "log_out = true"; do
  expect "configuration line '$line'" grep -qxF "$line"$'\r' "$conf"
done
expect_equal "configuration lines" "$(wc -l <"$conf")" 10
expect "save folder made" test -d "$demo/videos"
expect "help copied" cmp -s "$build/docs/gh.chm" "$demo/gh.chm"
mapfile -t ids < <(cut -d ' ' -f 1 "$demo/media/titles.txt")
expect "a few demo videos" test "${#ids[@]}" -ge 3
for id in "${ids[@]}"; do
  expect "video file for $id" compgen -G "$demo/media/$id.*" >/dev/null
done

# What the user did in the demo stays; the stand-in's new port reaches the configuration.
sed -i 's/^log_out = true/log_out = false/' "$conf"
printf 'saved' >"$demo/videos/clip.webm"
printf '%s/Title/done/1.0 MB\n' "${ids[0]}" >"$demo/glimmerfetch.lst"
# Times set well in the past, and inodes: a file rewritten by the second run shows whatever the clock.
touch -d '2001-02-03 04:05:06' "$demo/media/"*
stamps=$(stat -c '%n %s %i %Y' "$demo/media/"*)
printf 'newer help' >"$build/docs/gh.chm"
"$source_dir/scripts/demo-folder" --build "$build" --port 40002 >/dev/null
expect "new port" grep -qxF "proxy = http://127.0.0.1:40002"$'\r' "$conf"
expect "user's setting kept" grep -qxF "log_out = false"$'\r' "$conf"
expect_equal "configuration lines after the second run" "$(wc -l <"$conf")" 10
expect_equal "download kept" "$(cat "$demo/videos/clip.webm")" "saved"
expect "list kept" test -s "$demo/glimmerfetch.lst"
expect_equal "media files untouched" "$(stat -c '%n %s %i %Y' "$demo/media/"*)" "$stamps"
expect "newer help copied" cmp -s "$build/docs/gh.chm" "$demo/gh.chm"
"$source_dir/scripts/demo-folder" --build "$build" --port 0x10 >/dev/null 2>&1
expect_equal "a port that is no number is refused" "$?" 2

# The stand-in, started on a free port, knows each demo video by address and lists them in a search.
if standin_start "$standin" "$demo/media" "$tmp/standin.log"; then
  trap 'standin_stop; rm -rf "$tmp"' EXIT
  expect_equal "origin" "$STANDIN_ORIGIN" "http://127.0.0.1:$STANDIN_PORT"
  results=$(curl -s --max-time 10 --proxy "$STANDIN_ORIGIN" "http://www.youtube.com/results?search_query=demo")
  while read -r id length title; do
    info=$(curl -s --max-time 10 --proxy "$STANDIN_ORIGIN" "http://www.youtube.com/get_video_info?video_id=$id")
    expect "$id known with its title" grep -q "^status=ok&.*&video_id=$id$" <<<"$info"
    expect "$id's length" grep -q "length_seconds=$((10#${length%:*} * 60 + 10#${length#*:}))&" <<<"$info"
    expect "$id found by search" grep -qF "href=\"/watch?v=$id\" class=\"title\" title=\"" <<<"$results"
    expect "$id's title in the results" grep -qF ">$title</a>" <<<"$results"
  done <"$demo/media/titles.txt"
  standin_stop
  expect "stand-in stopped" test -z "$STANDIN_PID"
else
  fail "the stand-in did not start: $(cat "$tmp/standin.log")"
fi

finish
