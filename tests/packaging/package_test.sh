#!/usr/bin/env bash
# The Debian package: cpack builds it, its files unpack into place, the program finds libkovel.so beside
# it, its dependencies come from shlibdeps with the CHM viewer recommended, the desktop file and the
# AppStream metadata validate, and the packaged launcher starts the packaged program.
# Usage: package_test.sh BUILD_DIR
source "$(dirname "$0")/check.sh"
build=$1

if ! (cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1); then
  cat "$tmp/cpack.log" >&2
  fail "cpack -G DEB"
  finish
fi
deb=$(ls "$tmp"/out/glimmerfetch_*.deb)
root=$tmp/root
expect "unpacks" dpkg-deb -x "$deb" "$root"

usr=$root/usr
app=org.glimmerfetch.GlimmerFetch
for file in bin/glimmerfetch lib/glimmerfetch/glimmerfetch lib/glimmerfetch/libkovel.so \
  share/glimmerfetch/GlimmerFetch.conf share/glimmerfetch/gh.chm share/applications/glimmerfetch.desktop \
  share/metainfo/$app.metainfo.xml share/icons/hicolor/scalable/apps/glimmerfetch.svg; do
  expect "$file in place" test -s "$usr/$file"
done
expect "launcher executable" test -x "$usr/bin/glimmerfetch"
expect "program executable" test -x "$usr/lib/glimmerfetch/glimmerfetch"
expect "libkovel.so found beside the program" \
  grep -qF "libkovel.so => $usr/lib/glimmerfetch/libkovel.so" <(ldd "$usr/lib/glimmerfetch/glimmerfetch")

depends=$(dpkg-deb -f "$deb" Depends)
for package in libcurl4 libqt6widgets6 qt6-qpa-plugins libchm1 xdg-utils; do
  expect "depends on $package" grep -q "\b$package\b" <<<"$depends"
done
expect_equal "recommends nothing (help has its own window)" "$(dpkg-deb -f "$deb" Recommends)" ""

expect "desktop file valid" desktop-file-validate "$usr/share/applications/glimmerfetch.desktop"
expect "Exec line" grep -qxF "Exec=glimmerfetch %u" "$usr/share/applications/glimmerfetch.desktop"
expect "metainfo valid" appstreamcli validate --no-net "$usr/share/metainfo/$app.metainfo.xml"

# The packaged launcher starts the packaged program in a fresh per-user folder.
export QT_QPA_PLATFORM=offscreen
output=$(XDG_DATA_HOME=$tmp/data HOME=$tmp/home timeout 30 "$usr/bin/glimmerfetch" --version 2>&1)
expect_equal "--version through the launcher exits" "$?" 0
expect "--version answers" test -n "$output"
expect "first start made the folder" cmp -s "$usr/share/glimmerfetch/GlimmerFetch.conf" \
  "$tmp/data/glimmerfetch/GlimmerFetch.conf"

finish
