#!/usr/bin/env bash
# Second build of the tests, with clang, AddressSanitizer and the undefined-behaviour checks
# (the float casts and divisions included); any report fails. Prints warnings, errors, the failed
# tests and a summary of each run.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh
# A cache made by another compiler cannot be switched over: start that folder afresh.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DTAVIMO_SANITIZE=ON >/dev/null
quiet_build build-asan -j"$jobs"
headless
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
# Mesa and SDL keep allocations in drivers they unload, which the leak checker cannot tell from
# ours: suites that open the graphics stack run without it, every other check stays on.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 quiet_ctest -j"$jobs" -L leak_checked "$@"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 quiet_ctest -j"$jobs" -LE leak_checked "$@"
