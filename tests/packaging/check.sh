# shellcheck shell=bash
# What the shell tests of this folder share: a temporary folder removed at exit, and checks that report
# every failure and let the test go on, so that one run shows all of them.
set -uo pipefail

failures=0
tmp=$(mktemp -d "${TMPDIR:-/tmp}/gf-test-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# expect DESCRIPTION COMMAND...: the command must succeed.
expect() {
  local what=$1
  shift
  "$@" || fail "$what"
}
# expect_equal DESCRIPTION ACTUAL EXPECTED
expect_equal() {
  [ "$2" == "$3" ] || fail "$1: got '$2', expected '$3'"
}
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
# make_package BUILD_DIR: the Debian package of that build, made by cpack in the temporary folder; its
# path in $deb. Ends the test when cpack fails.
make_package() {
  if ! (cd "$1" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1); then
    cat "$tmp/cpack.log" >&2
    fail "cpack -G DEB"
    finish
  fi
  deb=$(ls "$tmp"/out/glimmerfetch_*.deb)
}
