#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) in build-fuzz and runs
# each one for a given time or number of inputs, starting from the seeds in
# fuzz/corpus and the corpus of earlier runs. Findings (crashing inputs) are kept in
# build-fuzz/fuzz-work/<target>/.
#
# Usage: scripts/fuzz.sh [-t seconds] [-n runs] [-j parallel] [target ...]
#   -t  time per target (default 60)        -n  inputs per target (with -t: whichever
#                                               comes first; alone: no time limit)
#   -j  targets run at once (default 4)     targets: default all (fuzz/fuzz_*.cpp)
# Exits non-zero when a target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

time_limit=60
runs=()
jobs=4
while getopts "t:n:j:" opt; do
  case "$opt" in
    t) time_limit="$OPTARG"; explicit_time=1 ;;
    n) runs=(-runs="$OPTARG") ;;
    j) jobs="$OPTARG" ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
limit=("${runs[@]}")
if [ ${#runs[@]} -eq 0 ] || [ -n "${explicit_time:-}" ]; then limit+=(-max_total_time="$time_limit"); fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

LOCKFOLIO_FUZZ=1 bash scripts/setup.sh build-fuzz

work="$PWD/build-fuzz/fuzz-work"  # absolute: a target may change its folder
run_one() {
  local t="$1" dir="$work/$1"
  # The corpus grows from run to run; findings and logs are the last run's.
  mkdir -p "$dir/corpus"
  rm -f "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$dir/log" "$dir/rc"
  cp -r "fuzz/corpus/${t#fuzz_}/." "$dir/corpus/" 2>/dev/null || true
  local rc=0
  ASAN_OPTIONS="halt_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$PWD/build-fuzz/fuzz/$t" "${limit[@]}" -max_len=8192 -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1 &
  local pid=$!
  wait "$pid" || rc=$?
  echo "$rc" >"$dir/rc"
  # The scratch folder of the target's store (see fuzz/fuzz_support.h).
  rm -rf /dev/shm/lockfolio-fuzz-*-"$pid" "${TMPDIR:-/tmp}"/lockfolio-fuzz-*-"$pid"
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
printf '%-22s %14s %10s %8s  %s\n' target executions exec/s corpus result
for t in "${targets[@]}"; do
  dir="$work/$t"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | tail -1 | awk '{print $2}' || true)
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$dir/log" | tail -1 | awk '{print $2}' || true)
  units=$(find "$dir/corpus" -type f | wc -l)
  findings=$(find "$dir" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)
  rc=$(cat "$dir/rc")
  result=ok
  if [ "$rc" != 0 ] || [ "$findings" != 0 ]; then result="FAILED (exit $rc, $findings finding(s), see $dir/log)"; failed=1; fi
  printf '%-22s %14s %10s %8s  %s\n' "$t" "${execs:-?}" "${speed:-?}" "$units" "$result"
done
exit "$failed"
