#!/usr/bin/env bash
# Installs what VEXO needs from Debian's packages, when it is missing.
#   tools/setup.sh build   the compiler, CMake and the libraries (make, make demo)
#   tools/setup.sh package the above, and what the Debian package needs (make package)
#   tools/setup.sh test    the above, and what the tests add (make test, .ci/run)
# As root the missing packages are installed with apt-get; otherwise the
# script prints the exact command to run and fails.
set -euo pipefail

build_packages=(g++ cmake make pkg-config nlohmann-json3-dev)
# dpkg-shlibdeps (dpkg-dev, which runs file) gives the package's Depends.
package_packages=(dpkg-dev file)
test_packages=(libgtest-dev clang libclang-rt-14-dev clang-format-14 clang-tidy-14
  groff graphviz chromium openssl sqlite3 libsqlite3-dev postgresql pgdbf hyperfine time python3 python3-jsonschema lintian patch vim neovim)
# npm fetches axe-core for the site's accessibility check (tools/fetch_axe.sh);
# a Node.js that brings its own npm needs no Debian npm beside it.
command -v npm >/dev/null 2>&1 || test_packages+=(npm)

set_name=${1:-build}
case "$set_name" in
  build) wanted=("${build_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/setup.sh build|package|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "tools/setup.sh: missing packages: ${missing[*]}" >&2
  echo "run: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -y
apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
