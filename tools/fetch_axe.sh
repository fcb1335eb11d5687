#!/usr/bin/env bash
# Fetches axe-core (the accessibility rules tools/site_check.py --axe runs in
# Chromium) from npm, at the version and with the checksum pinned here, into
# DIR once; prints the path of its axe.min.js.
#   tools/fetch_axe.sh DIR
set -euo pipefail
version=4.10.2
integrity=sha512-RE3mdQ7P3FRSe7eqCWoeQ/Z9QXrtniSjp1wUjt5nRC3WIpz5rSCve6o3fsZ2aCpJtrZjSZgjwXAoTO5k4tEI0w==
dir=${1:?usage: tools/fetch_axe.sh DIR}
target="$dir/axe-core-$version"
if [ -f "$target/axe.min.js" ]; then
  echo "$target/axe.min.js"
  exit 0
fi
command -v npm >/dev/null || { echo "fetch_axe.sh: no npm (tools/setup.sh test installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && timeout 120 npm pack "axe-core@$version" --silent >pack.out 2>pack.err); then
  echo "fetch_axe.sh: npm pack axe-core@$version failed:" >&2
  cat "$work/pack.err" >&2
  exit 1
fi
tarball="$work/axe-core-$version.tgz"
got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$got" != "$integrity" ]; then
  echo "fetch_axe.sh: axe-core-$version.tgz is not the package pinned here ($got)" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work" package/axe.min.js package/LICENSE
mkdir -p "$dir"
part="$target.part.$$"
mkdir "$part"
mv "$work/package/axe.min.js" "$work/package/LICENSE" "$part/"
# Another run may have put it in place meanwhile: its copy is the same.
mv -T "$part" "$target" 2>/dev/null || rm -rf "$part"
[ -f "$target/axe.min.js" ]
echo "$target/axe.min.js"
