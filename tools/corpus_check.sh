#!/usr/bin/env bash
# Runs every listing over the real-world data files of ../shared/corpus (when
# that folder exists) with the sanitizer build, and reports any run that
# crashes, trips a sanitizer or ends with an unexpected status.
#   tools/corpus_check.sh [corpus-dir]
set -uo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-../shared/corpus}
[ -d "$corpus" ] || { echo "no corpus at $corpus"; exit 0; }
if [ -d build-asan ]; then cmake --build build-asan -j "$(nproc)" --target vexo >/dev/null; else make asan >/dev/null; fi
bin=$PWD/build-asan/vexo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp config/VEXO.CFG "$work/"
bad=0
count=0
while IFS= read -r -d '' f; do
  name=$(basename "$f")
  ext=${name##*.}
  case ${ext^^} in DBK|BAK) name="${name%.*}.DBF" ;; esac
  cp "$f" "$work/$name"
  for args in "" "S=a" "P F=out.txt"; do
    (cd "$work" && "$bin" "$name" $args >/dev/null 2>err.txt)
    rc=$?
    count=$((count + 1))
    if [ $rc -ne 0 ] || grep -q "Sanitizer" "$work/err.txt"; then
      echo "!! $f ($args): status $rc"; head -5 "$work/err.txt"; bad=1
    fi
  done
  rm -f "$work/$name" "$work/out.txt"
done < <(find "$corpus" -type f ! -name '*.md' -print0)
echo "$count runs, $([ $bad -eq 0 ] && echo no faults || echo faults found)"
exit $bad
