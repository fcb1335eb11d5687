#!/usr/bin/env bash
# The formatting check: every C++ file of the project as clang-format-14
# writes it with .clang-format; a difference fails.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
"$format" --style=file --dry-run -Werror "${files[@]}"
echo "lint: ${#files[@]} files formatted as .clang-format says"
