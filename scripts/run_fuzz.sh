#!/usr/bin/env bash
# Builds the fuzz programs with clang (build-fuzz/) and runs each for SECONDS (default 30),
# several at once (JOBS, default 4). The committed seeds in fuzz/corpus/<target>/ are copied
# into build-fuzz/corpus/<target>/, which keeps growing from run to run; anything found goes to
# build-fuzz/findings/<target>/ and fails the run.
#   scripts/run_fuzz.sh [SECONDS] [TARGET...]
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-30}
[ $# -gt 0 ] && shift
. scripts/common.sh
scripts/deps.sh
# The build uses BUILD_JOBS, else a JOBS the caller set, else every core.
build_jobs=${BUILD_JOBS:-$jobs}
JOBS=${JOBS:-4}
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTAVIMO_FUZZ=ON >/dev/null
TARGETS=${*:-kv_record settings_json games_list scenario names ad_manager crosspromo}
cmake --build build-fuzz -j"$build_jobs" --target $(printf 'fuzz_%s ' $TARGETS)
headless
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local t=$1 corpus=build-fuzz/corpus/$1 findings=build-fuzz/findings/$1 extra=()
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  # The engine-backed programs keep one engine for many inputs, so libFuzzer's per-input leak
  # scan sees its growing records as leaks and slows them a hundredfold; the sanitized test run
  # checks those modules for leaks.
  case $t in ad_manager|crosspromo) extra+=(-detect_leaks=0) ;; esac
  ./build-fuzz/fuzz/fuzz_"$t" "$corpus" -dict=fuzz/"$t".dict -max_total_time="$SECONDS_EACH" -timeout=10 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings"/ "${extra[@]}" \
    >build-fuzz/fuzz-"$t".log 2>&1
}

pids=() names=()
for t in $TARGETS; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
  run_one "$t" &
  pids+=($!) names+=("$t")
done
failed=0
for i in "${!pids[@]}"; do
  t=${names[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FOUND; failed=1; fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' build-fuzz/fuzz-"$t".log | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' build-fuzz/fuzz-"$t".log | tail -1)
  printf '%-14s %-6s %12s execs %8s/s\n' "$t" "$status" "${execs:-?}" "${rate:-?}"
  if [ "$status" = FOUND ]; then
    grep -E 'ERROR|property failed|runtime error|SUMMARY' build-fuzz/fuzz-"$t".log | head -5 | sed 's/^/    /'
    ls build-fuzz/findings/"$t" | head -3 | sed 's/^/    build-fuzz\/findings\/'"$t"'\//'
  fi
done
exit $failed
