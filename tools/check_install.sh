#!/bin/sh
# Installs into a scratch prefix under DESTDIR and checks that the installed
# program finds the installed VEXO.CFG, and that the manual page and the
# bash completion are there.
set -eu
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /opt/vexo >/dev/null
test -x "$stage/opt/vexo/bin/vexo"
test -f "$stage/opt/vexo/share/vexo/VEXO.CFG"
test -f "$stage/opt/vexo/share/man/man1/vexo.1.gz"
test -f "$stage/opt/vexo/share/bash-completion/completions/vexo"
work="$stage/work"
mkdir "$work"
printf '* A program\r\nUSE CUSTOMER\r\n' > "$work/MAIN.PRG"
cd "$work"
"$stage/opt/vexo/bin/vexo" MAIN.PRG > report.txt 2> errors.txt
grep -q "PROGRAM FILE: MAIN.PRG" report.txt || { cat errors.txt report.txt; exit 1; }
