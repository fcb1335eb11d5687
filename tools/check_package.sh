#!/bin/sh
# Unpacks the Debian package built by `make package` into a scratch
# directory and runs the unpacked program on the unpacked example
# application with the unpacked configuration.
set -eu
build=${1:-build}
deb=$(ls "$build"/vexo_*.deb | head -1)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dpkg-deb -x "$deb" "$stage"
test -x "$stage/usr/bin/vexo"
test -f "$stage/usr/share/vexo/VEXO.CFG"
test -f "$stage/usr/share/man/man1/vexo.1.gz"
test -f "$stage/usr/share/doc/vexo/copyright"
test -f "$stage/usr/share/doc/vexo/changelog.gz"
test -f "$stage/usr/share/bash-completion/completions/vexo"
# The examples without the checkout's own files (.gitattributes).
if ls -A "$stage/usr/share/doc/vexo/examples" | grep -q '^\.'; then
  echo "check_package: hidden files among the examples" >&2
  exit 1
fi
# The dependencies dpkg-shlibdeps found, with their versions.
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>= ' || { echo "check_package: Depends without versions" >&2; exit 1; }
# Stripped: no debugging sections are left.
if command -v readelf >/dev/null 2>&1 && readelf -S "$stage/usr/bin/vexo" | grep -q debug_info; then
  echo "check_package: the packaged program is not stripped" >&2
  exit 1
fi
# From an empty directory, so that the configuration found is the one in
# the package (beside the program: ../share/vexo/).
mkdir "$stage/work"
cd "$stage/work"
test "$("$stage/usr/bin/vexo" --show-config)" = "$stage/usr/bin/../share/vexo/VEXO.CFG"
"$stage/usr/bin/vexo" "$stage/usr/share/doc/vexo/examples/*.*" > report.txt 2> errors.txt || {
  cat errors.txt
  exit 1
}
grep -q "DATABASE: CUSTOMER.DBF" report.txt || { cat errors.txt; head -40 report.txt; exit 1; }
echo "check_package: $(basename "$deb") unpacks and documents the example application"
