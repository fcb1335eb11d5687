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
test -f "$stage/usr/share/man/man1/vexo.1"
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
