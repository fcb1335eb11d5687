#!/usr/bin/env bash
# The static check: clang-tidy-14 with .clang-tidy over the sources that
# CMakeLists.txt lists as clean (VEXO_CLEAN_SOURCES), with the compile
# commands of a build of their own (build-tidy/, so that the flags of build/
# are left as `make` set them).  Any warning fails; there is no baseline.
#   tools/tidy.sh [file...]   the given files only (paths under src/)
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=${CLANG_TIDY:-clang-tidy-14}
build=${TIDY_BUILD:-build-tidy}
version=$("$tidy" --version)
[[ $version == *"version 14."* ]] || {
  echo "tidy: $tidy is not clang-tidy 14" >&2
  exit 2
}

cmake -S . -B "$build" -DVEXO_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mapfile -t entries < "$build/clean_sources.txt"

# The translation units of the clean entries, and the headers whose warnings
# count (every header of a clean folder; the header beside a clean file).
files=()
headers=()
for entry in "${entries[@]}"; do
  [ -n "$entry" ] || continue
  if [ -d "src/$entry" ]; then
    mapfile -t -O "${#files[@]}" files < <(git ls-files "src/$entry/*.cpp")
    headers+=("src/$entry/")
  else
    files+=("src/$entry")
    headers+=("src/${entry%.*}\\.h")
  fi
done
if [ $# -gt 0 ]; then files=("$@"); fi
filter="$PWD/($(IFS='|'; echo "${headers[*]}"))"

printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 "$tidy" -p "$build" --quiet --use-color=false \
    --warnings-as-errors='*' --header-filter="$filter" 2> >(grep -v 'warnings\? generated' >&2) || {
  echo "tidy: warnings found (above)" >&2
  exit 1
}
echo "tidy: ${#files[@]} files clean"
