#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a number of
# seconds (default 60):   tools/fuzz.sh [seconds] [target...]
# A crash, sanitizer report, timeout (1 s for one input) or growth beyond
# 256 MiB stops the target and fails the script; the input is left in
# fuzz-build/findings/<target>/.  Keep it as fuzz/regressions/<target>/<name>
# once the fault is fixed.
# FUZZ_RUNS=N runs N inputs per target instead of a time, and FUZZ_SEED=S
# fixes the random seed, so that a run can be repeated exactly (CI does);
# FUZZ_TIMEOUT sets the seconds allowed for one input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < fuzz/targets.txt
fi

CC=clang CXX=clang++ cmake -S . -B fuzz-build -DVEXO_FUZZ=ON -DVEXO_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build fuzz-build -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null

seed() {  # target -> the project's own files that start its corpus
  case $1 in
    database) ls examples/*.DBF ;; ndx) ls examples/*.NDX ;; idx) ls examples/*.IDX ;;
    ntx) ls examples/*.NTX ;; mdx) ls examples/*.MDX ;; memory) ls examples/*.MEM ;;
    reportform) ls examples/*.FRM ;; labelform) ls examples/*.LBL ;; view) ls examples/*.VUE ;;
    screen) ls examples/*.FMT ;; config) ls config/VEXO.CFG ;; sql) ls examples/*.DBF examples/*.NTX ;;
    rows) ls examples/*.DBF ;; memo) ls examples/*.DBT ;;
    json) ls examples/*.DBF examples/*.MEM examples/*.FRM examples/*.VUE ;;
    html) ls examples/*.PRG examples/*.DBF examples/*.FMT ;;
    model) ls examples/*.PRG fuzz/seeds/model/* ;;
    linkscript) ls fuzz/seeds/linkscript/* ;;
    lsp) ls fuzz/seeds/lsp/* ;;
    *) ls examples/*.PRG ;;
  esac 2>/dev/null || true
}

# AddressSanitizer keeps freed memory aside (256 MiB by default) to catch
# late uses; a smaller store keeps the 256 MiB limit about the program's own
# memory rather than the sanitizer's.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}

limits=(-timeout="${FUZZ_TIMEOUT:-1}" -rss_limit_mb=256 -max_len=65536)
if [ -n "${FUZZ_RUNS:-}" ]; then limits+=(-runs="$FUZZ_RUNS"); else limits+=(-max_total_time="$seconds"); fi
[ -n "${FUZZ_SEED:-}" ] && limits+=(-seed="$FUZZ_SEED")

run_target() {
  local t=$1
  corpus=fuzz-build/corpus/$t
  findings=fuzz-build/findings/$t
  mkdir -p "$corpus" "$findings"
  for f in $(seed "$t"); do cp -f "$f" "$corpus/"; done
  if [ "$t" = tree ]; then  # program files joined by NUL bytes
    ( for f in examples/*.PRG; do cat "$f"; printf '\0'; done ) > "$corpus/joined" 2>/dev/null || true
  fi
  [ -d "fuzz/regressions/$t" ] && cp -f fuzz/regressions/$t/* "$corpus/" 2>/dev/null || true
  if ./fuzz-build/fuzz_$t "$corpus" "${limits[@]}" -artifact_prefix="$findings/" -print_final_stats=1 \
       2> "fuzz-build/$t.log"; then
    echo "ok $t: $(grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "fuzz-build/$t.log" | awk '{print $2}' | paste -sd' ' | awk '{print $1" runs, "$2" per second"}')"
  else
    echo "!! $t failed; see fuzz-build/$t.log and $findings/"
    return 1
  fi
}

# The targets run side by side, as many at a time as there are processors.
jobs_max=$(nproc)
pids=()
failed=0
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do sleep 1; done
  run_target "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
