#!/usr/bin/env bash
# Debian's package checker finds no error and no warning in the package; its full report, information
# tags included, goes to the test's output.
# Usage: lintian_test.sh BUILD_DIR
source "$(dirname "$0")/check.sh"

if ! command -v lintian >/dev/null; then
  echo "SKIPPED: lintian is not installed (scripts/bootstrap installs it)"
  exit 77
fi
make_package "$1"
# lintian remarks on running as root on stderr; that is no finding about the package.
lintian --display-info --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
expect_equal "lintian's verdict" "$?" 0

finish
