#!/usr/bin/env bash
# The Debian package: cpack builds it, its files unpack into place, the program finds libkovel.so beside
# it, its dependencies come from shlibdeps plus what it loads at run time (libcurl4, chmlib, Qt's SVG
# image plugin), xdg-utils and Qt's translations, the desktop file and the AppStream metadata validate,
# the package, its changelog, the metadata and --version tell the same release, and the packaged launcher
# starts the packaged program and it finds its translations.
# Usage: package_test.sh BUILD_DIR VERSION DATE
source "$(dirname "$0")/check.sh"
build=$1 version=$2 date=$3

make_package "$build"
root=$tmp/root
expect "unpacks" dpkg-deb -x "$deb" "$root"

usr=$root/usr
app=org.glimmerfetch.GlimmerFetch
for file in bin/glimmerfetch libexec/glimmerfetch/glimmerfetch libexec/glimmerfetch/libkovel.so \
  share/glimmerfetch/GlimmerFetch.conf share/glimmerfetch/gh.chm share/applications/glimmerfetch.desktop \
  share/metainfo/$app.metainfo.xml share/icons/hicolor/scalable/apps/glimmerfetch.svg \
  share/man/man1/glimmerfetch.1.gz share/doc/glimmerfetch/copyright share/doc/glimmerfetch/changelog.gz \
  share/glimmerfetch/translations/glimmerfetch_de.qm share/glimmerfetch/translations/glimmerfetch_es.qm; do
  expect "$file in place" test -s "$usr/$file"
done
expect "launcher executable" test -x "$usr/bin/glimmerfetch"
expect "program executable" test -x "$usr/libexec/glimmerfetch/glimmerfetch"
expect "libkovel.so found beside the program" \
  grep -qF "libkovel.so => $usr/libexec/glimmerfetch/libkovel.so" <(ldd "$usr/libexec/glimmerfetch/glimmerfetch")

depends=$(dpkg-deb -f "$deb" Depends)
for package in libcurl4 libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n libchm1 libqt6svg6 xdg-utils; do
  expect "depends on $package" grep -q "\b$package\b" <<<"$depends"
done
expect_equal "recommends nothing (help has its own window)" "$(dpkg-deb -f "$deb" Recommends)" ""

# The library lies outside the linker's folders, so the package has nothing to run at installation.
expect_equal "control members" "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep . | sort)" \
  "$(printf '%s\n' control md5sums)"

# One release everywhere.
doc=$usr/share/doc/glimmerfetch
expect_equal "package version" "$(dpkg-deb -f "$deb" Version)" "$version"
gzip -dc "$doc/changelog.gz" >"$tmp/changelog"
expect_equal "changelog version" "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" "$version"
expect_equal "changelog date" "$(date -u -d "@$(dpkg-parsechangelog -l "$tmp/changelog" -S Timestamp)" +%F)" "$date"
expect_equal "metadata release" "$(grep -o '<release [^>]*>' "$usr/share/metainfo/$app.metainfo.xml")" \
  "<release version=\"$version\" date=\"$date\"/>"
expect "copyright names the MIT licence" grep -qx "License: MIT" "$doc/copyright"

expect "desktop file valid" desktop-file-validate "$usr/share/applications/glimmerfetch.desktop"
expect "Exec line" grep -qxF "Exec=glimmerfetch %u" "$usr/share/applications/glimmerfetch.desktop"
expect "metainfo valid" appstreamcli validate --no-net "$usr/share/metainfo/$app.metainfo.xml"

# The packaged launcher starts the packaged program in a fresh per-user folder.
export QT_QPA_PLATFORM=offscreen
output=$(XDG_DATA_HOME=$tmp/data HOME=$tmp/home timeout 30 "$usr/bin/glimmerfetch" --version 2>/dev/null)
expect_equal "--version through the launcher exits" "$?" 0
expect_equal "--version answers" "$output" "GlimmerFetch $version"
# The packaged program finds the packaged translations.
output=$(XDG_DATA_HOME=$tmp/data HOME=$tmp/home LC_ALL=de_DE.UTF-8 timeout 30 "$usr/bin/glimmerfetch" --help 2>/dev/null)
expect "--help in German under a German locale" grep -q "Lädt Videos vom Videodienst" <<<"$output"
expect "first start made the folder" cmp -s "$usr/share/glimmerfetch/GlimmerFetch.conf" \
  "$tmp/data/glimmerfetch/GlimmerFetch.conf"

finish
